// The whole machine on a windowless engine, started on hostile stored records and then driven by
// taps, spins, waits, clock moves, pauses and resumes, all taken from the input.
#include <fuzzer/FuzzedDataProvider.h>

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

void Act(GameFixture& f, FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 6)) {
        case 0:
        case 1:  // a tap anywhere on the design screen, buttons most often
            f.Tap({input.ConsumeFloatingPointInRange(-320.0f, 320.0f),
                   input.ConsumeFloatingPointInRange(-568.0f, 568.0f)});
            break;
        case 2:
            f.Advance(input.ConsumeIntegralInRange(1, 600) / 60.0);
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
            f.Advance(5.0);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    platform::MemoryPreferenceStorage storage;
    const BackingStoreBinding binding(storage);
    StoreHostileRecords(input);
    {
        GameFixture f({}, &storage);
        f.StartGame();
        for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step) Act(f, input);
    }
    return 0;
}
