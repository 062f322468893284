/*
 * Checks the calendar arithmetic under the game's clocks: a DateTime is a count of ticks since the
 * start of year 1 plus a kind, a TimeSpan is a signed count of the same ticks, and a ManualClock
 * hands out the first and is moved by the second. The tests go from fields to ticks and back, then
 * through month and year ends, and then to counts no calendar date can have. Those counts must
 * still yield fields, and adding to them must land inside the calendar.
 */
#include "platform/date_time.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "platform/clock.hpp"

using platform::DateTime;
using platform::DateTimeKind;
using platform::TimeSpan;

TEST(DateTimeTest, TicksCountFromYearOne) {
    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
    // 719162 days lie between the two dates, at 864000000000 ticks a day.
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), 621355968000000000LL);
    EXPECT_EQ(DateTime(2026, 12, 22, 22, 37, 33).Ticks(), 639335758530000000LL);
}

TEST(DateTimeTest, CalendarFieldsRoundTrip) {
    struct Case {
        int y, mo, d, h, mi, s, dayOfYear, dayOfWeek;
    };
    // The day of the year starts at 1 and the day of the week counts from Sunday as 0. The 60s
    // show the leap rule from both sides: 29 February 2000 is 31 + 29, while 1 March 2100 is 31 +
    // 28 + 1.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 1, 1},                                          // a Monday
        {1970, 1, 1, 0, 0, 0, 1, 4},                                       // Thursday
        {2000, 2, 29, 23, 59, 59, 60, 2},                                  // century leap year
        {2024, 12, 31, 12, 0, 0, 366, 2},                                  // last day of a leap year
        {2026, 12, 22, 22, 37, 33, 356, 2}, {2100, 3, 1, 6, 7, 8, 60, 1},  // 2100 is no leap year
        {9999, 12, 31, 23, 59, 59, 365, 5},
    };
    for (const Case& c : cases) {
        const DateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s, DateTimeKind::Utc);
        SCOPED_TRACE(t.ToIso8601());
        EXPECT_EQ(t.Year(), c.y);
        EXPECT_EQ(t.Month(), c.mo);
        EXPECT_EQ(t.Day(), c.d);
        EXPECT_EQ(t.Hour(), c.h);
        EXPECT_EQ(t.Minute(), c.mi);
        EXPECT_EQ(t.Second(), c.s);
        EXPECT_EQ(t.DayOfYear(), c.dayOfYear);
        EXPECT_EQ(t.DayOfWeek(), c.dayOfWeek);
        EXPECT_EQ(t.Date(), DateTime(c.y, c.mo, c.d));
    }
}

TEST(DateTimeTest, ArithmeticCrossesMonthsAndYears) {
    const DateTime newYearsEve(2026, 12, 31, 23, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(newYearsEve.AddHours(1), DateTime(2027, 1, 1, 0, 0, 0));
    EXPECT_EQ(newYearsEve.AddMinutes(5).Kind(), DateTimeKind::Utc);
    // 2025 has no 29 February, so the day is pulled back to the 28th and the time of day is kept;
    // four years on the 29th exists and stays.
    EXPECT_EQ(DateTime(2024, 2, 29, 10, 0, 0).AddYears(1), DateTime(2025, 2, 28, 10, 0, 0));
    EXPECT_EQ(DateTime(2024, 2, 29).AddYears(4), DateTime(2028, 2, 29));
    EXPECT_EQ((DateTime(2026, 3, 1) - DateTime(2026, 2, 1)).Days(), 28);
    EXPECT_EQ(newYearsEve.ToIso8601(), "2026-12-31T23:00:00Z");
}

// Tick counts from a damaged store can be anything: the fields of any of them are computed without
// overflow, and arithmetic stays inside the calendar.
TEST(DateTimeTest, TickCountsOutsideTheCalendarAreSafe) {
    constexpr std::int64_t LOWEST = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t HIGHEST = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t ticks;
        int hour, minute, second;
    };
    // The time of day is measured forward from midnight even for negative counts, so -1 is the
    // last tick of the previous day. HIGHEST ends 2:48:05 and a fraction into its day, and LOWEST
    // is the mirror of that, 24:00:00 less the same span, which gives 21:11:54.
    const Case cases[] = {
        {LOWEST, 21, 11, 54},
        {HIGHEST, 2, 48, 5},
        {-1, 23, 59, 59},
        {DateTime::MAX_TICKS, 23, 59, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        const DateTime t(c.ticks, DateTimeKind::Utc);
        EXPECT_EQ(t.Hour(), c.hour);
        EXPECT_EQ(t.Minute(), c.minute);
        EXPECT_EQ(t.Second(), c.second);
        EXPECT_EQ(t.Date().Ticks() % TimeSpan::TICKS_PER_DAY, 0);
        EXPECT_TRUE(DateTime::IsInCalendar(t.AddDays(1).Ticks()));
        // Adding HIGHEST to a count that is itself HIGHEST would overflow a signed 64-bit sum, so
        // the limit has to take effect without forming that sum.
        EXPECT_TRUE(DateTime::IsInCalendar(t.Add(TimeSpan(HIGHEST)).Ticks()));
        EXPECT_TRUE(DateTime::IsInCalendar(t.Add(TimeSpan(LOWEST)).Ticks()));
    }
    // Results stop at the ends of the calendar, which runs from 0 to MAX_TICKS with both included.
    EXPECT_EQ(DateTime(DateTime::MAX_TICKS, DateTimeKind::Utc).AddSeconds(1).Ticks(), DateTime::MAX_TICKS);
    EXPECT_EQ(DateTime(0, DateTimeKind::Utc).AddSeconds(-1).Ticks(), 0);
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59).Ticks() + TimeSpan::TICKS_PER_SECOND - 1, DateTime::MAX_TICKS);
    EXPECT_FALSE(DateTime::IsInCalendar(DateTime::MAX_TICKS + 1));
    EXPECT_FALSE(DateTime::IsInCalendar(-1));
}

TEST(TimeSpanTest, CustomFormat) {
    struct Case {
        TimeSpan span;
        const char* format;
        const char* expected;
    };
    // A backslash or a pair of quotes marks literal text in a format. A negative span prints its
    // magnitude without a sign, so -3602 seconds reads 01:00:02.
    const Case cases[] = {
        {TimeSpan::FromSeconds(2 * 3600 + 3 * 60 + 4), R"(hh\:mm\:ss)", "02:03:04"},
        {TimeSpan::FromSeconds(86400 + 1), R"(hh\:mm\:ss)", "00:00:01"},  // days are not part of hh
        {TimeSpan::FromSeconds(3599), R"(hh\:mm\:ss)", "00:59:59"},
        {TimeSpan::FromSeconds(23 * 3600 + 59 * 60 + 59), R"(hh\:mm\:ss)", "23:59:59"},
        {TimeSpan::FromSeconds(-(3600 + 2)), R"(hh\:mm\:ss)", "01:00:02"},
        {TimeSpan::FromSeconds(86400 * 3 + 5 * 3600), R"(d\.hh)", "3.05"},
        {TimeSpan::FromSeconds(61), "mm'm 'ss's'", "01m 01s"},
        {TimeSpan::FromSeconds(0.999), R"(hh\:mm\:ss)", "00:00:00"},  // whole seconds only
    };
    for (const Case& c : cases) EXPECT_EQ(c.span.ToString(c.format), c.expected) << c.format;
}

TEST(ClockTest, ManualClockMovesOnlyWhenTold) {
    platform::ManualClock clock(DateTime(2026, 12, 22, 22, 0, 0, DateTimeKind::Utc), TimeSpan::FromHours(1));
    EXPECT_EQ(clock.UtcNow(), DateTime(2026, 12, 22, 22, 0, 0));
    // Local time is UTC plus the one-hour offset. These comparisons also show that equality looks
    // at ticks alone, because values of kind Utc and Local both equal a DateTime built without a
    // kind.
    EXPECT_EQ(clock.LocalNow(), DateTime(2026, 12, 22, 23, 0, 0));
    EXPECT_EQ(clock.LocalNow().Kind(), DateTimeKind::Local);
    clock.Advance(TimeSpan::FromHours(2));
    // Two hours take UTC from 22:00 to midnight, and the offset puts local time at 01:00 on the
    // 23rd.
    EXPECT_EQ(clock.LocalNow(), DateTime(2026, 12, 23, 1, 0, 0));
    EXPECT_EQ(clock.UtcNow().Kind(), DateTimeKind::Utc);
}
