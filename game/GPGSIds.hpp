// The games service's ids of the game's leaderboard and achievements (build settings).
#pragma once

#include "build_settings.hpp"

// These are only names for the build settings, fixed at compile time and usable without an object.
// Game::Awake copies the seven achievements into achievementID in an order of its own, so moving
// lines here does not change that list.
class GPGSIds {
  public:
    static constexpr const char* leaderboard_total_winnings = settings::GS_LEADERBOARD_TOTAL_WINNINGS;
    static constexpr const char* achievement_quorvex = settings::GS_ACHIEVEMENT_QUORVEX;
    static constexpr const char* achievement_seven = settings::GS_ACHIEVEMENT_SEVEN;
    static constexpr const char* achievement_seven_bar = settings::GS_ACHIEVEMENT_SEVEN_BAR;
    static constexpr const char* achievement_any_seven = settings::GS_ACHIEVEMENT_ANY_SEVEN;
    static constexpr const char* achievement_triple_bar = settings::GS_ACHIEVEMENT_TRIPLE_BAR;
    static constexpr const char* achievement_double_bar = settings::GS_ACHIEVEMENT_DOUBLE_BAR;
    static constexpr const char* achievement_single_bar = settings::GS_ACHIEVEMENT_SINGLE_BAR;
};
