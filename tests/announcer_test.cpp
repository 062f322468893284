// What the screen reader hears as the game goes on, through the app both homes run: each change said
// once (a bet, a popup opening and closing, a spin's result), a dialog's question never pushed out of
// the live region by a spin ending under it, and the words kept bounded for a home that never takes
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/UiHelpers.hpp"
#include "support/app_fixture.hpp"

namespace {

class AnnouncerTest : public qvtest::AppFixture {
  protected:
    // Presses a key and plays on for a while; the words said meanwhile.
    std::vector<std::string> After(KeyAction action, int frames) {
        Press(action, frames);
        return app->announcer().TakePending();
    }
    void AskForAReview() {
        game().ShowConfirm(game().gameView, "REVIEW", ui::REVIEW_TEXT, "LATER", "REVIEW NOW", nullptr);
    }
};

using Words = std::vector<std::string>;

TEST_F(AnnouncerTest, SaysEachChangeThePlayerMakesOnce) {
    EXPECT_EQ(After(KeyAction::BetOne, 30), Words{"1 line, bet 1."});
    EXPECT_EQ(After(KeyAction::BetOne, 30), Words{"2 lines, bet 2."});
    EXPECT_EQ(After(KeyAction::Spin, 5 * 60), Words{"No win: blank, blank, blank. Credit 298."});
    EXPECT_EQ(After(KeyAction::FreeCredits, 30), Words{"Free credits opened."});
    EXPECT_EQ(After(KeyAction::Back, 30), Words{"Free credits closed."});
    Frames(60);
    EXPECT_TRUE(app->announcer().TakePending().empty());  // nothing new, nothing said
}

// A spin's result that comes while a dialog asks its question waits for the answer: the question is
// what stands, and it is said without the game's markup.
TEST_F(AnnouncerTest, ADialogsQuestionStandsUntilItIsAnswered) {
    ASSERT_TRUE(app->Press(KeyAction::Spin));
    Frames(10);
    AskForAReview();
    Frames(5 * 60);
    const std::string question = "Question: Do you like 'QUORVEX'? Please write a review!";
    EXPECT_EQ(app->announcer().TakePending(), Words{question});
    EXPECT_EQ(app->announcer().last(), question);
    EXPECT_EQ(After(KeyAction::Back, 30),
              (Words{"Question closed.", "No win: blank, blank, blank. Credit 295."}));
}

TEST_F(AnnouncerTest, KeepsTheNewestWordsForAHomeThatNeverTakesThem) {
    for (int spin = 0; spin < 40; ++spin) {
        ASSERT_TRUE(app->Press(KeyAction::BetOne));
        Frames(30);
    }
    const Words words = app->announcer().TakePending();
    ASSERT_EQ(words.size(), Announcer::MAX_PENDING);
    EXPECT_EQ(words.back(), "5 lines, bet 5.");  // the fortieth press: 5 lines again
    EXPECT_EQ(words.front(), "4 lines, bet 4.");  // the ninth
}

}  // namespace
