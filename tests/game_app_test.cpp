// The game app every home runs, over the contract's smallest home: the home's services are made once
// and kept, the driver's choices reach the app, the background saves and holds the game still, and taps
// arrive in the screen's pixels. A home without one of the contract's pieces does not compile.
#include <gtest/gtest.h>

#include "support/scripted_preference_storage.hpp"
#include "app/core/GameApp.hpp"
#include "app/core/Home.hpp"
#include "platform/logging_address_opener.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/Game.hpp"
#include "platform/culture.hpp"
#include "platform/preference_storage.hpp"

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// A run without a display whose frames the test plays itself.
struct FakeDriver : Driver {
    std::unique_ptr<engine::AudioBackend> MakeAudio() const override {
        return std::make_unique<engine::SilentAudio>();
    }
    bool ClockFollowsFrames() const override { return true; }
    std::unique_ptr<platform::AddressOpener> MakeAddressOpener() const override {
        return std::make_unique<platform::LoggingAddressOpener>();
    }
    bool NeedsKeptProgress() const override { return true; }
    int Run(GameApp&) override { return 0; }
};

// A home that counts what the app asks of it. It gives a store, a clock and a culture; every other
// service is missing, which the game takes as features that do not happen. It has no transport.
struct FakeHome {
    ScriptedPreferenceStorage store;
    BackingStoreBinding binding{store};
    FakeDriver fakeDriver;
    int made = 0, pauseSaves = 0, quitSaves = 0;
    engine::Engine* madeOver = nullptr;

    GameApp::Setup Setup() const {
        GameApp::Setup setup;
        setup.resourceRoot = QV_RESOURCE_DIR;
        setup.screen = {1080, 2400, {0, 0, 1080, 2400}, 420};
        setup.seed = 7;
        return setup;
    }
    Driver& driver() { return fakeDriver; }
    platform::PreferenceStorage& storage() { return store; }
    std::unique_ptr<platform::WebTransport> MakeTransport(const platform::WebRequests::Options&) const {
        return nullptr;
    }
    void RouteLibraryLogs() const {}

    HomeServices MakeServices(engine::Engine& engine, const AppClock& clock) {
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

static_assert(Home<FakeHome>);

// The same home with one piece of the contract missing is no home.
struct HomeWithoutDriver : FakeHome {
    void driver() {}
};
struct HomeWithoutTransport : FakeHome {
    void MakeTransport() {}
};
struct HomeWithoutStorage : FakeHome {
    void storage() {}
};
static_assert(!Home<HomeWithoutDriver>);
static_assert(!Home<HomeWithoutTransport>);
static_assert(!Home<HomeWithoutStorage>);

class GameAppTest : public ::testing::Test {
  protected:
    GameAppTest() {
        app = MakeGameApp(home);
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

// The fake driver runs without a display: its silence plays, and ten seconds of frames are ten seconds
// on the game's clock however fast they run.
TEST_F(GameAppTest, TheDriversSoundAndClockAreTheAppsOwn) {
    EXPECT_NE(dynamic_cast<engine::SilentAudio*>(&app->engine().audio()), nullptr);
    const platform::DateTime before = app->services().clock->UtcNow();
    Frames(600);
    const platform::TimeSpan passed = app->services().clock->UtcNow() - before;
    EXPECT_NEAR(double(passed.Ticks()), double(platform::TimeSpan::FromSeconds(10).Ticks()),
                double(platform::TimeSpan::FromSeconds(0.05).Ticks()));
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
