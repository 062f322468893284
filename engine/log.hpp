// The engine's debug log and error log. Messages go to stderr (see ConsoleLog for how they read there)
// and to an optional sink instead (tests install one to read what was logged).
#pragma once

#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Verbose, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, const std::string&)>;

void LogVerbose(const std::string& message);
void Log(const std::string& message);
void LogWarning(const std::string& message);
void LogError(const std::string& message);

// Replaces the sink; returns the previous one. An empty sink writes to stderr.
LogSink SetLogSink(LogSink sink);

// Messages the filter returns false for are dropped before any sink or the terminal sees them (for
// news already told once); returns the previous filter. An empty filter keeps everything.
using LogFilter = std::function<bool(LogLevel, const std::string&)>;
LogFilter SetLogFilter(LogFilter filter);

// The name in front of every line on stderr, and the lowest level written there (default Info).
void SetLogProgram(const std::string& program);
void SetLogThreshold(LogLevel lowest);
// Writes how often each repeated warning or error was said; the program calls it before it exits.
void FlushLogRepeats();

}  // namespace engine
