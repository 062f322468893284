// Helpers for tests that play whole spins on a GameFixture: choosing the next spin's outcome by its
// seed, running frames until something happens, and recording the reels' callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/Number.hpp"
#include "game/Reel.hpp"
#include "game/rules/Machine.hpp"
#include "support/game_fixture.hpp"

namespace spin {

// What a spin drawn from a seed shows and pays for a given number of lines.
struct Outcome {
    rules::Stops stops{};
    rules::Window window{};
    std::array<int, rules::PAYLINES> type{};
    std::array<int, rules::PAYLINES> payout{};
    std::array<rules::Markers, rules::PAYLINES> markers{};
    int win = 0;
};

inline Outcome OutcomeOf(std::uint64_t seed, int paylines) {
    engine::Random random(seed);
    Outcome o;
    o.stops = rules::SelectStops(random);
    o.window = rules::WindowAt(o.stops);
    o.win = rules::EvaluateLines(o.window, paylines, 1, o.type, o.payout, o.markers);
    return o;
}

// The first seed whose spin with `paylines` lines satisfies `wanted`.
inline std::uint64_t SeedFor(int paylines, const std::function<bool(const Outcome&)>& wanted) {
    for (std::uint64_t seed = 1; seed < 1000000; ++seed)
        if (wanted(OutcomeOf(seed, paylines))) return seed;
    throw std::runtime_error("no seed gives the wanted outcome");
}

// Makes the next spin's stop selection the one of `seed`: the spin draws its stops first.
inline Outcome ForceNextSpin(GameFixture& f, const std::function<bool(const Outcome&)>& wanted) {
    const int lines = f.game->_payline;
    const std::uint64_t seed = SeedFor(lines, wanted);
    f.engine->random.Seed(seed);
    return OutcomeOf(seed, lines);
}

// Runs whole frames until `done` holds, at most `seconds`; true if it came to hold.
inline bool RunUntil(GameFixture& f, const std::function<bool()>& done, double seconds = 30.0) {
    const int frames = static_cast<int>(seconds * 60.0);
    for (int i = 0; i < frames && !done(); ++i) f.driver.Frame();
    return done();
}

// The reels' callbacks as they arrive, passed on to the game as before.
struct ReelLog {
    struct Stop {
        int tag;
        int centre;   // strip index in the centre row when the reel reported
        double time;  // game time of the report
    };
    std::vector<int> broken;  // tags, in order
    std::vector<Stop> stopped;
};

inline void RecordReels(GameFixture& f, ReelLog& log) {
    Game* game = f.game;
    for (auto& ref : game->reels) {
        Reel* reel = ref.Get();
        reel->SetCallback(
            [game, &log](int gap, int tag) {
                log.broken.push_back(tag);
                game->OnReelBroke(gap, tag);
            },
            [game, reel, &log, &f](int tag) {
                log.stopped.push_back({tag, reel->CentreIndex(), f.engine->time.time});
                game->OnReelStopped(tag);
            });
    }
}

inline bool AllReelsStopped(const Game& g) {
    for (int status : g._reelStatus)
        if (status != 0) return false;
    for (const auto& reel : g.reels)
        if (reel->isSpinning) return false;
    return true;
}

// The machine's frame on the main screen.
inline const engine::Element* Machine(const Game& g) {
    std::vector<const engine::Element*> open{g.gameView};
    while (!open.empty()) {
        const engine::Element* e = open.back();
        open.pop_back();
        if (e->image() && e->image()->sprite && e->image()->sprite->name() == "Images/machine") return e;
        for (const auto& child : e->children()) open.push_back(child.get());
    }
    return nullptr;
}

// Design position of a button on the machine from its offset to the machine's centre. The machine is
// centred across the safe area, and shrunk about its top where the banner would cover it.
inline engine::Vector2 OnMachine(const Game& g, engine::Vector2 offset) {
    const engine::Element* machine = Machine(g);
    if (!machine) return g.SAFE_POSITION + offset;
    const engine::Vector2 scale = machine->WorldScale();
    return machine->WorldPosition() + engine::Vector2{offset.x * scale.x, offset.y * scale.y};
}
inline constexpr engine::Vector2 SPIN_BUTTON{240, -400};
inline constexpr engine::Vector2 BET_MAX_BUTTON{110, -400};
inline constexpr engine::Vector2 BET_ONE_BUTTON{-10, -400};

// Clip names of the audio events of one kind since `from`.
inline std::vector<std::string> Clips(const GameFixture& f, engine::AudioEvent::Kind kind,
                                      std::size_t from = 0) {
    std::vector<std::string> clips;
    for (const auto& event : f.audio->events(from))
        if (event.kind == kind) clips.push_back(event.clip);
    return clips;
}

}  // namespace spin
