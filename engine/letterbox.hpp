// A picture of fixed shape fitted into an area of another shape: as large as fits, centred, with bars
// on the sides left over. Drawing a screen into a resizable window uses it, and so does mapping the
// window's points back onto that screen, so a click lands where the picture shows it.
#pragma once

#include <algorithm>

#include "engine/math.hpp"

namespace engine {

struct Letterbox {
    Rect picture;        // the picture's place in the area, area units from the top-left corner
    float scale = 1.0f;  // area units per picture unit

    static Letterbox Fit(float areaWidth, float areaHeight, float pictureWidth, float pictureHeight) {
        if (areaWidth <= 0 || areaHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
            return {{0, 0, areaWidth, areaHeight}, 1.0f};
        const float scale = std::min(areaWidth / pictureWidth, areaHeight / pictureHeight);
        const float width = pictureWidth * scale, height = pictureHeight * scale;
        return {{(areaWidth - width) / 2, (areaHeight - height) / 2, width, height}, scale};
    }

    // A point of the area (from its top-left corner) in picture units from the picture's top-left.
    Vector2 ToPicture(Vector2 areaPoint) const {
        return {(areaPoint.x - picture.x) / scale, (areaPoint.y - picture.y) / scale};
    }
};

}  // namespace engine
