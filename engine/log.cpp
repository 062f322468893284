#include "engine/log.hpp"

#include <cstdio>
#include <utility>

namespace engine {

namespace {

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

void Write(LogLevel level, const std::string& message) {
    if (Sink()) {
        Sink()(level, message);
        return;
    }
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%s\n", prefix, message.c_str());
}

}  // namespace

void Log(const std::string& message) {
    Write(LogLevel::Info, message);
}
void LogWarning(const std::string& message) {
    Write(LogLevel::Warning, message);
}
void LogError(const std::string& message) {
    Write(LogLevel::Error, message);
}

LogSink SetLogSink(LogSink sink) {
    return std::exchange(Sink(), std::move(sink));
}

}  // namespace engine
