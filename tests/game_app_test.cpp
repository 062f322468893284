// The game app both homes run, over a small home of its own: the home's services are made once and kept,
// the background saves and holds the game still, and taps arrive in the screen's pixels.
#include <gtest/gtest.h>

#include "app/core/GameApp.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/Game.hpp"
#include "platform/culture.hpp"
#include "platform/preference_storage.hpp"

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// A home that counts what the app asks of it. It gives a store, a clock and a culture; every other
// service is missing, which the game takes as features that do not happen.
struct FakeHome {
    platform::MemoryPreferenceStorage store;
    BackingStoreBinding binding{store};
    int made = 0, pauseSaves = 0, quitSaves = 0;
    engine::Engine* madeOver = nullptr;

    HomeServices Make(engine::Engine& engine, const AppClock& clock) {
        ++made;
        madeOver = &engine;
        HomeServices home;
        auto& s = home.services;
        s.preferences = &store;
        s.clock = &clock;
        s.culture = &platform::Culture::EnUs();
        home.saveOnPause = [this] { ++pauseSaves; };
        home.saveOnQuit = [this] { ++quitSaves; };
        return home;
    }
};

class GameAppTest : public ::testing::Test {
  protected:
    GameAppTest() {
        GameApp::Setup setup;
        setup.resourceRoot = QV_RESOURCE_DIR;
        setup.screen = {1080, 2400, {0, 0, 1080, 2400}, 420};
        setup.seed = 7;
        setup.headless = true;
        app = std::make_unique<GameApp>(setup, [this](engine::Engine& e, const AppClock& c) { return home.Make(e, c); });
        Frames(1);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) app->Frame(FRAME);
    }
    const Game& game() { return *app->game(); }

    FakeHome home;
    std::unique_ptr<GameApp> app;
};

TEST_F(GameAppTest, TheHomeMakesItsServicesOnceOverTheAppsEngine) {
    ASSERT_TRUE(app->Press(KeyAction::Spin));
    Frames(120);
    EXPECT_EQ(home.made, 1);
    EXPECT_EQ(home.madeOver, &app->engine());
    EXPECT_EQ(app->services().preferences, &home.store);
    EXPECT_EQ(game()._spinCount, 1);
    // The spin was kept in the home's store, not in one the app made for itself.
    EXPECT_FALSE(home.store.entries().empty());
}

TEST_F(GameAppTest, TheBackgroundSavesAndHoldsTheGameStill) {
    ASSERT_TRUE(app->Press(KeyAction::Spin));
    Frames(10);
    ASSERT_TRUE(game().isSpinning);
    app->Pause();
    const double time = app->engine().time.time;
    Frames(600);
    EXPECT_EQ(home.pauseSaves, 1);
    EXPECT_EQ(app->engine().time.time, time);
    EXPECT_TRUE(game().isSpinning);

    app->Resume();
    Frames(600);
    EXPECT_FALSE(game().isSpinning);
    app->engine().Quit();
    EXPECT_EQ(home.quitSaves, 1);
}

TEST_F(GameAppTest, TapsArriveInScreenPixelsAndTheWindowsKeysAreNotTheGames) {
    const engine::Vector2 spin = app->engine().WorldToScreen({240, -400});
    app->PointerDown(spin);
    app->PointerUp(spin);
    Frames(2);
    EXPECT_TRUE(game().isSpinning);
    EXPECT_FALSE(app->Press(KeyAction::Quit));
    EXPECT_FALSE(app->Press(KeyAction::ToggleFullscreen));
}

}  // namespace
