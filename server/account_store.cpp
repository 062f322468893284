/*
 * Keeps accounts, transfer codes and saved progress in SQL tables, through the session each caller
 * passes in; the class holds no state of its own. A device gets its id and secret from Create or
 * TakeByCode and sends both back for Authenticate to check. Secrets and transfer codes are stored
 * only as SHA-256 hashes, so the plain text exists just in the returned value. A transfer replaces
 * the account's secret and records the old hash as revoked, which is how Authenticate tells a
 * moved device from an unknown one.
 */
#include "server/account_store.hpp"

#include <algorithm>
#include <cctype>

#include "server/account_secret.hpp"
#include "server/json_fields.hpp"

namespace games {

namespace {

// AccountOf and Authenticate read these columns by position, so a change of order here must be
// made there too. secret_hash stays last, at index 15.
const char* const ACCOUNT_COLUMNS =
    "id, name, created_ms, consistent, refused_seq, refused_reason, next_seq, spins, credit, win_all,"
    " last_event_ms, last_spin_ms, last_hourly_ms, last_daily_ms, last_video_ms, secret_hash";

// Reads row 0 without looking, so callers check for an empty result first. The secret's hash is
// not copied into the Account.
Account AccountOf(const SqlRows& rows) {
    Account a;
    a.id = rows.Text(0, 0);
    a.name = rows.Text(0, 1);
    a.createdMs = rows.Int(0, 2);
    a.consistent = rows.Int(0, 3) != 0;
    a.refusedSeq = rows.Int(0, 4);
    a.refusedReason = rows.Text(0, 5);
    VerifiedState& s = a.state;
    s.nextSeq = rows.Int(0, 6);
    s.spins = rows.Int(0, 7);
    s.credit = rows.Int(0, 8);
    s.winAll = rows.Int(0, 9);
    s.lastEventMs = rows.Int(0, 10);
    s.lastSpinMs = rows.Int(0, 11);
    s.lastHourlyMs = rows.Int(0, 12);
    s.lastDailyMs = rows.Int(0, 13);
    s.lastVideoMs = rows.Int(0, 14);
    return a;
}

// Letters that cannot be mistaken for one another when read off one screen and typed on another.
const char TRANSFER_ALPHABET[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
// MakeTransferCode cuts the letters into three groups of four, so its substr offsets depend on
// this count.
constexpr std::size_t TRANSFER_LETTERS = 12;

// A malformed header, an unknown id and a wrong secret all get this same answer, so the reply does
// not tell which it was.
Refusal SignedOut() {
    return Refusal(401, "signed-out", "this device is not signed in");
}

}  // namespace

NewAccount AccountStore::Create(DatabaseSession& session, std::int64_t nowMs) {
    NewAccount account;
    account.id = RandomHex(PLAYER_ID_BYTES);
    account.secret = RandomHex(SECRET_BYTES);
    // RandomBelow gives 0 to 899999, so the number always has six digits, 100000 to 999999.
    // Nothing here keeps two players from drawing the same name.
    account.name = "Player " + std::to_string(100000 + RandomBelow(900000));
    session.Execute(
        "INSERT INTO accounts (id, secret_hash, name, created_ms, next_seq, spins, credit, win_all, "
        "consistent,"
        " refused_seq, refused_reason, last_event_ms, last_spin_ms, last_hourly_ms, last_daily_ms, "
        "last_video_ms)"
        " VALUES ($1, $2, $3, $4, 1, 0, $5, 0, 1, 0, '', 0, 0, 0, 0, 0)",
        {account.id, Sha256Hex(account.secret), account.name, nowMs, rules::STARTING_CREDITS});
    // The first account inserts the row with 1; each later one hits the conflict and adds 1 to the
    // total.
    session.Execute(
        "INSERT INTO counters (name, total) VALUES ('players', 1)"
        " ON CONFLICT (name) DO UPDATE SET total = counters.total + 1");
    return account;
}

std::optional<Account> AccountStore::Load(DatabaseSession& session, const std::string& id) {
    const SqlRows rows =
        session.Query(std::string("SELECT ") + ACCOUNT_COLUMNS + " FROM accounts WHERE id = $1", {id});
    if (rows.Empty()) return std::nullopt;
    return AccountOf(rows);
}

// The header must read "Bearer ", then 32 hex digits, a dot and 64 hex digits. The id finds the
// row, and the secret is proved by comparing its hash with the stored one.
Account AccountStore::Authenticate(DatabaseSession& session, const std::string& authorization) {
    if (authorization.rfind("Bearer ", 0) != 0) throw SignedOut();
    const std::string token = authorization.substr(7);
    const auto dot = token.find('.');
    if (dot == std::string::npos) throw SignedOut();
    const std::string id = token.substr(0, dot);
    const std::string secret = token.substr(dot + 1);
    // Ill-formed tokens are turned away before any hashing or query. A second dot ends up in the
    // secret and fails here too.
    if (!IsLowerHex(id, PLAYER_ID_BYTES * 2) || !IsLowerHex(secret, SECRET_BYTES * 2)) throw SignedOut();
    const std::string hash = Sha256Hex(secret);
    const SqlRows rows =
        session.Query(std::string("SELECT ") + ACCOUNT_COLUMNS + " FROM accounts WHERE id = $1", {id});
    if (!rows.Empty() && SameHash(rows.Text(0, 15), hash)) return AccountOf(rows);
    // Asked only once the current secret has failed to match. Both hash and player must fit, so
    // "moved" is told only to a caller holding a secret this account once had.
    if (!session
             .Query("SELECT player FROM revoked_secrets WHERE secret_hash = $1 AND player = $2", {hash, id})
             .Empty())
        throw Refusal(401, "moved", "this account was moved to another device");
    throw SignedOut();
}

// An empty header means a caller without an account; a header that is present but bad still
// throws, rather than passing as none.
std::optional<Account> AccountStore::AuthenticateIfGiven(DatabaseSession& session,
                                                         const std::string& authorization) {
    if (authorization.empty()) return std::nullopt;
    return Authenticate(session, authorization);
}

void AccountStore::CheckName(const std::string& name) {
    // The cast matters: std::isalnum is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    const bool allowed = std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_' || c == '.' ||
               c == '\'';
    });
    // Three spaces would pass both the length and the letter test; this is what refuses them.
    const bool blank = name.find_first_not_of(' ') == std::string::npos;
    if (name.size() < 3 || name.size() > 20 || !allowed || blank)
        throw Refusal(400, "bad-name",
                      "a name is 3 to 20 letters, digits, spaces, '-', '_', '.' or an apostrophe");
}

void AccountStore::Rename(DatabaseSession& session, const std::string& id, const std::string& name) {
    CheckName(name);
    session.Execute("UPDATE accounts SET name = $1 WHERE id = $2", {name, id});
}

// "abcd-efgh jkmn" becomes "ABCDEFGHJKMN". Length and letters are not checked, as a mistyped code
// simply hashes to something no row holds.
std::string NormalisedTransferCode(const std::string& code) {
    std::string out;
    for (char c : code) {
        if (c == '-' || c == ' ') continue;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// The hash is taken over the bare upper-case letters, the form NormalisedTransferCode yields;
// hashing the dashed form would make every code unfindable.
std::pair<std::string, std::int64_t> AccountStore::MakeTransferCode(DatabaseSession& session,
                                                                    const std::string& id,
                                                                    std::int64_t nowMs) {
    std::string letters;
    for (std::size_t i = 0; i < TRANSFER_LETTERS; ++i)
        letters += TRANSFER_ALPHABET[RandomBelow(sizeof TRANSFER_ALPHABET - 1)];
    const std::int64_t expires = nowMs + TRANSFER_CODE_LIFETIME_MS;
    // Deleting first leaves the player with one code at most, used or not.
    session.Execute("DELETE FROM transfer_codes WHERE player = $1", {id});
    session.Execute("INSERT INTO transfer_codes (code_hash, player, expires_ms, used) VALUES ($1, $2, $3, 0)",
                    {Sha256Hex(letters), id, expires});
    return {letters.substr(0, 4) + "-" + letters.substr(4, 4) + "-" + letters.substr(8, 4), expires};
}

// Finds the code, claims it, then swaps the account's secret. Unknown, used and expired codes get
// the same refusal.
Transferred AccountStore::TakeByCode(DatabaseSession& session, const std::string& code, std::int64_t nowMs) {
    const std::string hash = Sha256Hex(NormalisedTransferCode(code));
    // A code is already refused at the very millisecond it expires.
    const SqlRows rows = session.Query(
        "SELECT player FROM transfer_codes WHERE code_hash = $1 AND used = 0 AND expires_ms > $2",
        {hash, nowMs});
    if (rows.Empty()) throw Refusal(404, "bad-code", "no such code, or it was used or has expired");
    const std::string id = rows.Text(0, 0);
    // The claim is the update itself: of two devices racing with one code, one changes the row.
    if (session.Execute("UPDATE transfer_codes SET used = 1 WHERE code_hash = $1 AND used = 0", {hash}) != 1)
        throw Refusal(404, "bad-code", "no such code, or it was used or has expired");
    // The old hash has to be read before the update below overwrites it, because it goes into
    // revoked_secrets.
    const SqlRows account = session.Query("SELECT secret_hash, name FROM accounts WHERE id = $1", {id});
    if (account.Empty()) throw Refusal(404, "bad-code", "no such code, or it was used or has expired");
    Transferred moved;
    moved.account.id = id;
    moved.account.secret = RandomHex(SECRET_BYTES);
    moved.account.name = account.Text(0, 1);
    session.Execute("INSERT INTO revoked_secrets (secret_hash, player, revoked_ms) VALUES ($1, $2, $3)",
                    {account.Text(0, 0), id, nowMs});
    session.Execute("UPDATE accounts SET secret_hash = $1 WHERE id = $2",
                    {Sha256Hex(moved.account.secret), id});
    // Only the data is passed on, not the time it was saved; a player who never saved leaves
    // progress empty.
    if (auto progress = Progress(session, id)) moved.progress = progress->first;
    return moved;
}

std::optional<std::pair<std::string, std::int64_t>> AccountStore::Progress(DatabaseSession& session,
                                                                           const std::string& id) {
    const SqlRows rows = session.Query("SELECT data, saved_ms FROM progress WHERE player = $1", {id});
    if (rows.Empty()) return std::nullopt;
    return std::make_pair(rows.Text(0, 0), rows.Int(0, 1));
}

// Each player has one row, replaced whole on every save. Times are not compared, so the last write
// wins even if its nowMs is older.
void AccountStore::SaveProgress(DatabaseSession& session, const std::string& id, const std::string& data,
                                std::int64_t nowMs) {
    session.Execute(
        "INSERT INTO progress (player, data, saved_ms) VALUES ($1, $2, $3)"
        " ON CONFLICT (player) DO UPDATE SET data = excluded.data, saved_ms = excluded.saved_ms",
        {id, data, nowMs});
}

}  // namespace games
