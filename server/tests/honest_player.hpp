// A device that plays by the rules: stops from the game's own selection, wins from its evaluation,
// the credit and the spin numbers kept as the game keeps them, each event numbered for the outbox.
// Tests forge its events one field at a time.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/random.hpp"
#include "game/rules/Machine.hpp"
#include "game/rules/Play.hpp"

namespace games::testing {

class HonestPlayer {
  public:
    explicit HonestPlayer(std::uint64_t seed, std::int64_t startMs) : _random(seed), _timeMs(startMs) {}

    // The next spin on `lines` lines, booked `afterMs` after the event before it (at least the
    // shortest spin the reels allow, as the game cannot spin faster).
    nlohmann::json Spin(int lines = rules::PAYLINES, std::int64_t afterMs = rules::SHORTEST_SPIN_MS) {
        return SpinAt(rules::SelectStops(_random), lines, afterMs);
    }

    nlohmann::json SpinAt(const rules::Stops& stops, int lines = rules::PAYLINES,
                          std::int64_t afterMs = rules::SHORTEST_SPIN_MS) {
        std::array<int, rules::PAYLINES> types{}, payouts{};
        std::array<rules::Markers, rules::PAYLINES> markers{};
        const std::int64_t win =
            rules::EvaluateLines(rules::WindowAt(stops), lines, rules::BET_PER_LINE, types, payouts, markers);
        _timeMs += afterMs;
        _credit += win - static_cast<std::int64_t>(lines) * rules::BET_PER_LINE;
        _winAll += win;
        lastWinTypes = types;
        return {{"seq", _seq++},
                {"kind", "spin"},
                {"number", ++_spins},
                {"lines", lines},
                {"bet", rules::BET_PER_LINE},
                {"stops", stops},
                {"win", win},
                {"credit", _credit},
                {"time", _timeMs}};
    }

    nlohmann::json Reward(const char* source, int amount, std::int64_t afterMs) {
        _timeMs += afterMs;
        _credit += amount;
        return {{"seq", _seq++},    {"kind", "reward"},  {"source", source},
                {"amount", amount}, {"credit", _credit}, {"time", _timeMs}};
    }

    // The device's own state as a start: the point the server judges its next event from, unchecked.
    nlohmann::json Start() {
        return {
            {"seq", _seq++}, {"kind", "start"}, {"number", _spins}, {"credit", _credit}, {"time", _timeMs}};
    }

    // Takes the server's verified state as the device's own, as a device does after a refusal.
    void Resync(std::int64_t nextSeq, std::int64_t spins, std::int64_t credit, std::int64_t winAll) {
        _seq = nextSeq;
        _spins = spins;
        _credit = credit;
        _winAll = winAll;
    }

    std::int64_t credit() const { return _credit; }
    std::int64_t winAll() const { return _winAll; }
    std::int64_t spins() const { return _spins; }
    std::int64_t nextSeq() const { return _seq; }
    std::int64_t timeMs() const { return _timeMs; }
    std::array<int, rules::PAYLINES> lastWinTypes{};

  private:
    engine::Random _random;
    std::int64_t _timeMs;
    std::int64_t _seq = 1;
    std::int64_t _spins = 0;
    std::int64_t _credit = rules::STARTING_CREDITS;
    std::int64_t _winAll = 0;
};

}  // namespace games::testing
