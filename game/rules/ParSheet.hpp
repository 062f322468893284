// Exact figures of the machine for each number of lines, from every stop combination weighted by its
// probability under the stop-selection rules.
#pragma once

#include <array>
#include <cstdint>

#include "game/rules/Machine.hpp"

namespace par {

inline constexpr int MAX_LINES = rules::PAYLINES;

// One number of active lines at 1 credit per line. Win figures are in credits per spin.
struct ParFigures {
    int lines = 0;
    long double rtp = 0;            // expected win / bet
    long double hitFrequency = 0;   // probability that the spin wins anything
    long double stdDevPerSpin = 0;  // standard deviation of the spin's win
    long double meanWin = 0;
    long double winFourthCentralMoment = 0;  // for the standard error of a sampled std dev
    // Per win type 0..12: expected number of lines of that type per spin, the variance of that number,
    // and the type's share of the expected win.
    std::array<long double, rules::WIN_TYPE_COUNT> lineTypeExpected{};
    std::array<long double, rules::WIN_TYPE_COUNT> lineTypeVariance{};
    std::array<long double, rules::WIN_TYPE_COUNT> returnShare{};
};

using ParSheet = std::array<ParFigures, MAX_LINES>;

// Probability of every stop combination [k1][k2][k3] as an integer weight over STOP_DENOMINATOR.
using StopDistribution =
    std::array<std::array<std::array<std::uint64_t, rules::STRIP_LENGTH>, rules::STRIP_LENGTH>,
               rules::STRIP_LENGTH>;

// Every sequence of draws the stop selection can make has a probability of 1 / (product of the range
// sizes), which divides 22^5 * 19 (at most five draws from 22 values and one from 19).
inline constexpr std::uint64_t STOP_DENOMINATOR = 22ull * 22 * 22 * 22 * 22 * 19;

// Runs the game's stop selection over every sequence of draws it can make.
StopDistribution ComputeStopDistribution();

ParSheet ComputeParSheet();

}  // namespace par
