// The program's clock: the system's time (or, in a scripted run, the start time plus the virtual time
// that has passed), moved forward by the automation's `clock +SECONDS`.
#pragma once

#include <cstdint>

#include "platform/clock.hpp"

class AppClock : public platform::Clock {
public:
    // virtualTime: the engine's game time when the clock follows the frames, nullptr to follow the system clock.
    explicit AppClock(const double* virtualTime);

    platform::DateTime UtcNow() const override;
    platform::DateTime LocalNow() const override;
    void MoveForward(double seconds) { _offset = platform::TimeSpan(_offset.Ticks() + platform::TimeSpan::FromSeconds(seconds).Ticks()); }

private:
    platform::SystemClock _system;
    const double* _virtualTime;
    platform::DateTime _startUtc;
    platform::TimeSpan _offset;
    mutable std::int64_t _readings = 0;
};
