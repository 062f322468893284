/*
 * Counts down by comparing clock ticks with the target, not by adding up frame times. SetTimer
 * stores everything and shows the first value, Update redraws as the clock enters a new second,
 * and both finish through RunCallback.
 */
#include "game/Timer.hpp"

#include "platform/clock.hpp"

void Timer::SetTimer(platform::DateTime target, engine::Element* text, std::function<void()> callback,
                     std::string prefix, std::string format) {
    _target = target;
    _text = text ? text->handle() : engine::ElementHandle{};
    _callback = std::move(callback);
    _prefix = std::move(prefix);
    _format = std::move(format);
    const std::int64_t now = _clock.UtcNow().Ticks();
    if (_target.Ticks() - now <= 0) {
        // Set before the action runs: an action that calls Reset may start a new countdown, and a
        // later assignment would stop it.
        _status = -1;
        RunCallback();
        return;
    }
    _ticks = now;
    _status = 1;
    Show(platform::TimeSpan(_target.Ticks() - now));
}

void Timer::Reset(platform::DateTime target) {
    if (_status == 0) return;
    SetTimer(target, _text.Get(), _callback, _prefix, _format);
}

void Timer::Update(float /*dt*/) {
    if (_status <= 0) return;
    const std::int64_t now = _clock.UtcNow().Ticks();
    constexpr std::int64_t SECOND = platform::TimeSpan::TICKS_PER_SECOND;
    // Compares whole seconds of the clock: going from 10.9 s to 11.0 s redraws, from 11.0 s to
    // 11.9 s does not.
    if (_ticks / SECOND >= now / SECOND) return;
    _ticks = now;
    const std::int64_t remaining = _target.Ticks() - _ticks;
    if (remaining <= 0) {
        if (engine::Element* label = _text.Get(); label && label->text()) label->text()->text.clear();
        _status = -1;
        RunCallback();
        return;
    }
    Show(platform::TimeSpan(remaining));
}

void Timer::Show(platform::TimeSpan remaining) {
    if (engine::Element* label = _text.Get(); label && label->text())
        label->text()->text = _prefix + remaining.ToString(_format);
}

// A copy runs: the action may Reset this timer, which replaces the stored one.
void Timer::RunCallback() {
    if (!_callback) return;
    auto callback = _callback;
    callback();
}
