// Judges one booked event against the account's verified state with the machine's own rules: the win
// re-derived from the stops, the stops possible on the strips, the spin numbers contiguous, the bet
// one the game allows and within the credit, the credit after it right, rewards of the game's sizes no
// sooner than their timers, spins no faster than the machine can spin, and times that only go forward.
// A start is the device's word for its own state: taken as the state the next event is judged from,
// with the winnings, the timers and the last spin's time left as verified (nothing of it is ranked).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/rules/Machine.hpp"
#include "server/play_event.hpp"
#include "server/verified_state.hpp"

namespace games {

// How far a device's clock may stand from the server's. Ahead: a device whose clock was set forward
// (or a headless game's virtual clock) still reports; behind: play booked offline before the account
// was made is still taken.
inline constexpr std::int64_t CLOCK_AHEAD_MS = 48LL * 3600 * 1000;
inline constexpr std::int64_t CLOCK_BEHIND_MS = 48LL * 3600 * 1000;
// A device's clock and the server's disagree by a little at the start of an account; the first
// rewards' timers are measured from the account's creation less this.
inline constexpr std::int64_t START_SKEW_MS = 2LL * 60 * 1000;

struct SpinContext {
    std::int64_t nowMs = 0;      // the server's clock
    std::int64_t createdMs = 0;  // when the account was made, server's clock
};

struct Verdict {
    bool ok = false;
    std::string reason;   // a code: "wrong-win", "off-strip", ...
    std::string message;  // words for a person
    VerifiedState after;
    std::array<int, rules::PAYLINES> winTypes{};  // of a spin, per line (0 beyond its lines)
};

class SpinVerifier {
  public:
    static Verdict Check(const VerifiedState& before, const PlayEvent& event, const SpinContext& context);

  private:
    static Verdict CheckSpin(const VerifiedState& before, const PlayEvent& event, const SpinContext& context);
    static Verdict CheckReward(const VerifiedState& before, const PlayEvent& event,
                               const SpinContext& context);
    static Verdict CheckStart(const VerifiedState& before, const PlayEvent& event);
};

}  // namespace games
