/*
 * Works out the machine's scale and centre from its top edge, which stays fixed.
 */
#include "game/MachineFit.hpp"

#include <algorithm>

MachineFit MachineFit::Above(engine::Vector2 safePosition, float machineHeight, std::optional<float> bannerTop) {
    const float top = safePosition.y + machineHeight * 0.5f;
    float scale = 1.0f;
    // With top 500, height 1000 and a banner at -400 the scale is 0.9 and the centre 50, so the
    // lower edge is 50 - 450 = -400. A zero height skips the division.
    if (bannerTop && machineHeight > 0) scale = std::clamp((top - *bannerTop) / machineHeight, 0.1f, 1.0f);
    return {scale, {safePosition.x, top - machineHeight * scale * 0.5f}};
}
