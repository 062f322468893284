// The whole machine on a windowless engine, started on hostile stored records and then driven by
// taps, spins, waits, clock moves, pauses and resumes, all taken from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/BackingStoreBinding.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "support/game_fixture.hpp"

namespace {

// The records the game reads at start and on a spin.
const char* const KEYS[] = {"Credit", "OpenCount", "PlayCount", "Payline", "Bet",           "Reel",
                            "banner", "hourly",    "daily",     "WinAll",  "Authenticated", "isSound"};

void StoreHostileRecords(FuzzedDataProvider& input) {
    const int count = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < count; ++i) {
        const char* key = input.PickValueInArray(KEYS);
        SecurityPlayerPrefs::SetString(key, input.ConsumeRandomLengthString(24));
    }
}

// Frames are what an input costs (each second of game time is 60 frames and 200 fixed steps through
// the whole tree), so an input gets a budget of game time; acts past it still tap and move the clock.
constexpr double GAME_SECONDS_PER_INPUT = 10.0;

class GameTime {
  public:
    explicit GameTime(GameFixture& f) : _f(f) {}
    void Advance(double seconds) {
        const double step = std::min(seconds, GAME_SECONDS_PER_INPUT - _spent);
        if (step <= 0) return;
        _spent += step;
        _f.Advance(step);
    }
    // A spin's reels stop within about three seconds; the meters after them need not be watched.
    void PlaySpin() {
        for (int half = 0; half < 10 && _f.game->isSpinning && _spent < GAME_SECONDS_PER_INPUT; ++half)
            Advance(0.5);
    }

  private:
    GameFixture& _f;
    double _spent = 0;
};

void Act(GameFixture& f, GameTime& time, FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 6)) {
        case 0:
        case 1:  // a tap anywhere on the design screen, buttons most often
            f.Tap({input.ConsumeFloatingPointInRange(-320.0f, 320.0f),
                   input.ConsumeFloatingPointInRange(-568.0f, 568.0f)});
            break;
        case 2:
            time.Advance(input.ConsumeIntegralInRange(1, 600) / 60.0);
            break;
        case 3:
            f.clock.Advance(platform::TimeSpan::FromMinutes(input.ConsumeIntegralInRange(1, 60 * 48)));
            break;
        case 4:
            f.engine->Pause();
            f.driver.Frame();
            break;
        case 5:
            f.engine->Resume();
            f.driver.Frame();
            break;
        case 6:  // the spin button, which random taps seldom hit, and the spin played out
            f.game->StartSpin();
            time.PlaySpin();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    ScriptedPreferenceStorage storage;
    const BackingStoreBinding binding(storage);
    StoreHostileRecords(input);
    {
        GameFixture f({}, &storage);
        f.StartGame();
        GameTime time(f);
        for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step) Act(f, time, input);
    }
    return 0;
}
