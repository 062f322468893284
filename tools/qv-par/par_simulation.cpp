#include "par_simulation.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "engine/random.hpp"

namespace par {

namespace {

constexpr int TYPES = rules::WIN_TYPE_COUNT;

// Per-thread counts. Each spin evaluates all five lines once; the figures for L lines come from the
// first L of them, which is what a spin with L lines evaluates (lines are independent of each other).
struct Tally {
    std::uint64_t hits[MAX_LINES]{};
    std::uint64_t winSum[MAX_LINES]{};
    unsigned __int128 winSquares[MAX_LINES]{};
    std::uint64_t lineType[MAX_LINES][TYPES]{};

    void Add(const Tally& other) {
        for (int l = 0; l < MAX_LINES; ++l) {
            hits[l] += other.hits[l];
            winSum[l] += other.winSum[l];
            winSquares[l] += other.winSquares[l];
            for (int t = 0; t < TYPES; ++t) lineType[l][t] += other.lineType[l][t];
        }
    }
};

constexpr int STOPS = rules::STRIP_LENGTH;

// What a spin at given stops shows on each line: the win type, and the win of the first l + 1 lines
// together. Worked out once per stop combination with the game's own window and line evaluation, so
// that a spin costs its draws and a look-up.
struct SpinOutcome {
    std::array<std::uint8_t, MAX_LINES> type{};
    std::array<std::uint32_t, MAX_LINES> win{};
};

std::vector<SpinOutcome> OutcomeTable() {
    std::vector<SpinOutcome> table(STOPS * STOPS * STOPS);
    for (int a = 0; a < STOPS; ++a)
        for (int b = 0; b < STOPS; ++b)
            for (int c = 0; c < STOPS; ++c) {
                const rules::Window window = rules::WindowAt({a, b, c});
                SpinOutcome& outcome = table[(a * STOPS + b) * STOPS + c];
                std::uint32_t win = 0;
                for (int l = 0; l < MAX_LINES; ++l) {
                    const rules::LineResult line = rules::EvaluateLine(window, l, 1);
                    win += static_cast<std::uint32_t>(line.payout);
                    outcome.type[l] = static_cast<std::uint8_t>(line.type);
                    outcome.win[l] = win;
                }
            }
    return table;
}

// A spin's tally depends on its stops alone, so a thread counts how often each stop combination came
// up and adds the combinations' outcomes, times their counts, once at the end: the same integers as
// adding every spin on its own, at the cost of one increment a spin.
void PlayBlock(std::uint64_t spins, std::uint64_t seed, std::vector<std::uint64_t>& counts) {
    engine::Random random(seed);
    for (std::uint64_t n = 0; n < spins; ++n) {
        const rules::Stops stops = rules::SelectStops(random);
        ++counts[(stops[0] * STOPS + stops[1]) * STOPS + stops[2]];
    }
}

Tally Tallied(const std::vector<std::uint64_t>& counts, const std::vector<SpinOutcome>& outcomes) {
    Tally tally;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const std::uint64_t count = counts[i];
        if (count == 0) continue;
        for (int l = 0; l < MAX_LINES; ++l) {
            const std::uint64_t win = outcomes[i].win[l];
            tally.hits[l] += win > 0 ? count : 0;
            tally.winSum[l] += win * count;
            tally.winSquares[l] += static_cast<unsigned __int128>(win * win) * count;
            tally.lineType[l][outcomes[i].type[l]] += count;
        }
    }
    return tally;
}

// A worker: takes the next unplayed block until none is left, counting into its own table (threads never
// share cache lines).
void Work(std::uint64_t spins, std::uint64_t seed, std::atomic<std::uint64_t>& nextBlock,
          std::vector<std::uint64_t>& counts) {
    const std::uint64_t blocks = (spins + BLOCK_SPINS - 1) / BLOCK_SPINS;
    for (std::uint64_t b = nextBlock++; b < blocks; b = nextBlock++)
        PlayBlock(std::min(BLOCK_SPINS, spins - b * BLOCK_SPINS), BlockSeed(seed, b), counts);
}

SimulatedFigures Figures(int lines, const Tally& t, std::uint64_t spins) {
    const int i = lines - 1;
    const long double n = static_cast<long double>(spins);
    SimulatedFigures f;
    f.lines = lines;
    if (spins == 0) return f;
    const long double mean = t.winSum[i] / n;
    f.rtp = mean / lines;
    f.hitFrequency = t.hits[i] / n;
    const long double variance = static_cast<long double>(t.winSquares[i]) / n - mean * mean;
    f.stdDevPerSpin = std::sqrt(variance * n / std::max<long double>(n - 1, 1));
    for (int type = 0; type < TYPES; ++type) {
        std::uint64_t sum = 0;
        for (int l = 0; l < lines; ++l) sum += t.lineType[l][type];
        f.lineTypeExpected[type] = sum / n;
    }
    return f;
}

long double InStandardErrors(long double difference, long double standardError) {
    if (standardError > 0) return difference / standardError;
    if (std::abs(difference) < 1e-15L) return 0;
    return std::copysign(std::numeric_limits<long double>::infinity(), difference);
}

}  // namespace

std::uint64_t BlockSeed(std::uint64_t seed, std::uint64_t block) {
    std::uint64_t z = seed ^ (0xD1B54A32D192ED03ull * (block + 1));
    z = (z ^ (z >> 33)) * 0xFF51AFD7ED558CCDull;
    z = (z ^ (z >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return z ^ (z >> 33);
}

Simulation Simulate(const SimulationOptions& options) {
    unsigned threads = options.threads;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t blocks = std::max<std::uint64_t>(1, (options.spins + BLOCK_SPINS - 1) / BLOCK_SPINS);
    if (blocks < threads) threads = static_cast<unsigned>(blocks);

    const std::vector<SpinOutcome> outcomes = OutcomeTable();
    std::vector<std::vector<std::uint64_t>> counts(threads);
    std::atomic<std::uint64_t> nextBlock{0};
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        counts[t].assign(outcomes.size(), 0);
        workers.emplace_back(Work, options.spins, options.seed, std::ref(nextBlock), std::ref(counts[t]));
    }
    for (auto& worker : workers) worker.join();

    Tally total;
    for (const auto& threadCounts : counts) total.Add(Tallied(threadCounts, outcomes));

    Simulation simulation;
    simulation.spins = options.spins;
    simulation.seed = options.seed;
    simulation.threads = threads;
    for (int l = 1; l <= MAX_LINES; ++l) simulation.figures[l - 1] = Figures(l, total, options.spins);
    return simulation;
}

Deviation Compare(const ParFigures& exact, const SimulatedFigures& simulated, std::uint64_t spins) {
    const long double n = static_cast<long double>(spins);
    const long double variance = exact.stdDevPerSpin * exact.stdDevPerSpin;
    Deviation d;
    d.rtp = InStandardErrors(simulated.rtp - exact.rtp, exact.stdDevPerSpin / exact.lines / std::sqrt(n));
    const long double p = exact.hitFrequency;
    d.hitFrequency = InStandardErrors(simulated.hitFrequency - p, std::sqrt(p * (1 - p) / n));
    // Large-sample standard error of a sampled standard deviation: sqrt((mu4 - sigma^4) / n) / (2 sigma).
    const long double sdError =
        variance > 0
            ? std::sqrt((exact.winFourthCentralMoment - variance * variance) / n) / (2 * exact.stdDevPerSpin)
            : 0;
    d.stdDevPerSpin = InStandardErrors(simulated.stdDevPerSpin - exact.stdDevPerSpin, sdError);
    for (int t = 0; t < TYPES; ++t)
        d.lineTypeExpected[t] = InStandardErrors(simulated.lineTypeExpected[t] - exact.lineTypeExpected[t],
                                                 std::sqrt(exact.lineTypeVariance[t] / n));
    return d;
}

}  // namespace par
