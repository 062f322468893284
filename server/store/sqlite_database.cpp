#include "server/store/sqlite_database.hpp"

#include <sqlite3.h>

#include <unordered_map>

namespace games {

namespace {

StoreError ErrorOf(sqlite3* db, int code) {
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    const int primary = code & 0xff;
    const std::string what = std::string("SQLite: ") + sqlite3_errmsg(db);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return StoreError(StoreError::Kind::Retry, what);
    if (primary == SQLITE_CONSTRAINT) return StoreError(StoreError::Kind::Conflict, what);
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_FULL)
        return StoreError(StoreError::Kind::Unavailable, what);
    return StoreError(StoreError::Kind::Fault, what);
}

class SqliteSession : public DatabaseSession {
  public:
    explicit SqliteSession(const std::string& file) {
        // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must never use
        // one session at once; the pool lends each session to a single lease.
        const int opened = sqlite3_open_v2(
            file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (opened != SQLITE_OK) {
            // A failed open usually still yields a handle, which holds the message and must be
            // closed, so the error is built first.
            const StoreError error = ErrorOf(_db, opened);
            sqlite3_close(_db);
            _db = nullptr;
            throw StoreError(StoreError::Kind::Unavailable, error.what());
        }
        // A statement waits up to five seconds for a lock before it fails as busy, which becomes
        // Retry. With the eight attempts of InTransaction, a write that never gets the lock can
        // take about 40 seconds to give up.
        sqlite3_busy_timeout(_db, 5000);
        // FULL: an answer that said "accepted" survives the machine going down, not only the process.
        Run("PRAGMA journal_mode=WAL");
        // This setting and the next belong to the connection, not the file, so every new session
        // sets them again.
        Run("PRAGMA synchronous=FULL");
        Run("PRAGMA foreign_keys=ON");
    }

    ~SqliteSession() override {
        // Statements go first: sqlite3_close refuses to close a connection that still has any.
        for (auto& [sql, statement] : _statements) sqlite3_finalize(statement);
        sqlite3_close(_db);
    }

    SqlRows Query(const std::string& sql, const SqlParams& params) override {
        sqlite3_stmt* statement = Prepare(sql, params);
        SqlRows rows;
        const int columns = sqlite3_column_count(statement);
        for (;;) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_DONE) break;
            if (step != SQLITE_ROW) {
                sqlite3_reset(statement);
                throw ErrorOf(_db, step);
            }
            std::vector<SqlRows::Cell> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.emplace_back();
                } else {
                    // Asking for the text converts a number to text in place, so the byte count
                    // must be read after it. Cells thus look the same as those from PostgreSQL.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.emplace_back(
                        std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
                }
            }
            rows.AddRow(std::move(row));
        }
        // Without the reset the statement could keep its read transaction open, and binding new
        // values to it would fail.
        sqlite3_reset(statement);
        return rows;
    }

    std::int64_t Execute(const std::string& sql, const SqlParams& params) override {
        Query(sql, params);
        return sqlite3_changes64(_db);
    }

    void Begin(TransactionKind kind) override {
        // IMMEDIATE takes the write lock at once, so a busy file is met before any work is done. A
        // plain BEGIN takes no lock until the first statement that needs one.
        Run(kind == TransactionKind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    void Commit() override { Run("COMMIT"); }
    void Rollback() override {
        // Autocommit is off only inside a transaction. SQLite ends the transaction itself after
        // some errors, and then nothing is left to undo.
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

  private:
    void Run(const char* sql) {
        const int code = sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) throw ErrorOf(_db, code);
    }

    // Statements are prepared once a session and bound by their $N names.
    sqlite3_stmt* Prepare(const std::string& sql, const SqlParams& params) {
        // A reference into the map: a new entry starts null and is filled by the prepare below, or
        // erased if that fails.
        sqlite3_stmt*& statement = _statements[sql];
        if (!statement) {
            const int code = sqlite3_prepare_v3(_db, sql.c_str(), static_cast<int>(sql.size()),
                                                SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
            if (code != SQLITE_OK) {
                _statements.erase(sql);
                throw ErrorOf(_db, code);
            }
        }
        // A reset keeps the old bindings, so they are cleared lest a value from the last call stay
        // in a parameter not bound this time.
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers named parameters in the order they first appear: where $2 is written
            // before $1, $2 has index 1. Looking up the name keeps params[0] with $1.
            const std::string name = "$" + std::to_string(i + 1);
            const int index = sqlite3_bind_parameter_index(statement, name.c_str());
            if (index == 0) continue;
            const SqlValue& value = params[i];
            int code = SQLITE_OK;
            // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how
            // long params lives.
            if (const auto* number = std::get_if<std::int64_t>(&value))
                code = sqlite3_bind_int64(statement, index, *number);
            else if (const auto* text = std::get_if<std::string>(&value))
                code = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                         SQLITE_TRANSIENT);
            else
                code = sqlite3_bind_null(statement, index);
            if (code != SQLITE_OK) throw ErrorOf(_db, code);
        }
        return statement;
    }

    sqlite3* _db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> _statements;
};

}  // namespace

std::unique_ptr<DatabaseSession> SqliteDatabase::Connect() {
    return std::make_unique<SqliteSession>(_file);
}

}  // namespace games
