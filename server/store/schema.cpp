#include "server/store/schema.hpp"

#include <array>

namespace games {

namespace {

struct Migration {
    int number;
    std::vector<const char*> statements;
};

// Only portable SQL: BIGINT and TEXT columns, plain B-tree indexes, no extensions. Times are Unix
// milliseconds; flags are 0 or 1.
const std::array<Migration, 1> MIGRATIONS{{
    {1,
     {
         // One row a player. The verified state is what the next event is judged from.
         "CREATE TABLE accounts ("
         " id TEXT PRIMARY KEY,"
         " secret_hash TEXT NOT NULL,"
         " name TEXT NOT NULL,"
         " created_ms BIGINT NOT NULL,"
         " next_seq BIGINT NOT NULL,"
         " spins BIGINT NOT NULL,"
         " credit BIGINT NOT NULL,"
         " win_all BIGINT NOT NULL,"
         " consistent BIGINT NOT NULL,"
         " refused_seq BIGINT NOT NULL,"
         " refused_reason TEXT NOT NULL,"
         " last_event_ms BIGINT NOT NULL,"
         " last_spin_ms BIGINT NOT NULL,"
         " last_hourly_ms BIGINT NOT NULL,"
         " last_daily_ms BIGINT NOT NULL,"
         " last_video_ms BIGINT NOT NULL)",
         // A secret that a transfer revoked, so that its device hears "moved" rather than "signed out".
         "CREATE TABLE revoked_secrets (secret_hash TEXT PRIMARY KEY, player TEXT NOT NULL, revoked_ms "
         "BIGINT NOT NULL)",
         // Every verified event, as the canonical text it was verified from: the idempotency key is
         // (player, seq), and a retry is compared with what is held.
         "CREATE TABLE events (player TEXT NOT NULL, seq BIGINT NOT NULL, body TEXT NOT NULL,"
         " received_ms BIGINT NOT NULL, PRIMARY KEY (player, seq))",
         // Verified winnings by board period ('all', 'w2027-01', 'd2027-01-04'). bucket is the score's
         // bucket while the entry counts, -1 while its account is not consistent.
         "CREATE TABLE board_scores (period TEXT NOT NULL, player TEXT NOT NULL, score BIGINT NOT NULL,"
         " bucket BIGINT NOT NULL, PRIMARY KEY (period, player))",
         "CREATE INDEX board_scores_by_score ON board_scores (period, score DESC, player)",
         "CREATE INDEX board_scores_by_bucket ON board_scores (period, bucket, score)",
         "CREATE INDEX board_scores_by_player ON board_scores (player)",
         // How many counted entries each bucket holds: a rank is a sum over the buckets above plus a
         // short count inside its own.
         "CREATE TABLE bucket_counts (period TEXT NOT NULL, bucket BIGINT NOT NULL, entries BIGINT NOT NULL,"
         " PRIMARY KEY (period, bucket))",
         "CREATE TABLE achievements (player TEXT NOT NULL, achievement TEXT NOT NULL, unlocked_ms BIGINT NOT "
         "NULL,"
         " PRIMARY KEY (player, achievement))",
         // Running totals read on every achievements answer: players, and holders of each achievement.
         "CREATE TABLE counters (name TEXT PRIMARY KEY, total BIGINT NOT NULL)",
         "CREATE TABLE progress (player TEXT PRIMARY KEY, data TEXT NOT NULL, saved_ms BIGINT NOT NULL)",
         "CREATE TABLE transfer_codes (code_hash TEXT PRIMARY KEY, player TEXT NOT NULL,"
         " expires_ms BIGINT NOT NULL, used BIGINT NOT NULL)",
         "CREATE INDEX transfer_codes_by_player ON transfer_codes (player)",
     }},
}};

bool Applied(DatabaseSession& session, int number) {
    return !session.Query("SELECT version FROM schema_migrations WHERE version = $1", {std::int64_t{number}})
                .Empty();
}

}  // namespace

int SchemaVersion() {
    return MIGRATIONS.back().number;
}

void MigrateSchema(DatabaseSession& session, std::int64_t nowMs) {
    // Another server may be making the same table at this moment; the loser of that race sees a
    // conflict and simply looks again.
    for (int attempt = 1;; ++attempt) {
        try {
            session.Execute(
                "CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, applied_ms BIGINT "
                "NOT NULL)");
            break;
        } catch (const StoreError& e) {
            if (attempt >= 5 || e.kind == StoreError::Kind::Unavailable) throw;
        }
    }
    for (const Migration& migration : MIGRATIONS) {
        for (int attempt = 1;; ++attempt) {
            try {
                InTransaction(session, TransactionKind::Write, [&](DatabaseSession& s) {
                    if (Applied(s, migration.number)) return;
                    // Claiming the number first makes a second server wait here, then find it taken.
                    s.Execute("INSERT INTO schema_migrations (version, applied_ms) VALUES ($1, $2)",
                              {std::int64_t{migration.number}, nowMs});
                    for (const char* statement : migration.statements) s.Execute(statement);
                });
                break;
            } catch (const StoreError& e) {
                if (attempt >= 5 || e.kind == StoreError::Kind::Unavailable ||
                    e.kind == StoreError::Kind::Fault)
                    throw;
            }
        }
    }
}

}  // namespace games
