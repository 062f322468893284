/*
 * Plays a script against the game with no window or sound. Run builds an offscreen renderer and
 * hooks that pass Automation's requests to the GameApp, runs one frame, then lets Automation read
 * commands from standard input or a file. The hooks hold Run's app and renderer by reference, and
 * Automation's result becomes the exit code.
 */
#include "homes/headless/HeadlessDriver.hpp"

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>

#include "engine/renderer.hpp"
#include "homes/headless/Automation.hpp"
#include "platform/logging_address_opener.hpp"

namespace {
constexpr double FRAME = 1.0 / 60.0;
// The settle command's help promises this limit as 10 seconds, so the two change together.
constexpr int SETTLE_MILLISECONDS = 10000;
}

HeadlessDriver::HeadlessDriver(std::string script, int width, int height)
    : _script(std::move(script)), _width(width), _height(height) {}

std::unique_ptr<engine::AudioBackend> HeadlessDriver::MakeAudio() const {
    return std::make_unique<engine::SilentAudio>();
}

// A run without a display starts no program: it logs the address it would have opened.
std::unique_ptr<platform::AddressOpener> HeadlessDriver::MakeAddressOpener() const {
    return std::make_unique<platform::LoggingAddressOpener>();
}

int HeadlessDriver::Run(GameApp& app) {
    auto renderer = engine::Renderer::Headless(_width, _height);
    AutomationHooks hooks;
    hooks.moveClock = [&app](double seconds) { app.MoveClockForward(seconds); };
    hooks.state = [&app] { return app.State(); };
    hooks.frame = [&app] { app.Frame(static_cast<float>(FRAME)); };
    hooks.settle = [&app] { app.SettleNetwork(SETTLE_MILLISECONDS); };
    hooks.type = [&app](const std::string& text) {
        if (!app.Typing()) return false;
        app.TypeText(text);
        return true;
    };
    hooks.key = [&app](const std::string& name) -> std::optional<std::string> {
        const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        // Text returned is the reason the key was refused; nullopt means it was passed to the
        // game.
        if (key == SDLK_UNKNOWN) return "no key is named " + name;
        app.Press(app.KeyFor(key, KMOD_NONE));
        return std::nullopt;
    };
    hooks.changeScreen = [&app, &renderer](const engine::Screen& screen) -> engine::Renderer* {
        // The new renderer is made before the old one goes, so a failure returns null with
        // renderer and screen unchanged. After a success the old one is destroyed and only the
        // returned pointer may be drawn with.
        auto resized = engine::Renderer::Headless(screen.width, screen.height);
        if (!resized) return nullptr;
        renderer = std::move(resized);
        app.ChangeScreen(screen);
        return renderer.get();
    };
    Automation automation(app.engine(), *renderer, hooks, std::cout, std::cerr);
    // The first frame starts the game, as a window's first frame would.
    app.Frame(static_cast<float>(FRAME));
    int code = 0;
    if (_script == "-") {
        code = automation.Run(std::cin);
    } else {
        std::ifstream script(_script);
        if (!script) {
            std::cerr << "quorvex: cannot read " << _script << " (" << std::strerror(errno) << ")\n";
            return 2;
        }
        code = automation.Run(script);
    }
    app.engine().Quit();
    return code;
}
