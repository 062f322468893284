#include "platform/standins/stand_in_games_service.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/log.hpp"
#include "platform/atomic_file.hpp"

namespace platform {

StandInGamesService::StandInGamesService(std::filesystem::path file, bool silentSignIn,
                                         SignInStatus manualOutcome)
    : _file(std::move(file)), _silentSignIn(silentSignIn), _manualOutcome(manualOutcome) {
    Load();
}

void StandInGamesService::Load() {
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
        } else if (kind == "score") {
            std::int64_t value = 0;
            if (f >> id >> value) _scores[id] = value;
        } else if (kind == "achievement") {
            double value = 0;
            if (f >> id >> value) _achievements[id] = value;
        }
    }
}

void StandInGamesService::Store() const {
    std::ostringstream out;
    if (_signedIn) out << "signed-in\n";
    for (const auto& [id, v] : _scores) out << "score " << id << ' ' << v << '\n';
    for (const auto& [id, v] : _achievements) out << "achievement " << id << ' ' << v << '\n';
    // A start that signs in again finds the file saying so already: no write, no flush.
    if (out.str() == _storedText) return;
    const AtomicWriteResult written = WriteFileAtomically(_file, out.str());
    if (!written) return engine::LogWarning(written.error);
    _storedText = out.str();
}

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
    if (!promptSignIn) return Finish(_manualOutcome, onResult);
    promptSignIn([this, onResult](bool signIn) {
        Finish(signIn ? SignInStatus::Success : SignInStatus::Canceled, onResult);
    });
}

void StandInGamesService::ShowLeaderboardUI(const std::string& leaderboardId) {
    if (!showScreen) return;
    std::ostringstream body;
    body << "BEST TOTAL WINNINGS\n" << BestScore(leaderboardId);
    showScreen("LEADERBOARD", body.str());
}

void StandInGamesService::ShowAchievementsUI() {
    if (!showScreen) return;
    std::ostringstream body;
    for (const auto& [id, progress] : _achievements) body << id << "  " << progress << "%\n";
    if (_achievements.empty()) body << "No achievements yet";
    showScreen("ACHIEVEMENTS", body.str());
}

void StandInGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                      std::function<void(bool)> onDone) {
    const bool ok = _signedIn;
    if (ok && score > BestScore(leaderboardId)) {
        _scores[leaderboardId] = score;
        Store();
    }
    if (onDone) onDone(ok);
}

void StandInGamesService::ReportProgress(const std::string& achievementId, double progress,
                                         std::function<void(bool)> onDone) {
    const bool ok = _signedIn;
    if (ok && progress > Progress(achievementId)) {
        _achievements[achievementId] = std::min(progress, 100.0);
        Store();
    }
    if (onDone) onDone(ok);
}

std::int64_t StandInGamesService::BestScore(const std::string& leaderboardId) const {
    const auto it = _scores.find(leaderboardId);
    return it == _scores.end() ? 0 : it->second;
}

double StandInGamesService::Progress(const std::string& achievementId) const {
    const auto it = _achievements.find(achievementId);
    return it == _achievements.end() ? 0.0 : it->second;
}

}  // namespace platform
