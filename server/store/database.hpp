// The one store interface the games server runs on: parameterised SQL over a session, with two
// back-ends (SQLite embedded, PostgreSQL over libpq). Every statement is written once, in the SQL both
// back-ends (and the PostgreSQL-compatible distributed databases) run, with $1, $2... for its values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace games {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;
using SqlParams = std::vector<SqlValue>;

// Rows as text cells (NULL as nothing), read back as numbers or text by column.
class SqlRows {
  public:
    using Cell = std::optional<std::string>;
    void AddRow(std::vector<Cell> row) { _rows.push_back(std::move(row)); }
    std::size_t Size() const { return _rows.size(); }
    bool Empty() const { return _rows.empty(); }
    bool IsNull(std::size_t row, std::size_t column) const { return !_rows.at(row).at(column); }
    std::int64_t Int(std::size_t row, std::size_t column) const;
    const std::string& Text(std::size_t row, std::size_t column) const;

  private:
    std::vector<std::vector<Cell>> _rows;
};

// What went wrong in the database, by what the caller does about it.
class StoreError : public std::runtime_error {
  public:
    enum class Kind {
        Retry,        // busy, a deadlock, a serialisation failure: run the transaction again
        Conflict,     // a unique key already holds the row
        Unavailable,  // the database cannot be reached now
        Fault,        // anything else
    };
    StoreError(Kind kind, const std::string& what) : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

enum class TransactionKind { Read, Write };

class DatabaseSession {
  public:
    virtual ~DatabaseSession() = default;
    virtual SqlRows Query(const std::string& sql, const SqlParams& params = {}) = 0;
    // The number of rows the statement changed.
    virtual std::int64_t Execute(const std::string& sql, const SqlParams& params = {}) = 0;
    virtual void Begin(TransactionKind kind) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;  // never throws
    // False once the connection is known broken; the pool then makes a new one.
    virtual bool Healthy() const { return true; }
};

class Database {
  public:
    virtual ~Database() = default;
    // A new session on its own connection; throws StoreError when the database cannot be reached.
    virtual std::unique_ptr<DatabaseSession> Connect() = 0;
    virtual std::string Describe() const = 0;  // for the start-up line; never a password
};

// The back-end an address names: a postgresql:// (or postgres://) address, else SQLite in the folder.
std::unique_ptr<Database> OpenDatabase(const std::string& databaseUrl, const std::string& dataDir);

// Runs `work(session)` in a transaction, again (a few times) when the database asks for a retry.
template <class Work>
auto InTransaction(DatabaseSession& session, TransactionKind kind, Work&& work) {
    for (int attempt = 1;; ++attempt) {
        try {
            session.Begin(kind);
            if constexpr (std::is_void_v<decltype(work(session))>) {
                work(session);
                session.Commit();
                return;
            } else {
                auto result = work(session);
                session.Commit();
                return result;
            }
        } catch (const StoreError& e) {
            session.Rollback();
            if (e.kind != StoreError::Kind::Retry || attempt >= 8) throw;
        } catch (...) {
            session.Rollback();
            throw;
        }
    }
}

}  // namespace games
