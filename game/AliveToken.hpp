// Guards callbacks handed to a service against the death of the object that handed them out: a
// guarded callback that arrives after its owner has gone does nothing. Services may call back long
// after the screen that asked them has closed (an ad shown from a popup, a load still under way).
#pragma once

#include <memory>
#include <utility>

class AliveToken {
  public:
    AliveToken() = default;
    AliveToken(const AliveToken&) = delete;
    AliveToken& operator=(const AliveToken&) = delete;

    template <class F>
    auto Guard(F f) const {
        return [alive = std::weak_ptr<const int>(_token), f = std::move(f)](auto&&... args) {
            if (!alive.expired()) f(std::forward<decltype(args)>(args)...);
        };
    }

  private:
    std::shared_ptr<const int> _token = std::make_shared<const int>(0);
};
