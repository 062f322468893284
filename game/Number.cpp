/*
 * Counts a shown value towards a target, with Update doing the work and the setters only placing
 * the two numbers. A counting step redraws the label, runs the sound and, on reaching the target,
 * the completion action.
 */
#include "game/Number.hpp"

#include <algorithm>

#include "platform/culture.hpp"

namespace {

// The step shrinks with the distance left, so the count slows near its end: 1500 goes to 1179,
// then 858, then on in steps of 31. For distances from 1 up it does not overshoot.
std::int64_t StepFor(std::int64_t distance) {
    if (distance > 1000) return 321;
    if (distance > 100) return 31;
    if (distance > 50) return 3;
    return 1;
}

}  // namespace

void Number::Awake() {
    // May be null; Show then draws nothing while the counting goes on.
    _text = element().text();
}

void Number::Show() {
    if (_text) _text->text = _culture.FormatGrouped(_current);
}

void Number::SetNumber(std::int64_t number) {
    _number = number;
    _current = number;
    Show();
}

void Number::SetNumberWithAnimation(std::int64_t number, std::function<void()> callback) {
    _number = number;
    if (_current > number) {
        _current = number;
        Show();
        if (callback) callback();
        return;
    }
    _callback = std::move(callback);
}

void Number::SetAudio(std::function<void()> sound) {
    _sound = std::move(sound);
}

void Number::Update(float /*dt*/) {
    timer = (timer + 1) % 6;
    if (timer > 0) return;
    if (_current >= _number) return;
    _current += countsInOneStep ? _number - _current : std::min(StepFor(_number - _current), _number - _current);
    Show();
    // Copies: an action may set this meter again, replacing the stored one while it runs.
    if (_sound) {
        auto sound = _sound;
        sound();
    }
    if (_current == _number && _callback) {
        auto callback = _callback;
        callback();
    }
}
