// Runs the engine at exact 1/60 s frames with no window: for tests and headless runs.
#pragma once

#include "engine/engine.hpp"

namespace engine {

class VirtualDriver {
public:
    static constexpr double FRAME = 1.0 / 60.0;

    explicit VirtualDriver(Engine& engine) : _engine(engine) {}

    void Frame() { _engine.Frame(static_cast<float>(FRAME)); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // Runs as many whole frames as fit in seconds (at least one for a positive value).
    void Advance(double seconds);
    // A tap (down, then up on the next frame) at a world point from the screen centre.
    void Tap(Vector2 world);

private:
    Engine& _engine;
};

}  // namespace engine
