// Runs the stand-ins' delayed answers (a banner that loads after a moment, an ad that
// arrives later) on the main thread, in the frame loop, in game time.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/component.hpp"

namespace platform {

class StandInTicker : public engine::Component {
  public:
    // Runs action after seconds of game time (0: in the next frame's update).
    void After(float seconds, std::function<void()> action);
    void Update(float dt) override;
    // The actions belong to services that may go before the engine does: once the owner's token has
    // expired, nothing more runs.
    void SetOwner(std::weak_ptr<const int> owner) { _owner = std::move(owner); }

  private:
    struct Pending {
        double due;
        std::function<void()> action;
    };
    std::vector<Pending> _pending;
    double _now = 0.0;
    std::weak_ptr<const int> _owner;
};

}  // namespace platform
