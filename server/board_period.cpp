/*
 * Turns a moment into the key of its day or ISO week, and a score into its bucket. PeriodKey
 * floors the time to whole UTC days, then goes through DateOfDays and, for weeks, back through
 * DaysOfDate to number the week. The functions keep no state, but stored rows carry their results,
 * so a changed key format or bucket rule no longer matches what is stored.
 */
#include "server/board_period.hpp"

#include <bit>
#include <cstdio>

namespace games {

namespace {

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

// Days since 1970-01-01 to the proleptic Gregorian date (Howard Hinnant's algorithm).
CivilDate DateOfDays(std::int64_t days) {
    // Counts from 0000-03-01, so that a leap day comes last in its year and the month lengths
    // follow one formula.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2), month, day};
}

std::int64_t DaysOfDate(std::int64_t year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // Plain division rounds toward zero; this rounds down, so -1 ms falls on day -1 and not on day
    // 0.
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

}  // namespace

std::optional<BoardSpan> SpanNamed(const std::string& name) {
    if (name == "all") return BoardSpan::All;
    if (name == "week") return BoardSpan::Week;
    if (name == "day") return BoardSpan::Day;
    return std::nullopt;
}

const char* SpanName(BoardSpan span) {
    switch (span) {
        case BoardSpan::Week:
            return "week";
        case BoardSpan::Day:
            return "day";
        default:
            return "all";
    }
}

std::string PeriodKey(BoardSpan span, std::int64_t unixMs) {
    const std::int64_t days = FloorDiv(unixMs, 86400000);
    char text[32];
    if (span == BoardSpan::Day) {
        const CivilDate date = DateOfDays(days);
        std::snprintf(text, sizeof text, "d%04lld-%02d-%02d", static_cast<long long>(date.year), date.month,
                      date.day);
        return text;
    }
    if (span == BoardSpan::Week) {
        // The ISO week belongs to the year of its Thursday; 1970-01-01 was a Thursday.
        const std::int64_t weekday = FloorDiv(days + 3, 7) * 7 - 3;  // Monday on or before
        const std::int64_t thursday = weekday + 3;
        // Monday 1969-12-29 has its Thursday on 1970-01-01, so it gives w1970-01.
        const std::int64_t year = DateOfDays(thursday).year;
        const std::int64_t week = (thursday - DaysOfDate(year, 1, 1)) / 7 + 1;
        std::snprintf(text, sizeof text, "w%04lld-%02lld", static_cast<long long>(year),
                      static_cast<long long>(week));
        return text;
    }
    return "all";
}

std::int64_t ScoreBucket(std::int64_t score) {
    if (score < 1024) return score < 0 ? 0 : score / 8;
    const int exponent = 63 - std::countl_zero(static_cast<std::uint64_t>(score));  // 10..62
    // The six bits below the leading one pick one of 64 steps: 3000 has exponent 11 and mantissa
    // 29, so its bucket is 128 + 64 + 29 = 221. Score 1023 gives 127 and 1024 gives 128, so the
    // two ranges join without a gap.
    const std::int64_t mantissa = (score >> (exponent - 6)) & 63;
    return 128 + static_cast<std::int64_t>(exponent - 10) * 64 + mantissa;
}

}  // namespace games
