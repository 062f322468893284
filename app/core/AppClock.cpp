#include "app/core/AppClock.hpp"

AppClock::AppClock(const double* virtualTime) : _virtualTime(virtualTime), _startUtc(_system.UtcNow()) {}

platform::DateTime AppClock::UtcNow() const {
    // Headless, each reading moves the clock on by one tick, as a real clock moves between two
    // readings: "an hour from now" read back at once is just under an hour away.
    const platform::DateTime base = _virtualTime
                                        ? _startUtc.AddSeconds(*_virtualTime).Add(platform::TimeSpan(++_readings))
                                        : _system.UtcNow();
    return platform::DateTime(base.Add(_offset).Ticks(), platform::DateTimeKind::Utc);
}

// The offset is read for each reading: across a daylight saving change local time moves by an hour.
platform::DateTime AppClock::LocalNow() const {
    const platform::DateTime utc = UtcNow();
    return platform::DateTime(utc.Add(platform::SystemClock::LocalOffsetAt(utc)).Ticks(),
                              platform::DateTimeKind::Local);
}
