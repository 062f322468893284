// The result presentation and the bet buttons through the virtual driver: lamps, the payline cycle with
// its pulsing symbols, the coin shower, what ends them, the line highlight, sounds, and the reports to
// the games service.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/scripted_preference_storage.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/Coin.hpp"
#include "game/GPGSIds.hpp"
#include "game/Item.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "support/spin_helpers.hpp"

namespace {

using spin::Outcome;
constexpr float REST = 0.3f;
constexpr float LIT = 1.0f;

std::set<int> LitLamps(const Game& g) {
    std::set<int> lit;
    for (int i = 0; i < static_cast<int>(g.lightImages.size()); ++i)
        if (g.lightImages[i]->image()->enabled) lit.insert(i);
    return lit;
}

std::set<int> LampsOfRows(std::initializer_list<int> rows) {
    std::set<int> lamps;
    for (int c = 0; c < 4; ++c)
        for (int r : rows) lamps.insert(3 * c + r);
    return lamps;
}

float Alpha(const Game& g, int line) {
    return g.paylineImages[line]->image()->color.a;
}

// Alphas of the five overlays as 0.3 (rest) or 1 (lit); anything else fails the comparison.
std::vector<float> Alphas(const Game& g) {
    std::vector<float> a;
    for (int i = 0; i < 5; ++i) a.push_back(Alpha(g, i));
    return a;
}

std::vector<float> LitFirst(int lines) {
    std::vector<float> a(5, REST);
    for (int i = 0; i < lines; ++i) a[i] = LIT;
    return a;
}

std::vector<Coin*> Coins(const Game& g) {
    std::vector<Coin*> coins;
    for (const auto& child : g.gameView->children())
        if (auto* coin = child->GetComponent<Coin>(); coin && !child->IsDestroyed()) coins.push_back(coin);
    return coins;
}

// Coins dropped in the frame just run: they stand exactly at their start height.
int NewCoins(const Game& g) {
    int n = 0;
    for (Coin* coin : Coins(g))
        if (coin->element().localPosition.y == g.WIN_SIZE.y * 0.5f + 50.0f) ++n;
    return n;
}

TEST(GamePresentationTest, LampPattern) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    struct Case {
        int stage;
        std::set<int> lit;
    };
    const Case cases[] = {
        {0, LampsOfRows({2})},
        {1, LampsOfRows({1})},
        {2, LampsOfRows({0})},
        {3, LampsOfRows({2})},
        {11, LampsOfRows({0})},
        {12, {}},
        {17, {}},
        {23, {}},
        {24, {}},
        {25, LampsOfRows({0})},
        {26, LampsOfRows({0, 1})},
        {27, LampsOfRows({0, 1, 2})},
        {28, LampsOfRows({0, 1})},
        {41, LampsOfRows({0})},
        {42, LampsOfRows({2})},
        {69, LampsOfRows({0, 1, 2})},
    };
    g.isRunningEffect = true;
    for (const Case& c : cases) {
        g.StartRoutine(g.ShowLightEffect(c.stage));  // its first step runs at once
        EXPECT_EQ(LitLamps(g), c.lit) << "stage " << c.stage;
    }
    // The column-2 bottom lamp is entry 6.
    EXPECT_EQ(g.lightImages[6]->name(), "Light_20");

    // Without a presentation a step darkens every lamp and ends.
    g.isRunningEffect = false;
    g.StartRoutine(g.ShowLightEffect(27));
    EXPECT_TRUE(LitLamps(g).empty());
    f.Advance(0.5);
    EXPECT_TRUE(LitLamps(g).empty());
}

TEST(GamePresentationTest, LampsStepEveryFifteenHundredthsOfASecond) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    g.isRunningEffect = true;
    g.StartRoutine(g.ShowLightEffect(0));
    std::vector<int> changes;
    auto last = LitLamps(g);
    for (int frame = 1; frame <= 40 && changes.size() < 4; ++frame) {
        f.driver.Frame();
        if (LitLamps(g) != last) changes.push_back(frame);
        last = LitLamps(g);
    }
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_NEAR(changes[0], 9, 1);
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_NEAR(changes[i] - changes[i - 1], 9, 1);
}

// A win on line 3 only: line 3 is lit again every 0.5 s (lines 4, 5, 1 and 2 skipped without waiting)
// until the count has finished and the cycle has passed line 5; coins fall meanwhile.
TEST(GamePresentationTest, PaylineCycleForAWinOnLineThreeOnly) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    const Outcome outcome = spin::ForceNextSpin(f, [](const Outcome& o) {
        return o.type[0] == 0 && o.type[1] == 0 && o.type[2] != 0 && o.type[3] == 0 && o.type[4] == 0 &&
               o.win >= 6 && o.win <= 60;
    });
    std::vector<int> pulsing;  // reels whose bottom cell takes part in the win
    for (int r = 0; r < 3; ++r)
        if (outcome.markers[2][r] > 0) pulsing.push_back(r);
    ASSERT_FALSE(pulsing.empty());

    g.StartSpin();
    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return spin::AllReelsStopped(g); }, 10));
    ASSERT_TRUE(g.isRunningEffect);
    EXPECT_EQ(Alphas(g), (std::vector<float>{REST, REST, LIT, REST, REST}));
    for (int i : {0, 1, 3, 4})
        EXPECT_GT(g.paylineImages[2]->SiblingIndex(), g.paylineImages[i]->SiblingIndex());
    for (int r : pulsing) EXPECT_TRUE(g.reels[r]->items()[0]->isRunningEffect) << r;
    const double stopTime = f.engine->time.time;

    double countDone = -1, effectDone = -1;
    int pulseFrames = 0, coinsDropped = 0;
    const Item* cell = g.reels[pulsing[0]]->items()[0];
    const float bottom = -g.WIN_SIZE.y * 0.5f;
    while (g.isRunningEffect && f.engine->time.time - stopTime < 20) {
        f.driver.Frame();
        if (countDone < 0 && !g.isSpinning) countDone = f.engine->time.time;
        coinsDropped += NewCoins(g);
        for (Coin* coin : Coins(g)) EXPECT_GE(coin->element().localPosition.y, bottom - 1400.0f / 60.0f);
        if (g.isRunningEffect) {
            EXPECT_EQ(Alphas(g), (std::vector<float>{REST, REST, LIT, REST, REST}));
        }
        if (cell->isRunningEffect) ++pulseFrames;
    }
    effectDone = f.engine->time.time;
    ASSERT_FALSE(g.isRunningEffect);
    ASSERT_GE(countDone, 0);
    // The count of a win of 6 or more takes at least 0.6 s, so line 3 was lit again at least once and
    // its symbol pulsed again: one pulse alone lasts 0.5 s.
    EXPECT_GT(pulseFrames, 36);
    EXPECT_GE(effectDone, countDone);
    EXPECT_LE(effectDone - countDone, 0.5 + 2.0 / 60);
    // Twenty coins a second while the presentation ran.
    const double seconds = effectDone - stopTime;
    EXPECT_NEAR(coinsDropped, seconds * 20, 3);

    // Line 3 stays lit for its last half second, then every overlay rests; lamps dark, coins stop.
    EXPECT_EQ(Alpha(g, 2), LIT);
    f.Advance(0.5 + 2.0 / 60);
    EXPECT_EQ(Alphas(g), LitFirst(0));
    EXPECT_TRUE(LitLamps(g).empty());
    int late = 0;
    for (int frame = 0; frame < 150; ++frame) {
        f.driver.Frame();
        late += NewCoins(g);
        for (Coin* coin : Coins(g)) EXPECT_GE(coin->element().localPosition.y, bottom - 1400.0f / 60.0f);
    }
    EXPECT_EQ(late, 0);
    // Every coin has fallen below the screen and is gone.
    EXPECT_TRUE(Coins(g).empty());
}

// Fewer lines after a win, and the presentation set going again before the cycle's next step (as a
// collected reward does): the active lines hold no winning line, and the cycle ends instead of
// running through the lines without ever waiting.
TEST(GamePresentationTest, CycleEndsWhenTheActiveLinesHoldNoWin) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    spin::ForceNextSpin(
        f, [](const Outcome& o) { return o.type[0] == 0 && o.type[2] != 0 && o.win >= 2 && o.win <= 20; });
    g.StartSpin();
    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return !g.isSpinning; }, 20));
    ASSERT_TRUE(g.isRunningEffect);
    g.OnBetOne();  // 5 lines -> 1
    ASSERT_EQ(g._payline, 1);
    g.isRunningEffect = true;
    f.Advance(0.6);
    EXPECT_FALSE(g.isRunningEffect);
    f.Advance(0.8);
    EXPECT_EQ(Alphas(g), LitFirst(0));
    EXPECT_TRUE(LitLamps(g).empty());
}

// What a press ends: a new spin or the payline button clears the presentation; lamps, coins and the
// line cycle stop at their next steps.
TEST(GamePresentationTest, NewSpinOrBetOneEndsThePresentation) {
    enum class Press { Spin, BetOne };
    for (Press press : {Press::Spin, Press::BetOne}) {
        GameFixture f;
        f.StartGame();
        Game& g = *f.game;
        spin::ForceNextSpin(f, [](const Outcome& o) { return o.win >= 2 && o.win <= 20; });
        g.StartSpin();
        ASSERT_TRUE(spin::RunUntil(
            f, [&] { return !g.isSpinning; }, 20));
        ASSERT_TRUE(g.isRunningEffect) << "the cycle passes the last line only at its next step";
        if (press == Press::Spin) {
            spin::ForceNextSpin(f, [](const Outcome& o) { return o.win == 0; });
            g.StartSpin();
            EXPECT_TRUE(g.isSpinning);
        } else {
            g.OnBetOne();
        }
        EXPECT_FALSE(g.isRunningEffect);
        int dropped = 0;
        for (int frame = 0; frame < 48; ++frame) {
            f.driver.Frame();
            dropped += NewCoins(g);
        }
        EXPECT_EQ(dropped, 0);
        EXPECT_TRUE(LitLamps(g).empty());
        EXPECT_EQ(Alphas(g), LitFirst(0));
        EXPECT_FALSE(g.isRunningEffect);
    }
}

TEST(GamePresentationTest, BetOneCyclesTheLinesAndHighlightsThem) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    ASSERT_EQ(g._payline, 5);
    for (int expected : {1, 2, 3, 4, 5}) {
        const std::size_t before = f.audio->recorded();
        f.Tap(spin::OnMachine(g, spin::BET_ONE_BUTTON));
        EXPECT_EQ(g._payline, expected);
        EXPECT_EQ(g._bet, 1);
        EXPECT_EQ(g.betNumber->text, std::to_string(expected));
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("Payline", -1), expected);
        EXPECT_EQ(spin::Clips(f, engine::AudioEvent::Kind::PlayOneShot, before),
                  std::vector<std::string>{g.buttonSound->name()});
        // The active lines light, the last one on top, for 0.7 s.
        EXPECT_EQ(Alphas(g), LitFirst(expected)) << expected;
        for (int i = 0; i < expected - 1; ++i)
            EXPECT_GT(g.paylineImages[expected - 1]->SiblingIndex(), g.paylineImages[i]->SiblingIndex());
        f.Advance(0.6);
        EXPECT_EQ(Alphas(g), LitFirst(expected));
        f.Advance(0.15);
        EXPECT_EQ(Alphas(g), LitFirst(0));
        EXPECT_FALSE(g.isSpinning);
    }
    EXPECT_EQ(g._credit, 300);
}

TEST(GamePresentationTest, BetMaxSetsFiveLinesHighlightsAndSpins) {
    ScriptedPreferenceStorage storage;
    const BackingStoreBinding binding(storage);
    SecurityPlayerPrefs::SetInt("Payline", 2);
    GameFixture f({}, &storage);
    f.StartGame();
    Game& g = *f.game;
    ASSERT_EQ(g.betNumber->text, "2");
    g._payline = 5;  // the spin draws with five lines
    spin::ForceNextSpin(f, [](const Outcome& o) { return o.win == 0; });
    g._payline = 2;
    const std::size_t before = f.audio->recorded();
    f.Tap(spin::OnMachine(g, spin::BET_MAX_BUTTON));
    EXPECT_EQ(g._payline, 5);
    EXPECT_EQ(g.betNumber->text, "5");
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Payline", -1), 5);
    EXPECT_TRUE(g.isSpinning);
    EXPECT_EQ(g._credit, 295);
    EXPECT_EQ(Alphas(g), LitFirst(5));
    // The button sound twice: bet max, then the spin it starts.
    const auto shots = spin::Clips(f, engine::AudioEvent::Kind::PlayOneShot, before);
    EXPECT_EQ(std::count(shots.begin(), shots.end(), g.buttonSound->name()), 2);
    f.Advance(0.4);
    EXPECT_EQ(Alphas(g), LitFirst(5));
    f.Advance(0.15);
    EXPECT_EQ(Alphas(g), LitFirst(0));
}

TEST(GamePresentationTest, DelayedSoundReplacesImmediateSoundOverlaps) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    f.audio->ClearEvents();
    g.PlaySound(g.winSound, 0.1f, 1.0f);
    g.PlaySound(g.stopSound, 0.1f, 0.8f);
    g.PlaySound(g.buttonSound, 0.0f, 1.0f);
    EXPECT_EQ(spin::Clips(f, engine::AudioEvent::Kind::PlayOneShot),
              std::vector<std::string>{g.buttonSound->name()});
    EXPECT_TRUE(spin::Clips(f, engine::AudioEvent::Kind::Play).empty());
    f.Advance(0.2);
    // Only the second delayed clip plays, once, at its volume; the one-shot was not cut by it.
    const auto events = f.audio->events();
    std::vector<engine::AudioEvent> plays;
    for (const auto& e : events)
        if (e.kind == engine::AudioEvent::Kind::Play) plays.push_back(e);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, g.stopSound->name());
    EXPECT_FLOAT_EQ(plays[0].volume, 0.8f);
    EXPECT_NEAR(plays[0].time, 0.1 + events.front().time, 1.5 / 60);
    EXPECT_FALSE(plays[0].loop);
}

TEST(GamePresentationTest, ReelLoopPlaysFromThePressToTheLastStop) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    spin::ForceNextSpin(f, [](const Outcome& o) { return o.win == 0; });
    f.audio->ClearEvents();
    spin::ReelLog log;
    spin::RecordReels(f, log);
    g.StartSpin();
    std::vector<engine::AudioEvent> loops;
    for (const auto& e : f.audio->events())
        if (e.kind == engine::AudioEvent::Kind::Play) loops.push_back(e);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_TRUE(loops[0].loop);
    EXPECT_FLOAT_EQ(loops[0].volume, 0.5f);
    std::vector<std::string> reelClips;
    for (const auto& clip : g.reelSound) reelClips.push_back(clip->name());
    EXPECT_NE(std::find(reelClips.begin(), reelClips.end(), loops[0].clip), reelClips.end());
    const int voice = loops[0].voice;

    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return log.stopped.size() == 3; }, 10));
    std::vector<double> stops;
    for (const auto& e : f.audio->events())
        if (e.kind == engine::AudioEvent::Kind::Stop && e.voice == voice) stops.push_back(e.time);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_DOUBLE_EQ(stops[0], log.stopped[2].time);
}

// With the sound switched off a whole winning spin, its count and direct calls play nothing at all.
TEST(GamePresentationTest, SoundOffPlaysNothing) {
    ScriptedPreferenceStorage storage;
    const BackingStoreBinding binding(storage);
    SecurityPlayerPrefs::SetString("isSound", "False");
    GameFixture f({}, &storage);
    f.StartGame();
    Game& g = *f.game;
    ASSERT_FALSE(g.isSound);
    spin::ForceNextSpin(f, [](const Outcome& o) { return o.win >= 2 && o.win <= 20; });
    f.audio->ClearEvents();
    f.Tap(spin::OnMachine(g, spin::SPIN_BUTTON));
    ASSERT_TRUE(spin::RunUntil(
        f, [&] { return !g.isSpinning; }, 20));
    ASSERT_GT(g._win, 0);
    g.PlaySound(g.winSound, 0.1f, 1.0f);
    g.PlaySound(g.buttonSound, 0.0f, 1.0f);
    f.Advance(1);
    for (const auto& e : f.audio->events()) EXPECT_EQ(e.kind, engine::AudioEvent::Kind::Stop) << e.clip;
}

// After a win the total winnings go to the leaderboard once and every line of types 1..7 to its
// achievement, over all five entries; a signed-out player is reported nothing, yet all is stored.
TEST(GamePresentationTest, GamesServiceReportsAfterAWin) {
    for (bool signedIn : {true, false}) {
        ScriptedPreferenceStorage storage;
        const BackingStoreBinding binding(storage);
        SecurityPlayerPrefs::SetLong("WinAll", 50);
        GameFixture f({}, &storage);
        f.games.silentResult = signedIn ? platform::SignInStatus::Success : platform::SignInStatus::Canceled;
        f.StartGame();
        Game& g = *f.game;
        ASSERT_EQ(f.games.authenticated, signedIn);
        g._payline = 1;
        g._winType = {3, 3, 0, 9, 1};
        g._win = 100;
        f.games.calls.clear();
        g.UpdateResult();

        std::vector<std::string> expected;
        if (signedIn) {
            expected = {
                std::string("ReportScore 150 ") + GPGSIds::leaderboard_total_winnings,
                "ReportProgress " + g.achievementID[2] + " 100",
                "ReportProgress " + g.achievementID[2] + " 100",
                "ReportProgress " + g.achievementID[0] + " 100",
            };
        }
        EXPECT_EQ(f.games.calls, expected) << signedIn;
        EXPECT_EQ(g.achievementID[2], GPGSIds::achievement_seven_bar);
        EXPECT_EQ(g.achievementID[0], GPGSIds::achievement_quorvex);
        EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", -1), 150);
        EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", -1), 400);
        EXPECT_EQ(f.storage->saveCount(), 1);
    }
}

}  // namespace
