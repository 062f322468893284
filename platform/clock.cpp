/*
 * Turns the system clock into ticks counted from year 1, and gets local time by adding the time
 * zone's offset to UTC. LocalNow reads the clock once and asks for the offset at that same moment,
 * so the two belong together.
 */
#include "platform/clock.hpp"

#include <chrono>
#include <ctime>

namespace platform {

namespace {

// Ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t UNIX_EPOCH_TICKS = 621355968000000000LL;

std::int64_t UtcTicksNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A microsecond is ten ticks of 100 ns, so one second adds 1,000,000 * 10 = 10,000,000.
    return UNIX_EPOCH_TICKS + std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
}

}  // namespace

DateTime SystemClock::UtcNow() const {
    return DateTime(UtcTicksNow(), DateTimeKind::Utc);
}

DateTime SystemClock::LocalNow() const {
    const DateTime utc = UtcNow();
    return DateTime(utc.Ticks() + LocalOffsetAt(utc).Ticks(), DateTimeKind::Local);
}

TimeSpan SystemClock::LocalOffsetAt(DateTime utc) {
    const std::time_t seconds =
        static_cast<std::time_t>((utc.Ticks() - UNIX_EPOCH_TICKS) / TimeSpan::TICKS_PER_SECOND);
    std::tm local{};
    // When the conversion fails the offset is zero, and local time equals UTC.
    if (!localtime_r(&seconds, &local)) return TimeSpan();
    return TimeSpan::FromSeconds(static_cast<double>(local.tm_gmtoff));
}

}  // namespace platform
