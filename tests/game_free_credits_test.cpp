// The free-credits popup: countdowns and ready rewards on a manual clock, collecting them, the
// popup's own meter, the rewarded video and the way out.
#include <gtest/gtest.h>

#include "game/Blink.hpp"
#include "game/Number.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/culture.hpp"
#include "support/scripted_preference_storage.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_helpers.hpp"
#include "support/spin_helpers.hpp"

namespace {

using platform::TimeSpan;
using screens::ButtonCaptioned;
using screens::FirstWithText;
using screens::Open;

engine::Element* Popup(const Game& g) {
    auto open = Open(g.freeView, "freeCredits");
    return open.size() == 1 ? open[0] : nullptr;
}

// The countdown label of a reward button: the second label, under the caption.
engine::Text* Countdown(engine::Element* button) {
    if (!button || button->children().size() < 2) return nullptr;
    return button->children()[1]->text();
}

// Opens the popup the way a player does, through the main screen's free-credits button.
void OpenFreeCredits(GameFixture& f) {
    auto* button = screens::WithSprite(f.game->gameView, f.engine->resources().LoadSprite("Images/bt_free"));
    ASSERT_NE(button, nullptr);
    screens::TapOn(f, *button);
    ASSERT_NE(Popup(*f.game), nullptr);
}

// The first start sets the hourly reward 5 minutes and the daily one an hour ahead.
TEST(GameFreeCreditsTest, OpeningAfterTheHourlyTimeShowsItReadyAndTheDailyCountingDown) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    f.Advance(0.1);
    ASSERT_TRUE(g.freeCreditBlink->isPaused);
    f.clock.Advance(TimeSpan::FromMinutes(6));
    OpenFreeCredits(f);

    auto* hourly = f.Find("HourlyObject");
    auto* daily = f.Find("DailyObject");
    ASSERT_TRUE(hourly && daily);
    EXPECT_TRUE(g.isHourly);
    EXPECT_TRUE(hourly->button()->interactable);
    EXPECT_EQ(Countdown(hourly)->text, "COLLECT NOW");
    EXPECT_FALSE(g.isDaily);
    EXPECT_FALSE(daily->button()->interactable);
    EXPECT_EQ(Countdown(daily)->text, "00:54:00");
    EXPECT_FALSE(g.freeCreditBlink->isPaused);

    // The daily countdown reaches zero while the popup is open.
    f.clock.Advance(TimeSpan::FromSeconds(53 * 60 + 58.5));
    f.Advance(0.1);
    EXPECT_EQ(Countdown(daily)->text, "00:00:01");
    EXPECT_FALSE(g.isDaily);
    f.clock.Advance(TimeSpan::FromSeconds(1.5));
    f.Advance(0.1);
    EXPECT_TRUE(g.isDaily);
    EXPECT_TRUE(daily->button()->interactable);
    EXPECT_EQ(Countdown(daily)->text, "COLLECT NOW");

    // Both stay ready after the popup is gone, and the main screen keeps glowing.
    g.isAdShown = true;
    screens::TapOn(f, *screens::WithSprite(Popup(g), f.engine->resources().LoadSprite("Images/bt_close")));
    EXPECT_EQ(Popup(g), nullptr);
    f.Advance(0.5);
    EXPECT_TRUE(g.isHourly && g.isDaily);
    EXPECT_FALSE(g.freeCreditBlink->isPaused);
}

TEST(GameFreeCreditsTest, WaitingRewardButtonDoesNothing) {
    GameFixture f;
    screens::MovingClock clock(f.clock);
    f.services.clock = &clock;
    f.StartGame();
    Game& g = *f.game;
    OpenFreeCredits(f);
    const auto credit = g._credit;
    auto* hourly = f.Find("HourlyObject");
    screens::TapOn(f, *hourly);
    hourly->button()->Click();  // even past the disabled button
    f.driver.Frame();
    EXPECT_EQ(g._credit, credit);
    EXPECT_EQ(Countdown(hourly)->text, "00:04:59");
}

// Collecting either reward: the credits at once on the main meter, the popup's meter counting up,
// the next time stored and counted down from, coins on the popup's layer, and its reminder.
TEST(GameFreeCreditsTest, CollectingARewardPaysStoresCountsAndSchedulesItsReminder) {
    struct Case {
        const char* button;
        int credits;
        double hours;
        const char* key;
        platform::DateTime Game::*next;
        const char* countdown;
        int reminder;
        const char* title;
    };
    for (const Case& c : {Case{"HourlyObject", 30, 1, "hourly", &Game::hourly, "00:59:59", 101,
                               "⏰Time to pick your Hourly Free Credits🎁!"},
                          Case{"DailyObject", 300, 24, "daily", &Game::daily, "23:59:59", 102,
                               "⏰Daily Free Credits🎁 are ready!"}}) {
        SCOPED_TRACE(c.button);
        GameFixture f;
        screens::MovingClock clock(f.clock);
        f.services.clock = &clock;
        f.StartGame();
        Game& g = *f.game;
        f.clock.Advance(TimeSpan::FromMinutes(61));
        OpenFreeCredits(f);
        auto* button = f.Find(c.button);
        ASSERT_TRUE(button->button()->interactable);
        const auto credit = g._credit;
        f.audio->ClearEvents();
        f.notifications.calls.clear();

        screens::TapOn(f, *button);
        const platform::DateTime now = f.clock.UtcNow();  // the moving clock has read a few ticks more
        EXPECT_EQ(g._credit, credit + c.credits);
        EXPECT_EQ(g.creditNumber_main->current(), g._credit);
        EXPECT_LT(g.creditNumber_free->current(), g._credit);
        EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), g._credit);
        // Stored in whole seconds.
        EXPECT_EQ(SecurityPlayerPrefs::GetString(c.key, ""),
                  platform::Culture::EnUs().FormatDateTime(now.AddHours(c.hours)));
        EXPECT_NEAR((g.*c.next - now).TotalSeconds(), c.hours * 3600, 1e-3);
        EXPECT_EQ(Countdown(button)->text, c.countdown);
        EXPECT_FALSE(button->button()->interactable);
        EXPECT_TRUE(g.isRunningEffect);
        EXPECT_EQ(screens::Count(f.PlayedClips(), "Sounds/button"), 1);

        // Only this reward's reminder, an hour or a day from now.
        // The start scheduled it already: it is updated in place.
        const std::string id = std::to_string(c.reminder);
        EXPECT_EQ(f.notifications.calls, (std::vector<std::string>{"CheckScheduledNotificationStatus " + id,
                                                                   "UpdateScheduledNotification " + id}));
        const auto& entry = f.notifications.entries.at(c.reminder);
        EXPECT_EQ(entry.notification.title, c.title);
        EXPECT_EQ(entry.notification.text, "Play 💎QUORVEX🎰!");
        EXPECT_NEAR((entry.notification.fireTime - f.clock.LocalNow()).TotalSeconds(), c.hours * 3600, 1e-3);
        EXPECT_EQ(entry.channelId, "default_channel");

        f.Advance(0.5);
        int coins = 0;
        for (const auto& child : g.freeView->children()) coins += child->name() == "Coin";
        EXPECT_GT(coins, 0);
        f.Advance(10);
        EXPECT_EQ(g.creditNumber_free->current(), g._credit);
        EXPECT_FALSE(g.isRunningEffect);  // the count's end stops the coins
        // A second tap on the spent reward pays nothing.
        screens::TapOn(f, *button);
        EXPECT_EQ(g._credit, credit + c.credits);
    }
}

TEST(GameFreeCreditsTest, ClosingMidCountEndsTheCountAndNeverRunsItsEnd) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    f.clock.Advance(TimeSpan::FromMinutes(6));
    OpenFreeCredits(f);
    screens::TapOn(f, *f.Find("HourlyObject"));
    ASSERT_LT(g.creditNumber_free->current(), g._credit);
    auto* close = screens::WithSprite(Popup(g), f.engine->resources().LoadSprite("Images/bt_close"));
    ASSERT_NE(close, nullptr);
    Number* meter = g.creditNumber_free.Get();
    close->button()->Click();
    // Before the frame ends the panel and its meter still exist: the meter shows the credits.
    EXPECT_EQ(meter->current(), g._credit);
    EXPECT_FALSE(g.isRunningEffect);
    f.driver.Frame();
    EXPECT_FALSE(g.creditNumber_free);

    // The end of the count would clear this flag; a presentation that starts now keeps it.
    g.isRunningEffect = true;
    f.Advance(5);
    EXPECT_TRUE(g.isRunningEffect);
}

// Collecting jumps the machine's credit meter; a win still counting into it must not leave the
// machine waiting for that count's end, or no spin would ever start again.
TEST(GameFreeCreditsTest, CollectingWhileAWinCountsEndsThatSpin) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    f.clock.Advance(TimeSpan::FromMinutes(6));
    spin::ForceNextSpin(f, [](const spin::Outcome& o) { return o.win >= 25; });
    g.StartSpin();
    ASSERT_TRUE(spin::RunUntil(f, [&] { return g._reelStatus == std::array<int, 3>{0, 0, 0}; }));
    ASSERT_TRUE(g.isSpinning);
    ASSERT_LT(g.creditNumber_main->current(), g._credit);

    OpenFreeCredits(f);
    screens::TapOn(f, *f.Find("HourlyObject"));
    EXPECT_EQ(g.creditNumber_main->current(), g._credit);
    EXPECT_FALSE(g.isSpinning);

    const auto credit = g._credit;
    g.StartSpin();
    EXPECT_TRUE(g.isSpinning);
    EXPECT_EQ(g._credit, credit - g._payline);
}

TEST(GameFreeCreditsTest, VideoNotLoadedShowsNotReady) {
    GameFixture f;
    f.ads.rewardedFill = false;
    f.videoAds.loadOutcome = fakes::FakeVideoAdsNetwork::Outcome::Fail;
    f.StartGame();
    Game& g = *f.game;
    OpenFreeCredits(f);
    const auto credit = g._credit;
    auto* video = f.Find("RewardAds");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->localPosition, (engine::Vector2{0, -195}));
    screens::TapOn(f, *video);
    auto alerts = Open(g.freeView, "alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(FirstWithText(alerts[0], "Not Ready"), nullptr);
    EXPECT_NE(FirstWithText(alerts[0], "Ad is not ready yet. Please try a little later."), nullptr);
    // The alert lies over the popup.
    EXPECT_GT(alerts[0]->SiblingIndex(), Popup(g)->SiblingIndex());
    screens::TapOn(f, *ButtonCaptioned(alerts[0], "OK"));
    EXPECT_TRUE(Open(g.freeView, "alert").empty());
    EXPECT_NE(Popup(g), nullptr);
    EXPECT_EQ(g._credit, credit);
    EXPECT_FALSE(g.isAdShown);
}

TEST(GameFreeCreditsTest, WatchedVideoPaysAndClosesWithoutTheAdBetweenScreens) {
    GameFixture f;
    f.StartGame();
    f.Advance(1);
    Game& g = *f.game;
    OpenFreeCredits(f);
    ASSERT_FALSE(f.ads.rewardeds.empty());
    ASSERT_FALSE(f.ads.interstitials.empty());
    const auto credit = g._credit;
    screens::TapOn(f, *f.Find("RewardAds"));
    auto rewarded = f.ads.rewardeds.back();
    ASSERT_EQ(rewarded->shows, 1);
    f.audio->ClearEvents();
    rewarded->EarnReward();
    rewarded->Close();
    f.driver.Frame();

    EXPECT_EQ(g._credit, credit + 25);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), credit + 25);
    EXPECT_TRUE(g.isAdShown);
    auto alerts = Open(g.freeView, "alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(FirstWithText(alerts[0], "FREE CREDITS EARNED"), nullptr);
    EXPECT_NE(FirstWithText(alerts[0], "You've earned 25 credits!"), nullptr);
    f.Advance(0.2);
    EXPECT_EQ(screens::Count(f.PlayedClips(), "Sounds/credit"), 1);
    // The main meter waits for the player to collect.
    EXPECT_EQ(g.creditNumber_main->current(), credit);

    screens::TapOn(f, *ButtonCaptioned(alerts[0], "COLLECT"));
    EXPECT_EQ(g.creditNumber_main->current(), credit + 25);
    EXPECT_LT(g.creditNumber_free->current(), credit + 25);
    f.Advance(0.5);
    int coins = 0;
    for (const auto& child : g.freeView->children()) coins += child->name() == "Coin";
    EXPECT_GT(coins, 0);  // collecting the video's reward drops coins too
    f.Advance(5);
    EXPECT_EQ(g.creditNumber_free->current(), credit + 25);
    EXPECT_FALSE(g.isRunningEffect);

    const int interstitialShows = f.ads.interstitials.back()->shows;
    screens::TapOn(f, *screens::WithSprite(Popup(g), f.engine->resources().LoadSprite("Images/bt_close")));
    EXPECT_EQ(Popup(g), nullptr);
    EXPECT_EQ(f.ads.interstitials.back()->shows, interstitialShows);
}

TEST(GameFreeCreditsTest, ClosedVideoWithoutRewardPaysNothing) {
    GameFixture f;
    f.StartGame();
    f.Advance(1);
    Game& g = *f.game;
    OpenFreeCredits(f);
    const auto credit = g._credit;
    screens::TapOn(f, *f.Find("RewardAds"));
    f.ads.rewardeds.back()->Close();
    f.driver.Frame();
    EXPECT_EQ(g._credit, credit);
    EXPECT_FALSE(g.isAdShown);
    EXPECT_TRUE(Open(g.freeView, "alert").empty());
}

TEST(GameFreeCreditsTest, CloseWithoutVideoShowsLoadingUntilTheAdHasGone) {
    GameFixture f;
    f.StartGame();
    f.Advance(1);
    Game& g = *f.game;
    OpenFreeCredits(f);
    auto ad = f.ads.interstitials.back();
    engine::Element* bg = Popup(g);
    screens::TapOn(f, *screens::WithSprite(bg, f.engine->resources().LoadSprite("Images/bt_close")));
    EXPECT_EQ(ad->shows, 1);
    ASSERT_EQ(Popup(g), bg);
    EXPECT_EQ(f.Find("HourlyObject"), nullptr);
    auto* loading = FirstWithText(bg, "LOADING...");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->name(), "Loading");
    EXPECT_TRUE(loading->ActiveInHierarchy());
    ad->Close();
    f.driver.Frame();
    EXPECT_EQ(Popup(g), nullptr);
}

}  // namespace

namespace {

// Storage as a phone keeps it: a kill loses whatever was set since the last save.
class SavedOnlyStorage : public ScriptedPreferenceStorage {
  public:
    bool Save() override {
        saved = entries();
        return ScriptedPreferenceStorage::Save();
    }
    ScriptedPreferenceStorage AfterKill() const {
        ScriptedPreferenceStorage after;
        for (const auto& [key, value] : saved) after.SetString(key, value);
        return after;
    }
    std::map<std::string, std::string> saved;
};

}  // namespace

// A reward is kept the moment it is granted, with the time of the next one in the same save: killed
// right after, the game comes back with the credits and the reward spent, never lost, never twice.
TEST(GameFreeCreditsTest, EveryRewardIsKeptWhenGrantedAndOnlyOnce) {
    struct Case {
        const char* name;
        int credits;
        std::function<void(GameFixture&)> earn;
    };
    const Case cases[] = {
        {"hourly", 30, [](GameFixture& f) { screens::TapOn(f, *f.Find("HourlyObject")); }},
        {"daily", 300, [](GameFixture& f) { screens::TapOn(f, *f.Find("DailyObject")); }},
        {"video", 25,
         [](GameFixture& f) {
             screens::TapOn(f, *f.Find("RewardAds"));
             f.ads.rewardeds.back()->EarnReward();
             f.ads.rewardeds.back()->Close();
             f.driver.Frame();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedOnlyStorage storage;
        std::int64_t credit = 0;
        {
            GameFixture f({}, &storage);
            f.StartGame();
            f.Advance(1);
            f.clock.Advance(TimeSpan::FromHours(25));
            OpenFreeCredits(f);
            credit = f.game->_credit;
            c.earn(f);
            ASSERT_EQ(f.game->_credit, credit + c.credits);
        }
        auto afterKill = storage.AfterKill();
        GameFixture again({}, &afterKill);
        again.StartGame();
        EXPECT_EQ(again.game->_credit, credit + c.credits);
        EXPECT_EQ(again.game->ledger().Balance(), again.game->_credit);
        if (c.credits != 25) {
            again.Advance(1);
            OpenFreeCredits(again);
            EXPECT_FALSE(again.Find(c.name == std::string("hourly") ? "HourlyObject" : "DailyObject")
                             ->button()
                             ->interactable);
        }
    }
}
