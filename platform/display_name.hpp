// The rule a player's display name keeps, checked before it is sent: 3 to 16 characters of Latin
// letters, digits, single spaces between words and the marks - _ . ' (what the game's faces draw on
// every home). A name from elsewhere is still shown as plain text: the check is for what we send.
#pragma once

#include <cstddef>
#include <string>

#include "base/result.hpp"

namespace platform {

inline constexpr std::size_t DISPLAY_NAME_MIN = 3;
inline constexpr std::size_t DISPLAY_NAME_MAX = 16;

// Ok, or the reason in words a player can act on.
qv::Status CheckDisplayName(const std::string& name);

}  // namespace platform
