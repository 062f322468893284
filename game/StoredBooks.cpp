#include "game/StoredBooks.hpp"

#include <algorithm>
#include <limits>

#include "game/Saturating.hpp"
#include "game/SecurityPlayerPrefs.hpp"

namespace {

constexpr std::int64_t MISSING = std::numeric_limits<std::int64_t>::min();

// Credits, counts and totals are never below zero: a negative one is damage, as good as missing.
std::optional<std::int64_t> ReadCount(const std::string& key) {
    const std::int64_t value = SecurityPlayerPrefs::GetLong(key, MISSING);
    if (value < 0) return std::nullopt;
    return value;
}

// The spin records here with the highest number: the latest spin the records know of.
const SpinRecord* LatestRecord(const StoredBooks& books) {
    const SpinRecord* latest = books.pending ? &*books.pending : nullptr;
    if (books.history)
        for (const SpinRecord& record : books.history->records())
            if (!latest || record.number > latest->number) latest = &record;
    return latest;
}

std::int64_t Anchor(std::int64_t credit, const Ledger& l) {
    return SaturatingAdd(SaturatingSub(SaturatingSub(credit, l.wins), l.rewards), l.bets);
}

}  // namespace

StoredBooks StoredBooks::Read() {
    StoredBooks books;
    books.credit = ReadCount("Credit");
    if (auto count = ReadCount("PlayCount"); count && *count <= std::numeric_limits<int>::max())
        books.playCount = static_cast<int>(*count);
    books.start = SecurityPlayerPrefs::GetLong("LedgerStart", MISSING);
    if (books.start == MISSING) books.start.reset();
    books.bets = ReadCount("BetAll");
    books.wins = ReadCount("WinAll");
    books.rewards = ReadCount("RewardAll");
    if (!SecurityPlayerPrefs::GetString("SpinHistory", "").empty()) books.history = SpinHistory::Load();
    const auto pending = SpinRecord::Parse(SecurityPlayerPrefs::GetString(PENDING_SPIN_KEY, ""));
    if (pending && pending->IsConsistent()) books.pending = pending;
    return books;
}

int StoredBooks::LatestSpin() const {
    const SpinRecord* latest = LatestRecord(*this);
    return std::max(playCount.value_or(0), latest ? latest->number : 0);
}

StoredBooks::Proven StoredBooks::Prove(const std::optional<StoredBooks>& other,
                                       std::int64_t newPlayerCredit) const {
    Proven proven;
    proven.spinCount = std::max(LatestSpin(), other ? other->LatestSpin() : 0);
    if (!history && other && other->history) proven.history = other->history;

    // The running totals only grow: the other generation's are floors of these.
    auto floorOf = [&](std::optional<std::int64_t> StoredBooks::*total) {
        return other ? (*other).*total : std::nullopt;
    };
    Ledger& l = proven.ledger;
    l.bets = bets.value_or(floorOf(&StoredBooks::bets).value_or(0));
    l.wins = wins.value_or(floorOf(&StoredBooks::wins).value_or(0));
    l.rewards = rewards.value_or(floorOf(&StoredBooks::rewards).value_or(0));
    const bool ledgerWhole = start && bets && wins && rewards;

    const SpinRecord* latest = LatestRecord(*this);
    const std::int64_t spinFloor = latest ? latest->creditAfter : 0;
    if (ledgerWhole) l.start = *start;
    std::int64_t c = credit ? *credit : ledgerWhole ? l.Balance() : latest ? spinFloor : newPlayerCredit;
    if (ledgerWhole) c = std::max(c, l.Balance());
    proven.credit = std::max(c, spinFloor);

    // One lost total of books that were kept is what makes them balance, unless that would take it
    // below what the other generation proves.
    const int totalsLost = !bets + !wins + !rewards;
    if (start && credit && totalsLost == 1) {
        l.start = *start;
        const std::int64_t slack = SaturatingSub(proven.credit, l.Balance());
        std::int64_t& lost = !bets ? l.bets : !wins ? l.wins : l.rewards;
        const std::int64_t found = !bets ? SaturatingSub(lost, slack) : SaturatingAdd(lost, slack);
        if (found >= lost) lost = found;
    }
    // Otherwise the books open where they stand: at the start that makes them balance, as books
    // that were never kept (an older data folder) do.
    if (start) l.start = *start;
    if (!start || l.Balance() != proven.credit) l.start = Anchor(proven.credit, l);
    return proven;
}
