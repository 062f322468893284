// The engine's debug log and error log. Messages go to stderr and to an optional sink
// (tests install one to read what was logged).
#pragma once

#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, const std::string&)>;

void Log(const std::string& message);
void LogWarning(const std::string& message);
void LogError(const std::string& message);

// Replaces the sink; returns the previous one. An empty sink writes to stderr.
LogSink SetLogSink(LogSink sink);

}  // namespace engine
