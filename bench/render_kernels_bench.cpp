// The blending kernels on each instruction set this machine has (0 plain C++, 1 SSE2, 2 AVX2):
// a translucent picture a quarter of a 1080 x 2400 screen blended, the same with a tint, and fifty
// turned coins as a win's shower draws them (56 x 56 texels at 140 x 140 pixels).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/random.hpp"
#include "engine/render_kernels.hpp"

namespace {

namespace kernels = engine::kernels;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Surface Picture(int w, int h, std::uint64_t seed) {
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    engine::Random random(seed);
    auto* pixels = static_cast<std::uint32_t*>(s->pixels);
    for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<std::uint32_t>(random.NextU64());
    return s;
}

// Runs the benchmark on the instruction set numbered by its argument, or skips it when absent.
bool UseArgumentIsa(benchmark::State& state) {
    const auto isas = kernels::SupportedIsas();
    const auto index = static_cast<std::size_t>(state.range(0));
    if (index >= isas.size()) {
        state.SkipWithError("instruction set not on this machine");
        return false;
    }
    kernels::UseIsa(isas[index]);
    state.SetLabel(kernels::IsaName(isas[index]));
    return true;
}

void BM_BlendQuarterScreen(benchmark::State& state) {
    if (!UseArgumentIsa(state)) return;
    Surface screen = Picture(1080, 2400, 1), picture = Picture(1080, 600, 2);
    const SDL_Rect whole{0, 0, 1080, 2400};
    const auto tint = static_cast<std::uint32_t>(state.range(1));
    for (auto _ : state) {
        kernels::Blend(screen.get(), picture.get(), 0, 900, false, whole, {}, tint);
        benchmark::DoNotOptimize(static_cast<std::uint32_t*>(screen->pixels)[1200 * 1080]);
    }
    state.SetItemsProcessed(state.iterations() * 1080 * 600);
    kernels::UseIsa(kernels::SupportedIsas().back());
}
BENCHMARK(BM_BlendQuarterScreen)
    ->ArgsProduct({{0, 1, 2}, {0xFFFFFFFF, 0x9BFFFFFF}})
    ->Unit(benchmark::kMicrosecond);

void BM_RotateBlendCoins(benchmark::State& state) {
    if (!UseArgumentIsa(state)) return;
    Surface screen = Picture(1080, 2400, 3);
    Surface coin(kernels::Premultiplied(Picture(56, 56, 4).get()));
    const SDL_Rect whole{0, 0, 1080, 2400};
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const SDL_FRect dst{static_cast<float>(40 + (i % 7) * 140), static_cast<float>(200 + (i / 7) * 280),
                                140, 140};
            kernels::RotateBlend(screen.get(), coin.get(), {{0, 0, 56, 56}, dst, 37.0f * i, {70, 70}}, whole);
        }
        benchmark::DoNotOptimize(static_cast<std::uint32_t*>(screen->pixels)[1200 * 1080]);
    }
    kernels::UseIsa(kernels::SupportedIsas().back());
}
BENCHMARK(BM_RotateBlendCoins)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
