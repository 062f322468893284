// The program's clock reads the time zone's offset at every reading, so local times follow a daylight
// saving change during a run instead of keeping the offset of the start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>

#include "app/core/AppClock.hpp"

namespace {

using platform::DateTime;
using platform::DateTimeKind;
using platform::SystemClock;
using platform::TimeSpan;

// A time zone with daylight saving time for the length of a test (a POSIX rule: no zone files needed).
class TimeZone {
  public:
    explicit TimeZone(const char* rule) {
        if (const char* old = std::getenv("TZ")) _old = old;
        setenv("TZ", rule, 1);
        tzset();
    }
    ~TimeZone() {
        if (_old)
            setenv("TZ", _old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> _old;
};

constexpr const char* CENTRAL_EUROPE = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(AppClockTest, SystemOffsetFollowsDaylightSavingTime) {
    TimeZone zone(CENTRAL_EUROPE);
    const struct {
        DateTime utc;
        double hours;
    } cases[] = {
        {{2026, 1, 15, 12, 0, 0, DateTimeKind::Utc}, 1},
        {{2026, 7, 15, 12, 0, 0, DateTimeKind::Utc}, 2},
        {{2026, 3, 29, 0, 59, 59, DateTimeKind::Utc}, 1},  // the last second before the change
        {{2026, 3, 29, 1, 0, 0, DateTimeKind::Utc}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemClock::LocalOffsetAt(c.utc).Ticks(), TimeSpan::FromSeconds(c.hours * 3600).Ticks())
            << c.utc.ToIso8601();
}

TEST(AppClockTest, LocalTimeTakesTheOffsetOfEachReading) {
    TimeZone zone(CENTRAL_EUROPE);
    const double virtualTime = 0;
    AppClock clock(&virtualTime);
    std::set<std::int64_t> offsets;
    for (int month = 0; month < 13; ++month) {
        const DateTime local = clock.LocalNow();
        // Each reading moves the clock on by a tick; the UTC moment of this reading is one tick back.
        const DateTime utc(clock.UtcNow().Ticks() - 1, DateTimeKind::Utc);
        const std::int64_t offset = local.Ticks() - utc.Ticks();
        EXPECT_EQ(offset, SystemClock::LocalOffsetAt(utc).Ticks());
        offsets.insert(offset);
        clock.MoveForward(30 * 24 * 3600.0);
    }
    EXPECT_EQ(offsets.size(), 2u);  // winter and summer time within one year
}

}  // namespace
