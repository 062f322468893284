/*
 * Plays the part of an online games service with a text file: the constructor loads it, and a
 * change that alters its contents rewrites it whole. Sign-in gates scores, achievements and
 * boards; a sign-in read from the file merely lets Authenticate succeed, so one of the two sign-in
 * calls must come first. Scores are running totals, and a week's or day's board is the total minus
 * a base noted at its first report. Callbacks run before the method returns.
 */
#include "platform/standins/stand_in_games_service.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/log.hpp"
#include "platform/atomic_file.hpp"
#include "platform/clock.hpp"
#include "platform/display_name.hpp"

namespace platform {

namespace {

constexpr std::int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000;
constexpr std::int64_t DAY = 86'400;

// The words must match what Load accepts. AllTime never gets here, as periods are kept for the
// week and the day.
const char* SpanWord(BoardSpan span) {
    return span == BoardSpan::Week ? "week" : "day";
}

// A display name can contain spaces, where >> would stop at the first.
std::string RestOfLine(std::istream& in) {
    std::string rest;
    std::getline(in >> std::ws, rest);
    return rest;
}

}  // namespace

StandInGamesService::StandInGamesService(std::filesystem::path file, bool silentSignIn,
                                         SignInStatus manualOutcome, const Clock* clock)
    : _file(std::move(file)), _silentSignIn(silentSignIn), _manualOutcome(manualOutcome), _clock(clock) {
    Load();
}

void StandInGamesService::Load() {
    // A missing file reads as empty text and leaves the defaults. A score or period line that does
    // not parse is skipped, and a later line for the same id wins.
    std::ifstream file(_file);
    std::ostringstream whole;
    whole << file.rdbuf();
    _storedText = whole.str();
    std::istringstream in(_storedText);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string kind, id;
        f >> kind;
        if (kind == "signed-in") {
            _remembered = true;
        } else if (kind == "name") {
            const std::string name = RestOfLine(f);
            // A stored name that does not pass the check is dropped, leaving the name empty unless
            // another line sets it.
            if (CheckDisplayName(name)) _name = name;
        } else if (kind == "score") {
            std::int64_t value = 0;
            if (f >> id >> value) _scores[id] = value;
        } else if (kind == "achievement") {
            Unlock unlock;
            if (!(f >> id >> unlock.progress)) continue;
            if (!(f >> unlock.at)) unlock.at = 0;  // kept before unlocks were dated
            _achievements[id] = unlock;
        } else if (kind == "period") {
            std::string span;
            Period period;
            if ((f >> span >> id >> period.start >> period.base) && (span == "week" || span == "day"))
                _periods[{span == "week" ? BoardSpan::Week : BoardSpan::Today, id}] = period;
        }
    }
}

// One record per line, with the kind first. Ids are read back with >>, so they must not contain
// white space.
void StandInGamesService::Store() const {
    std::ostringstream out;
    if (_signedIn) out << "signed-in\n";
    if (!_name.empty()) out << "name " << _name << '\n';
    for (const auto& [id, v] : _scores) out << "score " << id << ' ' << v << '\n';
    for (const auto& [id, u] : _achievements)
        out << "achievement " << id << ' ' << u.progress << ' ' << u.at << '\n';
    for (const auto& [key, p] : _periods)
        out << "period " << SpanWord(key.first) << ' ' << key.second << ' ' << p.start << ' ' << p.base
            << '\n';
    // A start that signs in again finds the file saying so already: no write, no flush.
    if (out.str() == _storedText) return;
    const qv::Status written = WriteFileAtomically(_file, out.str());
    // _storedText keeps the old text after a failed write, so the next Store tries again.
    if (!written) return engine::LogWarning(written.error());
    _storedText = out.str();
}

// The first success is stored before the callback runs, which therefore sees IsAuthenticated true.
// Other outcomes do not sign the player out.
void StandInGamesService::Finish(SignInStatus status, const std::function<void(SignInStatus)>& onResult) {
    if (status == SignInStatus::Success && !_signedIn) {
        _signedIn = true;
        Store();
    }
    if (onResult) onResult(status);
}

void StandInGamesService::Authenticate(std::function<void(SignInStatus)> onResult) {
    Finish(_remembered || _silentSignIn ? SignInStatus::Success : SignInStatus::Canceled, onResult);
}

void StandInGamesService::ManuallyAuthenticate(std::function<void(SignInStatus)> onResult) {
    Finish(_manualOutcome, onResult);
}

// The game draws its own screens from LoadBoard and LoadAchievements.
void StandInGamesService::ShowLeaderboardUI(const std::string&) {}
void StandInGamesService::ShowAchievementsUI() {}

void StandInGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                      std::function<void(bool)> onDone) {
    const bool ok = _signedIn;
    // A score that is not higher changes nothing but still reports true; false means signed out.
    if (ok && score > BestScore(leaderboardId)) {
        // The first report of a week or a day starts its board from the total before it.
        for (BoardSpan span : {BoardSpan::Week, BoardSpan::Today}) {
            Period& period = _periods[{span, leaderboardId}];
            const std::int64_t start = PeriodStart(span);
            // This must precede the new score, or the base would include it. With a best of 500,
            // the week's first report of 620 sets the base to 500 and the week shows 120; a later
            // 700 keeps the base and shows 200.
            if (period.start != start) period = {start, BestScore(leaderboardId)};
        }
        _scores[leaderboardId] = score;
        Store();
    }
    if (onDone) onDone(ok);
}

void StandInGamesService::ReportProgress(const std::string& achievementId, double progress,
                                         std::function<void(bool)> onDone) {
    const bool ok = _signedIn;
    if (ok && progress > Progress(achievementId)) {
        Unlock& unlock = _achievements[achievementId];
        unlock.progress = std::min(progress, 100.0);
        // Reporting 100 again fails the check above, so the unlock keeps its first date.
        if (unlock.progress >= 100.0) unlock.at = NowSeconds();
        Store();
    }
    if (onDone) onDone(ok);
}

GamesConnection StandInGamesService::Connection() const {
    return _signedIn ? GamesConnection::Local : GamesConnection::SignedOut;
}

void StandInGamesService::SetDisplayName(const std::string& name, std::function<void(qv::Status)> onDone) {
    // A refused name leaves the old one in place. Sign-in is not needed for this.
    qv::Status checked = CheckDisplayName(name);
    if (checked) {
        _name = name;
        Store();
    }
    if (onDone) onDone(std::move(checked));
}

void StandInGamesService::LoadBoard(const std::string& leaderboardId, BoardSpan span,
                                    std::function<void(qv::Result<Board>)> onDone) {
    if (!onDone) return;
    if (!_signedIn) return onDone(qv::Fail("Not signed in."));
    Board board;
    board.span = span;
    const std::int64_t score = SpanScore(leaderboardId, span);
    // With nothing scored in the span, the board gets no row for the player.
    if (score > 0) {
        const BoardRow row{1, _name.empty() ? "You" : _name, score, true};
        board.top = {row};
        board.around = {row};
        board.playerRanked = true;
    }
    onDone(std::move(board));
}

void StandInGamesService::LoadAchievements(
    std::function<void(qv::Result<std::vector<AchievementInfo>>)> onDone) {
    if (!onDone) return;
    if (!_signedIn) return onDone(qv::Fail("Not signed in."));
    std::vector<AchievementInfo> list;
    for (const auto& [id, unlock] : _achievements) {
        // Partial progress is shown as locked: 60 gives no date and a share of 0.
        const bool unlocked = unlock.progress >= 100.0;
        list.push_back({id, unlocked, unlocked ? unlock.at : 0, unlocked ? 1.0 : 0.0});
    }
    onDone(std::move(list));
}

void StandInGamesService::MakeTransferCode(std::function<void(qv::Result<std::string>)> onDone) {
    if (onDone)
        onDone(qv::Fail("This game keeps its progress on this device: there is no games server to move it."));
}

void StandInGamesService::TakeAccountByCode(const std::string&, std::function<void(qv::Status)> onDone) {
    if (onDone)
        onDone(qv::Fail("This game keeps its progress on this device: there is no games server to move it."));
}

std::int64_t StandInGamesService::NowSeconds() const {
    if (!_clock) return 0;
    return (_clock->UtcNow().Ticks() - UNIX_EPOCH_TICKS) / TimeSpan::TICKS_PER_SECOND;
}

// Today from 00:00 UTC, the week from Monday 00:00 UTC (1 January 1970 was a Thursday).
std::int64_t StandInGamesService::PeriodStart(BoardSpan span) const {
    const std::int64_t now = NowSeconds();
    // Rounds down, where plain division would round toward zero: now = -1 gives (-1 - 86400 + 1) /
    // 86400 = -1, the day before the epoch, not day 0.
    const std::int64_t day = now >= 0 ? now / DAY : (now - DAY + 1) / DAY;
    if (span == BoardSpan::Today) return day * DAY;
    // Day 0 gives 3, so its week began on day -3, a Monday; day 4 gives 0. The second modulo keeps
    // days before the epoch within 0 to 6: day -4 gives -1, then 6.
    const std::int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
    return (day - sinceMonday) * DAY;
}

std::int64_t StandInGamesService::SpanScore(const std::string& leaderboardId, BoardSpan span) const {
    const std::int64_t best = BestScore(leaderboardId);
    if (span == BoardSpan::AllTime) return best;
    if (!_clock) return 0;
    const auto it = _periods.find({span, leaderboardId});
    // A period left from an earlier week or day counts as 0 until ReportScore starts a new one.
    if (it == _periods.end() || it->second.start != PeriodStart(span)) return 0;
    return best - it->second.base;
}

std::int64_t StandInGamesService::BestScore(const std::string& leaderboardId) const {
    // An unknown board counts as 0, so a first report is kept only if it is positive.
    const auto it = _scores.find(leaderboardId);
    return it == _scores.end() ? 0 : it->second;
}

double StandInGamesService::Progress(const std::string& achievementId) const {
    const auto it = _achievements.find(achievementId);
    return it == _achievements.end() ? 0.0 : it->second.progress;
}

}  // namespace platform
