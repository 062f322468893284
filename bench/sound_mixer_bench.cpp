// The audio thread's work: one device buffer (1024 stereo frames, about 23 ms at 44.1 kHz) mixed from
// N looping voices through the limiter, which is engaged throughout, as in the loudest overlap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/sound_mixer.hpp"

namespace {

void BM_MixDeviceBuffer(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    std::vector<std::int16_t> tone(2 * 44100);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(20000 * std::sin(0.05 * static_cast<double>(i / 2)));
    engine::SoundMixer mixer(2, 44100, 16, 32);
    for (int v = 0; v < voices; ++v) mixer.Play(v, {tone.data(), tone.size()}, 1.0f, true);
    std::vector<std::int16_t> out(2 * 1024);
    for (auto _ : state) {
        mixer.Mix(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixDeviceBuffer)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
