#include "app/AppClock.hpp"

AppClock::AppClock(const double* virtualTime)
    : _virtualTime(virtualTime),
      _startUtc(_system.UtcNow()),
      _localOffset(_system.LocalNow().Ticks() - _system.UtcNow().Ticks()) {}

platform::DateTime AppClock::UtcNow() const {
    const platform::DateTime base =
        _virtualTime ? _startUtc.AddSeconds(*_virtualTime) : _system.UtcNow();
    return platform::DateTime(base.Add(_offset).Ticks(), platform::DateTimeKind::Utc);
}

platform::DateTime AppClock::LocalNow() const {
    return platform::DateTime(UtcNow().Add(_localOffset).Ticks(), platform::DateTimeKind::Local);
}
