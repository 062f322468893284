// What a screen reader offers in place of the picture: the buttons a finger could tap now, each with a
// name a person would say. A button counts when a tap at its centre would reach it, so a popup, an ad
// or a dialog on top hides what lies beneath exactly as it does for a finger.
#pragma once

#include <string>
#include <vector>

#include "engine/math.hpp"

namespace engine {
class Engine;
}

struct AccessibleButton {
    std::string name;
    bool enabled = true;
    engine::Rect pixels;  // on the screen, in pixels from its top-left corner
    bool operator==(const AccessibleButton&) const = default;
};

// In reading order: top to bottom, then left to right.
std::vector<AccessibleButton> AccessibleButtons(const engine::Engine& engine);

// The list as JSON: [{"name":…,"enabled":…,"x":…,"y":…,"width":…,"height":…}, …].
std::string AccessibleButtonsJson(const std::vector<AccessibleButton>& buttons);
