#include "engine/log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace engine {
namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

void Write(LogLevel level, const std::string& message) {
    LogSink sink;
    {
        std::lock_guard lock(SinkMutex());
        sink = Sink();
    }
    if (sink) {
        sink(level, message);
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
    std::lock_guard lock(SinkMutex());
    return std::exchange(Sink(), std::move(sink));
}

}  // namespace engine
