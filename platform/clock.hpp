// The injectable clock: UTC and local now. Tests and the automation script use ManualClock.
#pragma once

#include "platform/date_time.hpp"

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime UtcNow() const = 0;
    virtual DateTime LocalNow() const = 0;
};

// The system's clock and time zone.
class SystemClock : public Clock {
public:
    DateTime UtcNow() const override;
    DateTime LocalNow() const override;
    // The system time zone's offset from UTC at that moment (daylight saving time included).
    static TimeSpan LocalOffsetAt(DateTime utc);
};

// A clock that only moves when told; local time is UTC plus a fixed offset.
class ManualClock : public Clock {
public:
    explicit ManualClock(DateTime utc, TimeSpan localOffset = TimeSpan()) : _utc(utc), _offset(localOffset) {}
    DateTime UtcNow() const override { return DateTime(_utc.Ticks(), DateTimeKind::Utc); }
    DateTime LocalNow() const override { return DateTime(_utc.Ticks() + _offset.Ticks(), DateTimeKind::Local); }
    void Set(DateTime utc) { _utc = utc; }
    void Advance(TimeSpan span) { _utc = _utc.Add(span); }

private:
    DateTime _utc;
    TimeSpan _offset;
};

}  // namespace platform
