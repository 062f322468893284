// How the log reads on a terminal: every line starts with the program's name and its level, lines below
// the chosen level are left out, and a warning or error said again is counted instead of repeated, with
// the count given once at the end.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "engine/log.hpp"

namespace engine {

class ConsoleLog {
  public:
    // Different messages tracked for repeats; past this many, new ones are written every time.
    static constexpr std::size_t MAX_TRACKED = 256;

    using Output = std::function<void(const std::string& line)>;  // one line, without its line break

    ConsoleLog(std::string program, Output output)
        : _program(std::move(program)), _output(std::move(output)) {}

    void SetProgram(std::string program) { _program = std::move(program); }
    void SetThreshold(LogLevel lowest) { _threshold = lowest; }
    LogLevel threshold() const { return _threshold; }

    void Write(LogLevel level, const std::string& message);
    // Says how often each repeated warning or error came, then forgets them.
    void FlushRepeats();

  private:
    std::string Line(LogLevel level, const std::string& message) const;

    std::string _program;
    Output _output;
    LogLevel _threshold = LogLevel::Info;
    std::map<std::pair<LogLevel, std::string>, std::size_t> _said;  // message -> times said
};

}  // namespace engine
