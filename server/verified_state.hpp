// What the server last verified of an account: the state the next event is judged from.
#pragma once

#include <cstdint>

#include "game/rules/Play.hpp"

namespace games {

struct VerifiedState {
    std::int64_t nextSeq = 1;
    std::int64_t spins = 0;  // the number of the last verified spin
    std::int64_t credit = rules::STARTING_CREDITS;
    std::int64_t winAll = 0;
    std::int64_t lastEventMs = 0;
    std::int64_t lastSpinMs = 0;  // 0 before the first spin (and the same for the rewards)
    std::int64_t lastHourlyMs = 0;
    std::int64_t lastDailyMs = 0;
    std::int64_t lastVideoMs = 0;
};

}  // namespace games
