// The seven achievements in win-type order: the achievement of win type t (1..7) is entry t - 1.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "game/GPGSIds.hpp"

namespace games {

inline constexpr std::array<const char*, 7> ACHIEVEMENT_IDS{
    GPGSIds::achievement_quorvex,    GPGSIds::achievement_seven,      GPGSIds::achievement_seven_bar,
    GPGSIds::achievement_any_seven,  GPGSIds::achievement_triple_bar, GPGSIds::achievement_double_bar,
    GPGSIds::achievement_single_bar,
};

inline std::optional<int> WinTypeOfAchievement(const std::string& id) {
    for (std::size_t i = 0; i < ACHIEVEMENT_IDS.size(); ++i)
        if (id == ACHIEVEMENT_IDS[i]) return static_cast<int>(i) + 1;
    return std::nullopt;
}

}  // namespace games
