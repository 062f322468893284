// Where the machine sits and how large it is: at its native size centred in the safe area, unless a
// banner is shown whose top the machine's lower edge would cross. Then it is scaled down about its top
// edge just enough for its lower edge to meet the banner's top. The one place this arithmetic lives:
// the first layout, a banner arriving and a screen change all go through it.
#pragma once

#include <optional>

#include "engine/math.hpp"

struct MachineFit {
    float scale = 1.0f;
    engine::Vector2 position;  // the machine's centre, local to the view's centre

    // `bannerTop` is the shown banner's upper edge in the view's units, none when no banner shows.
    static MachineFit Above(engine::Vector2 safePosition, float machineHeight, std::optional<float> bannerTop);
};
