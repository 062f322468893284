// Dates and durations as the game's services count them: 100-nanosecond ticks since 0001-01-01
// (proleptic Gregorian), with a kind that says whether the value is UTC or local time.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class TimeSpan {
public:
    static constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr std::int64_t TICKS_PER_MINUTE = 60 * TICKS_PER_SECOND;
    static constexpr std::int64_t TICKS_PER_HOUR = 60 * TICKS_PER_MINUTE;
    static constexpr std::int64_t TICKS_PER_DAY = 24 * TICKS_PER_HOUR;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t ticks) : _ticks(ticks) {}
    static constexpr TimeSpan FromSeconds(double s) { return TimeSpan(static_cast<std::int64_t>(s * TICKS_PER_SECOND)); }
    static constexpr TimeSpan FromMinutes(double m) { return FromSeconds(m * 60); }
    static constexpr TimeSpan FromHours(double h) { return FromSeconds(h * 3600); }
    static constexpr TimeSpan FromDays(double d) { return FromSeconds(d * 86400); }

    constexpr std::int64_t Ticks() const { return _ticks; }
    constexpr double TotalSeconds() const { return static_cast<double>(_ticks) / TICKS_PER_SECOND; }
    constexpr int Days() const { return static_cast<int>(_ticks / TICKS_PER_DAY); }
    constexpr int Hours() const { return static_cast<int>((_ticks / TICKS_PER_HOUR) % 24); }
    constexpr int Minutes() const { return static_cast<int>((_ticks / TICKS_PER_MINUTE) % 60); }
    constexpr int Seconds() const { return static_cast<int>((_ticks / TICKS_PER_SECOND) % 60); }

    // Custom duration formats: "hh", "mm", "ss" (two digits of the component; negative spans use
    // the magnitude), "d" (whole days), "\:" or "\\" escapes, quoted literals.
    std::string ToString(const std::string& format) const;

    constexpr auto operator<=>(const TimeSpan&) const = default;
    constexpr TimeSpan operator-() const { return TimeSpan(-_ticks); }

private:
    std::int64_t _ticks = 0;
};

enum class DateTimeKind { Unspecified, Utc, Local };

class DateTime {
public:
    constexpr DateTime() = default;
    constexpr DateTime(std::int64_t ticks, DateTimeKind kind) : _ticks(ticks), _kind(kind) {}
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    constexpr std::int64_t Ticks() const { return _ticks; }
    constexpr DateTimeKind Kind() const { return _kind; }

    int Year() const;
    int Month() const;
    int Day() const;
    int DayOfYear() const;  // 1..366
    int DayOfWeek() const;  // 0 Sunday .. 6 Saturday
    int Hour() const;
    int Minute() const;
    int Second() const;
    DateTime Date() const;  // midnight of the same day

    // The calendar's range: 0001-01-01 00:00:00 to the last tick of 9999-12-31.
    static constexpr std::int64_t MIN_TICKS = 0;
    static constexpr std::int64_t MAX_TICKS = 3'155'378'975'999'999'999;
    static constexpr bool IsInCalendar(std::int64_t ticks) { return ticks >= MIN_TICKS && ticks <= MAX_TICKS; }

    // Stays inside the calendar: a span that would leave it stops at its first or last tick.
    DateTime Add(TimeSpan span) const;
    DateTime AddSeconds(double s) const { return Add(TimeSpan::FromSeconds(s)); }
    DateTime AddMinutes(double m) const { return Add(TimeSpan::FromMinutes(m)); }
    DateTime AddHours(double h) const { return Add(TimeSpan::FromHours(h)); }
    DateTime AddDays(double d) const { return Add(TimeSpan::FromDays(d)); }
    DateTime AddYears(int years) const;  // 29 February becomes 28 February in a common year

    TimeSpan operator-(const DateTime& other) const { return TimeSpan(_ticks - other._ticks); }
    constexpr bool operator==(const DateTime& o) const { return _ticks == o._ticks; }
    constexpr auto operator<=>(const DateTime& o) const { return _ticks <=> o._ticks; }

    // ISO 8601, "2026-12-22T22:37:33Z" for UTC values (whole seconds).
    std::string ToIso8601() const;

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

private:
    std::int64_t _ticks = 0;
    DateTimeKind _kind = DateTimeKind::Unspecified;
};

}  // namespace platform
