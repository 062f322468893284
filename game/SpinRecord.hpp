// One decided spin as the store keeps it: in the pending-spin record, written when the spin starts and
// marked complete when its result has been booked, and in the recall of the last spins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/rules/Machine.hpp"

struct SpinRecord {
    int number = 0;              // the spin's count on this device, 1 for the first
    std::int64_t timeTicks = 0;  // when it started, UTC ticks
    int lines = 0;
    int bet = 0;  // credits per line
    rules::Stops stops{};
    int win = 0;
    std::int64_t creditBefore = 0;  // before the bet was taken
    std::int64_t creditAfter = 0;   // with the win paid
    bool complete = false;

    std::int64_t Cost() const { return static_cast<std::int64_t>(lines) * bet; }

    // "number|ticks|lines|bet|k1|k2|k3|win|before|after|pending" (or "complete" at the end), in
    // plain decimal whatever the culture, so that a record reads back on any device.
    std::string Format() const;
    static std::optional<SpinRecord> Parse(std::string_view text);

    // Times inside the calendar and no count below zero: a stored record outside these reads as none.
    bool IsInRange() const;
    // A record whose fields agree with the machine's rules: a damaged one is never replayed.
    bool IsConsistent() const;
};
