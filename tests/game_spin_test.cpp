// Whole spins on the machine through the virtual driver: the cost at the press, the reels starting
// and stopping in turn at the drawn stops, the booking of the result, and what a spin refuses to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/scripted_preference_storage.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/GPGSIds.hpp"
#include "game/Item.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/SpinRecord.hpp"
#include "support/spin_helpers.hpp"

namespace {

using spin::Outcome;

int FirstSpinningFrame(GameFixture& f, int reel, int maxFrames) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (f.game->reels[reel]->isSpinning) return frame;
        f.driver.Frame();
    }
    return -1;
}

// A small win, so that the meters count a few steps of one credit.
bool SmallWin(const Outcome& o) {
    return o.win >= 2 && o.win <= 20;
}
bool Losing(const Outcome& o) {
    return o.win == 0;
}

TEST(GameSpinTest, WholeSpinCostsCountsAndBooks) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    ASSERT_TRUE(f.games.authenticated);
    const Outcome outcome = spin::ForceNextSpin(f, SmallWin);
    spin::ReelLog log;
    spin::RecordReels(f, log);

    f.Tap(spin::OnMachine(g, spin::SPIN_BUTTON));
    // The press takes the bet and shows it at once, without counting.
    EXPECT_TRUE(g.isSpinning);
    EXPECT_EQ(g._credit, 295);
    EXPECT_EQ(g.creditNumber_main->current(), 295);
    EXPECT_EQ(g.winNumber->current(), 0);
    EXPECT_EQ(g._spinCount, 1);
    EXPECT_EQ(g._reelIndex, outcome.stops);
    EXPECT_EQ(g._win, outcome.win);

    // The reels start 0.2 s (12 frames) apart.
    const int first = FirstSpinningFrame(f, 0, 60);
    const int second = FirstSpinningFrame(f, 1, 60) + first;
    const int third = FirstSpinningFrame(f, 2, 60) + second;
    ASSERT_GE(first, 0);
    EXPECT_NEAR(second - first, 12, 1);
    EXPECT_NEAR(third - second, 12, 1);
    // The spin was booked before the reels moved, in one save: the keys as they will stand at its
    // end, and its record still pending.
    EXPECT_EQ(f.storage->saveCount(), 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", -1), 295 + outcome.win);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", -1), outcome.win);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", -1), 1);
    const auto pending = SpinRecord::Parse(SecurityPlayerPrefs::GetString("PendingSpin", ""));
    ASSERT_TRUE(pending);
    EXPECT_FALSE(pending->complete);
    EXPECT_EQ(pending->stops, outcome.stops);
    EXPECT_EQ(pending->win, outcome.win);
    EXPECT_EQ(pending->creditBefore, 300);
    EXPECT_EQ(pending->creditAfter, 295 + outcome.win);

    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return log.stopped.size() == 3; }, 10));
    // Left to right, each at its drawn stop, each once.
    ASSERT_EQ(log.stopped.size(), 3u);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(log.stopped[r].tag, r);
        EXPECT_EQ(log.stopped[r].centre, outcome.stops[r]);
    }
    EXPECT_LT(log.stopped[0].time, log.stopped[1].time);
    EXPECT_LT(log.stopped[1].time, log.stopped[2].time);
    EXPECT_EQ(log.broken, (std::vector<int>{0, 1, 2}));
    const auto played = f.PlayedClips();
    EXPECT_EQ(std::count(played.begin(), played.end(), g.stopSound->name()), 3);

    // Paid at the last stop, and marked complete in a second save; nothing is counted twice.
    EXPECT_EQ(g._credit, 295 + outcome.win);
    EXPECT_TRUE(SpinRecord::Parse(SecurityPlayerPrefs::GetString("PendingSpin", ""))->complete);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", -1), 295 + outcome.win);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", -1), outcome.win);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", -1), 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", -1), 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Reel", ""), std::to_string(outcome.stops[0]) + "|" +
                                                              std::to_string(outcome.stops[1]) + "|" +
                                                              std::to_string(outcome.stops[2]));
    EXPECT_EQ(f.storage->saveCount(), 2);
    EXPECT_TRUE(g.isSpinning);  // until the credit meter has counted the win
    EXPECT_TRUE(g.isRunningEffect);
    // The games service hears the total winnings once.
    EXPECT_EQ(
        std::count(f.games.calls.begin(), f.games.calls.end(),
                   "ReportScore " + std::to_string(outcome.win) + " " + GPGSIds::leaderboard_total_winnings),
        1);

    // Both meters count the win up, one credit a step, with a tick per step.
    const std::size_t before = f.audio->recorded();
    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return !g.isSpinning; }, 10));
    f.driver.Frames(2);  // the tick of the last step sounds a frame later
    EXPECT_EQ(g.creditNumber_main->current(), 295 + outcome.win);
    EXPECT_EQ(g.winNumber->current(), outcome.win);
    const auto ticks = spin::Clips(f, engine::AudioEvent::Kind::PlayOneShot, before);
    EXPECT_EQ(std::count(ticks.begin(), ticks.end(), g.creditSound->name()), outcome.win);
    EXPECT_EQ(f.storage->saveCount(), 2);

    // After the presentation the reels still show the drawn stops; the cells stand in their slots.
    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return !g.isRunningEffect; }, 10));
    for (int r = 0; r < 3; ++r) {
        const auto& items = g.reels[r]->items();
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(items[p]->GetIndex(), (outcome.stops[r] + p - 1 + 22) % 22);
            EXPECT_FLOAT_EQ(items[p]->element().localPosition.y, (p - 1) * 85.0f);
        }
    }
}

// A win of 300: both meters count it in 68 steps (7 of 31, 11 of 3, 50 of 1), the credit meter
// ticking at each, and the machine takes the next spin in the very frame the credit meter arrives.
TEST(GameSpinTest, WinOfThreeHundredCountsUpThenFreesTheSpinButton) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    spin::ForceNextSpin(f, [](const Outcome& o) { return o.win == 300; });
    g.StartSpin();
    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return spin::AllReelsStopped(g); }, 10));
    const std::size_t before = f.audio->recorded();
    std::set<std::int64_t> winShown{g.winNumber->current()};
    int frames = 0;
    while (g.creditNumber_main->current() < 595 && frames++ < 60 * 20) {
        EXPECT_TRUE(g.isSpinning);
        f.driver.Frame();
        winShown.insert(g.winNumber->current());
    }
    EXPECT_EQ(g.creditNumber_main->current(), 595);
    EXPECT_FALSE(g.isSpinning);
    EXPECT_EQ(g.winNumber->current(), 300);
    winShown.erase(0);  // the first step may come in the frame of the last stop
    EXPECT_EQ(winShown.size(), 68u);
    EXPECT_NEAR(frames, 68 * 6, 6);
    f.driver.Frame();
    const auto ticks = spin::Clips(f, engine::AudioEvent::Kind::PlayOneShot, before);
    EXPECT_EQ(std::count(ticks.begin(), ticks.end(), g.creditSound->name()), 68);
    spin::ForceNextSpin(f, Losing);
    f.Tap(spin::OnMachine(g, spin::SPIN_BUTTON));
    EXPECT_EQ(g._credit, 590);
}

TEST(GameSpinTest, RestartShowsTheStoredReelsAndCredits) {
    ScriptedPreferenceStorage storage;
    Outcome outcome;
    std::int64_t credit = 0;
    {
        GameFixture first({}, &storage);
        first.StartGame();
        outcome = spin::ForceNextSpin(first, [](const Outcome& o) {
            return o.stops != rules::Stops{17, 2, 17};
        });
        first.game->StartSpin();
        ASSERT_TRUE(spin::RunUntil(first, [&] { return !first.game->isSpinning; }));
        credit = first.game->_credit;
    }
    GameFixture second({}, &storage);
    second.StartGame();
    EXPECT_EQ(second.game->_credit, credit);
    EXPECT_EQ(second.game->creditNumber_main->current(), credit);
    EXPECT_EQ(second.game->_reelIndex, outcome.stops);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(second.game->reels[r]->CentreIndex(), outcome.stops[r]);
    EXPECT_EQ(second.game->_spinCount, 1);
}

TEST(GameSpinTest, LosingSpinEndsIdleAtTheLastStop) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    spin::ForceNextSpin(f, Losing);
    spin::ReelLog log;
    spin::RecordReels(f, log);
    g.StartSpin();
    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return log.stopped.size() == 3; }, 10));
    EXPECT_FALSE(g.isSpinning);
    EXPECT_FALSE(g.isRunningEffect);
    EXPECT_EQ(g._credit, 295);
    EXPECT_EQ(g.winNumber->current(), 0);
    EXPECT_EQ(f.storage->saveCount(), 2);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", -1), 0);
    // Nothing was won, so nothing is reported.
    for (const auto& call : f.games.calls) EXPECT_EQ(call.rfind("Report", 0), std::string::npos) << call;
    // Ready for the next spin at once.
    spin::ForceNextSpin(f, Losing);
    g.StartSpin();
    EXPECT_EQ(g._credit, 290);
}

TEST(GameSpinTest, PressesDuringASpinAreIgnored) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    spin::ForceNextSpin(f, SmallWin);
    g.StartSpin();
    f.Advance(0.5);
    const std::size_t sounds = f.PlayedClips().size();
    for (auto button : {spin::SPIN_BUTTON, spin::BET_MAX_BUTTON, spin::BET_ONE_BUTTON}) {
        f.Tap(spin::OnMachine(g, button));
        EXPECT_EQ(g._credit, 295);
        EXPECT_EQ(g._payline, 5);
        EXPECT_EQ(g._spinCount, 1);
    }
    // Still counting the win: ignored as well.
    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return spin::AllReelsStopped(g); }, 10));
    ASSERT_TRUE(g.isSpinning);
    g.StartSpin();
    g.OnBetOne();
    EXPECT_EQ(g._payline, 5);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", -1), 1);
    // No button sound for the ignored presses (the stop and win sounds came meanwhile).
    const auto clips = f.PlayedClips();
    EXPECT_EQ(std::count(clips.begin() + static_cast<long>(sounds), clips.end(), g.buttonSound->name()), 0);
}

// The spin ends only when all three reels have reported, whichever reports first.
TEST(GameSpinTest, StopOfTheLastReelAloneDoesNotEndTheSpin) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    spin::ForceNextSpin(f, Losing);
    g.StartSpin();
    f.driver.Frame();
    g.OnReelStopped(2);
    EXPECT_TRUE(g.isSpinning);
    EXPECT_EQ(g._reelStatus, (std::array<int, 3>{1, 1, 0}));
    EXPECT_EQ(f.storage->saveCount(), 1);  // the booking at the press
    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return !g.isSpinning; }, 10));
    EXPECT_FALSE(g.reels[0]->isSpinning);
    EXPECT_FALSE(g.reels[1]->isSpinning);
    EXPECT_EQ(f.storage->saveCount(), 2);
}

TEST(GameSpinTest, TooFewCreditsOpensFreeCreditsAndDeductsNothing) {
    ScriptedPreferenceStorage storage;
    const BackingStoreBinding binding(storage);
    SecurityPlayerPrefs::SetLong("Credit", 3);
    GameFixture f({}, &storage);
    f.StartGame();
    Game& g = *f.game;
    ASSERT_EQ(g._credit, 3);
    f.Tap(spin::OnMachine(g, spin::SPIN_BUTTON));
    EXPECT_EQ(g._credit, 3);
    EXPECT_FALSE(g.isSpinning);
    EXPECT_EQ(g._spinCount, 0);
    EXPECT_NE(f.Find("freeCredits"), nullptr);
    ASSERT_TRUE(g.creditNumber_free);
    EXPECT_EQ(g.creditNumber_free->current(), 3);
    EXPECT_FALSE(g.isAdShown);
    f.Advance(2);
    for (const auto& reel : g.reels) EXPECT_FALSE(reel->isSpinning);
    EXPECT_EQ(f.storage->saveCount(), 0);
}

TEST(GameSpinTest, BetMaxWithTooFewCreditsStoresFiveLinesThenOpensFreeCredits) {
    ScriptedPreferenceStorage storage;
    const BackingStoreBinding binding(storage);
    SecurityPlayerPrefs::SetLong("Credit", 2);
    SecurityPlayerPrefs::SetInt("Payline", 2);
    GameFixture f({}, &storage);
    f.StartGame();
    f.Tap(spin::OnMachine(*f.game, spin::BET_MAX_BUTTON));
    EXPECT_EQ(f.game->_payline, 5);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Payline", -1), 5);
    EXPECT_EQ(f.game->_credit, 2);
    EXPECT_NE(f.Find("freeCredits"), nullptr);
}

TEST(GameSpinTest, ThreeCreditsOnThreeLinesSpinDownToZero) {
    ScriptedPreferenceStorage storage;
    const BackingStoreBinding binding(storage);
    SecurityPlayerPrefs::SetLong("Credit", 3);
    SecurityPlayerPrefs::SetInt("Payline", 3);
    GameFixture f({}, &storage);
    f.StartGame();
    Game& g = *f.game;
    spin::ForceNextSpin(f, Losing);
    f.Tap(spin::OnMachine(g, spin::SPIN_BUTTON));
    EXPECT_TRUE(g.isSpinning);
    EXPECT_EQ(g._credit, 0);
    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return !g.isSpinning; }, 10));
    EXPECT_EQ(g._credit, 0);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", -1), 0);
    EXPECT_EQ(f.Find("freeCredits"), nullptr);
}

// Reel 3 never shows its wild when reel 1 or reel 2 shows one in the suppressed places, spin after spin.
TEST(GameSpinTest, RepeatedSpinsKeepTheWildRules) {
    GameFixtureOptions o;
    o.seed = 99;
    GameFixture f(o);
    f.StartGame();
    Game& g = *f.game;
    g._credit = 1000000;
    for (int i = 0; i < 40; ++i) {
        g.StartSpin();
        ASSERT_TRUE(spin::RunUntil(
            f, [&] { return !g.isSpinning; }, 60))
            << i;
        const auto& k = g._reelIndex;
        if ((k[0] >= 16 && k[0] <= 18) || k[1] == 2) {
            EXPECT_FALSE(k[2] >= 16 && k[2] <= 18) << i;
        }
        for (int r = 0; r < 3; ++r) EXPECT_EQ(g.reels[r]->CentreIndex(), k[r]) << i;
    }
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", -1), 40);
    EXPECT_EQ(f.storage->saveCount(), 80);
}

// The games server refuses two spins closer than rules::SHORTEST_SPIN_MS: no spin of the game, however
// its stop delays fall, ends sooner, so an honest player is never refused for speed.
TEST(GameSpinTest, NoSpinEndsSoonerThanTheShortestSpinTheServerAllows) {
    GameFixtureOptions o;
    o.seed = 4242;
    GameFixture f(o);
    f.StartGame();
    Game& g = *f.game;
    g._credit = 1000000;
    double shortest = 1e9;
    for (int i = 0; i < 200; ++i) {
        g.StartSpin();
        int frames = 0;
        while (!spin::AllReelsStopped(g) && frames < 600) {
            f.driver.Frame();
            ++frames;
        }
        shortest = std::min(shortest, frames / 60.0);
        ASSERT_TRUE(spin::RunUntil(
            f, [&] { return !g.isSpinning; }, 60))
            << i;
    }
    // The bound is reached only when every reel is told to stop as early as it can be and is already
    // at its stop then; a few hundred spins come within a second of it.
    EXPECT_GE(shortest * 1000, rules::SHORTEST_SPIN_MS);
    EXPECT_LT(shortest * 1000, rules::SHORTEST_SPIN_MS + 1000);
}

}  // namespace
