#include "engine/virtual_driver.hpp"

#include <cmath>

namespace engine {

void VirtualDriver::Advance(double seconds) {
    if (seconds <= 0) return;
    // Whole frames; a hair of tolerance so that 0.5 s is 30 frames, not 29 plus rounding.
    const int frames = std::max(1, static_cast<int>(std::floor(seconds / FRAME + 1e-6)));
    Frames(frames);
}

void VirtualDriver::Tap(Vector2 world) {
    _engine.PointerDown(world);
    Frame();
    _engine.PointerUp(world);
    Frame();
}

}  // namespace engine
