/*
 * Formats an object's address for log messages, "null" when there is none.
 */
#include "game/Logger.hpp"

#include <cstdio>

std::string Logger::ContextText(const void* context) {
    if (!context) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", context);
    return buf;
}
