#include "platform/standins/stand_in_ticker.hpp"

#include <algorithm>

namespace platform {

void StandInTicker::After(float seconds, std::function<void()> action) {
    _pending.push_back(Pending{_now + std::max(0.0f, seconds), std::move(action)});
}

void StandInTicker::Update(float dt) {
    _now += dt;
    if (_owner.expired()) {
        _pending.clear();
        return;
    }
    // Actions may schedule more actions: take the due ones out first, then run them in order.
    std::vector<Pending> due;
    auto split = std::stable_partition(_pending.begin(), _pending.end(),
                                       [this](const Pending& p) { return p.due > _now + 1e-9; });
    std::move(split, _pending.end(), std::back_inserter(due));
    _pending.erase(split, _pending.end());
    for (auto& p : due) p.action();
}

}  // namespace platform
