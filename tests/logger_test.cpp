/*
 * Captures the engine's log messages in a local vector, logs with and without a context pointer,
 * and restores the previous sink before asserting, because the temporary sink refers to that
 * vector by reference.
 */
#include "game/Logger.hpp"

#include <gtest/gtest.h>

#include "engine/log.hpp"

TEST(LoggerTest, ReachesTheEngineLogOnlyInLoggingBuilds) {
    std::vector<std::string> seen;
    const engine::LogSink previous =
        engine::SetLogSink([&](engine::LogLevel, const std::string& message) { seen.push_back(message); });
    int element = 0;
    Logger::Log("plain");
    Logger::Log("with context", &element);
    engine::SetLogSink(previous);

    if (Logger::ENABLE_LOGS) {
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], "plain");
        EXPECT_TRUE(seen[1].starts_with("with context ["));
    } else {
        EXPECT_TRUE(seen.empty());
    }
}
