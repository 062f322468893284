// The automation script on a bare engine with the program's clock. Screenshots and state files are
// written into "-" (the output stream) so that a hostile script cannot write outside the run; frames
// are counted, not run, and a script that asks for more than a virtual hour of them ends there.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/core/AppClock.hpp"
#include "homes/headless/Automation.hpp"
#include "engine/engine.hpp"
#include "engine/renderer.hpp"

namespace {

struct TooManyFrames {};

// Lines that would name a file get "-" instead.
std::string WithoutFiles(const std::string& script) {
    std::istringstream in(script);
    std::string out, line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "screenshot" || command == "state") line = "state -";
        out += line + "\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto renderer = engine::Renderer::Headless(64, 64);
    engine::EngineOptions options;
    options.seed = 1;
    engine::Engine eng(std::move(options));
    AppClock clock(&eng.time.time);
    long frames = 0;
    AutomationHooks hooks;
    // The program's own clock, moved as the headless program moves it and read as the game reads it.
    hooks.moveClock = [&clock](double seconds) {
        clock.MoveForward(seconds);
        clock.UtcNow();
    };
    hooks.state = [] { return std::string("{}"); };
    hooks.frame = [&frames] {
        if (++frames > 60 * 3600) throw TooManyFrames{};
    };
    // The screen's metrics change as the program changes them; the picture stays the small one.
    hooks.changeScreen = [&eng](const engine::Screen& screen) {
        eng.ChangeScreen(screen);
        return renderer.get();
    };
    std::ostringstream out, err;
    Automation automation(eng, *renderer, hooks, out, err);
    std::istringstream script(WithoutFiles(std::string(reinterpret_cast<const char*>(data), size)));
    try {
        automation.Run(script);
    } catch (const TooManyFrames&) {
    }
    return 0;
}
