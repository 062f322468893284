#include "app/AppClock.hpp"

AppClock::AppClock(const double* virtualTime)
    : _virtualTime(virtualTime),
      _startUtc(_system.UtcNow()),
      _localOffset(_system.LocalNow().Ticks() - _system.UtcNow().Ticks()) {}

platform::DateTime AppClock::UtcNow() const {
    // Headless, each reading moves the clock on by one tick, as a real clock moves between two
    // readings: "an hour from now" read back at once is just under an hour away.
    const platform::DateTime base = _virtualTime
                                        ? _startUtc.AddSeconds(*_virtualTime).Add(platform::TimeSpan(++_readings))
                                        : _system.UtcNow();
    return platform::DateTime(base.Add(_offset).Ticks(), platform::DateTimeKind::Utc);
}

platform::DateTime AppClock::LocalNow() const {
    return platform::DateTime(UtcNow().Add(_localOffset).Ticks(), platform::DateTimeKind::Local);
}
