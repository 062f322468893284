// Runs the desktop stand-ins' delayed answers (a banner that loads after a moment, an ad that
// arrives later) on the main thread, in the frame loop, in game time.
#pragma once

#include <functional>
#include <vector>

#include "engine/component.hpp"

namespace platform {

class DesktopTicker : public engine::Component {
  public:
    // Runs action after seconds of game time (0: in the next frame's update).
    void After(float seconds, std::function<void()> action);
    void Update(float dt) override;
    void Clear() { _pending.clear(); }

  private:
    struct Pending {
        double due;
        std::function<void()> action;
    };
    std::vector<Pending> _pending;
    double _now = 0.0;
};

}  // namespace platform
