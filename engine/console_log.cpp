/*
 * Formats log messages and hands them to the output, holding back repeated warnings and errors.
 * Write keeps a count for each pair of level and text, and FlushRepeats reports and empties those
 * counts, so totals appear only when it is called.
 */
#include "engine/console_log.hpp"

#include "engine/terminal_text.hpp"

namespace engine {

std::string ConsoleLog::Line(LogLevel level, const std::string& message) const {
    const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    // Messages carry stored and served text (addresses, file names), which reach the terminal escaped.
    return (_program.empty() ? "" : _program + ": ") + tag + EscapeForTerminal(message);
}

void ConsoleLog::Write(LogLevel level, const std::string& message) {
    if (level < _threshold) return;
    if (level >= LogLevel::Warning) {
        const auto key = std::make_pair(level, message);
        if (auto it = _said.find(key); it != _said.end()) {
            ++it->second;
            return;
        }
        // The first occurrence still falls through and is written.
        if (_said.size() < MAX_TRACKED) _said.emplace(key, 1);
    }
    _output(Line(level, message));
}

void ConsoleLog::FlushRepeats() {
    // Summaries go straight to the output, past the threshold and the counting in Write.
    for (const auto& [key, times] : _said)
        if (times > 1)
            _output(Line(key.first, "said " + std::to_string(times) + " times in all: " + key.second));
    _said.clear();
}

}  // namespace engine
