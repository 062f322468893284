// The games service from the player's side: the leaderboard and achievements buttons signed in and
// signed out (the account screen signs in first), the game's own leaderboard with its tabs, lit row,
// neighbourhood and states in words, the achievements with their dates and rarity, the account's
// name check and transfer codes, the achievement ids, and reports that a signed-out win never catches
// up on.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "engine/text_field.hpp"
#include "engine/text_layout.hpp"
#include "game/GPGSIds.hpp"
#include "game/Item.hpp"
#include "game/Number.hpp"
#include "game/Reel.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_helpers.hpp"

namespace {

using platform::BoardRow;
using platform::BoardSpan;
using platform::GamesConnection;
using platform::SignInStatus;

const std::string LOAD_BOARD = std::string("LoadBoard ") + GPGSIds::leaderboard_total_winnings;
const std::string LOAD_ALL_TIME = LOAD_BOARD + " all-time";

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

void PressCaptioned(GameFixture& f, const std::string& caption) {
    engine::Element* button = screens::ButtonCaptioned(f.game->gameView, caption);
    ASSERT_NE(button, nullptr) << caption;
    screens::TapOn(f, *button);
}

bool IsOpen(GameFixture& f, const std::string& popup) {
    return !screens::Open(f.game->gameView, popup).empty();
}

// A board of `count` players ranked 1.., scores falling; the player at playerRank (0: unranked), with
// the five above and below as the player's neighbourhood.
platform::Board BoardOf(int count, int playerRank) {
    platform::Board board;
    auto row = [&](int rank) {
        return BoardRow{rank, "player " + std::to_string(rank), 100'000 - rank * 10, rank == playerRank};
    };
    for (int rank = 1; rank <= std::min(count, 50); ++rank) board.top.push_back(row(rank));
    board.playerRanked = playerRank > 0;
    if (playerRank > 0)
        for (int rank = std::max(1, playerRank - 5); rank <= std::min(count, playerRank + 5); ++rank)
            board.around.push_back(row(rank));
    return board;
}

struct SignedInGame {
    GameFixture f;
    explicit SignedInGame(const std::function<void(fakes::FakeGamesService&)>& script = nullptr) {
        if (script) script(f.games);
        f.StartGame();
        f.games.calls.clear();
    }
    Game& game() { return *f.game; }
    const std::string& LeaderboardWords() {
        static const std::string none;
        auto* words = f.Find("LeaderboardWords");
        return words && words->text() ? words->text()->text : none;
    }
};

TEST(GameGamesServiceTest, ScreenButtonsSignInWhenNeededAndShowTheScreen) {
    struct Case {
        const char* name;
        Entry entry;
        bool signedIn;
        SignInStatus interactive;
        std::vector<std::string> calls;
        const char* opens;  // nullptr: the account screen stays, nothing else opens
    };
    const Case cases[] = {
        {"achievements, signed in",
         Entry::SettingsAchievements,
         true,
         SignInStatus::Success,
         {"LoadAchievements"},
         "achievements"},
        {"leaderboard, signed in",
         Entry::SettingsLeaderboard,
         true,
         SignInStatus::Success,
         {LOAD_ALL_TIME},
         "leaderboard"},
        {"main leaderboard, signed in",
         Entry::MainLeaderboard,
         true,
         SignInStatus::Success,
         {LOAD_ALL_TIME},
         "leaderboard"},
        {"leaderboard, signs in",
         Entry::SettingsLeaderboard,
         false,
         SignInStatus::Success,
         {"ManuallyAuthenticate", LOAD_ALL_TIME},
         "leaderboard"},
        {"achievements, signs in",
         Entry::SettingsAchievements,
         false,
         SignInStatus::Success,
         {"ManuallyAuthenticate", "LoadAchievements"},
         "achievements"},
        {"leaderboard, cancelled",
         Entry::SettingsLeaderboard,
         false,
         SignInStatus::Canceled,
         {"ManuallyAuthenticate"},
         nullptr},
        {"main leaderboard, error",
         Entry::MainLeaderboard,
         false,
         SignInStatus::InternalError,
         {"ManuallyAuthenticate"},
         nullptr},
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
        EXPECT_EQ(screens::Count(f.PlayedClips(), "Sounds/button"), 1);
        if (!c.signedIn) {
            // The interactive sign-in is the account screen: nothing is asked until SIGN IN.
            EXPECT_TRUE(f.games.calls.empty());
            ASSERT_TRUE(IsOpen(f, "account"));
            EXPECT_TRUE(f.game->gamesScreens().account.signingIn);
            PressCaptioned(f, "SIGN IN");
        }
        EXPECT_EQ(f.games.calls, c.calls);
        if (c.opens) {
            EXPECT_TRUE(IsOpen(f, c.opens));
            EXPECT_FALSE(IsOpen(f, "account"));
        } else {
            EXPECT_FALSE(IsOpen(f, "leaderboard"));
            EXPECT_TRUE(IsOpen(f, "account"));
            EXPECT_EQ(f.game->gamesScreens().account.nameWords, "Sign-in did not complete. Try again.");
        }
        // "Authenticated" is written by the sign-in at start only.
        EXPECT_EQ(SecurityPlayerPrefs::GetString("Authenticated", ""), c.signedIn ? "True" : "");
    }
}

// Closing the account screen instead of signing in opens nothing and asks nothing.
TEST(GameGamesServiceTest, ClosingTheSignInOpensNothing) {
    GameFixture f;
    f.games.silentResult = SignInStatus::Canceled;
    f.StartGame();
    f.games.calls.clear();
    Press(f, Entry::SettingsLeaderboard);
    engine::Element* close = f.Find("AccountClose");
    ASSERT_NE(close, nullptr);
    screens::TapOn(f, *close);
    f.Advance(0.1);
    EXPECT_FALSE(IsOpen(f, "account"));
    EXPECT_FALSE(IsOpen(f, "leaderboard"));
    EXPECT_TRUE(f.games.calls.empty());
}

TEST(GameGamesServiceTest, TabsLoadTheirBoardAndShowWhichIsSelected) {
    SignedInGame s([](auto& games) { games.board = BoardOf(3, 2); });
    s.game().ShowLeaderboard();
    const std::pair<const char*, BoardSpan> tabs[] = {
        {"THIS WEEK", BoardSpan::Week}, {"TODAY", BoardSpan::Today}, {"ALL TIME", BoardSpan::AllTime}};
    const char* spanWords[] = {"all-time", "week", "today"};
    for (const auto& [caption, span] : tabs) {
        SCOPED_TRACE(caption);
        s.f.games.calls.clear();
        PressCaptioned(s.f, caption);
        EXPECT_EQ(s.f.games.calls,
                  std::vector<std::string>{LOAD_BOARD + " " + spanWords[static_cast<int>(span)]});
        const LeaderboardView& view = s.game().gamesScreens().leaderboard;
        EXPECT_EQ(view.span, span);
        EXPECT_EQ(view.state, "ready");
        for (const auto& [other, otherSpan] : tabs) {
            const engine::Element* tab = screens::ButtonCaptioned(s.game().gameView, other);
            ASSERT_NE(tab, nullptr);
            EXPECT_EQ(tab->image()->sprite->name(), otherSpan == span ? "Images/bt_green" : "Images/bt_gray")
                << other;
        }
    }
}

// The player's own row is lit wherever it stands; below the rows the top can show, the player's
// neighbourhood follows a gap, and no row is shown twice.
TEST(GameGamesServiceTest, PlayersRowIsLitAndTheNeighbourhoodShownBelowTheTop) {
    struct Case {
        const char* name;
        int players;
        int playerRank;
        std::size_t topShown;
        std::vector<std::int64_t> aroundRanks;
    };
    const Case cases[] = {
        {"in the top", 40, 3, 18, {}},
        {"unranked", 40, 0, 18, {}},
        {"far below", 2000, 120, 6, {115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125}},
        {"just below the rows shown", 60, 20, 6, {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {"last of a short board", 9, 9, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedInGame s([&](auto& games) { games.board = BoardOf(c.players, c.playerRank); });
        s.game().ShowLeaderboard();
        const LeaderboardView& view = s.game().gamesScreens().leaderboard;
        EXPECT_EQ(view.top.size(), c.topShown);
        std::vector<std::int64_t> around;
        for (const auto& row : view.around) around.push_back(row.rank);
        EXPECT_EQ(around, c.aroundRanks);
        const auto lit = screens::WithName(s.game().gameView, "LeaderboardPlayerRow");
        EXPECT_EQ(lit.size(), c.playerRank > 0 ? 1u : 0u);
        if (!lit.empty()) {
            EXPECT_NE(screens::FirstWithText(lit.front(), "player " + std::to_string(c.playerRank)), nullptr);
        }
        EXPECT_EQ(screens::WithName(s.game().gameView, "LeaderboardGap").size(), around.empty() ? 0u : 1u);
    }
}

TEST(GameGamesServiceTest, StatesAreSaidInWords) {
    platform::Board unverified = BoardOf(5, 4);
    unverified.playerVerified = false;
    struct Case {
        const char* name;
        qv::Result<platform::Board> board;
        GamesConnection connection;
        const char* state;
        const char* wordsStart;
        std::size_t rows;
    };
    const Case cases[] = {
        {"offline", qv::Fail("network down"), GamesConnection::Offline, "offline", "Offline:", 0},
        {"offline from the last board", BoardOf(5, 4), GamesConnection::Offline, "offline", "Offline:", 5},
        {"not verified", unverified, GamesConnection::Online, "not verified", "Not verified:", 5},
        {"empty", platform::Board{}, GamesConnection::Online, "empty", "No scores on this board yet.", 0},
        {"moved away", qv::Fail("signed out"), GamesConnection::MovedAway, "moved away",
         "This account was moved to another device.", 0},
        {"error", qv::Fail("The server said no."), GamesConnection::Online, "error",
         "The board could not be loaded. The server said no.", 0},
        {"local", BoardOf(1, 1), GamesConnection::Local, "ready", "This board is kept on this device only.",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedInGame s([&](auto& games) {
            games.board = c.board;
            games.connection = c.connection;
        });
        s.game().ShowLeaderboard();
        const LeaderboardView& view = s.game().gamesScreens().leaderboard;
        EXPECT_EQ(view.state, c.state);
        EXPECT_EQ(view.words.rfind(c.wordsStart, 0), 0u) << view.words;
        EXPECT_EQ(s.LeaderboardWords(), view.words);
        EXPECT_EQ(view.top.size(), c.rows);
    }
}

// A slow board says so while it loads; an answer for a tab the player has left, or for a screen they
// have closed, is dropped.
TEST(GameGamesServiceTest, LoadingThenOnlyTheLatestAnswerCounts) {
    SignedInGame s([](auto& games) {
        games.holdAnswers = true;
        games.board = BoardOf(3, 1);
    });
    s.game().ShowLeaderboard();
    EXPECT_EQ(s.game().gamesScreens().leaderboard.state, "loading");
    EXPECT_EQ(s.LeaderboardWords(), "Loading the board...");
    s.f.games.board = BoardOf(7, 0);  // today's board, asked for while all time's answer is on its way
    PressCaptioned(s.f, "TODAY");
    // Today's answer comes first, the one for all time after it.
    auto answers = std::exchange(s.f.games.held, {});
    ASSERT_EQ(answers.size(), 2u);
    answers[1]();
    answers[0]();
    const LeaderboardView& view = s.game().gamesScreens().leaderboard;
    EXPECT_EQ(view.span, BoardSpan::Today);
    EXPECT_EQ(view.state, "ready");
    EXPECT_EQ(view.top.size(), 7u);

    PressCaptioned(s.f, "ALL TIME");
    screens::TapOn(s.f, *s.f.Find("LeaderboardClose"));
    s.f.Advance(0.1);
    s.f.games.ReleaseHeld();  // arrives after the close
    EXPECT_FALSE(IsOpen(s.f, "leaderboard"));
    EXPECT_FALSE(s.game().gamesScreens().leaderboard.open);
}

// Another player's name that looks like markup is drawn as typed, every character of it.
TEST(GameGamesServiceTest, NamesAreShownAsPlainText) {
    const std::string name = "<color=#ff0000ff>x</color><size=90>";
    SignedInGame s([&](auto& games) {
        platform::Board board;
        board.top = {BoardRow{1, name, 500, false}};
        games.board = board;
    });
    s.game().ShowLeaderboard();
    engine::Element* label = screens::FirstWithText(s.game().gameView, name);
    ASSERT_NE(label, nullptr);
    const engine::TextLayoutResult layout =
        engine::LayoutText(*label->text(), label->size, 1.0f, s.f.engine->resources());
    std::u32string drawn;
    for (const auto& run : layout.runs) drawn += run.glyphs;
    EXPECT_EQ(drawn.size(), name.size());
    for (const auto& run : layout.runs) EXPECT_EQ(run.color, label->text()->color);
}

TEST(GameGamesServiceTest, AchievementsShowLockedUnlockedDatesAndRarity) {
    // 2026-12-20 23:30 UTC is 2026-12-21 in a zone two hours ahead.
    constexpr std::int64_t UNLOCKED_AT = 1'797'809'400;
    SignedInGame s([&](auto& games) {
        games.achievements = std::vector<platform::AchievementInfo>{
            {GPGSIds::achievement_seven, true, UNLOCKED_AT, 0.125},
            {GPGSIds::achievement_single_bar, false, 0, 0.6},
            {"an id the game does not know", true, UNLOCKED_AT, 1},
        };
    });
    s.f.clock = platform::ManualClock(s.f.clock.UtcNow(), platform::TimeSpan::FromHours(2));
    s.game().ShowAchievements();
    const AchievementsView& view = s.game().gamesScreens().achievements;
    EXPECT_EQ(view.state, "ready");
    ASSERT_EQ(view.achievements.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const AchievementView& a = view.achievements[i];
        SCOPED_TRACE(a.title);
        EXPECT_EQ(a.id, s.game().achievementID[i]);
        EXPECT_EQ(a.unlocked, i == 1);
        EXPECT_EQ(a.date, i == 1 ? "2026-12-21" : "");
    }
    EXPECT_EQ(view.achievements[1].title, "THREE SEVENS");
    EXPECT_EQ(view.achievements[6].share, 0.6);
    EXPECT_EQ(screens::WithName(s.game().gameView, "AchievementUnlocked").size(), 1u);
    EXPECT_EQ(screens::WithName(s.game().gameView, "AchievementLocked").size(), 6u);
    EXPECT_NE(screens::FirstWithText(s.game().gameView, "UNLOCKED 2026-12-21"), nullptr);
    EXPECT_NE(screens::FirstWithText(s.game().gameView, "12.5%"), nullptr);
    EXPECT_NE(screens::FirstWithText(s.game().gameView, "60.0%"), nullptr);
}

// Typing reaches the account's name field once it is tapped; the name is checked before it is sent.
TEST(GameGamesServiceTest, DisplayNameIsCheckedBeforeItIsSent) {
    struct Case {
        const char* typed;
        bool sent;
        const char* words;
    };
    const Case cases[] = {
        {"Ann Lee", true, "Name kept."},
        {"x_9.'-", true, "Name kept."},
        {"ab", false, "A name is 3 to 16 characters long."},
        {"<color=#ff0000ff>x", false, "Use letters, digits, spaces and - _ . ' only."},
        {"Zoë", false, "Use letters, digits, spaces and - _ . ' only."},
        {"a  b", false, "Spaces go between words, one at a time."},
        {"", false, "Type a name first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SignedInGame s;
        s.game().ShowAccount();
        screens::TapOn(s.f, *s.f.Find("AccountName"));
        s.f.engine->TypeText(c.typed);
        s.f.Advance(0.05);
        PressCaptioned(s.f, "SAVE NAME");
        EXPECT_EQ(s.f.games.calls, c.sent ? std::vector<std::string>{std::string("SetDisplayName ") + c.typed}
                                          : std::vector<std::string>{});
        EXPECT_EQ(s.game().gamesScreens().account.nameWords, c.words);
        EXPECT_NE(screens::FirstWithText(s.game().gameView, c.words), nullptr);
    }
}

// A name kept from the leaderboard's ACCOUNT button shows on the board beneath at once, on its tab.
TEST(GameGamesServiceTest, ANameKeptReloadsTheBoardBeneath) {
    SignedInGame s([](auto& games) { games.board = BoardOf(3, 2); });
    s.game().ShowLeaderboard();
    PressCaptioned(s.f, "TODAY");
    PressCaptioned(s.f, "ACCOUNT");
    screens::TapOn(s.f, *s.f.Find("AccountName"));
    s.f.engine->TypeText("Ann Lee");
    s.f.games.calls.clear();
    PressCaptioned(s.f, "SAVE NAME");
    EXPECT_EQ(s.f.games.calls, (std::vector<std::string>{"SetDisplayName Ann Lee", LOAD_BOARD + " today"}));
}

TEST(GameGamesServiceTest, TransferCodeIsShownAndACodeFromAnotherDeviceSignsIn) {
    SignedInGame s([](auto& games) { games.transferCode = std::string("QV7K-29XD-M4PA"); });
    s.game().ShowAccount();
    PressCaptioned(s.f, "SHOW TRANSFER CODE");
    EXPECT_EQ(s.game().gamesScreens().account.transferCode, "QV7K-29XD-M4PA");
    EXPECT_NE(screens::FirstWithText(s.game().gameView, "QV7K-29XD-M4PA"), nullptr);

    s.f.games.transferCode = qv::Fail("Too many codes today.");
    PressCaptioned(s.f, "SHOW TRANSFER CODE");
    EXPECT_EQ(s.game().gamesScreens().account.transferCode, "");
    EXPECT_EQ(s.game().gamesScreens().account.transferWords, "No transfer code. Too many codes today.");

    // A new device, signed out: the leaderboard asks to sign in, and a code taken signs in and opens it.
    GameFixture f;
    f.games.silentResult = SignInStatus::Canceled;
    f.StartGame();
    f.games.calls.clear();
    Press(f, Entry::MainLeaderboard);
    PressCaptioned(f, "TAKE THE ACCOUNT");  // nothing typed yet
    EXPECT_TRUE(f.games.calls.empty());
    EXPECT_EQ(f.game->gamesScreens().account.takeWords, "Type the code the other device shows first.");
    screens::TapOn(f, *f.Find("AccountCodeField"));
    f.engine->TypeText("  QV7K-29XD-M4PA ");
    f.engine->SubmitText();  // Enter
    f.Advance(0.05);
    EXPECT_EQ(f.games.calls, (std::vector<std::string>{"TakeAccountByCode QV7K-29XD-M4PA", LOAD_ALL_TIME}));
    EXPECT_TRUE(IsOpen(f, "leaderboard"));
    EXPECT_FALSE(IsOpen(f, "account"));
}

// A code taken on the account screen brings the account's progress: the game goes on from it at once,
// its credit and spin count in the books and on the screen, and the reels at the account's last stops.
TEST(GameGamesServiceTest, AnAccountTakenOnTheAccountScreenGoesOnFromItsProgressAtOnce) {
    GameFixture f;
    f.games.silentResult = SignInStatus::Canceled;
    const std::array<int, 3> stops{3, 8, 15};
    f.games.takeProgress = [] {
        SecurityPlayerPrefs::SetLong("Credit", 4321);
        SecurityPlayerPrefs::SetInt("PlayCount", 77);
        SecurityPlayerPrefs::SetString("Reel", "3|8|15");
    };
    f.StartGame();
    Game& g = *f.game;
    for (std::size_t r = 0; r < 3; ++r)
        ASSERT_NE(g.reels[r]->CentreIndex(), stops[r]) << "a fixture of other stops";
    Press(f, Entry::MainLeaderboard);
    screens::TapOn(f, *f.Find("AccountCodeField"));
    f.engine->TypeText("QV7K-29XD-M4PA");
    PressCaptioned(f, "TAKE THE ACCOUNT");
    f.Advance(0.05);
    EXPECT_TRUE(IsOpen(f, "leaderboard"));

    EXPECT_EQ(g._credit, 4321);
    EXPECT_EQ(g._spinCount, 77);
    ASSERT_TRUE(g.creditNumber_main);
    EXPECT_EQ(g.creditNumber_main->current(), 4321);
    for (std::size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(g.reels[r]->CentreIndex(), stops[r]);
        EXPECT_FALSE(g.reels[r]->isSpinning);
        // Every cell on its row, the centre one in the window's middle.
        const auto& items = g.reels[r]->items();
        for (std::size_t p = 0; p < items.size(); ++p)
            EXPECT_FLOAT_EQ(items[p]->element().localPosition.y,
                            (static_cast<float>(p) - 1.0f) * Reel::ITEM_HEIGHT);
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

    Press(f, Entry::SettingsLeaderboard);
    PressCaptioned(f, "SIGN IN");
    ASSERT_TRUE(f.games.authenticated);
    f.Advance(5);
    EXPECT_EQ(f.games.calls, (std::vector<std::string>{"ManuallyAuthenticate", LOAD_ALL_TIME}));
    f.games.calls.clear();

    book(0, {0, 0, 0, 0, 0});
    EXPECT_TRUE(f.games.calls.empty());
    book(10, {7, 0, 0, 0, 0});
    EXPECT_EQ(f.games.calls, (std::vector<std::string>{
                                 std::string("ReportScore 50 ") + GPGSIds::leaderboard_total_winnings,
                                 std::string("ReportProgress ") + GPGSIds::achievement_single_bar + " 100"}));
}

}  // namespace
