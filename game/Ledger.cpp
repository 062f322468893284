#include "game/Ledger.hpp"

#include <algorithm>
#include <limits>

#include "game/Saturating.hpp"
#include "game/SecurityPlayerPrefs.hpp"

namespace {

constexpr const char* START_KEY = "LedgerStart";
constexpr const char* BETS_KEY = "BetAll";
constexpr const char* REWARDS_KEY = "RewardAll";
constexpr std::int64_t MISSING = std::numeric_limits<std::int64_t>::min();

}  // namespace

Ledger Ledger::Load(std::int64_t credit) {
    Ledger ledger;
    // Totals only ever grow from zero, so a negative one is damage and reads as none.
    ledger.bets = std::max<std::int64_t>(0, SecurityPlayerPrefs::GetLong(BETS_KEY, 0));
    ledger.rewards = std::max<std::int64_t>(0, SecurityPlayerPrefs::GetLong(REWARDS_KEY, 0));
    // "WinAll" is read in two steps like the game's other 64-bit values.
    ledger.wins =
        std::max<std::int64_t>(0, SecurityPlayerPrefs::GetLong("WinAll", SecurityPlayerPrefs::GetInt("WinAll", 0)));
    ledger.start = SecurityPlayerPrefs::GetLong(START_KEY, MISSING);
    // Not fixed yet: a new player's books start at the credit every player starts with, which is
    // also what the stored credit reads as; older play is taken as it stands.
    if (ledger.start == MISSING)
        ledger.start =
            SaturatingAdd(SaturatingSub(SaturatingSub(credit, ledger.wins), ledger.rewards), ledger.bets);
    return ledger;
}

void Ledger::Store() const {
    SecurityPlayerPrefs::SetLong(START_KEY, start);
    SecurityPlayerPrefs::SetLong(BETS_KEY, bets);
    SecurityPlayerPrefs::SetLong(REWARDS_KEY, rewards);
}

void Ledger::AddBet(std::int64_t credits) {
    bets = SaturatingAdd(bets, credits);
}

void Ledger::AddWin(std::int64_t credits) {
    wins = SaturatingAdd(wins, credits);
}

void Ledger::AddReward(std::int64_t credits) {
    rewards = SaturatingAdd(rewards, credits);
}

std::int64_t Ledger::Balance() const {
    return SaturatingAdd(SaturatingAdd(SaturatingSub(start, bets), wins), rewards);
}
