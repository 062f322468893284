// The stand-in games service: the player's sign-in, display name, best score per leaderboard and
// achievement progress kept in a text file, on this device alone. Its board is a board of one (the
// player's own total, this week's and today's from where the total stood when each began), its
// achievements are the player's with a share of 1 or 0, and an account cannot move without a server.
// The game draws the screens.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/games_service.hpp"

namespace platform {

class Clock;

class StandInGamesService : public GamesService {
  public:
    // silentSignIn: whether a first silent sign-in succeeds (later starts remember a sign-in).
    // clock: what dates an unlock and starts a week or a day (none: dates stay 0, and the week's and
    // the day's boards stay empty).
    StandInGamesService(std::filesystem::path file, bool silentSignIn = true,
                        SignInStatus manualOutcome = SignInStatus::Success, const Clock* clock = nullptr);

    void Authenticate(std::function<void(SignInStatus)> onResult) override;
    void ManuallyAuthenticate(std::function<void(SignInStatus)> onResult) override;
    bool IsAuthenticated() const override { return _signedIn; }
    void ShowLeaderboardUI(const std::string& leaderboardId) override;
    void ShowAchievementsUI() override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> onDone) override;
    void ReportProgress(const std::string& achievementId, double progress,
                        std::function<void(bool)> onDone) override;

    GamesConnection Connection() const override;
    std::string DisplayName() const override { return _name; }
    void SetDisplayName(const std::string& name, std::function<void(qv::Status)> onDone) override;
    void LoadBoard(const std::string& leaderboardId, BoardSpan span,
                   std::function<void(qv::Result<Board>)> onDone) override;
    void LoadAchievements(std::function<void(qv::Result<std::vector<AchievementInfo>>)> onDone) override;
    void MakeTransferCode(std::function<void(qv::Result<std::string>)> onDone) override;
    void TakeAccountByCode(const std::string& code, std::function<void(qv::Status)> onDone) override;

    std::int64_t BestScore(const std::string& leaderboardId) const;
    double Progress(const std::string& achievementId) const;

  private:
    // Where the total stood when a week or a day began, and which one.
    struct Period {
        std::int64_t start = 0;  // Unix seconds, UTC
        std::int64_t base = 0;
    };
    struct Unlock {
        double progress = 0;
        std::int64_t at = 0;  // Unix seconds, UTC; 0 when unknown
    };
    void Load();
    void Store() const;
    void Finish(SignInStatus status, const std::function<void(SignInStatus)>& onResult);
    std::int64_t NowSeconds() const;
    std::int64_t PeriodStart(BoardSpan span) const;
    std::int64_t SpanScore(const std::string& leaderboardId, BoardSpan span) const;

    std::filesystem::path _file;
    bool _silentSignIn;
    SignInStatus _manualOutcome;
    const Clock* _clock;
    bool _signedIn = false;
    bool _remembered = false;
    std::string _name;
    std::map<std::string, std::int64_t> _scores;
    std::map<std::string, Unlock> _achievements;
    std::map<std::pair<BoardSpan, std::string>, Period> _periods;
    mutable std::string _storedText;  // what the file holds, as last read or written
};

}  // namespace platform
