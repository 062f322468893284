/*
 * Runs the store's SQL over libpq, one connection a session. Query, Execute, Begin and Commit all
 * go through Run, which sends values as text, prepares a statement the first time its SQL is seen,
 * and passes the outcome to Check. Check hands a good result on or throws a StoreError whose kind
 * tells InTransaction whether to try again. Rollback calls libpq directly, because it must not
 * throw. A session has no lock of its own, so one thread uses it at a time.
 */
#include "server/store/postgres_database.hpp"

#include <libpq-fe.h>

#include <memory>
#include <unordered_map>

namespace games {

namespace {

struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

class PostgresSession : public DatabaseSession {
  public:
    explicit PostgresSession(const std::string& url) : _conn(PQconnectdb(url.c_str())) {
        if (PQstatus(_conn) != CONNECTION_OK) {
            // The message is copied before PQfinish frees the connection that owns it. The closing
            // is done here because a constructor that throws never reaches its destructor.
            const std::string what = std::string("PostgreSQL: ") + PQerrorMessage(_conn);
            PQfinish(_conn);
            _conn = nullptr;
            throw StoreError(StoreError::Kind::Unavailable, what);
        }
        // By default libpq prints notices to stderr, such as the one CREATE TABLE IF NOT EXISTS
        // gives when the table is already there; this drops them.
        PQsetNoticeProcessor(
            _conn, [](void*, const char*) {}, nullptr);
    }
    ~PostgresSession() override { PQfinish(_conn); }

    SqlRows Query(const std::string& sql, const SqlParams& params) override {
        const Result result = Run(sql, params);
        SqlRows rows;
        const int count = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        for (int r = 0; r < count; ++r) {
            std::vector<SqlRows::Cell> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result.get(), r, c))
                    row.emplace_back();
                else
                    row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                                 static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
            }
            rows.AddRow(std::move(row));
        }
        return rows;
    }

    std::int64_t Execute(const std::string& sql, const SqlParams& params) override {
        const Result result = Run(sql, params);
        // libpq gives the count as text, and an empty string for statements that count no rows,
        // such as CREATE TABLE.
        const char* changed = PQcmdTuples(result.get());
        return changed && *changed ? std::stoll(changed) : 0;
    }

    void Begin(TransactionKind kind) override {
        Run(kind == TransactionKind::Write ? "BEGIN" : "BEGIN READ ONLY", {});
    }
    void Commit() override { Run("COMMIT", {}); }
    void Rollback() override {
        if (PQstatus(_conn) != CONNECTION_OK) return;
        // The pool rolls back each healthy session it takes back, so one with no transaction open
        // returns here without a round trip.
        if (PQtransactionStatus(_conn) == PQTRANS_IDLE) return;
        Result(PQexec(_conn, "ROLLBACK"));
    }
    bool Healthy() const override { return PQstatus(_conn) == CONNECTION_OK; }

  private:
    // Each statement is prepared once a connection under a name of its own, then only its values travel.
    Result Run(const std::string& sql, const SqlParams& params) {
        // Sized once and never grown, since values points into these strings. A NULL parameter
        // leaves its pointer null, which is how libpq is told of it.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                values[i] = text->c_str();
            }
        }
        auto found = _prepared.find(sql);
        if (found == _prepared.end()) {
            // Entries are never removed, so the count gives an unused name: with q1 and q2 held,
            // the next is q3. The name is stored only after Check passes, so a statement that
            // failed to prepare is prepared afresh next time.
            const std::string name = "q" + std::to_string(_prepared.size() + 1);
            Check(Result(
                PQprepare(_conn, name.c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr)));
            found = _prepared.emplace(sql, name).first;
        }
        return Check(Result(PQexecPrepared(_conn, found->second.c_str(), static_cast<int>(params.size()),
                                           values.data(), nullptr, nullptr, 0)));
    }

    Result Check(Result result) {
        // libpq may return no result at all, for example when memory runs out; that counts as
        // fatal, and the message then comes from the connection.
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
        const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        const std::string code = state ? state : "";
        const std::string what = std::string("PostgreSQL: ") +
                                 (result ? PQresultErrorMessage(result.get()) : PQerrorMessage(_conn));
        // Tested first, so that a lost connection is never reported as something worth retrying on
        // the same session. Codes are matched by prefix: 57P01, a server shutting down, begins
        // with 57P.
        if (PQstatus(_conn) != CONNECTION_OK || code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0)
            throw StoreError(StoreError::Kind::Unavailable, what);
        // A serialisation failure, a deadlock and a lock not available: each can pass when the
        // whole transaction runs again.
        if (code == "40001" || code == "40P01" || code == "55P03")
            throw StoreError(StoreError::Kind::Retry, what);
        if (code == "23505") throw StoreError(StoreError::Kind::Conflict, what);
        throw StoreError(StoreError::Kind::Fault, what);
    }

    PGconn* _conn;
    std::unordered_map<std::string, std::string> _prepared;
};

}  // namespace

std::unique_ptr<DatabaseSession> PostgresDatabase::Connect() {
    return std::make_unique<PostgresSession>(_url);
}

// The address without its user and password.
std::string PostgresDatabase::Describe() const {
    const auto scheme = _url.find("://");
    const auto at = _url.find('@', scheme);
    if (scheme == std::string::npos || at == std::string::npos)
        return "PostgreSQL " + _url.substr(0, _url.find('?'));
    // Keeps the scheme and what lies between the @ and the ?. The query part is dropped because
    // libpq accepts a password there too; with no ? the length is huge and substr stops at the
    // end.
    return "PostgreSQL " + _url.substr(0, scheme + 3) + _url.substr(at + 1, _url.find('?', at) - at - 1);
}

}  // namespace games
