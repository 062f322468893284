// What a player's credit may do between spins, and how fast the machine can spin: the figures the game
// plays by and the games server checks booked play against.
#pragma once

#include <cstdint>

namespace rules {

// A new player's credit.
inline constexpr std::int64_t STARTING_CREDITS = 300;

// The free credits and how often each may be taken. The first hourly and daily rewards are ready
// sooner: a few minutes and an hour after the very first start.
inline constexpr int HOURLY_REWARD = 30;
inline constexpr int DAILY_REWARD = 300;
inline constexpr int AD_REWARD = 25;
inline constexpr std::int64_t HOURLY_INTERVAL_MS = 3600 * 1000;
inline constexpr std::int64_t DAILY_INTERVAL_MS = 24 * 3600 * 1000;
inline constexpr std::int64_t FIRST_HOURLY_MS = 5 * 60 * 1000;
inline constexpr std::int64_t FIRST_DAILY_MS = 3600 * 1000;

// The bet a line takes; the game bets one credit a line on one to PAYLINES lines.
inline constexpr int BET_PER_LINE = 1;

// Reel timing. A reel at full speed passes one cell in ITEM_TIME. The left reel is told to stop
// FIRST_STOP_ROWS_MIN..MAX cells after the spin starts; each next reel NEXT_STOP_ROWS_MIN..MAX cells
// after the one before it broke, plus the cells that reel still had to travel.
inline constexpr int ITEM_TIME_MS = 30;
inline constexpr float ITEM_TIME = ITEM_TIME_MS / 1000.0f;
inline constexpr int FIRST_STOP_ROWS_MIN = 10;
inline constexpr int FIRST_STOP_ROWS_MAX = 19;
inline constexpr int NEXT_STOP_ROWS_MIN = 2;
inline constexpr int NEXT_STOP_ROWS_MAX = 4;
inline constexpr float REEL_START_STAGGER = 0.2f;  // seconds between one reel starting and the next

// No spin can end sooner than this after it started: the right reel is told to stop, at the
// earliest, the shortest first stop and two shortest next stops after the start. A new spin only
// starts once the last reel stands, so two booked spins are at least this far apart.
inline constexpr std::int64_t SHORTEST_SPIN_MS =
    static_cast<std::int64_t>(FIRST_STOP_ROWS_MIN + 2 * NEXT_STOP_ROWS_MIN) * ITEM_TIME_MS;

}  // namespace rules
