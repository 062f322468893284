// What a player who cannot see the screen can read on it, as the page and the `state` JSON get it: the
// popup on top with its title, texts, tables and buttons in reading order, and the machine's status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AccessibleButtons.hpp"
#include "app/core/ReadableScreen.hpp"
#include "game/UiHelpers.hpp"
#include "game/rules/Machine.hpp"
#include "support/app_fixture.hpp"

namespace {

using Row = std::vector<std::string>;

// Plays the game through the app fixture, reads the screen as a list of items and compares it with
// the exact words expected. Read collects the accessible buttons first and hands them to
// ReadScreen; button items carry just an index into that list, which Lines uses to look up their
// names. Lines therefore has to be given the screen of the latest Read. Table picks out one table
// for tests that check rows and cells.
class ReadableScreenTest : public qvtest::AppFixture {
  protected:
    ReadableScreen Read() {
        buttons = AccessibleButtons(app->engine());
        return ReadScreen(app->engine(), &game(), buttons, platform::Culture::EnUs());
    }
    // The screen as one line a thing: "text: …", "button: …", "table: …" with its rows.
    std::vector<std::string> Lines(const ReadableScreen& screen) {
        std::vector<std::string> lines;
        for (const ReadableItem& item : screen.items) {
            switch (item.kind) {
                case ReadableItem::Kind::Text: lines.push_back("text: " + item.text); break;
                // at() throws on an index outside the list, so a screen that doesn't match the
                // kept buttons fails the test instead of reading past the end.
                case ReadableItem::Kind::Button: lines.push_back("button: " + buttons.at(item.button).name); break;
                case ReadableItem::Kind::Table: lines.push_back("table: " + item.text); break;
            }
        }
        return lines;
    }
    // Counts tables from 0, whatever stands between them: the countdown runs only on table items,
    // so with which = 1 the first table lowers it to 0 and the second is returned. The reference
    // points into `screen`, which must outlive it.
    static const ReadableItem& Table(const ReadableScreen& screen, int which) {
        for (const ReadableItem& item : screen.items)
            if (item.kind == ReadableItem::Kind::Table && which-- == 0) return item;
        throw std::runtime_error("no such table");
    }

    // Filled by Read and replaced on each call; Lines resolves button indexes against it.
    std::vector<AccessibleButton> buttons;
};

TEST_F(ReadableScreenTest, TheMachineReadsItsStatusAndButtons) {
    Press(KeyAction::BetOne, 30);
    const ReadableScreen screen = Read();
    EXPECT_EQ(screen.popup, "");
    EXPECT_EQ(Lines(screen), (std::vector<std::string>{"button: Recall", "button: Settings", "button: Free credits",
                                                       "button: Leaderboard", "button: Bet one", "button: Bet max",
                                                       "button: Spin"}));
    // Choosing a bet leaves the credit at 300; it is the spin that takes it, as the recall test
    // shows.
    EXPECT_EQ(screen.status, (std::vector<std::string>{"Credit 300.", "Win 0.", "1 line, bet 1.",
                                                       "Hourly free credits in 00:04:59.",
                                                       "Daily free credits in 00:59:59."}));
}

// Each spin a row of the table, its window read row by row; the middle row is what the announcer said
// of the spin, and a spin still turning shows nothing of its result.
TEST_F(ReadableScreenTest, TheRecallIsATableOfSpinsWithTheirWindows) {
    Press(KeyAction::Spin, 5 * 60);
    // Taken before the second spin starts, so that it holds the announcement of the finished one.
    const std::string said = app->announcer().last();
    Press(KeyAction::Spin, 10);
    game().ShowRecall();
    Frames(2);
    const ReadableScreen screen = Read();
    EXPECT_EQ(screen.popup, "recall");
    EXPECT_EQ(Lines(screen), (std::vector<std::string>{"button: Odds", "button: Close", "text: Last spins",
                                                       "table: Last spins"}));
    const ReadableItem& table = Table(screen, 0);
    EXPECT_TRUE(table.headRow);
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0], (Row{"Time", "Lines", "Bet", "Reels", "Paid", "Win", "Credit"}));
    // The newest spin comes first: row 0 is the headings, row 1 the spin still turning, row 2 the
    // finished one. An unfinished spin has 4 cells, its message standing in place of the reels and
    // all that follows.
    const Row& underWay = table.rows[1];
    ASSERT_EQ(underWay.size(), 4u);
    EXPECT_EQ(Row(underWay.begin() + 1, underWay.end()), (Row{"5", "5", "Spin under way..."}));
    const Row& done = table.rows[2];
    ASSERT_EQ(done.size(), 7u);
    EXPECT_EQ(said, "No win: blank, blank, blank. Credit 295.");
    // The time cell is skipped, as its value isn't fixed here. Five lines at a bet of 5 with no
    // win take the credit from 300 to 295, and the middle row matches the three blanks announced.
    EXPECT_EQ(Row(done.begin() + 1, done.end()),
              (Row{"5", "5", "top: blank, blank, blank; middle: blank, blank, blank; bottom: seven bar, blank, wild", "",
                   "0", "295"}));
}

TEST_F(ReadableScreenTest, TheOddsAreTwoTables) {
    game().ShowOdds();
    Frames(2);
    const ReadableScreen screen = Read();
    EXPECT_EQ(screen.popup, "odds");
    const std::vector<std::string> lines = Lines(screen);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "button: Close", "text: The odds",
                         "text: Worked out exactly from the reels, the lines and the pay table",
                         "table: Return by lines played", "text: One in ... spins",
                         "table: How often each combination comes up, one in so many spins",
                         "text: Each wild on a winning line multiplies its pay by 5, except two or three wilds."}));
    const ReadableItem& byLines = Table(screen, 0);
    ASSERT_EQ(byLines.rows.size(), 6u);
    EXPECT_EQ(byLines.rows[0], (Row{"Lines", "Return to player", "Spins that win"}));
    // With the headings in row 0, the row index equals the number of lines played, hence 6 rows
    // for 1 to 5 lines. The percentages themselves aren't compared.
    for (int lines = 1; lines <= 5; ++lines) {
        ASSERT_EQ(byLines.rows[lines].size(), 3u);
        EXPECT_EQ(byLines.rows[lines][0], std::to_string(lines));
    }
    const ReadableItem& byCombination = Table(screen, 1);
    // One row for each pay table entry plus the headings, so a new entry needs no change here.
    ASSERT_EQ(byCombination.rows.size(), rules::PAY_TABLE.size() + 1);
    EXPECT_EQ(byCombination.rows[0], (Row{"Combination", "Pays", "1 line", "5 lines"}));
    for (const Row& row : byCombination.rows) EXPECT_EQ(row.size(), 4u);
}

TEST_F(ReadableScreenTest, ADialogReadsItsTitleQuestionAndAnswersInOrder) {
    game().ShowConfirm(game().gameView, "REVIEW", ui::REVIEW_TEXT, "LATER", "REVIEW NOW", nullptr);
    Frames(2);
    const ReadableScreen screen = Read();
    EXPECT_TRUE(screen.dialog);
    EXPECT_EQ(screen.title, "Question");
    // The heading passed as "REVIEW" is read as the first text, while the dialog's title is
    // "Question". Labels given in capitals are expected in sentence case: "REVIEW NOW" becomes
    // "Review now".
    EXPECT_EQ(Lines(screen), (std::vector<std::string>{"text: Review",
                                                       "text: Do you like 'QUORVEX'? Please write a review!",
                                                       "button: Later", "button: Review now"}));
    EXPECT_EQ(screen.status.front(), "Credit 300.");  // the machine's status stands under any popup
}

}  // namespace
