/*
 * Plays a script of one-line commands against the engine, standing in for a player. Run reads the
 * lines in order and hands each to Execute, which calls the engine and renderer directly or goes
 * through the hooks for frames, clock and state. The first command that fails ends the run with
 * code 1, after its line number and the reason have gone to the error stream.
 */
#include "app/Automation.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/engine.hpp"
#include "engine/renderer.hpp"

namespace {
constexpr double FRAME = 1.0 / 60.0;
}

Automation::Automation(engine::Engine& engine, engine::Renderer& renderer, AutomationHooks hooks,
                       std::ostream& out, std::ostream& err)
    : _engine(engine), _renderer(renderer), _hooks(std::move(hooks)), _out(out), _err(err) {}

int Automation::Run(std::istream& script) {
    std::string line;
    int number = 0;
    while (!_quit && std::getline(script, line)) {
        ++number;
        if (!Execute(line, number)) return 1;
    }
    return 0;
}

void Automation::Wait(double seconds) {
    // Rounds to whole frames: 0.5 seconds runs 30, while 0.005 seconds is 0.3 of a frame and runs
    // none.
    const long frames = std::lround(seconds / FRAME);
    for (long i = 0; i < frames; ++i) _hooks.frame();
}

bool Automation::Execute(const std::string& line, int lineNumber) {
    std::istringstream in(line);
    std::string command;
    // Blank lines and comments succeed without doing anything, but Run still counts them, so
    // reported numbers match the script.
    if (!(in >> command) || command[0] == '#') return true;
    auto fail = [&](const std::string& why) {
        _err << "script line " << lineNumber << ": " << why << "\n";
        return false;
    };
    if (command == "tap") {
        float x, y;
        if (!(in >> x >> y)) return fail("tap takes X Y");
        _engine.PointerDown({x, y});
        // A frame runs between press and release, so the two never fall within the same frame.
        _hooks.frame();
        _engine.PointerUp({x, y});
        _hooks.frame();
    } else if (command == "wait") {
        double seconds;
        if (!(in >> seconds) || seconds < 0) return fail("wait takes SECONDS");
        Wait(seconds);
    } else if (command == "clock") {
        std::string amount;
        // The plus sign is required: "+3600" passes 3600 to the hook, and a bare "+" is refused as
        // too short.
        if (!(in >> amount) || amount.size() < 2 || amount[0] != '+') return fail("clock takes +SECONDS");
        try {
            _hooks.moveClock(std::stod(amount.substr(1)));
        } catch (...) {
            return fail("clock takes +SECONDS");
        }
    } else if (command == "pause") {
        _engine.Pause();
        _hooks.frame();
    } else if (command == "resume") {
        _engine.Resume();
        _hooks.frame();
    } else if (command == "screenshot") {
        std::string file;
        if (!(in >> file)) return fail("screenshot takes FILE");
        // Render draws only when something changed, so the picture is marked stale first.
        _renderer.Invalidate();
        _renderer.Render(_engine);
        if (!_renderer.SavePNG(file)) return fail("cannot write " + file);
    } else if (command == "state") {
        std::string file;
        if (!(in >> file)) return fail("state takes FILE or -");
        const std::string json = _hooks.state();
        if (file == "-") {
            _out << json << "\n" << std::flush;
        } else {
            std::ofstream f(file);
            f << json << "\n";
            if (!f) return fail("cannot write " + file);
        }
    } else if (command == "quit") {
        // Run tests this flag before reading another line, so the rest of the script is ignored
        // and the result is 0.
        _quit = true;
    } else {
        return fail("unknown command " + command);
    }
    return true;
}
