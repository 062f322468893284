// The games service from the player's side: the leaderboard and achievements buttons signed in and
// signed out, the achievement ids, and reports that a signed-out win never catches up on.
#include <gtest/gtest.h>

#include <set>

#include "game/GPGSIds.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_helpers.hpp"

namespace {

using platform::SignInStatus;

const std::string LEADERBOARD = std::string("ShowLeaderboardUI ") + GPGSIds::leaderboard_total_winnings;

// The three ways in: the settings screen's two buttons and the main screen's leaderboard button.
enum class Entry { SettingsAchievements, SettingsLeaderboard, MainLeaderboard };

void Press(GameFixture& f, Entry entry) {
    Game& g = *f.game;
    engine::Element* button = nullptr;
    if (entry == Entry::MainLeaderboard) {
        button = screens::WithSprite(g.gameView, f.engine->resources().LoadSprite("Images/bt_leader"));
    } else {
        g.ShowSettings();
        button = screens::ButtonCaptioned(
            g.gameView, entry == Entry::SettingsLeaderboard ? "LEADERBOARD" : "ACHIEVEMENTS");
    }
    ASSERT_NE(button, nullptr);
    screens::TapOn(f, *button);
}

TEST(GameGamesServiceTest, ScreenButtonsSignInWhenNeededAndShowTheScreen) {
    struct Case {
        const char* name;
        Entry entry;
        bool signedIn;
        SignInStatus interactive;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"achievements, signed in",
         Entry::SettingsAchievements,
         true,
         SignInStatus::Success,
         {"ShowAchievementsUI"}},
        {"leaderboard, signed in", Entry::SettingsLeaderboard, true, SignInStatus::Success, {LEADERBOARD}},
        {"main leaderboard, signed in", Entry::MainLeaderboard, true, SignInStatus::Success, {LEADERBOARD}},
        {"leaderboard, signs in",
         Entry::SettingsLeaderboard,
         false,
         SignInStatus::Success,
         {"ManuallyAuthenticate", LEADERBOARD}},
        {"achievements, signs in",
         Entry::SettingsAchievements,
         false,
         SignInStatus::Success,
         {"ManuallyAuthenticate", "ShowAchievementsUI"}},
        {"leaderboard, cancelled",
         Entry::SettingsLeaderboard,
         false,
         SignInStatus::Canceled,
         {"ManuallyAuthenticate"}},
        {"main leaderboard, error",
         Entry::MainLeaderboard,
         false,
         SignInStatus::InternalError,
         {"ManuallyAuthenticate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFixture f;
        f.games.silentResult = c.signedIn ? SignInStatus::Success : SignInStatus::Canceled;
        f.games.manualResult = c.interactive;
        f.StartGame();
        ASSERT_EQ(f.games.calls, std::vector<std::string>{"Authenticate"});
        f.games.calls.clear();
        f.audio->ClearEvents();
        Press(f, c.entry);
        EXPECT_EQ(f.games.calls, c.calls);
        EXPECT_EQ(screens::Count(f.PlayedClips(), "Sounds/button"), 1);
        // "Authenticated" is written by the sign-in at start only.
        EXPECT_EQ(SecurityPlayerPrefs::GetString("Authenticated", ""), c.signedIn ? "True" : "");
    }
}

TEST(GameGamesServiceTest, AchievementIdsFollowTheWinTypes) {
    GameFixture f;
    EXPECT_EQ(f.game->achievementID,
              (std::array<std::string, 7>{GPGSIds::achievement_quorvex, GPGSIds::achievement_seven,
                                          GPGSIds::achievement_seven_bar, GPGSIds::achievement_any_seven,
                                          GPGSIds::achievement_triple_bar, GPGSIds::achievement_double_bar,
                                          GPGSIds::achievement_single_bar}));
    std::set<std::string> distinct(f.game->achievementID.begin(), f.game->achievementID.end());
    distinct.insert(GPGSIds::leaderboard_total_winnings);
    EXPECT_EQ(distinct.size(), 8u);
}

// A win while signed out is never reported, not even after the player signs in; the next win
// reports the total that includes it. A spin that wins nothing reports nothing, signed in or not.
TEST(GameGamesServiceTest, SignedOutWinsAreNeverReportedLater) {
    GameFixture f;
    f.games.silentResult = SignInStatus::Canceled;
    f.StartGame();
    Game& g = *f.game;
    auto book = [&](int win, std::array<int, 5> types) {
        g._win = win;
        g._winType = types;
        g.UpdateResult();
        f.Advance(0.1);
    };
    book(40, {4, 0, 0, 0, 0});
    EXPECT_EQ(f.games.calls, std::vector<std::string>{"Authenticate"});  // the sign-in at start only
    f.games.calls.clear();

    Press(f, Entry::SettingsLeaderboard);  // signs in
    ASSERT_TRUE(f.games.authenticated);
    f.Advance(5);
    EXPECT_EQ(f.games.calls, (std::vector<std::string>{"ManuallyAuthenticate", LEADERBOARD}));
    f.games.calls.clear();

    book(0, {0, 0, 0, 0, 0});
    EXPECT_TRUE(f.games.calls.empty());
    book(10, {7, 0, 0, 0, 0});
    EXPECT_EQ(f.games.calls, (std::vector<std::string>{
                                 std::string("ReportScore 50 ") + GPGSIds::leaderboard_total_winnings,
                                 std::string("ReportProgress ") + GPGSIds::achievement_single_bar + " 100"}));
}

}  // namespace
