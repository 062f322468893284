/*
 * Plays script commands one after another against the engine and the caller's hooks. Run feeds
 * each line to Execute, which splits it into words, checks their count against the declared
 * command and passes them to Perform, or passes the raw rest of the line to Type. Errors travel
 * back as false through the shared fail callback, which prints the line number and reason, and the
 * first one ends the run with 1. The frame, state and moveClock hooks must be set, since they are
 * called without a test.
 */
#include "homes/headless/Automation.hpp"

#include <cmath>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "app/core/Options.hpp"
#include "homes/headless/ScriptCommands.hpp"
#include "cli/command_line.hpp"
#include "engine/engine.hpp"
#include "engine/renderer.hpp"

namespace {

constexpr double FRAME = 1.0 / 60.0;
// Far outside any screen, and small enough for every later conversion.
constexpr double MAX_COORDINATE = 100000;
// An hour of play a line; longer runs are many lines, and no single line can keep the program busy
// for ever.
constexpr double MAX_WAIT_SECONDS = 3600;
// A century over the whole script keeps every date, and the clock's tick count, far from its end.
constexpr double MAX_CLOCK_MOVE_SECONDS = 100 * 365.25 * 24 * 3600;

}  // namespace

Automation::Automation(engine::Engine& engine, engine::Renderer& renderer, AutomationHooks hooks,
                       std::ostream& out, std::ostream& err)
    : _engine(engine), _renderer(&renderer), _hooks(std::move(hooks)), _out(out), _err(err) {}

int Automation::Run(std::istream& script) {
    std::string line;
    int number = 0;
    // The quit flag is tested before the next line is read, so nothing after a quit command runs.
    // Blank and comment lines still count, which keeps the reported numbers equal to those in the
    // script.
    while (!_quit && std::getline(script, line)) {
        ++number;
        if (!Execute(line, number)) return 1;
    }
    return 0;
}

// Time passes as whole frames, rounded to the nearest: 0.5 seconds gives 30 frames, 0.01 gives 1,
// and 0.005 gives none.
void Automation::Wait(double seconds) {
    const long frames = std::lround(seconds / FRAME);
    for (long i = 0; i < frames; ++i) _hooks.frame();
}

bool Automation::Execute(const std::string& line, int lineNumber) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty() || words[0][0] == '#') return true;
    const std::string& command = words[0];
    auto fail = [&](const std::string& why) {
        _err << "quorvex: script line " << lineNumber << ": " << why << "\n";
        return false;
    };
    const ScriptCommand* declared = FindScriptCommand(command);
    if (!declared) return fail("unknown command " + command);
    if (declared->restOfLine) {
        if (words.size() < 2) return fail(command + " takes " + std::string(declared->usage));
        // Cuts the text from the original line, not from the words, so spaces inside it and at its
        // end survive. The 1 skips the single separator after the command; the size check above
        // ensures there is one.
        return Type(line.substr(line.find(command) + command.size() + 1), fail);
    }
    const std::size_t given = words.size() - 1;
    // This check lets Perform index its required words freely. A command declared with one word
    // and one optional word accepts one or two after its name.
    if (given < declared->words || given > declared->words + declared->optional)
        return fail(command + " takes " + (declared->usage.empty() ? "no words" : std::string(declared->usage)));
    // A value that cannot be read is thrown as BadValue from deep inside Perform and becomes an
    // ordinary line error here. Other exceptions pass through to the caller of Run.
    try {
        return Perform(words, fail);
    } catch (const cli::BadValue& e) {
        return fail(command + ": " + e.what());
    }
}

bool Automation::Perform(const std::vector<std::string>& words,
                         const std::function<bool(const std::string&)>& fail) {
    const std::string& command = words[0];
    if (command == "tap") {
        const auto x = static_cast<float>(cli::ReadReal(words[1], -MAX_COORDINATE, MAX_COORDINATE));
        const auto y = static_cast<float>(cli::ReadReal(words[2], -MAX_COORDINATE, MAX_COORDINATE));
        _engine.PointerDown({x, y});
        // A frame runs between press and release, so the program gets to see the pointer held down
        // before it goes up.
        _hooks.frame();
        _engine.PointerUp({x, y});
        _hooks.frame();
    } else if (command == "wait") {
        Wait(cli::ReadReal(words[1], 0, MAX_WAIT_SECONDS));
    } else if (command == "settle") {
        // Without a settle hook the command succeeds and does nothing, unlike key, type and
        // screen, which fail without theirs.
        if (_hooks.settle) _hooks.settle();
    } else if (command == "clock") {
        if (words[1][0] != '+') return fail("clock takes +SECONDS");
        const double seconds = cli::ReadReal(words[1].substr(1), 0, MAX_CLOCK_MOVE_SECONDS);
        // The limit is on the running total, 3155760000 seconds: a first move of 2000000000 passes
        // and a second one is refused. The test comes before the sum and the hook, so a refused
        // move changes neither.
        if (_clockMoved + seconds > MAX_CLOCK_MOVE_SECONDS)
            return fail("clock moves at most " +
                        std::to_string(static_cast<long long>(MAX_CLOCK_MOVE_SECONDS)) +
                        " seconds (100 years) in all");
        _clockMoved += seconds;
        _hooks.moveClock(seconds);
    } else if (command == "pause") {
        _engine.Pause();
        _hooks.frame();
    } else if (command == "resume") {
        _engine.Resume();
        _hooks.frame();
    } else if (command == "screenshot") {
        _renderer->Invalidate();
        // Draws directly instead of calling the frame hook, so the picture shows what the earlier
        // commands left.
        _renderer->Render(_engine);
        if (const qv::Status saved = _renderer->SavePNG(words[1]); !saved) return fail(saved.error());
    } else if (command == "state") {
        const std::string json = _hooks.state();
        if (words[1] == "-") {
            _out << json << "\n" << std::flush;
        } else {
            std::ofstream f(words[1]);
            f << json << "\n";
            // Also catches a file that could not be opened, because writing to such a stream
            // leaves it failed.
            if (!f) return fail("cannot write " + words[1]);
        }
    } else if (command == "screen") {
        return ChangeScreen(words, fail);
    } else if (command == "key") {
        if (!_hooks.key) return fail("key: there is no keyboard here");
        if (auto fault = _hooks.key(words[1])) return fail("key: " + *fault);
        _hooks.frame();
    } else if (command == "quit") {
        _quit = true;
    }
    return true;
}

bool Automation::Type(const std::string& text, const std::function<bool(const std::string&)>& fail) {
    if (!_hooks.type || !_hooks.type(text)) return fail("type: no text field has the focus (tap one first)");
    _hooks.frame();
    return true;
}

// The screen as --size and --safe-area give it at a start; the density stays. A frame follows, as
// one would before the player sees the new layout.
bool Automation::ChangeScreen(const std::vector<std::string>& words,
                              const std::function<bool(const std::string&)>& fail) {
    // Works on a copy, so a size or safe area that is refused leaves the engine's screen as it
    // was.
    engine::Screen screen = _engine.screen;
    std::tie(screen.width, screen.height) = ReadScreenSize(words[1]);
    // Without a second word the safe area is the whole new screen: a size of 1280 by 720 gives 0,
    // 0, 1280, 720.
    const std::vector<float> safe = words.size() > 2
                                        ? ReadSafeArea(words[2])
                                        : std::vector<float>{0, 0, float(screen.width), float(screen.height)};
    if (const qv::Status inside = CheckSafeArea(safe, screen.width, screen.height); !inside)
        return fail("screen: " + inside.error());
    screen.safeArea = {safe[0], safe[1], safe[2], safe[3]};
    engine::Renderer* renderer = _hooks.changeScreen ? _hooks.changeScreen(screen) : nullptr;
    if (!renderer) return fail("screen: the screen cannot change here");
    // Later screenshots must use the renderer that draws the new screen, so it replaces the old
    // one before the next frame runs.
    _renderer = renderer;
    _hooks.frame();
    return true;
}
