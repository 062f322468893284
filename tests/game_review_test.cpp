// The store review prompt and its chances, and the language code sent with the promotion request.
#include <gtest/gtest.h>

#include "support/scripted_preference_storage.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_helpers.hpp"

namespace {

using screens::ButtonCaptioned;
using screens::Open;

// Plays the game through its own screens and taps to check when the review prompt opens, what its
// two buttons store, and which language code the game reports. A helper gives the game one chance
// to ask by opening and closing a screen, and the test then looks for the prompt among the open
// dialogs. Spin counts are set after StartGame, because the start loads the stored count over
// them.
const std::string REVIEW_KEY = "isReview1.2.5";

// A confirm dialog counts only if it holds the REVIEW text, so one opened for another purpose is
// not taken for the prompt.
bool PromptOpen(const Game& g) {
    for (auto* dialog : Open(g.gameView, "confirm"))
        if (screens::FirstWithText(dialog, "REVIEW")) return true;
    return false;
}

// Takes the last of the open views with that name, and gives nullptr when none is open, which the
// tests also use to show that a screen has gone.
engine::Element* Backdrop(const engine::Element* view, const char* name) {
    auto open = Open(view, name);
    return open.empty() ? nullptr : open.back();
}

// A failed assertion here returns from this helper only; the calling test runs on.
void TapClose(GameFixture& f, engine::Element* bg) {
    auto* close = screens::WithSprite(bg, f.engine->resources().LoadSprite("Images/bt_close"));
    ASSERT_NE(close, nullptr);
    screens::TapOn(f, *close);
}

// One chance of each caller: closing settings, closing free credits, the end of a reward's count.
void SettingsClosed(GameFixture& f) {
    f.game->ShowSettings();
    TapClose(f, Backdrop(f.game->gameView, "settings"));
}

void FreeCreditsClosed(GameFixture& f) {
    f.game->ShowFreeCredits();
    // Put back before each close, so a value left from an earlier round cannot change the way this
    // one closes.
    f.game->isAdShown = false;
    TapClose(f, Backdrop(f.game->freeView, "freeCredits"));
}

void RewardCounted(GameFixture& f) {
    // Moves the clock in each round, so that the hourly reward is due again.
    f.clock.Advance(platform::TimeSpan::FromHours(1));
    f.game->ShowFreeCredits();
    f.game->isAdShown = true;  // closes without an ad
    screens::TapOn(f, *f.Find("HourlyObject"));
    // The steps take 3.0 s; the extra 0.2 s lets the count end before the screen is closed.
    f.Advance(3.2);  // 30 credits count in 30 steps of 0.1 s
    TapClose(f, Backdrop(f.game->freeView, "freeCredits"));
}

// Without ads every close runs its after-ad step at once. 300 chances at 3 to 10 % each: with more
// than 50 spins the prompt comes, with 50 it never does, whatever the draws.
TEST(GameReviewTest, PromptComesOnlyAfterMoreThanFiftySpins) {
    struct Caller {
        const char* name;
        void (*chance)(GameFixture&);
    };
    for (const Caller& caller :
         {Caller{"settings", SettingsClosed}, Caller{"free credits", FreeCreditsClosed},
          Caller{"reward count", RewardCounted}}) {
        for (int spins : {50, 51}) {
            SCOPED_TRACE(testing::Message() << caller.name << ", " << spins << " spins");
            GameFixtureOptions o;
            o.withAds = false;
            GameFixture f(o);
            f.StartGame();
            f.game->_spinCount = spins;
            int prompts = 0;
            // Even at 3 % a round, 300 rounds without a prompt come up about once in 10,000 runs
            // (0.97^300).
            for (int i = 0; i < 300 && !prompts; ++i) {
                caller.chance(f);
                prompts += PromptOpen(*f.game);
            }
            EXPECT_EQ(prompts > 0, spins > 50);
            // Showing the prompt stores nothing; only a press on its button may.
            EXPECT_EQ(SecurityPlayerPrefs::GetString(REVIEW_KEY, ""), "");
        }
    }
}

// The settings prompt comes only once the ad between screens has gone.
TEST(GameReviewTest, SettingsPromptWaitsForTheAdBetweenScreens) {
    GameFixture f;
    f.StartGame();
    f.Advance(1);
    Game& g = *f.game;
    g._spinCount = 51;
    bool promptedDuringAd = false, prompted = false;
    for (int i = 0; i < 200 && !prompted; ++i) {
        // Taken before the close that shows it. The count of exactly one show below proves that
        // each round had a fresh ad.
        auto ad = f.ads.interstitials.back();
        ASSERT_TRUE(ad->CanShowAd());
        SettingsClosed(f);
        ASSERT_EQ(ad->shows, 1);
        // Read while the ad is still up; one early prompt in any round stays recorded.
        promptedDuringAd |= PromptOpen(g);
        ad->Close();
        f.driver.Frame();
        prompted = PromptOpen(g);
        EXPECT_EQ(Backdrop(g.gameView, "settings"), nullptr);
    }
    EXPECT_TRUE(prompted);
    EXPECT_FALSE(promptedDuringAd);
}

TEST(GameReviewTest, ReviewNowStoresTrueAndOpensTheStorePageLaterStoresNothing) {
    struct Case {
        const char* press;
        bool reviewed;
    };
    for (const Case& c : {Case{"REVIEW NOW", true}, Case{"LATER", false}}) {
        SCOPED_TRACE(c.press);
        // Outlives both games below, so the second starts from what the first stored.
        ScriptedPreferenceStorage storage;
        {
            GameFixture f({}, &storage);
            f.StartGame();
            Game& g = *f.game;
            // Opens the prompt directly, without the spin count or a draw.
            g.ShowReviewAlert(true);
            ASSERT_TRUE(PromptOpen(g));
            auto* confirm = Backdrop(g.gameView, "confirm");
            EXPECT_NE(screens::FirstWithText(confirm,
                                             "Do you like 'QUORVEX'? Please write a review!\n"
                                             "<size=45><color=#ffff00ff>★★★★★</color></size>"),
                      nullptr);
            // Drops earlier sounds, so the click count covers this press alone.
            f.audio->ClearEvents();
            screens::TapOn(f, *ButtonCaptioned(confirm, c.press));
            EXPECT_FALSE(PromptOpen(g));
            EXPECT_EQ(g.isReview, c.reviewed);
            EXPECT_EQ(SecurityPlayerPrefs::GetString(REVIEW_KEY, ""), c.reviewed ? "True" : "");
            EXPECT_EQ(f.addressOpener.opened,
                      c.reviewed ? std::vector<std::string>{Game::WEB_REVIEW_URL} : std::vector<std::string>{});
            // The dialog's click, and for the store page the review button's own click too.
            EXPECT_EQ(screens::Count(f.PlayedClips(), "Sounds/button"), c.reviewed ? 2 : 1);
        }
        // After a review the next start never asks again.
        GameFixtureOptions o;
        o.withAds = false;
        GameFixture again(o, &storage);
        again.StartGame();
        EXPECT_EQ(again.game->isReview, c.reviewed);
        // Above the limit of 50, so only a stored review can hold the prompt back.
        again.game->_spinCount = 60;
        int prompts = 0;
        for (int i = 0; i < 100; ++i) {
            SettingsClosed(again);
            prompts += PromptOpen(*again.game);
            // Closes each prompt, or the next round would count it again.
            for (auto* dialog : Open(again.game->gameView, "confirm"))
                screens::TapOn(again, *ButtonCaptioned(dialog, "LATER"));
        }
        EXPECT_EQ(prompts > 0, !c.reviewed);
    }
}

TEST(GameReviewTest, FalseConditionShowsNothing) {
    GameFixture f;
    f.StartGame();
    f.game->ShowReviewAlert(false);
    EXPECT_TRUE(Open(f.game->gameView, "confirm").empty());
}

TEST(GameReviewTest, LanguageCodeFromTheSystemLanguage) {
    GameFixture f;
    const std::pair<const char*, const char*> cases[] = {
        {"Arabic", "ar"},
        {"Chinese", "zh"},
        {"ChineseSimplified", "zh"},
        {"ChineseTraditional", "tw"},
        {"French", "fr"},
        {"German", "de"},
        {"Indonesian", "id"},
        {"Italian", "it"},
        {"Japanese", "ja"},
        {"Korean", "ko"},
        {"Portuguese", "pt"},
        {"Russian", "ru"},
        {"Spanish", "es"},
        {"Thai", "th"},
        {"Turkish", "tr"},
        {"Vietnamese", "vi"},
        {"English", "en"},
        {"Dutch", "en"},
        {"Polish", "en"},
        {"Unknown", "en"},
        {"", "en"},
    };
    for (const auto& [language, code] : cases) {
        // Changed on a running game: the code follows the current setting, and languages without
        // an entry of their own, even an empty name, give "en".
        f.engine->application.systemLanguage = language;
        EXPECT_EQ(f.game->Language(), code) << language;
    }
}

}  // namespace
