// The machine's pure rules: win evaluation of five lines, and simulated spins per second through the
// PAR tool's simulation on one thread and on every core.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "engine/random.hpp"
#include "game/rules/Machine.hpp"
#include "par_simulation.hpp"

namespace {

void BM_EvaluateLinesFive(benchmark::State& state) {
    // Real outcomes of the stop selection, so that the mix of rules taken is the game's.
    engine::Random random(11);
    std::vector<rules::Window> windows(4096);
    for (auto& w : windows) w = rules::WindowAt(rules::SelectStops(random));
    std::array<int, rules::PAYLINES> type{}, payout{};
    std::array<rules::Markers, rules::PAYLINES> markers{};
    std::size_t i = 0;
    for (auto _ : state) {
        const int win = rules::EvaluateLines(windows[i++ & 4095], 5, 1, type, payout, markers);
        benchmark::DoNotOptimize(win);
        benchmark::DoNotOptimize(markers);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateLinesFive);

void BM_SelectStops(benchmark::State& state) {
    engine::Random random(12);
    for (auto _ : state) benchmark::DoNotOptimize(rules::SelectStops(random));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectStops);

// One simulated spin: stops, window, five lines, and the PAR tallies for 1..5 lines.
void BM_SimulatedSpins(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    constexpr std::uint64_t SPINS = 1 << 24;
    std::uint64_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(par::Simulate({SPINS, threads, seed++}));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * SPINS));
    state.counters["threads"] = threads;
}
BENCHMARK(BM_SimulatedSpins)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
