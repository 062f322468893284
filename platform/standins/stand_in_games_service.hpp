// The desktop's games service: the player's sign-in, best score per leaderboard and achievement
// progress kept in a text file. Its screens and the sign-in prompt are drawn by whoever fills the
// two presenter hooks (the desktop overlays); without them sign-in answers as configured.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/games_service.hpp"

namespace platform {

class StandInGamesService : public GamesService {
  public:
    // silentSignIn: whether a first silent sign-in succeeds (later starts remember a sign-in).
    StandInGamesService(std::filesystem::path file, bool silentSignIn = true,
                        SignInStatus manualOutcome = SignInStatus::Success);

    // Shows a screen with a title and lines of text.
    std::function<void(const std::string& title, const std::string& body)> showScreen;
    // Asks the player to sign in; answer(true) signs in.
    std::function<void(std::function<void(bool)> answer)> promptSignIn;

    void Authenticate(std::function<void(SignInStatus)> onResult) override;
    void ManuallyAuthenticate(std::function<void(SignInStatus)> onResult) override;
    bool IsAuthenticated() const override { return _signedIn; }
    void ShowLeaderboardUI(const std::string& leaderboardId) override;
    void ShowAchievementsUI() override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> onDone) override;
    void ReportProgress(const std::string& achievementId, double progress,
                        std::function<void(bool)> onDone) override;

    std::int64_t BestScore(const std::string& leaderboardId) const;
    double Progress(const std::string& achievementId) const;

  private:
    void Load();
    void Store() const;
    void Finish(SignInStatus status, const std::function<void(SignInStatus)>& onResult);

    std::filesystem::path _file;
    bool _silentSignIn;
    SignInStatus _manualOutcome;
    bool _signedIn = false;
    bool _remembered = false;
    std::map<std::string, std::int64_t> _scores;
    std::map<std::string, double> _achievements;
    mutable std::string _storedText;  // what the file holds, as last read or written
};

}  // namespace platform
