// Turns the text label of its element into a meter that counts up to a new value in visible steps,
// every sixth frame, showing the value grouped in thousands with the culture's separator.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/component.hpp"
#include "engine/element.hpp"

namespace platform {
class Culture;
}

class Number : public engine::Component {
  public:
    explicit Number(const platform::Culture& culture) : _culture(culture) {}

    void Awake() override;
    void Update(float dt) override;

    // Shows `number` at once; a stored completion action stays stored and does not run.
    void SetNumber(std::int64_t number);
    // Counts up to `number` and then runs `callback`; a lower target is shown at once and runs
    // `callback` immediately.
    void SetNumberWithAnimation(std::int64_t number, std::function<void()> callback);
    // Run at every counting step (the credit meter's tick).
    void SetAudio(std::function<void()> sound);

    std::int64_t current() const { return _current; }
    std::int64_t target() const { return _number; }

    int timer = 0;  // frame counter 0..5 that paces the counting
    bool countsInOneStep = false;  // reduced motion: a new target shows at the next step, whole

  private:
    void Show();

    std::int64_t _number = 0;
    std::int64_t _current = 0;
    engine::Text* _text = nullptr;
    std::function<void()> _callback;
    std::function<void()> _sound;
    const platform::Culture& _culture;
};
