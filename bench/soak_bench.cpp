// A long headless session: 100,000 spins on a started machine with its silent audio back-end, the
// hourly and daily rewards collected whenever the credit runs short and at every 5,000th spin, the
// review request and alerts answered as a player would. It
// checks the ledger (credit = start - bets + wins + rewards, each counted here as it happens) and
// reports resident memory after a warm-up and at the end; the session fails when the ledger does
// not add up or memory grew by more than a few MB.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_scene.hpp"
#include "engine/engine.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/Game.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/clock.hpp"
#include "platform/culture.hpp"
#include "platform/preference_storage.hpp"
#include "platform/services.hpp"

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int WARM_UP_SPINS = 1000;
constexpr int REWARD_EVERY = 5000;
constexpr long ALLOWED_GROWTH_KB = 4 * 1024;

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

class Session {
  public:
    Session() : _clock(platform::DateTime{2026, 12, 22, 12, 0, 0, platform::DateTimeKind::Utc}) {
        _services.preferences = &_storage;
        _services.clock = &_clock;
        _services.culture = &platform::Culture::EnUs();
        engine::EngineOptions options;
        options.resourceRoot = QV_RESOURCE_DIR;
        options.seed = 1;
        _engine =
            std::make_unique<engine::Engine>(std::move(options));  // no audio given: the silent back-end
        _engine->screen = {640, 1136, {0, 0, 640, 1136}, 320};
        auto& main = bench::CreateSceneRoots(*_engine);
        game = &main.AddComponent<Game>(_services, bench::LoadSceneSetup(_engine->resources()));
        _engine->Frame(FRAME);
        game->isSound = true;  // every spin plays its sounds
        start = game->_credit;
    }
    ~Session() {
        _engine.reset();
    }

    // One spin to its end (the win counted in); false when the machine would not start it.
    bool Spin() {
        const std::int64_t stake = static_cast<std::int64_t>(game->_bet) * game->_payline;
        game->StartSpin();
        if (!game->isSpinning) return false;
        bets += stake;
        for (int frame = 0; frame < 60 * 60 && game->isSpinning; ++frame) _engine->Frame(FRAME);
        wins += game->_win;
        DismissDialogs();
        return !game->isSpinning;
    }

    // A player answers the review request and any alert before spinning again: the last button is
    // the one that says no (or the only one).
    void DismissDialogs() {
        for (const char* name : {"confirm", "alert"}) {
            for (int open = 0; open < 4; ++open) {
                engine::Element* dialog = _engine->Find(name);
                if (!dialog || dialog->IsDestroyed()) break;
                engine::Element* last = LastButton(*dialog);
                if (!last) break;
                last->button()->Click();
                Frames(2);
            }
        }
    }

    static engine::Element* LastButton(engine::Element& element) {
        engine::Element* found = element.button() ? &element : nullptr;
        for (const auto& child : element.children())
            if (engine::Element* inner = LastButton(*child)) found = inner;
        return found;
    }

    // A day later: the free-credits popup, both rewards collected, the popup closed again.
    void CollectRewards() {
        _clock.Advance(platform::TimeSpan::FromHours(25));
        game->ShowFreeCredits();
        Frames(2);
        for (const char* name : {"HourlyObject", "DailyObject"}) {
            engine::Element* button = _engine->Find(name);
            if (!button || !button->button() || !button->button()->interactable) continue;
            const std::int64_t before = game->_credit;
            button->button()->Click();
            rewards += game->_credit - before;
            Frames(3 * 60);
        }
        if (engine::Element* popup = _engine->Find("freeCredits")) _engine->Destroy(*popup);
        game->isRunningEffect = false;
        Frames(2);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) _engine->Frame(FRAME);
    }

    Game* game = nullptr;
    std::int64_t start = 0, bets = 0, wins = 0, rewards = 0;

  private:
    platform::MemoryPreferenceStorage _storage;
    const BackingStoreBinding _binding{_storage};
    platform::ManualClock _clock;
    platform::Services _services;
    std::unique_ptr<engine::Engine> _engine;
};

void BM_SoakSpinsWithRewards(benchmark::State& state) {
    const int spins = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Session session;
        long startKb = 0;
        int played = 0;
        for (int i = 0; i < spins; ++i) {
            if (i == WARM_UP_SPINS) startKb = ResidentKb();
            const std::int64_t stake = static_cast<std::int64_t>(session.game->_bet) * session.game->_payline;
            if (i % REWARD_EVERY == 0 || session.game->_credit < stake) session.CollectRewards();
            if (!session.Spin()) {
                state.SkipWithError("a spin did not start or did not end");
                return;
            }
            ++played;
        }
        const long endKb = ResidentKb();
        const Session& s = session;
        state.counters["spins"] = played;
        state.counters["rewards"] = static_cast<double>(s.rewards);
        state.counters["rss_start_MB"] = startKb / 1024.0;
        state.counters["rss_end_MB"] = endKb / 1024.0;
        state.counters["rss_growth_kB"] = static_cast<double>(endKb - startKb);
        if (s.game->_credit != s.start - s.bets + s.wins + s.rewards)
            state.SkipWithError("credit differs from start - bets + wins + rewards");
        else if (endKb - startKb > ALLOWED_GROWTH_KB)
            state.SkipWithError("resident memory grew by more than 4 MB");
    }
}
BENCHMARK(BM_SoakSpinsWithRewards)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
