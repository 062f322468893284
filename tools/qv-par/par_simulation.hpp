// Plays spins through the game's own stop selection and win evaluation and compares the figures with
// the exact ones.
#pragma once

#include <array>
#include <cstdint>

#include "game/rules/ParSheet.hpp"

namespace par {

struct SimulationOptions {
    std::uint64_t spins = 0;
    unsigned threads = 0;  // 0: every core
    std::uint64_t seed = 1;
};

struct SimulatedFigures {
    int lines = 0;
    long double rtp = 0;
    long double hitFrequency = 0;
    long double stdDevPerSpin = 0;
    std::array<long double, rules::WIN_TYPE_COUNT> lineTypeExpected{};
};

struct Simulation {
    std::uint64_t spins = 0;
    unsigned threads = 0;
    std::array<SimulatedFigures, MAX_LINES> figures{};
};

// Differences simulated - exact, in standard errors of the simulated figure (0 when both agree and the
// figure cannot vary).
struct Deviation {
    long double rtp = 0;
    long double hitFrequency = 0;
    long double stdDevPerSpin = 0;
    std::array<long double, rules::WIN_TYPE_COUNT> lineTypeExpected{};
};

// Seed of thread `index`'s generator: distinct, well mixed streams from one seed.
std::uint64_t ThreadSeed(std::uint64_t seed, unsigned index);

Simulation Simulate(const SimulationOptions& options);

Deviation Compare(const ParFigures& exact, const SimulatedFigures& simulated, std::uint64_t spins);

}  // namespace par
