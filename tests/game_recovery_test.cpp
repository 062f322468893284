// A spin is booked when it starts and completed when its reels have stopped: a game killed in between
// comes back to that spin, shows its stops, pays its win once and marks it complete; the books
// (start - bets + wins + rewards) always match the credit; an older data folder starts as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "support/scripted_preference_storage.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/GPGSIds.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/SpinHistory.hpp"
#include "support/screen_helpers.hpp"
#include "support/spin_helpers.hpp"

namespace {

using spin::Outcome;

// Storage as a phone keeps it: what was saved survives a kill, what was only set does not. With
// `saves` off the next save is cut off by the kill before it reaches the disk.
class KillableStorage : public ScriptedPreferenceStorage {
  public:
    bool Save() override {
        if (!saves) return false;
        _saved = entries();
        return ScriptedPreferenceStorage::Save();
    }
    // Forgets what was set since the last save, as a killed process does.
    void Kill() {
        DeleteAll();
        for (const auto& [key, value] : _saved) SetString(key, value);
        saves = true;
    }
    bool saves = true;

  private:
    std::map<std::string, std::string> _saved;
};

bool WinsTwentyOrMore(const Outcome& o) {
    return o.win >= 20 && o.win <= 100;
}

int ScoreReports(const GameFixture& f) {
    return static_cast<int>(
        std::count_if(f.games.calls.begin(), f.games.calls.end(),
                      [](const std::string& call) { return call.rfind("ReportScore", 0) == 0; }));
}

void ExpectBooksBalance(const Game& g) {
    const Ledger& books = g.ledger();
    EXPECT_EQ(books.Balance(), g.BookedCredit()) << "start " << books.start << " bets " << books.bets
                                                 << " wins " << books.wins << " rewards " << books.rewards;
}

// Starts a game on `storage`, spins into `wanted` and kills it while the reels turn.
Outcome KillMidSpin(KillableStorage& storage, const std::function<bool(const Outcome&)>& wanted) {
    GameFixture f({}, &storage);
    f.StartGame();
    const Outcome outcome = spin::ForceNextSpin(f, wanted);
    f.game->StartSpin();
    f.Advance(0.5);
    EXPECT_TRUE(f.game->reels[1]->isSpinning);
    storage.Kill();
    return outcome;
}

TEST(GameRecoveryTest, WinningSpinKilledMidSpinComesBackWithItsStopsAndIsPaidOnce) {
    KillableStorage storage;
    const Outcome outcome = KillMidSpin(storage, WinsTwentyOrMore);

    GameFixture second({}, &storage);
    second.StartGame();
    Game& g = *second.game;
    // The machine stands at the spin's stops and presents it as its end would have.
    EXPECT_EQ(g._reelIndex, outcome.stops);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(g.reels[r]->CentreIndex(), outcome.stops[r]);
    EXPECT_EQ(g._win, outcome.win);
    EXPECT_EQ(g._winType, outcome.type);
    EXPECT_TRUE(g.isSpinning);
    EXPECT_TRUE(g.isRunningEffect);
    EXPECT_EQ(screens::Count(second.PlayedClips(), g.winSound->name()), 1);
    EXPECT_EQ(ScoreReports(second), 1);
    EXPECT_EQ(
        std::count(second.games.calls.begin(), second.games.calls.end(),
                   "ReportScore " + std::to_string(outcome.win) + " " + GPGSIds::leaderboard_total_winnings),
        1);
    ASSERT_TRUE(spin::RunUntil(
        second, [&] { return !g.isSpinning; }, 20));
    EXPECT_EQ(g.creditNumber_main->current(), 295 + outcome.win);
    EXPECT_EQ(g.winNumber->current(), outcome.win);
    EXPECT_EQ(g._credit, 295 + outcome.win);
    EXPECT_EQ(g._spinCount, 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", -1), outcome.win);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", -1), 1);
    EXPECT_TRUE(SpinRecord::Parse(SecurityPlayerPrefs::GetString("PendingSpin", ""))->complete);
    ExpectBooksBalance(g);

    // Starting again finds the spin complete: nothing is shown or paid a second time.
    storage.Kill();
    GameFixture third({}, &storage);
    third.StartGame();
    EXPECT_FALSE(third.game->isSpinning);
    EXPECT_FALSE(third.game->isRunningEffect);
    EXPECT_EQ(third.game->_credit, 295 + outcome.win);
    EXPECT_EQ(third.game->_reelIndex, outcome.stops);
    EXPECT_EQ(ScoreReports(third), 0);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", -1), outcome.win);
    EXPECT_EQ(SpinHistory::Load().records().size(), 1u);
}

// Killed again while the recovered spin is presented, before or after its completion reached the
// disk: the next start pays it once all the same.
TEST(GameRecoveryTest, KilledAgainDuringTheRecoveryStillPaysOnce) {
    for (bool completionSaved : {false, true}) {
        SCOPED_TRACE(completionSaved);
        KillableStorage storage;
        const Outcome outcome = KillMidSpin(storage, WinsTwentyOrMore);
        {
            storage.saves = completionSaved;
            GameFixture second({}, &storage);
            second.StartGame();
            second.Advance(0.3);  // the credit meter is counting the win
            storage.Kill();
        }
        GameFixture third({}, &storage);
        third.StartGame();
        Game& g = *third.game;
        EXPECT_EQ(g.isRunningEffect, !completionSaved);
        ASSERT_TRUE(spin::RunUntil(
            third, [&] { return !g.isSpinning; }, 20));
        EXPECT_EQ(g._credit, 295 + outcome.win);
        EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", -1), 295 + outcome.win);
        EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", -1), outcome.win);
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", -1), 1);
        EXPECT_EQ(SpinHistory::Load().records().size(), 1u);
        ExpectBooksBalance(g);
    }
}

// The first tap on SPIN after a start that is still counting a recovered win in is not lost: the
// win is paid at once and the tap spins. A spin of the player's own still ignores taps while it counts.
TEST(GameRecoveryTest, SpinTappedWhileARecoveredWinCountsTakesTheWinAndSpins) {
    KillableStorage storage;
    const Outcome outcome = KillMidSpin(storage, WinsTwentyOrMore);
    GameFixture second({}, &storage);
    second.StartGame();
    Game& g = *second.game;
    second.Advance(0.1);
    ASSERT_TRUE(g.isSpinning);
    ASSERT_LT(g.creditNumber_main->current(), 295 + outcome.win);

    g.StartSpin();
    EXPECT_TRUE(g.isSpinning);
    EXPECT_EQ(g._spinCount, 2);
    EXPECT_EQ(g._credit, 295 + outcome.win - 5);
    EXPECT_EQ(g.creditNumber_main->current(), 295 + outcome.win - 5);
    ExpectBooksBalance(g);

    // A win of the player's own spin counting in: a tap then changes nothing.
    ASSERT_TRUE(spin::RunUntil(
        second, [&] { return !g.isSpinning; }, 20));
    const std::int64_t credit = g._credit;
    const Outcome next = spin::ForceNextSpin(second, WinsTwentyOrMore);
    g.StartSpin();
    ASSERT_TRUE(spin::RunUntil(
        second, [&] { return g.isRunningEffect; }, 20));
    ASSERT_TRUE(g.isSpinning);
    g.StartSpin();
    EXPECT_EQ(g._spinCount, 3);
    ASSERT_TRUE(spin::RunUntil(
        second, [&] { return !g.isSpinning; }, 20));
    EXPECT_EQ(g._credit, credit - 5 + next.win);
    ExpectBooksBalance(g);
}

// That first tap ends the recovered spin; when its end asks for a review, the dialog is the answer to
// the tap: no spin starts beneath it.
TEST(GameRecoveryTest, ATapThatEndsARecoveredWinIntoTheReviewDialogDoesNotSpin) {
    KillableStorage storage;
    {
        const BackingStoreBinding binding(storage);
        SecurityPlayerPrefs::SetInt("PlayCount", 60);  // a review may be asked after 50 spins
        storage.Save();
    }
    const Outcome outcome = KillMidSpin(storage, WinsTwentyOrMore);
    GameFixture second({}, &storage);
    second.StartGame();
    Game& g = *second.game;
    second.Advance(0.1);
    ASSERT_TRUE(g.isSpinning);
    // The end of the count draws whether to ask for a review: make it ask.
    std::uint64_t seed = 1;
    while (engine::Random(seed).Range(0, 99) > 2) ++seed;
    second.engine->random.Seed(seed);

    g.StartSpin();
    EXPECT_EQ(screens::Open(g.gameView, "confirm").size(), 1u);
    EXPECT_FALSE(g.isSpinning);
    EXPECT_EQ(g._spinCount, 61);
    EXPECT_EQ(g._credit, 295 + outcome.win);
    for (const auto& reel : g.reels) EXPECT_FALSE(reel->isSpinning);
    ExpectBooksBalance(g);
}

// A losing spin comes back too: the bet stays taken.
TEST(GameRecoveryTest, LosingSpinKilledMidSpinKeepsItsBet) {
    KillableStorage storage;
    const Outcome outcome = KillMidSpin(storage, [](const Outcome& o) { return o.win == 0; });
    GameFixture second({}, &storage);
    second.StartGame();
    EXPECT_FALSE(second.game->isSpinning);
    EXPECT_EQ(second.game->_credit, 295);
    EXPECT_EQ(second.game->_reelIndex, outcome.stops);
    EXPECT_EQ(ScoreReports(second), 0);
    EXPECT_TRUE(SpinRecord::Parse(SecurityPlayerPrefs::GetString("PendingSpin", ""))->complete);
}

// A reward collected while the reels turn, saved when the application went to the background, then
// a kill: the stored credit holds both the reward and the spin's win.
TEST(GameRecoveryTest, RewardCollectedWhileTheReelsTurnKeepsTheWinInTheStoredCredit) {
    KillableStorage storage;
    Outcome outcome;
    {
        GameFixture f({}, &storage);
        f.StartGame();
        f.clock.Advance(platform::TimeSpan::FromMinutes(6));
        outcome = spin::ForceNextSpin(f, WinsTwentyOrMore);
        f.game->StartSpin();
        f.Advance(0.1);
        f.game->ShowFreeCredits();
        f.driver.Frame();
        screens::TapOn(f, *f.Find("HourlyObject"));
        ASSERT_EQ(f.game->_credit, 295 + 30);
        ExpectBooksBalance(*f.game);
        storage.Save();
        storage.Kill();
    }
    GameFixture second({}, &storage);
    second.StartGame();
    Game& g = *second.game;
    ASSERT_TRUE(spin::RunUntil(
        second, [&] { return !g.isSpinning; }, 20));
    EXPECT_EQ(g._credit, 295 + 30 + outcome.win);
    EXPECT_EQ(g.ledger().rewards, 30);
    ExpectBooksBalance(g);
}

// What a start does with the records it finds: an older folder without any of the new keys starts
// as before and opens its books at its credit; a damaged pending record is never replayed.
TEST(GameRecoveryTest, StoredRecordsAtStart) {
    struct Case {
        const char* name;
        const char* pending;  // nullptr: none stored
        std::int64_t ledgerStart;
    };
    // Credit 1000, of which 400 were won before the books were kept.
    const Case cases[] = {
        {"older folder", nullptr, 600},
        {"complete", "3|0|5|1|8|13|8|60|700|755|complete", 600},
        {"not a record", "garbage", 600},
        {"win not what the stops pay", "3|0|5|1|0|0|0|50|755|800|pending", 600},
        {"stop outside the strip", "3|0|5|1|22|13|8|0|700|695|pending", 600},
        {"no lines", "3|0|0|1|8|13|8|0|700|700|pending", 600},
        {"credit after does not add up", "3|0|5|1|0|0|0|0|700|800|pending", 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPreferenceStorage storage;
        const BackingStoreBinding binding(storage);
        SecurityPlayerPrefs::SetLong("Credit", 1000);
        SecurityPlayerPrefs::SetLong("WinAll", 400);
        SecurityPlayerPrefs::SetInt("PlayCount", 12);
        SecurityPlayerPrefs::SetString("Reel", "1|2|3");
        if (c.pending) SecurityPlayerPrefs::SetString("PendingSpin", c.pending);
        const auto before = storage.entries();
        GameFixture f({}, &storage);
        f.StartGame();
        Game& g = *f.game;
        EXPECT_EQ(g._credit, 1000);
        EXPECT_EQ(g._spinCount, 12);
        EXPECT_EQ(g._reelIndex, (std::array<int, 3>{1, 2, 3}));
        EXPECT_FALSE(g.isSpinning);
        EXPECT_EQ(f.storage->saveCount(), 0);
        EXPECT_EQ(g.ledger().start, c.ledgerStart);
        ExpectBooksBalance(g);
        // The start wrote only what it always wrote: the reward times and the open count.
        for (const auto& [key, value] : before) EXPECT_EQ(storage.entries().at(key), value);
        EXPECT_EQ(storage.entries().size(), before.size() + 4);  // hourly, daily, OpenCount, Authenticated

        spin::ForceNextSpin(f, [](const Outcome& o) { return o.win > 0; });
        g.StartSpin();
        ASSERT_TRUE(spin::RunUntil(
            f, [&] { return !g.isSpinning; }, 20));
        EXPECT_EQ(SecurityPlayerPrefs::GetLong("LedgerStart", -1), c.ledgerStart);
        EXPECT_EQ(g._spinCount, 13);
        ExpectBooksBalance(g);
    }
}

// Counts and credits stored below zero are damage: each reads as its default and the books balance.
TEST(GameRecoveryTest, NegativeStoredCountsReadAsTheirDefaults) {
    struct Case {
        const char* key;
        std::int64_t stored;
    };
    constexpr std::int64_t LONG_BOTTOM = std::numeric_limits<std::int64_t>::min();
    for (const Case& c : {Case{"Credit", -5}, Case{"Credit", LONG_BOTTOM}, Case{"PlayCount", -7},
                          Case{"OpenCount", -1}, Case{"WinAll", LONG_BOTTOM}, Case{"BetAll", -100},
                          Case{"RewardAll", LONG_BOTTOM}}) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        ScriptedPreferenceStorage storage;
        BackingStoreBinding binding(storage);
        SecurityPlayerPrefs::SetLong(c.key, c.stored);
        GameFixture f({}, &storage);
        f.StartGame();
        Game& g = *f.game;
        EXPECT_EQ(g._credit, Game::CREDITS);
        EXPECT_EQ(g._spinCount, 0);
        EXPECT_GE(g.ledger().bets, 0);
        EXPECT_GE(g.ledger().wins, 0);
        EXPECT_GE(g.ledger().rewards, 0);
        ExpectBooksBalance(g);
        g.StartSpin();
        ASSERT_TRUE(spin::RunUntil(
            f, [&] { return !g.isSpinning; }, 20));
        EXPECT_EQ(g._spinCount, 1);
        ExpectBooksBalance(g);
    }
}

// Counters and credits stored at the top of their types: counting stops there instead of wrapping.
TEST(GameRecoveryTest, CountersAtTheTopOfTheirTypeSaturate) {
    constexpr std::int32_t INT_TOP = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t LONG_TOP = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* key;
        std::int64_t stored;
    };
    for (const Case& c : {Case{"OpenCount", INT_TOP}, Case{"PlayCount", INT_TOP}, Case{"WinAll", LONG_TOP},
                          Case{"Credit", LONG_TOP}, Case{"BetAll", LONG_TOP}, Case{"RewardAll", LONG_TOP}}) {
        SCOPED_TRACE(c.key);
        ScriptedPreferenceStorage storage;
        const BackingStoreBinding binding(storage);
        SecurityPlayerPrefs::SetLong(c.key, c.stored);
        GameFixture f({}, &storage);
        f.StartGame();
        Game& g = *f.game;
        spin::ForceNextSpin(f, [](const Outcome& o) { return o.win >= 10; });
        g.StartSpin();
        ASSERT_TRUE(spin::RunUntil(
            f, [&] { return !g.isSpinning; }, 20));
        f.clock.Advance(platform::TimeSpan::FromMinutes(6));
        g.ShowFreeCredits();
        f.driver.Frame();
        screens::TapOn(f, *f.Find("HourlyObject"));
        EXPECT_EQ(SecurityPlayerPrefs::GetLong(c.key, 0), c.stored);
        const std::string key = c.key;
        if (key == "PlayCount") {
            EXPECT_EQ(g._spinCount, INT_TOP);
        } else if (key == "Credit") {
            EXPECT_EQ(g._credit, LONG_TOP);
        } else if (key == "WinAll") {
            EXPECT_EQ(screens::Count(f.games.calls, "ReportScore " + std::to_string(LONG_TOP) + " " +
                                                        GPGSIds::leaderboard_total_winnings),
                      1);
        }
    }
}

}  // namespace
