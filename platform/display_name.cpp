/*
 * Tests a display name for allowed characters, then length, then spacing, and returns the first
 * broken rule as a message.
 */
#include "platform/display_name.hpp"

#include <string_view>

namespace platform {

namespace {

bool Allowed(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view(" -_.'").find(c) != std::string_view::npos;
}

}  // namespace

qv::Status CheckDisplayName(const std::string& name) {
    for (char c : name)
        if (!Allowed(c)) return qv::Fail("Use letters, digits, spaces and - _ . ' only.");
    // Only ASCII gets past the loop, so bytes equal characters here. An empty name stops at this
    // check, before front() and back() need a character.
    if (name.size() < DISPLAY_NAME_MIN || name.size() > DISPLAY_NAME_MAX)
        return qv::Fail("A name is " + std::to_string(DISPLAY_NAME_MIN) + " to " +
                        std::to_string(DISPLAY_NAME_MAX) + " characters long.");
    if (name.front() == ' ' || name.back() == ' ' || name.find("  ") != std::string::npos)
        return qv::Fail("Spaces go between words, one at a time.");
    return {};
}

}  // namespace platform
