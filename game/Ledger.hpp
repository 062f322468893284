// The machine's books: credit = starting credit - every bet + every win + every reward. Bets and
// rewards keep running totals of their own in the store ("BetAll", "RewardAll"); the wins are the
// games-service total "WinAll". The starting credit is fixed under "LedgerStart" with the first
// booking; a data folder that played before the books were kept starts them at its credit then.
#pragma once

#include <cstdint>

class Ledger {
  public:
    std::int64_t start = 0;
    std::int64_t bets = 0;
    std::int64_t wins = 0;
    std::int64_t rewards = 0;

    // `credit` is the stored credit (a new player's when none is stored).
    static Ledger Load(std::int64_t credit);
    // Writes the running totals and the start; "WinAll" is written with the spin's other keys.
    void Store() const;

    void AddBet(std::int64_t credits);
    void AddWin(std::int64_t credits);
    void AddReward(std::int64_t credits);

    // What the credit must be.
    std::int64_t Balance() const;
};
