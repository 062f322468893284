// The whole machine: one frame's update during a win presentation (lamps, the payline cycle with pulsing
// symbols, the coin shower, counting meters); software-rendered frames at 1080 x 2400 of that
// presentation (as drawn and drawn whole), of the machine at rest and with only a meter counting, each
// beside one full-screen blended copy; and GetWin for five lines.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_scene.hpp"
#include "engine/engine.hpp"
#include "engine/render_kernels.hpp"
#include "engine/renderer.hpp"
#include "engine/software_renderer.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/Game.hpp"
#include "game/Number.hpp"
#include "game/Reel.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/clock.hpp"
#include "platform/culture.hpp"
#include "platform/preference_storage.hpp"
#include "platform/services.hpp"

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// A started machine on a windowless engine, with an in-memory store and no outside services.
class Machine {
  public:
    Machine(int width, int height)
        : _clock(platform::DateTime{2026, 12, 22, 12, 0, 0, platform::DateTimeKind::Utc}) {
        _services.preferences = &_storage;
        _services.clock = &_clock;
        _services.culture = &platform::Culture::EnUs();

        engine::EngineOptions options;
        options.resourceRoot = QV_RESOURCE_DIR;
        options.seed = 1;
        engine = std::make_unique<engine::Engine>(std::move(options));
        engine->screen = {width, height, {0, 0, float(width), float(height)}, 420};

        auto& main = bench::CreateSceneRoots(*engine);
        game = &main.AddComponent<Game>(_services, bench::LoadSceneSetup(engine->resources()));
        engine->Frame(FRAME);
    }
    ~Machine() { engine.reset(); }

    // Spins until a spin wins, then runs into its presentation until the coin shower is full.
    void StartPresentation() {
        game->_credit = 1000000;
        for (int attempt = 0; attempt < 200; ++attempt) {
            game->StartSpin();
            while (game->isSpinning && !(AllStopped() && game->_win > 0)) engine->Frame(FRAME);
            if (game->_win > 0) break;
        }
        for (int i = 0; i < 180; ++i) Frame();
    }

    // One frame of the presentation, kept going: the line cycle ends only once the credit count has.
    void Frame() {
        game->isSpinning = true;
        engine->Frame(FRAME);
    }

    bool AllStopped() const {
        for (const auto& reel : game->reels)
            if (reel->isSpinning) return false;
        return true;
    }

    std::unique_ptr<engine::Engine> engine;
    Game* game = nullptr;

  private:
    platform::MemoryPreferenceStorage _storage;
    const BackingStoreBinding _binding{_storage};
    platform::ManualClock _clock;
    platform::Services _services;
};

void BM_PresentationFrameUpdate(benchmark::State& state) {
    Machine machine(1080, 2400);
    machine.StartPresentation();
    if (!machine.game->isRunningEffect) state.SkipWithError("no win presentation");
    for (auto _ : state) machine.Frame();
    state.counters["elements"] = static_cast<double>(machine.game->gameView->children().size());
}
BENCHMARK(BM_PresentationFrameUpdate)->Unit(benchmark::kMicrosecond);

// The yardstick of every frame figure below: SDL's software renderer copying one full-screen texture
// with per-pixel alpha onto a 1080 x 2400 surface, read back. Measured inside each benchmark, so that the
// ratio it reports ("x_full_copy") compares two figures of the same run.
double FullScreenBlendedCopyMs() {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1080, 2400, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 1080, 2400, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(picture, nullptr, 0x80C04020);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    constexpr int COPIES = 20;
    std::uint32_t sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < COPIES; ++i) {
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderFlush(renderer);
        sum += static_cast<const std::uint32_t*>(target->pixels)[1200 * 1080 + 540];
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(sum);
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(picture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    return took.count() / COPIES;
}

// The honest yardstick: the engine's own kernel blending one full-screen picture with per-pixel alpha
// (every pixel translucent, no transparent spans to skip) onto a 1080 x 2400 frame, the least a frame
// that changes the whole screen could cost. The median of several copies.
double OwnFullScreenBlendMs() {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1080, 2400, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 1080, 2400, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(target, nullptr, 0xFF102030);
    SDL_FillRect(picture, nullptr, 0x80C04020);
    const SDL_Rect all{0, 0, 1080, 2400};
    std::vector<double> took;
    std::uint32_t sum = 0;
    for (int i = 0; i < 21; ++i) {
        const auto start = std::chrono::steady_clock::now();
        engine::kernels::Blend(target, picture, 0, 0, false, all);
        sum += static_cast<const std::uint32_t*>(target->pixels)[1200 * 1080 + 540];
        took.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(sum);
    SDL_FreeSurface(picture);
    SDL_FreeSurface(target);
    std::nth_element(took.begin(), took.begin() + took.size() / 2, took.end());
    return took[took.size() / 2];
}

// Runs step (the game's frame, not timed) and draw (the frame drawn, timed) under the benchmark, with the
// yardsticks measured just before in the same run: SDL's full-screen blended copy (full_copy_ms) and the
// engine's own full-screen blend (own_blend_ms); x_own_blend is the mean frame over the latter. Also
// the share of frames drawn at all and the share of the screen drawn in a frame (damage_share).
template <class Step, class Draw>
void FrameBenchmark(benchmark::State& state, Machine& machine, Step step, Draw draw) {
    const double baseline = FullScreenBlendedCopyMs();
    const double ownBlend = OwnFullScreenBlendMs();
    engine::SoftwareRenderer renderer(
        SDL_CreateRGBSurfaceWithFormat(0, 1080, 2400, 32, SDL_PIXELFORMAT_ARGB8888));
    renderer.Render(*machine.engine);
    double damaged = 0;
    int drawn = 0;
    double timedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        step();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        drawn += draw(renderer) ? 1 : 0;
        timedMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (const SDL_Rect& r : renderer.drawn())
            damaged += static_cast<double>(r.w) * r.h / (1080.0 * 2400.0);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["full_copy_ms"] = baseline;
    state.counters["own_blend_ms"] = ownBlend;
    state.counters["drawn"] = static_cast<double>(drawn) / iterations;
    state.counters["damage_share"] = damaged / iterations;
    state.counters["x_own_blend"] = timedMs / iterations / ownBlend;
}

// A frame of the win presentation as the game draws it: lamps, the line cycle, pulsing symbols, the
// coin shower and the counting meters move, the rest of the screen stays as it was.
void BM_PresentationFrame1080x2400(benchmark::State& state) {
    Machine machine(1080, 2400);
    machine.StartPresentation();
    if (!machine.game->isRunningEffect) state.SkipWithError("no win presentation");
    FrameBenchmark(
        state, machine, [&] { machine.Frame(); },
        [&](engine::Renderer& renderer) {
            const bool drawn = renderer.Render(*machine.engine);
            benchmark::DoNotOptimize(renderer.ReadPixel(540, 1200));
            return drawn;
        });
}
BENCHMARK(BM_PresentationFrame1080x2400)->Unit(benchmark::kMillisecond);

// The same frames drawn whole every time (after a resize or an expose), the worst case.
void BM_PresentationFrameFullRedraw1080x2400(benchmark::State& state) {
    Machine machine(1080, 2400);
    machine.StartPresentation();
    if (!machine.game->isRunningEffect) state.SkipWithError("no win presentation");
    FrameBenchmark(
        state, machine, [&] { machine.Frame(); },
        [&](engine::Renderer& renderer) {
            renderer.Invalidate();
            const bool drawn = renderer.Render(*machine.engine);
            benchmark::DoNotOptimize(renderer.ReadPixel(540, 1200));
            return drawn;
        });
}
BENCHMARK(BM_PresentationFrameFullRedraw1080x2400)->Unit(benchmark::kMillisecond);

// The machine at rest: the frame is built and compared, nothing is drawn.
void BM_RestFrame1080x2400(benchmark::State& state) {
    Machine machine(1080, 2400);
    for (int i = 0; i < 60; ++i) machine.engine->Frame(FRAME);
    FrameBenchmark(
        state, machine, [&] { machine.engine->Frame(FRAME); },
        [&](engine::Renderer& renderer) { return renderer.Render(*machine.engine); });
}
BENCHMARK(BM_RestFrame1080x2400)->Unit(benchmark::kMicrosecond);

// Only the credit meter counts; most of the screen is unchanged.
void BM_MetersCountingFrame1080x2400(benchmark::State& state) {
    Machine machine(1080, 2400);
    for (int i = 0; i < 60; ++i) machine.engine->Frame(FRAME);
    std::int64_t credit = 1000;
    FrameBenchmark(
        state, machine,
        [&] {
            machine.game->creditNumber_main->SetNumber(++credit);
            machine.engine->Frame(FRAME);
        },
        [&](engine::Renderer& renderer) {
            const bool drawn = renderer.Render(*machine.engine);
            benchmark::DoNotOptimize(renderer.ReadPixel(540, 1200));
            return drawn;
        });
}
BENCHMARK(BM_MetersCountingFrame1080x2400)->Unit(benchmark::kMillisecond);

void BM_GetWinFiveLines(benchmark::State& state) {
    Machine machine(640, 1136);
    Game& g = *machine.game;
    g._payline = 5;
    g._bet = 1;
    engine::Random random(11);
    std::vector<rules::Window> windows(4096);
    for (auto& w : windows) w = rules::WindowAt(rules::SelectStops(random));
    std::size_t i = 0;
    for (auto _ : state) {
        const rules::Window& w = windows[i++ & 4095];
        for (int r = 0; r < 3; ++r) g._reelItem[r] = w[r];
        g._win = 0;
        g.GetWin();
        benchmark::DoNotOptimize(g._win);
        benchmark::DoNotOptimize(g._winPosition);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetWinFiveLines);

}  // namespace
