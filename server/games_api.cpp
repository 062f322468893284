/*
 * Answers the service's HTTP calls: Handle applies the address limit, passes the request to Route
 * and turns exceptions from the handlers into JSON errors. Route picks the handler by path and
 * checks the method first. Handlers that read a body check it before they take a database session
 * from the pool; then they sign the account in where the call needs one, and write inside a
 * transaction. Requests share the pool and the three rate limiters, and a handler refuses by
 * throwing Refusal.
 */
#include "server/games_api.hpp"

#include <chrono>
#include <cstdio>

#include "build_settings.hpp"
#include "server/account_store.hpp"
#include "server/achievement_ids.hpp"
#include "server/board_period.hpp"
#include "server/json_fields.hpp"
#include "server/rank_query.hpp"
#include "server/score_ledger.hpp"

namespace games {

namespace {

using http::HttpRequest;
using http::HttpResponse;
using nlohmann::json;

const std::string PREFIX = "/games/v1/";

// The answers carry no cookies and the calls take a bearer token, which a page only sends when it
// holds it: any origin may call.
const char* const CORS = "Access-Control-Allow-Origin: *\r\nCache-Control: no-store\r\n";

HttpResponse Json(int status, const json& body, const std::string& extra = {}) {
    // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
    // throw while the answer is being written.
    return {status, "application/json", body.dump(-1, ' ', false, json::error_handler_t::replace),
            CORS + extra};
}

HttpResponse Error(int status, const std::string& code, const std::string& message,
                   json extra = json::object()) {
    // Set after the caller's extra fields, so "error" and "message" in the answer are the ones
    // given here.
    extra["error"] = code;
    extra["message"] = message;
    // Both statuses tell the client that the same call may work later, so they carry a wait of one
    // second.
    return Json(status, extra, status == 429 || status == 503 ? "Retry-After: 1\r\n" : "");
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // With position 0, rfind can match only at the start and does not search the rest of the text.
    return text.rfind(prefix, 0) == 0;
}

void RequireMethod(const HttpRequest& request, const char* method) {
    if (request.method != method) throw Refusal(405, "method", std::string("use ") + method);
}

json EmptyObjectBody(const HttpRequest& request) {
    // A call without arguments may send no body at all; that counts the same as {}.
    if (request.body.empty()) return json::object();
    json body = ParseJsonObject(request.body);
    JsonFields(body, {});
    return body;
}

json AccountState(const Account& account) {
    json out = {{"player", account.id},
                {"name", account.name},
                {"verifiedCredit", account.state.credit},
                {"verifiedSpins", account.state.spins},
                {"verifiedWinnings", account.state.winAll},
                {"nextSeq", account.state.nextSeq},
                {"consistent", account.consistent}};
    // The refused event is reported only for an inconsistent account; otherwise the two fields are
    // left out, not sent empty.
    if (!account.consistent) {
        out["refusedSeq"] = account.refusedSeq;
        out["refusedReason"] = account.refusedReason;
    }
    return out;
}

// Checks the form without decoding: a length divisible by 4 and '=' only at the end, at most
// twice. "QUI=" and "QQ==" pass, "Q===" and "QQ=A" fail, and an empty text passes.
bool IsBase64(const std::string& text) {
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/';
        // The last character may be '=', and the one before it only when the last is '=' too.
        const bool padding = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!plain && !padding) return false;
    }
    return true;
}

}  // namespace

std::string ClientAddress(const HttpRequest& request) {
    const bool fromProxy = request.peer == "127.0.0.1" || request.peer == "::1";
    const std::string& forwarded = request.Header("x-real-ip");
    // From any other peer the header is ignored, since a client could write it itself. A value
    // that is empty or longer than 64 characters falls back to the peer address, which also bounds
    // the key the rate limiters get.
    return fromProxy && !forwarded.empty() && forwarded.size() <= 64 ? forwarded : request.peer;
}

// The limiters take rates per second, so the sign-up rate is divided by 60: 10 a minute becomes
// about 0.17 a second.
GamesApi::GamesApi(Database& database, ApiLimits limits, NowMs now)
    : _pool(database),
      _limits(limits),
      _now(std::move(now)),
      _byAddress(limits.addressPerSecond, limits.addressPerSecond * 2),
      _byAccount(limits.accountPerSecond, limits.accountPerSecond * 2),
      _signups(limits.signupsPerMinute / 60.0, limits.signupsPerMinute) {}

std::size_t GamesApi::BodyLimit(const HttpRequest& head) const {
    // Goes by the path alone, as only the head is known here; a path that is not exactly this one
    // gets the smaller cap.
    return head.path == PREFIX + "me/progress" ? _limits.maxProgressBody : _limits.maxBody;
}

// Preflight requests are answered before the address limiter and cost nothing there. All other
// requests, health checks included, take from the address's allowance before Route runs.
HttpResponse GamesApi::Handle(const HttpRequest& request) {
    // The steady clock is not moved by changes to the system time, so the logged duration cannot
    // jump; _now serves the limits and the stored times.
    const auto started = std::chrono::steady_clock::now();
    HttpResponse response;
    const std::string address = ClientAddress(request);
    if (request.method == "OPTIONS") {
        response = {204, "", "",
                    std::string(CORS) +
                        "Access-Control-Allow-Methods: GET, POST, PUT\r\n"
                        "Access-Control-Allow-Headers: Authorization, "
                        "Content-Type\r\nAccess-Control-Max-Age: 600\r\n"};
    } else if (!_byAddress.Take(address, _now())) {
        response = Error(429, "rate-limited", "too many requests from this address");
    } else {
        try {
            response = Route(request, address);
        } catch (const EventRefusal& e) {
            response = Error(e.status, e.code, e.what(), {{"seq", e.seq}});
        } catch (const Refusal& e) {
            response = Error(e.status, e.code, e.what());
        } catch (const StoreError& e) {
            // The detail goes to stderr only; the client gets a general message. A Fault answers
            // 500, while other kinds answer 503 and so get Retry-After.
            std::fprintf(stderr, "qv-games-server: %s %s: %s\n", request.method.c_str(), request.path.c_str(),
                         e.what());
            response = e.kind == StoreError::Kind::Fault
                           ? Error(500, "internal", "the server failed")
                           : Error(503, "unavailable", "the database is not reachable now");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qv-games-server: %s %s: %s\n", request.method.c_str(), request.path.c_str(),
                         e.what());
            response = Error(500, "internal", "the server failed");
        }
    }
    if (_logging) {
        const auto ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "%s %s %d %.1fms\n", request.method.c_str(), request.path.c_str(),
                     response.status, ms);
    }
    return response;
}

// In each return the comma operator runs RequireMethod first, and its throw keeps the handler from
// starting. Paths are compared whole, except the two that end in an id, which are matched by
// prefix.
HttpResponse GamesApi::Route(const HttpRequest& request, const std::string& address) {
    if (!StartsWith(request.path, PREFIX)) throw Refusal(404, "not-found", "no such call");
    const std::string route = request.path.substr(PREFIX.size());
    // Answers without a session, so it shows that the process responds and says nothing about the
    // database.
    if (route == "health") return Json(200, {{"ok", true}});
    if (route == "accounts") return RequireMethod(request, "POST"), CreateAccount(request, address);
    if (route == "me") return RequireMethod(request, "GET"), Me(request);
    if (route == "me/name") return RequireMethod(request, "PUT"), Rename(request);
    if (route == "me/events") return RequireMethod(request, "POST"), Events(request);
    if (route == "me/score") return RequireMethod(request, "POST"), Score(request);
    if (StartsWith(route, "me/achievements/"))
        return RequireMethod(request, "POST"), Achievement(request, route.substr(16));
    if (route == "me/progress") {
        if (request.method == "GET") return GetProgress(request);
        return RequireMethod(request, "PUT"), PutProgress(request);
    }
    if (route == "me/transfer-code") return RequireMethod(request, "POST"), TransferCode(request);
    if (route == "transfer") return RequireMethod(request, "POST"), Transfer(request, address);
    if (StartsWith(route, "leaderboards/"))
        return RequireMethod(request, "GET"), Leaderboard(request, route.substr(13));
    if (route == "achievements") return RequireMethod(request, "GET"), Achievements(request);
    throw Refusal(404, "not-found", "no such call");
}

void GamesApi::ChargeAccount(const std::string& player) {
    // Keyed by account and not by address, so one account used from several addresses still draws
    // on one allowance.
    if (!_byAccount.Take(player, _now()))
        throw Refusal(429, "rate-limited", "too many requests for this account");
}

Account GamesApi::Authenticated(DatabaseSession& session, const HttpRequest& request) {
    Account account = AccountStore::Authenticate(session, request.Header("authorization"));
    // Charged after signing in, because the limiter's key is the id that Authenticate returns. A
    // handler that calls this twice would charge the request twice.
    ChargeAccount(account.id);
    return account;
}

// The body is checked before the sign-up is charged, so a refused body does not use one up. Both
// checks come before Acquire, so a refused request holds no session.
HttpResponse GamesApi::CreateAccount(const HttpRequest& request, const std::string& address) {
    EmptyObjectBody(request);
    if (!_signups.Take(address, _now()))
        throw Refusal(429, "rate-limited", "too many new accounts from this address");
    auto session = _pool.Acquire();
    const NewAccount account = InTransaction(*session, TransactionKind::Write, [&](DatabaseSession& s) {
        return AccountStore::Create(s, _now());
    });
    // The secret goes out here and in Transfer; the other answers built from an account leave it
    // out.
    return Json(200, {{"player", account.id}, {"secret", account.secret}, {"name", account.name}});
}

HttpResponse GamesApi::Me(const HttpRequest& request) {
    auto session = _pool.Acquire();
    return Json(200, AccountState(Authenticated(*session, request)));
}

HttpResponse GamesApi::Rename(const HttpRequest& request) {
    const json body = ParseJsonObject(request.body);
    const std::string name = JsonFields(body, {"name"}).Text("name", 64);
    // The name is checked before a session is taken, so a refused name costs no database work and
    // does not charge the account.
    AccountStore::CheckName(name);
    auto session = _pool.Acquire();
    const Account account = Authenticated(*session, request);
    InTransaction(*session, TransactionKind::Write,
                  [&](DatabaseSession& s) { AccountStore::Rename(s, account.id, name); });
    return Json(200, {{"name", name}});
}

// Records a batch of play events and answers with the verified state after it. When the ledger
// refuses an event, the account is marked inconsistent in a second transaction and the answer
// carries the refused seq with the state as it then stands.
HttpResponse GamesApi::Events(const HttpRequest& request) {
    const json body = ParseJsonObject(request.body);
    const json& list = JsonFields(body, {"events"}).Array("events", 1, _limits.maxEvents);
    std::vector<PlayEvent> events;
    events.reserve(list.size());
    // The whole list is read before anything is recorded, so a malformed item late in the batch
    // stops it before the first event reaches the ledger.
    for (const json& item : list) events.push_back(ReadPlayEvent(item));

    auto session = _pool.Acquire();
    const Account account = Authenticated(*session, request);
    const std::int64_t now = _now();
    // Only a refusal from the ledger marks the account. An exception while the list is read is
    // thrown outside this try and goes to Handle, which answers without a mark.
    try {
        const RecordOutcome outcome = InTransaction(
            *session, TransactionKind::Write,
            [&](DatabaseSession& s) { return ScoreLedger::Record(s, account.id, events, now); });
        const VerifiedState& state = outcome.account.state;
        return Json(200, {{"accepted", outcome.accepted},
                          {"nextSeq", state.nextSeq},
                          {"verifiedCredit", state.credit},
                          {"verifiedSpins", state.spins},
                          {"consistent", true}});
    } catch (const EventRefusal& e) {
        // The first transaction was left by the exception, so the mark needs one of its own to be
        // kept.
        InTransaction(*session, TransactionKind::Write, [&](DatabaseSession& s) {
            ScoreLedger::MarkInconsistent(s, account.id, e.seq, e.code);
        });
        // Read again because the account loaded at the start may be out of date by now; that older
        // copy serves only if the account is no longer found.
        const auto after = AccountStore::Load(*session, account.id);
        const VerifiedState state = after ? after->state : account.state;
        return Error(e.status, e.code, e.what(),
                     {{"seq", e.seq},
                      {"nextSeq", state.nextSeq},
                      {"verifiedCredit", state.credit},
                      {"verifiedSpins", state.spins},
                      {"consistent", false}});
    }
}

// The claimed score is checked for range and sent back but never stored. A claim of 5000 on an
// account with 3200 verified answers with both numbers, and the account stays as it was.
HttpResponse GamesApi::Score(const HttpRequest& request) {
    const json body = ParseJsonObject(request.body);
    const JsonFields fields(body, {"leaderboard", "score"});
    const std::string board = fields.Text("leaderboard", 64);
    const std::int64_t claimed = fields.Whole("score", 0, MAX_SAFE_WHOLE);
    if (board != settings::GS_LEADERBOARD_TOTAL_WINNINGS)
        throw Refusal(404, "no-leaderboard", "no such leaderboard");
    auto session = _pool.Acquire();
    const Account account = Authenticated(*session, request);
    return Json(
        200, {{"claimed", claimed}, {"verified", account.state.winAll}, {"consistent", account.consistent}});
}

// Unlocks nothing: it reports an unlock that is already stored, and answers 409 if there is none.
// The progress value must lie from 0 to 100 but is not used further.
HttpResponse GamesApi::Achievement(const HttpRequest& request, const std::string& id) {
    const json body = ParseJsonObject(request.body);
    JsonFields(body, {"progress"}).Real("progress", 0, 100);
    if (!WinTypeOfAchievement(id)) throw Refusal(404, "no-achievement", "no such achievement");
    auto session = _pool.Acquire();
    const Account account = Authenticated(*session, request);
    const SqlRows rows = (*session).Query(
        "SELECT unlocked_ms FROM achievements WHERE player = $1 AND achievement = $2", {account.id, id});
    if (rows.Empty()) throw Refusal(409, "not-earned", "no verified spin of this win type yet");
    return Json(200, {{"unlocked", true}, {"time", rows.Int(0, 0)}});
}

HttpResponse GamesApi::GetProgress(const HttpRequest& request) {
    auto session = _pool.Acquire();
    const Account account = Authenticated(*session, request);
    const auto progress = AccountStore::Progress(*session, account.id);
    // Having saved nothing yet is a 404 with its own code, so a client can tell it from a wrong
    // path.
    if (!progress) throw Refusal(404, "no-progress", "no progress kept for this account");
    return Json(200, {{"progress", progress->first}, {"savedAt", progress->second}});
}

HttpResponse GamesApi::PutProgress(const HttpRequest& request) {
    const json body = ParseJsonObject(request.body);
    const std::string data = JsonFields(body, {"progress"}).Text("progress", _limits.maxProgressBody);
    // Only the form is checked; the text is stored as it came and GetProgress hands it back.
    if (!IsBase64(data)) throw Refusal(400, "bad-field", "'progress' must be base64");
    auto session = _pool.Acquire();
    const Account account = Authenticated(*session, request);
    // Taken once, so the savedAt in the answer is the same time that is passed to the store.
    const std::int64_t now = _now();
    InTransaction(*session, TransactionKind::Write,
                  [&](DatabaseSession& s) { AccountStore::SaveProgress(s, account.id, data, now); });
    return Json(200, {{"savedAt", now}});
}

HttpResponse GamesApi::TransferCode(const HttpRequest& request) {
    EmptyObjectBody(request);
    auto session = _pool.Acquire();
    const Account account = Authenticated(*session, request);
    // The expiry comes from the store together with the code, so the client need not know how long
    // a code lasts.
    const auto [code, expires] = InTransaction(*session, TransactionKind::Write, [&](DatabaseSession& s) {
        return AccountStore::MakeTransferCode(s, account.id, _now());
    });
    return Json(200, {{"code", code}, {"expires", expires}});
}

HttpResponse GamesApi::Transfer(const HttpRequest& request, const std::string& address) {
    const json body = ParseJsonObject(request.body);
    // Read before the limiter is asked, so a malformed body does not cost a try. The tries come
    // out of the same allowance as CreateAccount's: sign-ups and transfers from one address count
    // together.
    const std::string code = JsonFields(body, {"code"}).Text("code", 32);
    // Each try costs a sign-up's worth, so codes cannot be guessed at any useful pace.
    if (!_signups.Take(address, _now()))
        throw Refusal(429, "rate-limited", "too many transfers from this address");
    auto session = _pool.Acquire();
    const Transferred moved = InTransaction(*session, TransactionKind::Write, [&](DatabaseSession& s) {
        return AccountStore::TakeByCode(s, code, _now());
    });
    json out = {{"player", moved.account.id}, {"secret", moved.account.secret}, {"name", moved.account.name}};
    // Left out when the account has no saved progress, so the client can tell that from an empty
    // save.
    if (moved.progress) out["progress"] = *moved.progress;
    return Json(200, out);
}

// Signing in is optional. Without it the board is read with no player, so no row is marked as the
// caller's; with it the account is also charged to its own limit.
HttpResponse GamesApi::Leaderboard(const HttpRequest& request, const std::string& id) {
    if (id != settings::GS_LEADERBOARD_TOTAL_WINNINGS)
        throw Refusal(404, "no-leaderboard", "no such leaderboard");
    const auto spanName = request.QueryValue("span");
    // A missing span means "all"; an unknown one is refused and does not fall back.
    const auto span = SpanNamed(spanName.value_or("all"));
    if (!span) throw Refusal(400, "bad-span", "span is all, week or day");
    auto session = _pool.Acquire();
    std::optional<Account> account =
        AccountStore::AuthenticateIfGiven(*session, request.Header("authorization"));
    if (account) ChargeAccount(account->id);
    const BoardView view = InTransaction(*session, TransactionKind::Read, [&](DatabaseSession& s) {
        // The key follows from the current time, so a new day or week starts as an empty board
        // under a new key and nothing has to be reset.
        return RankQuery::Read(s, PeriodKey(*span, _now()),
                               account ? std::optional(account->id) : std::nullopt);
    });
    // Tells the caller which row is theirs without sending out player ids.
    const auto row = [&](const RankedRow& r) {
        return json{{"rank", r.rank},
                    {"name", r.name},
                    {"score", r.score},
                    {"me", account && r.player == account->id}};
    };
    // "verified" is false only for a signed-in account that is inconsistent; an anonymous caller
    // gets true.
    json out = {{"span", SpanName(*span)},
                {"top", json::array()},
                {"around", json::array()},
                {"verified", !account || account->consistent}};
    for (const RankedRow& r : view.top) out["top"].push_back(row(r));
    for (const RankedRow& r : view.around) out["around"].push_back(row(r));
    if (view.me) out["me"] = row(*view.me);
    return Json(200, out);
}

// Lists every known achievement, with the caller's unlocks if signed in and the share of players
// who hold it. With 200 players and 25 holders the share is 0.125.
HttpResponse GamesApi::Achievements(const HttpRequest& request) {
    auto session = _pool.Acquire();
    std::optional<Account> account =
        AccountStore::AuthenticateIfGiven(*session, request.Header("authorization"));
    if (account) ChargeAccount(account->id);
    return InTransaction(*session, TransactionKind::Read, [&](DatabaseSession& s) {
        const SqlRows players = s.Query("SELECT total FROM counters WHERE name = 'players'");
        // A missing counter row counts as zero, and with no players the share below is set to 0 to
        // avoid dividing by zero.
        const double total = players.Empty() ? 0.0 : static_cast<double>(players.Int(0, 0));
        std::map<std::string, std::int64_t> mine;
        if (account) {
            const SqlRows rows =
                s.Query("SELECT achievement, unlocked_ms FROM achievements WHERE player = $1", {account->id});
            for (std::size_t r = 0; r < rows.Size(); ++r) mine[rows.Text(r, 0)] = rows.Int(r, 1);
        }
        json list = json::array();
        for (const char* id : ACHIEVEMENT_IDS) {
            const SqlRows held =
                s.Query("SELECT total FROM counters WHERE name = $1", {std::string("achievement:") + id});
            const double holders = held.Empty() ? 0.0 : static_cast<double>(held.Int(0, 0));
            json entry = {
                {"id", id}, {"unlocked", mine.count(id) > 0}, {"share", total > 0 ? holders / total : 0.0}};
            // Looked up only after count has found the id, since operator[] would otherwise insert
            // an entry with time 0.
            if (mine.count(id)) entry["time"] = mine[id];
            list.push_back(entry);
        }
        return Json(200, {{"achievements", list}});
    });
}

}  // namespace games
