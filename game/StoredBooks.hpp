// What the stored records say about the play so far, each record there or not, and the credit, spin
// count and books they prove together. After damage some records are gone: a missing one must not read
// as a new player's (a credit of 300 beside a ledger of 2,271, spin numbers counted again from 1), so
// what survived fills it in: the ledger (credit = start - bets + wins + rewards), the latest spin's
// record (its credit after is a floor, since only rewards come after it) and the other generation of
// the save, whose spin count and running totals only ever grew into this one's.
#pragma once

#include <cstdint>
#include <optional>

#include "game/Ledger.hpp"
#include "game/SpinHistory.hpp"
#include "game/SpinRecord.hpp"

struct StoredBooks {
    std::optional<std::int64_t> credit;
    std::optional<int> playCount;
    std::optional<std::int64_t> start, bets, wins, rewards;
    std::optional<SpinHistory> history;  // none when its record is missing or damaged
    std::optional<SpinRecord> pending;

    // The records of the protected store as it is bound now.
    static StoredBooks Read();

    // The latest spin any record here names, 0 for none.
    int LatestSpin() const;

    struct Proven {
        std::int64_t credit = 0;
        int spinCount = 0;
        Ledger ledger;
        std::optional<SpinHistory> history;  // to keep in place of this one's, when it was lost
    };
    // What these records prove, bounded by `other` (the save's other generation) where it says more;
    // `newPlayerCredit` when nothing is known at all.
    Proven Prove(const std::optional<StoredBooks>& other, std::int64_t newPlayerCredit) const;
};
