/*
 * Keeps one account with the games server over JSON calls, and sends it booked play, claims and
 * progress. Call puts a request in _pending; OnPoll collects the finished ones, and Finish turns
 * each into an Answer, updates _connection and then runs its handler. Order matters: SignIn makes
 * or reads the account, ReadMe lines the outbox up with the server and sets _followed, then events
 * go out one batch at a time, and claims follow once the outbox is empty. After a failure _retryAt
 * holds back the sign-in and the events that OnPoll would start.
 */
#include "platform/network_games_service.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "platform/clock.hpp"
#include "platform/crypto/crypto.hpp"
#include "platform/play_outbox.hpp"
#include "platform/preference_storage.hpp"
#include "platform/protected_records.hpp"
#include "platform/web_request.hpp"

namespace platform {

using nlohmann::json;

namespace {

constexpr std::int64_t UNIX_EPOCH_TICKS = 621355968000000000LL;
constexpr double FIRST_RETRY_SECONDS = 5;
constexpr double LAST_RETRY_SECONDS = 120;

// AllTime leaves the switch for the last return, which a value outside the enum reaches too.
const char* SpanName(BoardSpan span) {
    switch (span) {
        case BoardSpan::Week:
            return "week";
        case BoardSpan::Today:
            return "day";
        case BoardSpan::AllTime:
            break;
    }
    return "all";
}

// Ids and codes go into paths and bodies as the server hands them out; anything else is refused here.
bool IsPlainId(const std::string& text) {
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    });
}

// A missing key, a value of another type (5.0 or "5" instead of 5) and a body that is no object
// all give the fallback, since find on a non-object returns end(). Handlers may therefore read
// fields before they check ok().
std::int64_t Integer(const json& object, const char* key, std::int64_t fallback = 0) {
    auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

std::string Text(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool Flag(const json& object, const char* key, bool fallback) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Where the server's verified play of the account stands, when the answer says.
std::optional<PlayPoint> VerifiedPoint(const json& object) {
    const auto spins = object.find("verifiedSpins");
    const auto credit = object.find("verifiedCredit");
    // Both numbers or none: a point with one half filled in would claim a position the server
    // never stated.
    if (spins == object.end() || credit == object.end() || !spins->is_number_integer() ||
        !credit->is_number_integer())
        return std::nullopt;
    return PlayPoint{spins->get<std::int64_t>(), credit->get<std::int64_t>()};
}

std::vector<BoardRow> Rows(const json& object, const char* key) {
    std::vector<BoardRow> rows;
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return rows;
    for (const json& row : *it) {
        // An entry that is no object is dropped while the rest of the list stands; a field missing
        // from a row takes its default, so a row without a rank has rank 0.
        if (!row.is_object()) continue;
        rows.push_back({Integer(row, "rank"), Text(row, "name"), Integer(row, "score"), Flag(row, "me", false)});
    }
    return rows;
}

}  // namespace

// What a call came back with: its result, status, body (null unless JSON) and the server's reason.
struct NetworkGamesService::Answer {
    bool delivered = false;  // the request succeeded: an answer of a status, within the limits
    long status = 0;
    json body;
    std::string reason;   // the error code of a refusal ("moved", "not-earned", ...)
    std::string message;  // its words

    // Delivery alone is not enough: an empty body, text that is not JSON and a JSON array all fail
    // here, so a handler past this check holds an object.
    bool ok() const { return delivered && body.is_object(); }
    // No answer worth the name: the network or the server is down, or a proxy answered for it.
    bool unreachable() const { return status == 0 || status == 502 || status == 503 || status == 504; }
    // The order decides the words: a 503 that carries a message still reads as unreachable, and
    // the bare status is named only when the server gave no message.
    std::string Why() const {
        if (unreachable()) return "The games service cannot be reached; try again when online.";
        if (!message.empty()) return message;
        return "The games service refused (" + std::to_string(status) + ").";
    }
};

// Gives back the address ending in a slash, so that Call can append its path. A '?' or '#' is
// refused because the appended path would land in the query or the fragment. The cast to unsigned
// keeps bytes above 127 from counting as negative and being refused with the spaces and control
// characters.
std::optional<std::string> NetworkGamesService::UsableAddress(const std::string& address) {
    if (address.rfind("https://", 0) != 0 && !IsLoopbackHttpAddress(address)) return std::nullopt;
    for (char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#') return std::nullopt;
    return address.back() == '/' ? address : address + "/";
}

NetworkGamesService::NetworkGamesService(WebRequests& web, const Clock& clock, PreferenceStorage* store,
                                         ProtectedRecords& records, Setup setup)
    : _web(web), _clock(clock), _store(store), _records(records), _setup(std::move(setup)) {
    // Must come before the account is loaded: Load compares the server's address character by
    // character, and AdoptAccount later stores this same form. An address that is not usable stays
    // as it was given.
    _setup.address = UsableAddress(_setup.address).value_or(_setup.address);
    _outbox = std::make_unique<PlayOutbox>(_records);
    _account = GamesAccount::Load(_setup.accountFile, _setup.address);
    _listener = _web.AddPollListener([this] { OnPoll(); });
}

NetworkGamesService::~NetworkGamesService() {
    // The listener holds this object's pointer, so it must be gone before the members are.
    // Handlers run only from OnPoll, so those of calls still pending are never called.
    _web.RemovePollListener(_listener);
}

double NetworkGamesService::Now() const {
    // Seconds since the Unix epoch with their fraction: 15,000,000 ticks past it give 1.5. The
    // retry and progress times are all on this scale.
    return double(_clock.UtcNow().Ticks() - UNIX_EPOCH_TICKS) / 1e7;
}

// ---- Calls

void NetworkGamesService::Call(const std::string& method, const std::string& path, std::string body,
                               bool authorised, Handler handler) {
    WebCall call;
    call.method = method;
    call.url = _setup.address + "v1/" + path;
    call.allowLoopbackHttp = true;
    call.headers.push_back("Accept: application/json");
    if (method != "GET") call.headers.push_back("Content-Type: application/json");
    if (authorised && _account) call.headers.push_back(_account->Authorization());
    call.body = std::move(body);
    // Remembers whether the header was really sent, not just asked for: a 401 to a call made
    // without an account must not sign the device out in Finish.
    _pending.push_back({_web.Send(std::move(call)), authorised && _account.has_value(), std::move(handler)});
}

void NetworkGamesService::OnPoll() {
    // Finished calls are moved out of _pending before any handler runs, because a handler may use
    // Call, which appends to _pending and would invalidate the iterator.
    std::vector<Pending> done;
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->request->IsDone()) {
            done.push_back(std::move(*it));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    for (Pending& pending : done) Finish(std::move(pending));

    if (_connection == GamesConnection::MovedAway) return;
    const double now = Now();
    // Tries again on its own after a failed sign-in, with no callback left to tell. It needs an
    // earlier SignIn, none under way and the retry time reached; an account that ReadMe has not
    // yet confirmed counts as unfinished too.
    if (_signInAsked && !_signingIn && now >= _retryAt && (!_account || !_followed) &&
        _connection != GamesConnection::SignedOut)
        SignIn(false, nullptr);
    SendEvents();
    if (_connection == GamesConnection::Online && !_uploading && _store && now >= _progressDueAt) {
        // Set before the upload starts, so that a failed one waits a whole period instead of
        // starting again at the next poll.
        _progressDueAt = now + _setup.progressSeconds;
        UploadProgress(nullptr);
    }
}

void NetworkGamesService::Finish(Pending pending) {
    const WebRequest& request = *pending.request;
    Answer answer;
    answer.delivered = request.outcome().ok();
    answer.status = request.responseCode();
    // With exceptions turned off, parse marks bad text as discarded; the next line makes that
    // null, so that a proxy's HTML page is treated like an empty body.
    if (!request.text().empty()) answer.body = json::parse(request.text(), nullptr, false);
    if (answer.body.is_discarded()) answer.body = nullptr;
    if (answer.body.is_object()) {
        answer.reason = Text(answer.body, "error");
        answer.message = Text(answer.body, "message");
    }
    if (answer.unreachable() && !answer.delivered) {
        LostConnection();
    } else if (answer.status == 401 && pending.authorised) {
        // The device's secret no longer opens the account: taken to another device, or revoked.
        const bool moved = answer.reason == "moved";
        engine::LogWarning(moved ? "The games account was taken to another device; this one stops reporting"
                                 : "The games server signed this device out");
        _connection = moved ? GamesConnection::MovedAway : GamesConnection::SignedOut;
        _followed = false;
        // Any other answer shows that the server is there again, even a refusal such as 409, so an
        // account already followed goes back online. The delay starts over, and the next failure
        // waits the shortest time.
        _reports.clear();
    } else if (_account && _followed && _connection == GamesConnection::Offline) {
        _connection = GamesConnection::Online;
        _retryDelay = 0;
    }
    // Runs last because handlers rely on the connection set above: ReadMe tells a signed-out
    // device from a moved one by it.
    if (pending.handler) pending.handler(answer);
}

void NetworkGamesService::LostConnection() {
    // Logged only on the way from online to offline, so that repeated failures do not fill the
    // log.
    if (_connection == GamesConnection::Online) engine::Log("The games service is offline; play is kept to send later");
    // A lost network does not change a device that is signed out or whose account moved away;
    // Offline would make IsAuthenticated true for it while _account is still set.
    if (_connection != GamesConnection::MovedAway && _connection != GamesConnection::SignedOut)
        _connection = GamesConnection::Offline;
    // From 0 the waits are 5, 10, 20, 40, 80 and then 120 seconds for each further failure.
    _retryDelay = std::clamp(_retryDelay * 2, FIRST_RETRY_SECONDS, LAST_RETRY_SECONDS);
    _retryAt = Now() + _retryDelay;
}

// ---- Sign-in

void NetworkGamesService::Authenticate(std::function<void(SignInStatus)> onResult) {
    SignIn(false, std::move(onResult));
}

void NetworkGamesService::ManuallyAuthenticate(std::function<void(SignInStatus)> onResult) {
    SignIn(true, std::move(onResult));
}

bool NetworkGamesService::IsAuthenticated() const {
    // Offline counts as signed in, since play is still kept for the account. Unlike CanReport,
    // this does not ask whether the server has confirmed the account in this run.
    return _account && (_connection == GamesConnection::Online || _connection == GamesConnection::Offline);
}

void NetworkGamesService::SignIn(bool interactive, std::function<void(SignInStatus)> onResult) {
    // Only one sign-in runs at a time; a second caller is answered at once with the state as it
    // stands and does not wait for the first.
    if (_signingIn) {
        if (onResult) onResult(IsAuthenticated() ? SignInStatus::Success : SignInStatus::InternalError);
        return;
    }
    // Asked by the player, a device that lost its account starts a new one; on its own it never does.
    if (interactive && (_connection == GamesConnection::MovedAway || _connection == GamesConnection::SignedOut)) {
        _account.reset();
        GamesAccount::Forget(_setup.accountFile);
    }
    if (_connection == GamesConnection::MovedAway) {
        if (onResult) onResult(SignInStatus::Canceled);
        return;
    }
    _signingIn = true;
    // From here on OnPoll may repeat the sign-in by itself.
    _signInAsked = true;
    if (_account)
        ReadMe(std::move(onResult));
    else
        MakeAccount(std::move(onResult));
}

void NetworkGamesService::MakeAccount(std::function<void(SignInStatus)> onResult) {
    Call("POST", "accounts", "{}", false, [this, onResult](const Answer& answer) {
        if (_account) {
            // An account was taken by its transfer code meanwhile: it stands, and this one is not used.
            _signingIn = false;
            if (onResult) onResult(SignInStatus::Success);
            return;
        }
        GamesAccount account{Text(answer.body, "player"), Text(answer.body, "secret")};
        // Both parts must have their exact form before anything is stored, since Load would refuse
        // a malformed account at the next start.
        if (!answer.ok() || !GamesAccount::IsHex(account.player, 32) || !GamesAccount::IsHex(account.secret, 64)) {
            _signingIn = false;
            // After a failed delivery Finish has already set the next try. A refusal or a
            // malformed account has to set it here, or OnPoll would ask for an account again at
            // its very next poll.
            if (!answer.unreachable()) {
                engine::LogWarning("The games server made no account: " + answer.Why());
                LostConnection();
            }
            if (onResult) onResult(SignInStatus::InternalError);
            return;
        }
        // Must come before ReadMe, whose call takes its Authorization header from _account.
        AdoptAccount(account, Text(answer.body, "name"));
        ReadMe(onResult);
    });
}

void NetworkGamesService::AdoptAccount(GamesAccount account, const std::string& name) {
    _account = std::move(account);
    _name = name;
    // A failed write is only logged: the account serves this run from memory, but the next start
    // will not find it. The afterFileKept hook runs only when the file was written.
    if (const qv::Status kept = _account->Store(_setup.accountFile, _setup.address); !kept)
        engine::LogWarning("The games account is not kept: " + kept.error());
    else if (_setup.afterFileKept)
        _setup.afterFileKept();
}

void NetworkGamesService::ReadMe(std::function<void(SignInStatus)> onResult) {
    // Set here as well because TakeAccountByCode comes in without SignIn; otherwise OnPoll could
    // start a second sign-in while this call is under way.
    _signingIn = true;
    Call("GET", "me", {}, true, [this, onResult](const Answer& answer) {
        _signingIn = false;
        if (answer.ok()) {
            _name = Text(answer.body, "name");
            _verified = Flag(answer.body, "consistent", true);
            // The outbox takes up the server's numbering before _followed lets CanReport pass, so
            // no event goes out under a number the server does not expect. An answer without
            // nextSeq counts from 1.
            _outbox->FollowAccount(Integer(answer.body, "nextSeq", 1), VerifiedPoint(answer.body));
            _followed = true;
            _connection = GamesConnection::Online;
            _retryDelay = 0;
            _progressDueAt = Now() + _setup.progressSeconds;
            if (onResult) onResult(SignInStatus::Success);
            return;
        }
        // Finish set SignedOut just before this handler ran. An account that was moved has
        // MovedAway instead and falls through to the failure below.
        if (answer.status == 401 && _connection == GamesConnection::SignedOut) {
            // The server no longer knows this device (its data was reset): a new account, as at a
            // first start.
            _account.reset();
            GamesAccount::Forget(_setup.accountFile);
            // OnPoll starts no sign-in while signed out, so without this a failed MakeAccount
            // would not be tried again.
            _connection = GamesConnection::Offline;
            _signingIn = true;
            MakeAccount(onResult);
            return;
        }
        // A refusal such as a 500 has not set a retry time in Finish, so it is set here; a failed
        // delivery has already done so.
        if (!answer.unreachable() && answer.status != 401) LostConnection();
        // Offline, the account still stands: play is kept and sent when the server answers again.
        if (onResult) onResult(IsAuthenticated() ? SignInStatus::Success : SignInStatus::InternalError);
    });
}

// ---- Booked play

void NetworkGamesService::RecordPlay(const PlayEvent& event) {
    // Kept even on a device that lost its account: a new sign-in sends it under the new account.
    _outbox->Add(event);
}

std::size_t NetworkGamesService::WaitingEvents() const {
    return _outbox->size();
}

bool NetworkGamesService::CanReport() const {
    // Offline is let through on purpose: the batch sent after the retry time is what finds the
    // server again, and its answer brings the connection back online in Finish.
    return _account && _followed && (_connection == GamesConnection::Online || _connection == GamesConnection::Offline);
}

void NetworkGamesService::SendEvents() {
    // One batch at a time: a second call before the answer would send the same events again, as
    // they leave the outbox only when the server has answered.
    if (_sendingEvents || !CanReport() || Now() < _retryAt) return;
    if (_outbox->empty()) return SendReports();
    _sendingEvents = true;
    Call("POST", "me/events", _outbox->Batch(_setup.batchSize), true,
         [this](const Answer& answer) { OnEventsAnswer(answer); });
}

void NetworkGamesService::OnEventsAnswer(const Answer& answer) {
    _sendingEvents = false;
    if (answer.ok()) {
        // Events leave by the number the server names, not by the size of the batch, so it may
        // take only part of one.
        _outbox->TakenBelow(Integer(answer.body, "nextSeq", _outbox->firstSeq()));
        _verified = Flag(answer.body, "consistent", _verified);
        // Goes on at once with the next batch, or with the waiting claims when the outbox is
        // empty, without waiting for a poll.
        return SendEvents();
    }
    // Finish has dealt with the connection already. The outbox is left as it is, so the same
    // events are there for a later try.
    if (answer.unreachable() || answer.status == 401) return;
    if (answer.status == 409 && answer.body.contains("nextSeq")) {
        // Numbered otherwise than the server holds the account (a store rolled back, or taken from
        // another device): numbered on from what it holds.
        engine::LogWarning("The games server holds other play under these numbers: " + answer.Why());
        _outbox->FollowAccount(Integer(answer.body, "nextSeq"), VerifiedPoint(answer.body));
        return SendEvents();
    }
    if (answer.status == 422 && answer.body.contains("seq")) {
        // Refused for good (the play does not follow from what the server verified): the account's
        // board entry stops counting until the start that takes the refused event's place verifies,
        // and the rest is judged from it.
        engine::LogWarning("The games server refused a booked play: " + answer.Why());
        _verified = false;
        _outbox->DropRefused(Integer(answer.body, "seq"));
        return SendEvents();
    }
    // Anything else (a body too big, a rate limit, a fault of the server's): later, the same batch.
    engine::LogWarning("The games server did not take the booked play: " + answer.Why());
    // The same growing wait as in LostConnection, but the connection stays as it is because the
    // server did answer. SendEvents checks _retryAt, so polls in between send nothing.
    _retryDelay = std::clamp(_retryDelay * 2, FIRST_RETRY_SECONDS, LAST_RETRY_SECONDS);
    _retryAt = Now() + _retryDelay;
}

// ---- Claims: score and achievements, each after the events that back it

void NetworkGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                      std::function<void(bool)> onDone) {
    // A claim is accepted before ReadMe has confirmed the account; it then waits in _reports until
    // SendReports may run.
    if (!IsAuthenticated() || !IsPlainId(leaderboardId)) {
        if (onDone) onDone(false);
        return;
    }
    QueueReport({"me/score", json{{"leaderboard", leaderboardId}, {"score", score}}.dump(), std::move(onDone)});
}

void NetworkGamesService::ReportProgress(const std::string& achievementId, double progress,
                                         std::function<void(bool)> onDone) {
    if (!IsAuthenticated() || !IsPlainId(achievementId)) {
        if (onDone) onDone(false);
        return;
    }
    QueueReport({"me/achievements/" + achievementId, json{{"progress", progress}}.dump(), std::move(onDone)});
}

void NetworkGamesService::QueueReport(Report report) {
    // Only the latest claim of a board or an achievement is worth sending; an older one gives way.
    auto& slot = _reports[report.path];
    // A path not seen before gets an empty slot without a callback, so only a claim that is
    // replaced is told false.
    if (slot.onDone) slot.onDone(false);
    slot = std::move(report);
}

void NetworkGamesService::SendReports() {
    // Sent once the events before them are taken, so that the server has verified what backs them.
    auto reports = std::move(_reports);
    // A map that was moved from is valid but not promised to be empty; clearing it makes sure no
    // claim is sent twice.
    _reports.clear();
    for (auto& [path, report] : reports)
        Call("POST", path, report.body, true, [onDone = std::move(report.onDone)](const Answer& answer) {
            // Without the contains check, an answer with 500 claimed and no verified value would
            // read as 0 against 500 and be logged as a difference.
            if (answer.ok() && answer.body.contains("verified") &&
                Integer(answer.body, "verified") != Integer(answer.body, "claimed"))
                engine::Log("The games server ranks the verified " + std::to_string(Integer(answer.body, "verified")) +
                            " of a claimed " + std::to_string(Integer(answer.body, "claimed")));
            // Each claim is sent once: after a failure its callback gets false and it is not
            // queued again.
            if (onDone) onDone(answer.ok());
        });
}

// ---- Boards, achievements, names

void NetworkGamesService::LoadBoard(const std::string& leaderboardId, BoardSpan span,
                                    std::function<void(qv::Result<Board>)> onDone) {
    if (!IsPlainId(leaderboardId)) return onDone(qv::Fail("No such board."));
    // Without an account Call leaves the header out, and the board is still asked for.
    Call("GET", "leaderboards/" + leaderboardId + "?span=" + SpanName(span), {}, true,
         [span, onDone](const Answer& answer) {
             if (!answer.ok()) return onDone(qv::Fail(answer.Why()));
             Board board;
             board.span = span;
             board.top = Rows(answer.body, "top");
             board.around = Rows(answer.body, "around");
             // The contains check is needed because reading a missing key of a const object with
             // [] is undefined in this JSON library. A "me" that is null means unranked.
             board.playerRanked = answer.body.contains("me") && answer.body["me"].is_object();
             board.playerVerified = Flag(answer.body, "verified", true);
             onDone(std::move(board));
         });
}

void NetworkGamesService::LoadAchievements(std::function<void(qv::Result<std::vector<AchievementInfo>>)> onDone) {
    Call("GET", "achievements", {}, true, [onDone](const Answer& answer) {
        if (!answer.ok()) return onDone(qv::Fail(answer.Why()));
        std::vector<AchievementInfo> list;
        auto it = answer.body.find("achievements");
        // An answer without a list is a success with no achievements, not an error.
        if (it != answer.body.end() && it->is_array())
            for (const json& entry : *it) {
                if (!entry.is_object()) continue;
                AchievementInfo info;
                info.id = Text(entry, "id");
                info.unlocked = Flag(entry, "unlocked", false);
                // The server's time is in milliseconds: 1700000000123 becomes 1700000000, and a
                // missing time stays 0.
                info.unlockedAt = Integer(entry, "time") / 1000;
                auto share = entry.find("share");
                // Whole numbers are accepted as well as fractions, and a value outside the range
                // is pulled in: 1.2 becomes 1.
                if (share != entry.end() && share->is_number()) info.share = std::clamp(share->get<double>(), 0.0, 1.0);
                list.push_back(std::move(info));
            }
        onDone(std::move(list));
    });
}

void NetworkGamesService::SetDisplayName(const std::string& name, std::function<void(qv::Status)> onDone) {
    if (!CanReport()) return onDone(qv::Fail("Sign in to the games service to choose a name."));
    Call("PUT", "me/name", json{{"name", name}}.dump(), true, [this, onDone](const Answer& answer) {
        if (!answer.ok()) return onDone(qv::Fail(answer.Why()));
        // The name kept is the one in the server's answer, which need not be the one asked for.
        _name = Text(answer.body, "name");
        onDone({});
    });
}

// ---- Progress that follows the account

void NetworkGamesService::UploadProgress(std::function<void(bool)> onDone) {
    const std::optional<std::string> bytes = _store ? _store->NewestGeneration() : std::nullopt;
    // Nothing is sent when there is no saved generation (reported as false) or when the server
    // already holds these very bytes (reported as true).
    if (!bytes || *bytes == _uploadedProgress) {
        if (onDone) onDone(bytes.has_value());
        return;
    }
    _uploading = true;
    const Crypto::Bytes raw(bytes->begin(), bytes->end());
    // Base64 because a JSON string must be valid UTF-8, which the bytes of a save need not be. The
    // lambda keeps its own copy of what was sent, so a save made during the call still differs and
    // goes up next time.
    Call("PUT", "me/progress", json{{"progress", Crypto::Default().Base64Encode(raw)}}.dump(), true,
         [this, sent = *bytes, onDone](const Answer& answer) {
             _uploading = false;
             if (answer.ok())
                 _uploadedProgress = sent;
             else if (!answer.unreachable())
                 engine::LogWarning("The games server did not keep the progress: " + answer.Why());
             if (onDone) onDone(answer.ok());
         });
}

void NetworkGamesService::MakeTransferCode(std::function<void(qv::Result<std::string>)> onDone) {
    if (!CanReport()) return onDone(qv::Fail("Sign in to the games service to move the account."));
    // The code carries the progress as it stands now, not as the last upload left it.
    UploadProgress([this, onDone](bool) {
        Call("POST", "me/transfer-code", "{}", true, [onDone](const Answer& answer) {
            const std::string code = Text(answer.body, "code");
            // An answer that succeeds but carries no code is a failure too.
            if (!answer.ok() || code.empty()) return onDone(qv::Fail(answer.Why()));
            onDone(code);
        });
    });
}

bool NetworkGamesService::TakeProgress(const std::string& base64) {
    const auto bytes = Crypto::Default().Base64Decode(base64);
    if (!bytes || !_store) return false;
    if (!_store->TakeGeneration(std::string(bytes->begin(), bytes->end()))) return false;
    // The outbox is a record of the store that was just replaced.
    _outbox = std::make_unique<PlayOutbox>(_records);
    // These bytes came from the server, so they count as uploaded and are not sent back while they
    // are still the newest generation.
    _uploadedProgress = std::string(bytes->begin(), bytes->end());
    return true;
}

void NetworkGamesService::TakeAccountByCode(const std::string& code, std::function<void(qv::Status)> onDone) {
    // Sent without authorisation: the code stands for the account being taken, not for the one
    // this device may hold.
    Call("POST", "transfer", json{{"code", code}}.dump(), false, [this, onDone](const Answer& answer) {
        GamesAccount account{Text(answer.body, "player"), Text(answer.body, "secret")};
        if (!answer.ok() || !GamesAccount::IsHex(account.player, 32) || !GamesAccount::IsHex(account.secret, 64))
            return onDone(qv::Fail(answer.Why()));
        AdoptAccount(account, Text(answer.body, "name"));
        _connection = GamesConnection::Online;
        // Holds back events until ReadMe has the new account's numbers; those in use so far
        // belonged to the account before it. Claims of that account are dropped below for the same
        // reason.
        _followed = false;
        _verified = true;
        _reports.clear();
        const std::string progress = Text(answer.body, "progress");
        // Must come before ReadMe: TakeProgress replaces the outbox, and it is the new one that
        // has to follow the account.
        const bool replaced = !progress.empty() && TakeProgress(progress);
        if (!progress.empty() && !replaced)
            engine::LogWarning("The account's progress could not be taken; this device's own goes on");
        // The account is adopted by now, so the caller hears of success even if this call fails.
        // The game reloads only after the outbox has had its chance to follow the account.
        ReadMe([this, replaced, onDone](SignInStatus) {
            if (replaced && _progressReplaced) _progressReplaced();
            onDone({});
        });
    });
}

}  // namespace platform
