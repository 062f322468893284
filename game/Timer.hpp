// Turns a text label into a countdown to a moment in UTC time: the remaining time is shown with a
// duration format and refreshed on the first frame after each whole second; the completion action
// runs when the moment is reached.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/component.hpp"
#include "engine/element.hpp"
#include "platform/date_time.hpp"

namespace platform {
class Clock;
}

class Timer : public engine::Component {
  public:
    explicit Timer(const platform::Clock& clock) : _clock(clock) {}

    void Update(float dt) override;

    // `text`: the element whose label shows the remaining time, or nullptr. A target already past
    // finishes at once (the action runs, the label is left as it was).
    void SetTimer(platform::DateTime target, engine::Element* text, std::function<void()> callback,
                  std::string prefix, std::string format);
    // Starts again towards a new target with the stored label, action, prefix and format; nothing if
    // the timer was never set.
    void Reset(platform::DateTime target);

    // 0 never set, 1 counting, -1 finished.
    int status() const { return _status; }

  private:
    void Show(platform::TimeSpan remaining);
    void RunCallback();

    platform::DateTime _target;
    engine::ElementHandle _text;
    int _status = 0;
    std::int64_t _ticks = 0;
    std::string _prefix;
    std::string _format;
    std::function<void()> _callback;
    const platform::Clock& _clock;
};
