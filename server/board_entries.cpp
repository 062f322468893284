/*
 * Keeps a score row for each player and period and counts how many rows sit in each score bucket.
 * AddWinnings and SetCounted write the row at once but only note the bucket change in
 * _bucketChanges, through Move. Flush adds the noted changes to bucket_counts, so it has to run
 * after them and in the same transaction, or rows and totals drift apart.
 */
#include "server/board_entries.hpp"

#include "server/board_period.hpp"

namespace games {

// A negative bucket stands for not counted: -1 to 5 only adds to bucket 5, while 5 to 7 takes one
// from 5 and adds one to 7.
void BoardEntries::Move(const std::string& period, std::int64_t from, std::int64_t to) {
    if (from == to) return;
    if (from >= 0) --_bucketChanges[{period, from}];
    if (to >= 0) ++_bucketChanges[{period, to}];
}

void BoardEntries::AddWinnings(const std::string& player, const std::string& period, std::int64_t amount,
                               bool counted) {
    if (amount <= 0) return;
    const SqlRows rows = _session.Query(
        "SELECT score, bucket FROM board_scores WHERE period = $1 AND player = $2", {period, player});
    const std::int64_t score = (rows.Empty() ? 0 : rows.Int(0, 0)) + amount;
    const std::int64_t bucket = counted ? ScoreBucket(score) : -1;
    if (rows.Empty()) {
        _session.Execute("INSERT INTO board_scores (period, player, score, bucket) VALUES ($1, $2, $3, $4)",
                         {period, player, score, bucket});
        Move(period, -1, bucket);
    } else {
        _session.Execute("UPDATE board_scores SET score = $1, bucket = $2 WHERE period = $3 AND player = $4",
                         {score, bucket, period, player});
        Move(period, rows.Int(0, 1), bucket);
    }
}

void BoardEntries::SetCounted(const std::string& player, bool counted) {
    const SqlRows rows =
        _session.Query("SELECT period, score, bucket FROM board_scores WHERE player = $1", {player});
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        const std::string& period = rows.Text(r, 0);
        const std::int64_t bucket = counted ? ScoreBucket(rows.Int(r, 1)) : -1;
        // An entry already in the wanted state needs no write, so a repeated call changes nothing.
        if (bucket == rows.Int(r, 2)) continue;
        _session.Execute("UPDATE board_scores SET bucket = $1 WHERE period = $2 AND player = $3",
                         {bucket, period, player});
        Move(period, rows.Int(r, 2), bucket);
    }
}

void BoardEntries::Flush() {
    for (const auto& [key, change] : _bucketChanges) {
        // Moves that cancel out leave a zero, which needs no row lock.
        if (change == 0) continue;
        _session.Execute(
            "INSERT INTO bucket_counts (period, bucket, entries) VALUES ($1, $2, $3)"
            " ON CONFLICT (period, bucket) DO UPDATE SET entries = bucket_counts.entries + excluded.entries",
            {key.first, key.second, change});
    }
    _bucketChanges.clear();
}

}  // namespace games
