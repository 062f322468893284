// Runs an automation script against the running game: one command a line (see --help).
#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace engine {
class Engine;
class Renderer;
struct Screen;
}  // namespace engine

struct AutomationHooks {
    std::function<void(double seconds)> moveClock;  // `clock +SECONDS`
    std::function<std::string()> state;             // `state`
    std::function<void()> frame;                    // one 1/60 s frame of the whole program
    std::function<void()> settle;                   // `settle`: the requests under way end
    // `type`: text for the focused text field; false when no field has the focus.
    std::function<bool(const std::string& text)> type;
    // `key`: a key by SDL's name, as the keyboard presses it; an error when there is no such key.
    std::function<std::optional<std::string>(const std::string& name)> key;
    // `screen`: the screen takes these metrics; returns the renderer that draws it from now on
    // (nullptr: the screen cannot change here).
    std::function<engine::Renderer*(const engine::Screen&)> changeScreen;
};

class Automation {
  public:
    Automation(engine::Engine& engine, engine::Renderer& renderer, AutomationHooks hooks, std::ostream& out,
               std::ostream& err);

    // Runs commands until the end of the script or `quit`; returns the process exit code.
    int Run(std::istream& script);
    bool quitRequested() const { return _quit; }

  private:
    bool Execute(const std::string& line, int lineNumber);
    bool Type(const std::string& line, const std::function<bool(const std::string&)>& fail);
    bool Perform(const std::vector<std::string>& words, const std::function<bool(const std::string&)>& fail);
    void Wait(double seconds);
    bool ChangeScreen(const std::vector<std::string>& words,
                      const std::function<bool(const std::string&)>& fail);

    engine::Engine& _engine;
    engine::Renderer* _renderer;
    AutomationHooks _hooks;
    std::ostream& _out;
    std::ostream& _err;
    bool _quit = false;
    double _clockMoved = 0;  // seconds moved forward by the script so far
};
