/*
 * Converts between calendar dates and a count of 100-nanosecond ticks since 0001-01-01, and writes
 * durations and timestamps as text. Building a date turns year, month and day into a day number
 * counted from 1970, shifts it to count from year 1 and scales it to ticks; the getters run the
 * same path backwards on each call, since only ticks and kind are stored. Splitting ticks into day
 * and time of day rounds towards the past, so counts below zero still give a time within the day.
 */
#include "platform/date_time.hpp"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Hinnant's civil-days algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day comes last, where it shifts no other month.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March becomes month 0; (153 * month + 2) / 5 is then the days before that month, e.g. 155 /
    // 5 = 31 for April.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

constexpr Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days come out before dividing by 365. On the last day of an era, 146096 - 100 + 4 - 1 =
    // 145999 gives year 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// DaysFromCivil(1, 1, 1) is -719162, so 1970-01-01 is day 719162 counted from year 1.
constexpr std::int64_t EPOCH_DAY_OFFSET = -DaysFromCivil(1, 1, 1);  // days from 0001-01-01 to 1970-01-01

// Division truncates towards zero, so tick -1 would land on day 0 without the correction; it
// belongs to day -1.
std::int64_t DayNumber(std::int64_t ticks) {
    std::int64_t days = ticks / TimeSpan::TICKS_PER_DAY;
    if (ticks % TimeSpan::TICKS_PER_DAY < 0) --days;
    return days;
}

// The remainder alone, so that no tick count, however far outside the calendar, overflows here.
std::int64_t TimeOfDay(std::int64_t ticks) {
    const std::int64_t rest = ticks % TimeSpan::TICKS_PER_DAY;
    return rest < 0 ? rest + TimeSpan::TICKS_PER_DAY : rest;
}

Civil CivilOf(std::int64_t ticks) {
    return CivilFromDays(DayNumber(ticks) - EPOCH_DAY_OFFSET);
}

void AppendTwoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

}  // namespace

// Scans the format once, taking the longest form it knows at each position. Other characters are
// copied as they are, and a negative span prints without a sign. For 3723 seconds, "h:mm:ss" gives
// "1:02:03".
std::string TimeSpan::ToString(const std::string& format) const {
    const std::int64_t magnitude = _ticks < 0 ? -_ticks : _ticks;
    const TimeSpan span(magnitude);
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const auto next = [&](char want) { return i + 1 < format.size() && format[i + 1] == want; };
        if (c == '\\' && i + 1 < format.size()) {
            out += format[++i];
        } else if (c == '\'' || c == '"') {
            const std::size_t end = format.find(c, i + 1);
            // An unclosed quote runs to the end of the format.
            const std::size_t stop = end == std::string::npos ? format.size() : end;
            out.append(format, i + 1, stop - i - 1);
            i = stop;
        } else if ((c == 'h' || c == 'm' || c == 's') && next(c)) {
            AppendTwoDigits(out, c == 'h' ? span.Hours() : c == 'm' ? span.Minutes() : span.Seconds());
            ++i;
        } else if (c == 'h' || c == 'm' || c == 's') {
            out += std::to_string(c == 'h' ? span.Hours() : c == 'm' ? span.Minutes() : span.Seconds());
        } else if (c == 'd') {
            while (next('d')) ++i;
            out += std::to_string(span.Days());
        } else {
            out += c;
        }
    }
    return out;
}

// The fields are not range-checked: hour 24 gives midnight of the next day.
DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : _ticks(
          (DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + EPOCH_DAY_OFFSET) *
              TimeSpan::TICKS_PER_DAY +
          hour * TimeSpan::TICKS_PER_HOUR + minute * TimeSpan::TICKS_PER_MINUTE +
          second * TimeSpan::TICKS_PER_SECOND),
      _kind(kind) {}

int DateTime::Year() const {
    return CivilOf(_ticks).year;
}
int DateTime::Month() const {
    return CivilOf(_ticks).month;
}
int DateTime::Day() const {
    return CivilOf(_ticks).day;
}

int DateTime::DayOfYear() const {
    const Civil c = CivilOf(_ticks);
    return static_cast<int>(
               DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) -
               DaysFromCivil(c.year, 1, 1)) +
           1;
}

// Day 0 gives (0 + 1) % 7 = 1, Monday.
int DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    const std::int64_t w = (DayNumber(_ticks) + 1) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

int DateTime::Hour() const {
    return static_cast<int>(TimeOfDay(_ticks) / TimeSpan::TICKS_PER_HOUR);
}
int DateTime::Minute() const {
    return static_cast<int>(TimeOfDay(_ticks) / TimeSpan::TICKS_PER_MINUTE % 60);
}
int DateTime::Second() const {
    return static_cast<int>(TimeOfDay(_ticks) / TimeSpan::TICKS_PER_SECOND % 60);
}

DateTime DateTime::Date() const {
    // Clamping first means that ticks outside the calendar give midnight of its first or last day.
    const std::int64_t ticks = std::clamp(_ticks, MIN_TICKS, MAX_TICKS);
    return DateTime(ticks - TimeOfDay(ticks), _kind);
}

DateTime DateTime::Add(TimeSpan span) const {
    std::int64_t ticks = 0;
    // A sum can overflow only when both operands have the same sign, so the span's sign tells
    // which end was passed.
    if (__builtin_add_overflow(_ticks, span.Ticks(), &ticks)) ticks = span.Ticks() > 0 ? MAX_TICKS : MIN_TICKS;
    return DateTime(std::clamp(ticks, MIN_TICKS, MAX_TICKS), _kind);
}

DateTime DateTime::AddYears(int years) const {
    const Civil c = CivilOf(_ticks);
    const int year = c.year + years;
    const int day = c.day > DaysInMonth(year, c.month) ? DaysInMonth(year, c.month) : c.day;
    const DateTime midnight(year, c.month, day, 0, 0, 0, _kind);
    // Adding the old time of day as ticks keeps the fraction of a second, which the field
    // constructor cannot take.
    return DateTime(midnight.Ticks() + TimeOfDay(_ticks), _kind);
}

// Fractions of a second are dropped, and local and unspecified values both print without a suffix.
std::string DateTime::ToIso8601() const {
    char buf[64];  // room for any int the format could print
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%s", Year(), Month(), Day(), Hour(),
                  Minute(), Second(), _kind == DateTimeKind::Utc ? "Z" : "");
    return buf;
}

bool DateTime::IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month) {
    static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month 0 or 13 gives 0 days and never reaches the table.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

}  // namespace platform
