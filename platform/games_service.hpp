// The games service: silent and interactive sign-in, its own leaderboard and achievements screens,
// score and progress reports. Callbacks arrive on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class SignInStatus { Success, InternalError, Canceled };

class GamesService {
  public:
    virtual ~GamesService() = default;
    virtual void Authenticate(std::function<void(SignInStatus)> onResult) = 0;
    virtual void ManuallyAuthenticate(std::function<void(SignInStatus)> onResult) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                             std::function<void(bool)> onDone) = 0;
    virtual void ReportProgress(const std::string& achievementId, double progress,
                                std::function<void(bool)> onDone) = 0;
};

}  // namespace platform
