// The options popup: the sound switch, the buttons that only some players see, the store links and
// the way out through the ad between screens.
#include <gtest/gtest.h>

#include "support/scripted_preference_storage.hpp"
#include "engine/audio.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/Game.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_helpers.hpp"

namespace {

using screens::ButtonCaptioned;
using screens::FirstWithText;
using screens::Open;

// Gives the popup's backdrop only when exactly one settings popup is open. None and two both come
// back as nullptr, so a non-null result also proves the popup was not opened twice, and a null
// result after closing proves it is gone.
engine::Element* Settings(const Game& g) {
    auto open = Open(g.gameView, "settings");
    return open.size() == 1 ? open[0] : nullptr;
}

// Counts button clicks in the recorded audio. Tests that check the count empty the record just
// before the tap, so that sounds from starting the game or opening the popup are not included.
int Clicks(const GameFixture& f) {
    return screens::Count(f.PlayedClips(), "Sounds/button");
}

TEST(GameSettingsTest, SettingsButtonOpensThePopupWithItsButtonsInOrder) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    // This test goes in through the gear on the machine, found by its sprite. The other tests call
    // ShowSettings directly, so the way in from the machine is covered here alone.
    auto* gear = screens::WithSprite(g.gameView, f.engine->resources().LoadSprite("Images/bt_setting"));
    ASSERT_NE(gear, nullptr);
    screens::TapOn(f, *gear);
    engine::Element* bg = Settings(g);
    ASSERT_NE(bg, nullptr);
    // The backdrop spans the whole window and is black at half opacity, so the machine behind it
    // stays visible but dimmed.
    EXPECT_EQ(bg->size, g.WIN_SIZE);
    EXPECT_EQ(bg->image()->color, (engine::Color{0, 0, 0, 0.5f}));

    struct Row {
        const char* caption;
        const char* sprite;
        float y;
    };
    // The order is checked through the heights: y falls by 100 from 230 to -70, and the review
    // button stands apart, 240 lower at -310. Moving a button in the popup means changing its y
    // here.
    const Row rows[] = {{"SOUND ON", "Images/bt_green", 230},
                        {"ACHIEVEMENTS", "Images/bt_green", 130},
                        {"LEADERBOARD", "Images/bt_green", 30},
                        {"★★ MORE GAMES ★★", "Images/bt_blue", -70},
                        {"WRITE A REVIEW", "Images/bt_blue", -310}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption);
        auto* button = ButtonCaptioned(bg, row.caption);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->localPosition, (engine::Vector2{0, row.y}));
        EXPECT_EQ(button->size, (engine::Vector2{480, 80}));
        EXPECT_EQ(button->image()->sprite, f.engine->resources().LoadSprite(row.sprite));
        // The button was found by this same caption, so the label lookup is used without a null
        // check of its own.
        auto* caption = FirstWithText(button, row.caption);
        EXPECT_EQ(caption->text()->fontSize, 35);
        ASSERT_NE(caption->outline(), nullptr);
        EXPECT_EQ(caption->outline()->color, (engine::Color{0, 0, 0, 0.7f}));
    }
    auto* title = FirstWithText(bg, "OPTIONS");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->localPosition, (engine::Vector2{0, 320}));
    EXPECT_EQ(title->text()->color, (engine::Color{196 / 255.0f, 48 / 255.0f, 0, 1}));
    auto* loading = FirstWithText(bg, "LOADING...");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->name(), "Loading");
    // Button captions carry an outline and this label has none, which keeps the two styles apart.
    EXPECT_EQ(loading->outline(), nullptr);
    // The loading label lies under the panel.
    EXPECT_LT(loading->SiblingIndex(), title->parent()->SiblingIndex());
}

// Tap one turns the sound off, tap two turns it on again; what a player sees, what is stored and
// what is heard at each step.
TEST(GameSettingsTest, SoundSwitchTogglesSpriteTextColourStoreClickAndReelLoop) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    // The reels must be turning before the popup opens. Without the reel loop playing at this
    // point, finding it silent after the first tap would prove nothing.
    g.StartSpin();
    f.Advance(0.3);
    ASSERT_TRUE(g.reelSource->isPlaying());
    g.ShowSettings();
    auto* button = ButtonCaptioned(Settings(g), "SOUND ON");
    ASSERT_NE(button, nullptr);
    // Button and label are looked up once and used for both taps, so the switch has to change its
    // sprite, text and colour in place. Rebuilding the button on a tap would leave these pointers
    // stale.
    auto* label = FirstWithText(button, "SOUND ON");
    auto& res = f.engine->resources();

    struct Step {
        bool sound;
        const char* sprite;
        const char* text;
        engine::Color color;
        const char* stored;
        int clicks;
    };
    // The click counts show that the flag changes before the click is played. The first tap has
    // already turned the sound off, so 0 clicks are heard; the second has already turned it on, so
    // 1 is heard. Playing the click before the change would give 1 and then 0.
    const Step steps[] = {{false, "Images/bt_gray", "SOUND OFF", {1, 1, 0.7f, 1}, "False", 0},
                          {true, "Images/bt_green", "SOUND ON", {1, 1, 1, 1}, "True", 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        // Emptied on every pass, so each count belongs to one tap.
        f.audio->ClearEvents();
        screens::TapOn(f, *button);
        EXPECT_EQ(g.isSound, step.sound);
        EXPECT_EQ(button->image()->sprite, res.LoadSprite(step.sprite));
        EXPECT_EQ(label->text()->text, step.text);
        EXPECT_EQ(label->text()->color, step.color);
        // The setting is stored as the words True and False; the next test writes the same word to
        // start a game with the sound off.
        EXPECT_EQ(SecurityPlayerPrefs::GetString("isSound", ""), step.stored);
        EXPECT_EQ(Clicks(f), step.clicks);
        // Turning the sound off silences the reels at once; turning it on does not restart them.
        EXPECT_FALSE(g.reelSource->isPlaying());
    }
}

TEST(GameSettingsTest, StoredSoundOffOpensWithTheGreySwitch) {
    // Declared first so that it is destroyed last, after the binding and the fixture that refer to
    // it. The value is written before the fixture exists, so the game finds it when it starts.
    ScriptedPreferenceStorage storage;
    const BackingStoreBinding binding(storage);
    SecurityPlayerPrefs::SetString("isSound", "False");
    GameFixture f({}, &storage);
    f.StartGame();
    f.game->ShowSettings();
    auto* button = ButtonCaptioned(Settings(*f.game), "SOUND OFF");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->image()->sprite, f.engine->resources().LoadSprite("Images/bt_gray"));
    EXPECT_EQ(FirstWithText(button, "SOUND OFF")->text()->color, (engine::Color{1, 1, 0.7f, 1}));
    EXPECT_EQ(ButtonCaptioned(Settings(*f.game), "SOUND ON"), nullptr);
}

TEST(GameSettingsTest, ConditionalButtonsFollowConsentAndPermission) {
    struct Case {
        bool withAds;
        bool privacyRequired;
        bool hasPermission;
        bool expectPrivacy;
        bool expectNotifications;
    };
    using Status = platform::PrivacyOptionsRequirementStatus;
    // The privacy button needs both ads and a consent status of Required: the last case has the
    // status but no ads, and expects no button. The notifications button depends on the permission
    // alone and appears in just the three cases where it is missing.
    for (const Case& c : {Case{true, false, true, false, false}, Case{true, true, true, true, false},
                          Case{true, false, false, false, true}, Case{true, true, false, true, true},
                          Case{false, true, false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "ads " << c.withAds << " privacy " << c.privacyRequired
                                        << " permission " << c.hasPermission);
        GameFixtureOptions o;
        // Ads are chosen when the fixture is built, while consent and permission are set on its
        // fakes afterwards, before the game starts and the popup reads them.
        o.withAds = c.withAds;
        GameFixture f(o);
        f.consent.privacyStatus = c.privacyRequired ? Status::Required : Status::NotRequired;
        f.notifications.hasPermission = c.hasPermission;
        f.StartGame();
        f.game->ShowSettings();
        engine::Element* bg = Settings(*f.game);
        auto* privacy = ButtonCaptioned(bg, "PRIVACY OPTIONS");
        auto* notifications = ButtonCaptioned(bg, "NOTIFICATIONS");
        EXPECT_EQ(privacy != nullptr, c.expectPrivacy);
        EXPECT_EQ(notifications != nullptr, c.expectNotifications);
        if (privacy) {
            EXPECT_EQ(privacy->name(), "Privacy Options");
            // The two buttons share a row, 145 to either side of the centre, and each keeps its
            // place when the other is absent. The second case has privacy alone at -145, the third
            // has notifications alone at 145.
            EXPECT_EQ(privacy->localPosition, (engine::Vector2{-145, -430}));
        }
        if (notifications) {
            EXPECT_EQ(notifications->name(), "Notifications");
            EXPECT_EQ(notifications->localPosition, (engine::Vector2{145, -430}));
        }
        // Granting the permission while the popup is open changes nothing on it.
        f.notifications.hasPermission = true;
        // Half a second of frames gives the popup time to react if it watched the permission. In
        // the last three cases the button must still be there, although the permission is now
        // granted.
        f.Advance(0.5);
        EXPECT_EQ(ButtonCaptioned(bg, "NOTIFICATIONS") != nullptr, c.expectNotifications);
    }
}

TEST(GameSettingsTest, PrivacyButtonOpensTheConsentServicesForm) {
    GameFixture f;
    f.consent.privacyStatus = platform::PrivacyOptionsRequirementStatus::Required;
    f.StartGame();
    f.game->ShowSettings();
    f.audio->ClearEvents();
    // The consent service may already have been called during start-up, so the test asks for a new
    // call after the tap and then looks at the last one.
    const auto before = f.consent.calls.size();
    screens::TapOn(f, *ButtonCaptioned(Settings(*f.game), "PRIVACY OPTIONS"));
    EXPECT_EQ(Clicks(f), 1);
    ASSERT_GT(f.consent.calls.size(), before);
    EXPECT_NE(f.consent.calls.back().find("ShowPrivacyOptionsForm"), std::string::npos);
    EXPECT_NE(Settings(*f.game), nullptr);
}

// The notification settings page goes through the OS bridge; a failing bridge (as on the desktop)
// is caught at the button: every handle released, the popup still open, and an alert tells the
// player there was nothing to open.
TEST(GameSettingsTest, NotificationsButtonOpensTheSystemPageAndSurvivesAFailingBridge) {
    // 0 lets every bridge call succeed, 1 fails the first, and 4 fails a later one, after some
    // calls have gone through but before the activity is started.
    for (int failAt : {0, 1, 4}) {
        SCOPED_TRACE(failAt);
        GameFixture f;
        // The missing permission is what puts the button on the popup.
        f.notifications.hasPermission = false;
        f.osBridge.failAtCall = failAt;
        f.StartGame();
        f.game->ShowSettings();
        screens::TapOn(f, *ButtonCaptioned(Settings(*f.game), "NOTIFICATIONS"));
        EXPECT_FALSE(f.osBridge.calls.empty());
        EXPECT_TRUE(f.osBridge.live.empty());
        const bool started =
            std::any_of(f.osBridge.calls.begin(), f.osBridge.calls.end(),
                        [](const std::string& s) { return s.find("startActivity") != std::string::npos; });
        EXPECT_EQ(started, failAt == 0);
        EXPECT_NE(Settings(*f.game), nullptr);
        const auto alerts = Open(f.game->gameView, "alert");
        // Stops the test here if the count is wrong, which keeps the alerts[0] below within
        // bounds.
        ASSERT_EQ(alerts.size(), failAt == 0 ? 0u : 1u);
        if (failAt != 0) {
            EXPECT_NE(FirstWithText(alerts[0], "This device has no notification settings for the game to open."),
                      nullptr);
        }
    }
}

// Phones open their stores' own addresses; a desktop or a browser cannot, and opens the store's web
// pages (build settings) instead, or tells the player there is nothing to open when the build has none.
TEST(GameSettingsTest, StoreButtonsOpenTheAddressOfTheirPlatformAfterTheClick) {
    using engine::RuntimePlatform;
    struct Case {
        RuntimePlatform platform;
        const char* caption;
        std::string url;  // empty: no address in this build
        std::string expected;
    };
    const std::string web = "https://store.example/qv";
    // The phone cases are given a web address as well, to prove that they ignore it and use the
    // game's own constants. Desktop and web open the build's address, and with an empty one they
    // must open nothing and show the alert.
    const Case cases[] = {
        {RuntimePlatform::Android, "★★ MORE GAMES ★★", web, Game::DEVELOPER_URL},
        {RuntimePlatform::Android, "WRITE A REVIEW", web, Game::REVIEW_URL},
        {RuntimePlatform::IPhone, "WRITE A REVIEW", web, Game::IOS_REVIEW_URL},
        {RuntimePlatform::IPhone, "★★ MORE GAMES ★★", web, Game::IOS_DEVELOPER_URL},
        {RuntimePlatform::Desktop, "★★ MORE GAMES ★★", web, web},
        {RuntimePlatform::Desktop, "WRITE A REVIEW", web, web},
        {RuntimePlatform::Web, "WRITE A REVIEW", web, web},
        {RuntimePlatform::Desktop, "★★ MORE GAMES ★★", "", ""},
        {RuntimePlatform::Web, "WRITE A REVIEW", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " on platform " + std::to_string(int(c.platform)) + " with '" +
                     c.url + "'");
        GameFixture f;
        // The platform is set before the game starts, the web addresses on the running game before
        // the popup opens.
        f.engine->application.platform = c.platform;
        f.StartGame();
        f.game->webReviewUrl = c.url;
        f.game->webDeveloperUrl = c.url;
        f.game->ShowSettings();
        f.audio->ClearEvents();
        screens::TapOn(f, *ButtonCaptioned(Settings(*f.game), c.caption));
        EXPECT_EQ(Clicks(f), 1);
        EXPECT_TRUE(f.addressOpener.refused.empty());
        const auto alerts = Open(f.game->gameView, "alert");
        if (c.expected.empty()) {
            EXPECT_TRUE(f.addressOpener.opened.empty());
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_NE(FirstWithText(alerts[0], "This version of the game has no store page to open."), nullptr);
        } else {
            // Comparing with a list of one address also rules out a second opening from the same
            // tap.
            EXPECT_EQ(f.addressOpener.opened, std::vector<std::string>{c.expected});
            EXPECT_TRUE(alerts.empty());
        }
    }
}

// Close: the panel goes at once, the dimmed backdrop says "LOADING..." while the ad between screens
// runs, and only when the ad has gone is the backdrop removed.
TEST(GameSettingsTest, CloseShowsTheAdBetweenScreensThenRemovesTheBackdrop) {
    GameFixture f;
    f.StartGame();
    f.Advance(1);
    Game& g = *f.game;
    // The second of play above gives the ad time to load. Without a ready ad, closing would take
    // the path of the last test and remove the backdrop at once.
    ASSERT_FALSE(f.ads.interstitials.empty());
    auto ad = f.ads.interstitials.back();
    ASSERT_TRUE(ad->CanShowAd());
    g.ShowSettings();
    engine::Element* bg = Settings(g);
    auto* close = screens::WithSprite(bg, f.engine->resources().LoadSprite("Images/bt_close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->localPosition, (engine::Vector2{270, 390}));
    f.audio->ClearEvents();
    screens::TapOn(f, *close);

    EXPECT_EQ(Clicks(f), 1);
    EXPECT_EQ(ad->shows, 1);
    // It must be the same backdrop element, kept from before the tap, not a new one. Only the
    // panel has gone, which uncovers the loading label that lay beneath it.
    ASSERT_EQ(Settings(g), bg);
    EXPECT_EQ(FirstWithText(bg, "OPTIONS"), nullptr);
    auto* loading = FirstWithText(bg, "LOADING...");
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->ActiveInHierarchy());
    // The ad is still open after two seconds, so the backdrop staying shows that its removal waits
    // for the ad and not for a timer.
    f.Advance(2);
    EXPECT_EQ(Settings(g), bg);

    ad->Close();
    // One frame after the ad closes is enough for the removal. The bg pointer must not be used
    // from here on.
    f.driver.Frame();
    EXPECT_EQ(Settings(g), nullptr);
}

TEST(GameSettingsTest, CloseWithoutAnAdRemovesTheBackdropAtOnce) {
    GameFixtureOptions o;
    o.withAds = false;
    GameFixture f(o);
    f.StartGame();
    f.game->ShowSettings();
    // No time is advanced after this tap: with no ad to wait for, handling the tap must itself
    // remove the backdrop, without leaving the player on the loading label.
    screens::TapOn(
        f, *screens::WithSprite(Settings(*f.game), f.engine->resources().LoadSprite("Images/bt_close")));
    EXPECT_EQ(Settings(*f.game), nullptr);
}

}  // namespace
