// The scene a Game component expects, built the same way for every benchmark that plays the machine:
// the four roots the game looks up by name and the clips it plays.
#pragma once

#include <string>

#include "engine/engine.hpp"
#include "game/Game.hpp"

namespace bench {

// Creates the roots and returns "Main", the element the Game component goes on.
inline engine::Element& CreateSceneRoots(engine::Engine& engine) {
    auto& main = engine.CreateElement("Main");
    engine.CreateElement("GameView");
    engine.CreateElement("FreeView");
    engine.CreateElement("BannerView");
    return main;
}

inline Game::SceneSetup LoadSceneSetup(engine::Resources& resources) {
    Game::SceneSetup setup;
    setup.buttonSound = resources.LoadClip("Sounds/button");
    setup.stopSound = resources.LoadClip("Sounds/stop");
    setup.winSound = resources.LoadClip("Sounds/win");
    setup.creditSound = resources.LoadClip("Sounds/credit");
    for (int i = 0; i < 4; ++i)
        setup.reelSound.push_back(resources.LoadClip("Sounds/reel_" + std::to_string(i)));
    return setup;
}

}  // namespace bench
