// The seven achievements in win-type order: the achievement of win type t (1..7) is entry t - 1. The
// ids are the build settings the game's GPGSIds holds too.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "build_settings.hpp"

namespace games {

inline constexpr std::array<const char*, 7> ACHIEVEMENT_IDS{
    settings::GS_ACHIEVEMENT_QUORVEX,    settings::GS_ACHIEVEMENT_SEVEN,
    settings::GS_ACHIEVEMENT_SEVEN_BAR,  settings::GS_ACHIEVEMENT_ANY_SEVEN,
    settings::GS_ACHIEVEMENT_TRIPLE_BAR, settings::GS_ACHIEVEMENT_DOUBLE_BAR,
    settings::GS_ACHIEVEMENT_SINGLE_BAR,
};

inline std::optional<int> WinTypeOfAchievement(const std::string& id) {
    for (std::size_t i = 0; i < ACHIEVEMENT_IDS.size(); ++i)
        if (id == ACHIEVEMENT_IDS[i]) return static_cast<int>(i) + 1;
    return std::nullopt;
}

}  // namespace games
