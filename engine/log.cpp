/*
 * Passes each message through the filter and then to the sink, or to the console when no sink is
 * set. One mutex guards the filter, the sink and the console, which are created on first use, so
 * logging works even during static initialisation. The console's threshold does not apply to
 * messages that go to a sink.
 */
#include "engine/log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

#include "engine/console_log.hpp"

namespace engine {
namespace {

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

LogFilter& Filter() {
    static LogFilter filter;
    return filter;
}

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

ConsoleLog& Console() {
    static ConsoleLog console("",
                              [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    return console;
}

void Write(LogLevel level, const std::string& message) {
    LogSink sink;
    LogFilter filter;
    {
        std::lock_guard lock(LogMutex());
        // A copy is taken so that the filter runs unlocked: the mutex is not recursive, and a
        // filter that logs would block on it.
        filter = Filter();
    }
    if (filter && !filter(level, message)) return;
    {
        std::lock_guard lock(LogMutex());
        if (!Sink()) {
            // The console is shared, so it is written under the lock.
            Console().Write(level, message);
            return;
        }
        sink = Sink();
    }
    // Called unlocked like the filter, so a sink just replaced may still receive a message in
    // progress.
    sink(level, message);
}

}  // namespace

void LogVerbose(const std::string& message) {
    Write(LogLevel::Verbose, message);
}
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
    std::lock_guard lock(LogMutex());
    return std::exchange(Sink(), std::move(sink));
}

LogFilter SetLogFilter(LogFilter filter) {
    std::lock_guard lock(LogMutex());
    return std::exchange(Filter(), std::move(filter));
}

void SetLogProgram(const std::string& program) {
    std::lock_guard lock(LogMutex());
    Console().SetProgram(program);
}

void SetLogThreshold(LogLevel lowest) {
    std::lock_guard lock(LogMutex());
    Console().SetThreshold(lowest);
}

void FlushLogRepeats() {
    std::lock_guard lock(LogMutex());
    Console().FlushRepeats();
}

}  // namespace engine
