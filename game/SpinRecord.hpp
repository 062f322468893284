// One decided spin as the store keeps it: in the pending-spin record, written when the spin starts and
// marked complete when its result has been booked, and in the recall of the last spins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/Machine.hpp"

// The key of the pending-spin record in the protected store.
inline constexpr const char* PENDING_SPIN_KEY = "PendingSpin";

// A line of a spin that paid: its number (1 for the middle row), win type, credits and which of its
// three cells made the win (1) or merely lie on it (-1).
struct PayingLine {
    int line = 0;
    int type = 0;
    std::int64_t win = 0;
    rules::Markers markers{};
};

// The cells [reel][row] that are part of a paying line's win.
using WinningCells = std::array<std::array<bool, rules::ROW_COUNT>, rules::REEL_COUNT>;
WinningCells CellsThatWon(const std::vector<PayingLine>& paying);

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

    // The nine symbols the reels showed, from the stops and the strips alone: a record keeps no
    // symbols, so records written before the recall showed them read back whole too.
    rules::Window Window() const { return rules::WindowAt(stops); }
    // The active lines that paid, in line order.
    std::vector<PayingLine> PayingLines() const;

    // "number|ticks|lines|bet|k1|k2|k3|win|before|after|pending" (or "complete" at the end), in
    // plain decimal whatever the culture, so that a record reads back on any device.
    std::string Format() const;
    static std::optional<SpinRecord> Parse(std::string_view text);

    // Times inside the calendar and no count below zero: a stored record outside these reads as none.
    bool IsInRange() const;
    // A record whose fields agree with the machine's rules: a damaged one is never replayed.
    bool IsConsistent() const;
};
