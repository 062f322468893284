// The app both homes run, headless over a store in memory, the app's own clock and en-US; every other
// service missing. Keys are pressed as a player would and the frames stepped at 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/core/GameApp.hpp"
#include "engine/audio.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/Game.hpp"
#include "platform/culture.hpp"
#include "platform/preference_storage.hpp"

namespace qvtest {

class AppFixture : public ::testing::Test {
  protected:
    static constexpr float FRAME = 1.0f / 60.0f;

    explicit AppFixture(engine::Screen screen = {640, 1136, {0, 0, 640, 1136}, 320}) {
        GameApp::Setup setup;
        setup.resourceRoot = QV_RESOURCE_DIR;
        setup.screen = screen;
        setup.seed = 7;
        setup.audio = std::make_unique<engine::SilentAudio>();  // as a headless run has it
        setup.clockFollowsFrames = true;
        app = std::make_unique<GameApp>(std::move(setup), [this](engine::Engine&, const AppClock& clock) {
            HomeServices home;
            home.services.preferences = &store;
            home.services.clock = &clock;
            home.services.culture = &platform::Culture::EnUs();
            return home;
        });
        Frames(1);
        app->announcer().TakePending();
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) app->Frame(FRAME);
    }
    void Press(KeyAction action, int frames) {
        EXPECT_TRUE(app->Press(action));
        Frames(frames);
    }
    Game& game() { return *app->game(); }

    platform::MemoryPreferenceStorage store;
    BackingStoreBinding binding{store};
    std::unique_ptr<GameApp> app;
};

}  // namespace qvtest
