// One reel motion step: the fixed step of the three reels, at full speed with recycling, and through
// the stopping phase down to rest. Both report the allocations made by the timed steps (none).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "allocation_counter.hpp"
#include "engine/engine.hpp"
#include "engine/virtual_driver.hpp"
#include "game/Reel.hpp"
#include "game/rules/Machine.hpp"

namespace {

constexpr float STEP = 0.005f;

struct Machine {
    Machine() {
        engine::EngineOptions options;
        options.resourceRoot = QV_RESOURCE_DIR;
        options.seed = 5;
        engine = std::make_unique<engine::Engine>(std::move(options));
        engine->time.fixedDeltaTime = STEP;
        driver = std::make_unique<engine::VirtualDriver>(*engine);
        for (int i = 0; i < rules::REEL_COUNT; ++i) {
            engine::Element& element = engine->CreateElement("Reel_" + std::to_string(i));
            reels[i] = &element.AddComponent<Reel>();
            reels[i]->InitReel(i, rules::REEL[i], 17);
            reels[i]->SetCallback([this](int, int) { ++broken; }, [this](int) { ++stopped; });
        }
    }
    void Spin() {
        for (Reel* reel : reels) reel->SpinReel(0.0f);
        driver->Frames(45);  // past the wind-up, at full speed
    }
    void Step() {
        for (Reel* reel : reels) reel->FixedUpdate(STEP);
    }

    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::VirtualDriver> driver;
    std::array<Reel*, rules::REEL_COUNT> reels{};
    int broken = 0;
    int stopped = 0;
};

void ReportAllocations(benchmark::State& state, std::uint64_t allocations) {
    // A zero means something only if the counter sees allocations at all.
    const std::uint64_t probe = bench::AllocationCount();
    benchmark::DoNotOptimize(std::make_unique<std::array<char, 64>>());
    if (bench::AllocationCount() == probe) state.SkipWithError("the allocation counter is not installed");
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) state.SkipWithError("the motion step allocated");
}

void BM_ReelMotionStepFullSpeed(benchmark::State& state) {
    Machine machine;
    machine.Spin();
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        machine.Step();
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, bench::AllocationCount() - before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReelMotionStepFullSpeed);

// Each iteration: a spin set up untimed, then the timed steps from the stops being fixed to rest.
void BM_ReelMotionStepStopping(benchmark::State& state) {
    Machine machine;
    engine::Random random(9);
    std::uint64_t allocations = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        machine.Spin();
        machine.broken = machine.stopped = 0;
        for (Reel* reel : machine.reels) reel->StopReel(0.0f, random.Range(0, rules::STRIP_LENGTH - 1));
        while (machine.broken < rules::REEL_COUNT) machine.driver->Frame();
        const std::uint64_t before = bench::AllocationCount();
        state.ResumeTiming();
        while (machine.stopped < rules::REEL_COUNT) {
            machine.Step();
            ++steps;
        }
        allocations += bench::AllocationCount() - before;
    }
    ReportAllocations(state, allocations);
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_ReelMotionStepStopping)->Iterations(200);

}  // namespace
