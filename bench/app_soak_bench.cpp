// The whole app, headless, over a long session: 300,000 spins in one process as a home runs them (keys
// pressed as taps, frames stepped through the app, so the screen reader's announcer follows every one),
// the rewards collected when the credit runs short, the dialogs answered as a player would. The home
// never takes the announcer's words, as a window or a headless run may not. It reports resident memory
// after a warm-up and at the end, and fails when memory grew by more than a few MB.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/core/GameApp.hpp"
#include "engine/audio.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/Game.hpp"
#include "platform/culture.hpp"
#include "platform/preference_storage.hpp"

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int WARM_UP_SPINS = 2000;
constexpr long ALLOWED_GROWTH_KB = 4 * 1024;

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A home with a store in memory, the app's clock and the player's culture; nothing else.
class Session {
  public:
    Session() {
        GameApp::Setup setup;
        setup.resourceRoot = QV_RESOURCE_DIR;
        setup.screen = {640, 1136, {0, 0, 640, 1136}, 320};
        setup.seed = 1;
        setup.audio = std::make_unique<engine::SilentAudio>();  // as a headless run has it
        setup.clockFollowsFrames = true;
        app = std::make_unique<GameApp>(std::move(setup), [this](engine::Engine&, const AppClock& clock) {
            HomeServices home;
            home.services.preferences = &_store;
            home.services.clock = &clock;
            home.services.culture = &platform::Culture::EnUs();
            return home;
        });
        app->Frame(FRAME);
    }
    ~Session() { app.reset(); }

    // One spin pressed and played to its end, its dialogs answered; false when it would not start.
    bool Spin() {
        Game& game = *app->game();
        const int before = game._spinCount;
        app->Press(KeyAction::Spin);
        Frames(1);
        if (game._spinCount == before) return false;
        for (int frame = 0; frame < 60 * 60 && game.isSpinning; ++frame) Frames(1);
        for (int open = 0; open < 4 && app->Press(KeyAction::Back); ++open) Frames(2);
        return !game.isSpinning;
    }

    // A day later: both rewards, through the free-credits popup and its buttons, then the popup closed.
    void CollectRewards() {
        app->MoveClockForward(25 * 3600.0);
        Frames(2);
        Game& game = *app->game();
        game.ShowFreeCredits();
        Frames(2);
        for (const char* name : {"HourlyObject", "DailyObject"})
            if (engine::Element* button = app->engine().Find(name); button && button->button()) {
                button->button()->Click();
                Frames(3 * 60);
            }
        for (int open = 0; open < 4 && app->Press(KeyAction::Back); ++open) Frames(2);
        game.isRunningEffect = false;
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) app->Frame(FRAME);
    }

    std::unique_ptr<GameApp> app;

  private:
    platform::MemoryPreferenceStorage _store;
    const BackingStoreBinding _binding{_store};
};

void BM_AppSoakSpins(benchmark::State& state) {
    const int spins = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Session session;
        long startKb = 0;
        int played = 0;
        for (int i = 0; i < spins; ++i) {
            if (i == WARM_UP_SPINS) startKb = ResidentKb();
            const Game& game = *session.app->game();
            if (game._credit < std::int64_t{game._bet} * game._payline) session.CollectRewards();
            if (!session.Spin()) {
                state.SkipWithError("a spin did not start or did not end");
                return;
            }
            ++played;
        }
        const long endKb = ResidentKb();
        state.counters["spins"] = played;
        state.counters["rss_start_MB"] = startKb / 1024.0;
        state.counters["rss_end_MB"] = endKb / 1024.0;
        state.counters["rss_growth_kB"] = static_cast<double>(endKb - startKb);
        state.counters["words_waiting"] = static_cast<double>(session.app->announcer().TakePending().size());
        if (endKb - startKb > ALLOWED_GROWTH_KB) state.SkipWithError("resident memory grew by more than 4 MB");
    }
}
BENCHMARK(BM_AppSoakSpins)->Arg(300000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
