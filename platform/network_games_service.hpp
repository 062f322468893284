// The games service of the homes that have none of a phone's: our games server, over WebRequests.
// The first silent sign-in makes an anonymous account and keeps its secret in the data folder; later
// starts sign in with it. Every booked spin and reward goes into the outbox (a record of the protected
// store, saved with the booking) and is sent in batches; nothing here ever waits: calls are answered
// between frames, after the network's poll, and play goes on meanwhile, offline too. The store's
// newest save follows the account to the server (now and then, never at every spin), so that a device
// taking the account by its transfer code goes on from it; the device that lost it keeps its own
// progress, stops reporting and says it moved.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/games_account.hpp"
#include "platform/games_service.hpp"

namespace platform {

class Clock;
class PlayOutbox;
class PreferenceStorage;
class ProtectedRecords;
class WebRequest;
class WebRequests;

class NetworkGamesService : public GamesService {
  public:
    struct Setup {
        std::string address;  // "https://HOST/games/": the calls go under its v1/
        std::filesystem::path accountFile;
        // Runs after the account file was written (the page copies its data folder out).
        std::function<void()> afterFileKept;
        double progressSeconds = 30;  // the least time between two uploads of the player's progress
        std::size_t batchSize = 200;  // events a batch carries at most (the server takes 200)
    };

    // Where the calls may go: an https address, or plain http to this machine's loopback; it ends with
    // "/" (added when missing). Nothing when the address is neither.
    static std::optional<std::string> UsableAddress(const std::string& address);

    // store: the preference storage whose newest save is the player's progress (may be null: no
    // progress follows the account). records: the protected store's records, for the outbox.
    NetworkGamesService(WebRequests& web, const Clock& clock, PreferenceStorage* store, ProtectedRecords& records,
                        Setup setup);
    ~NetworkGamesService() override;
    NetworkGamesService(const NetworkGamesService&) = delete;
    NetworkGamesService& operator=(const NetworkGamesService&) = delete;

    void Authenticate(std::function<void(SignInStatus)> onResult) override;
    void ManuallyAuthenticate(std::function<void(SignInStatus)> onResult) override;
    bool IsAuthenticated() const override;
    // The game draws these screens itself, from LoadBoard and LoadAchievements.
    void ShowLeaderboardUI(const std::string&) override {}
    void ShowAchievementsUI() override {}
    void ReportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool)> onDone) override;
    void ReportProgress(const std::string& achievementId, double progress, std::function<void(bool)> onDone) override;

    GamesConnection Connection() const override { return _connection; }
    std::string DisplayName() const override { return _name; }
    void SetDisplayName(const std::string& name, std::function<void(qv::Status)> onDone) override;
    void LoadBoard(const std::string& leaderboardId, BoardSpan span,
                   std::function<void(qv::Result<Board>)> onDone) override;
    void LoadAchievements(std::function<void(qv::Result<std::vector<AchievementInfo>>)> onDone) override;
    void MakeTransferCode(std::function<void(qv::Result<std::string>)> onDone) override;
    void TakeAccountByCode(const std::string& code, std::function<void(qv::Status)> onDone) override;
    void RecordPlay(const PlayEvent& event) override;
    void OnProgressReplaced(std::function<void()> reload) override { _progressReplaced = std::move(reload); }

    // Booked events the server has not taken yet.
    std::size_t WaitingEvents() const;
    // Whether the server found every event of the account consistent (its board entry counts).
    bool Verified() const { return _verified; }

  private:
    struct Answer;
    using Handler = std::function<void(const Answer&)>;
    struct Report {
        std::string path;
        std::string body;
        std::function<void(bool)> onDone;
    };
    struct Pending {
        std::shared_ptr<WebRequest> request;
        bool authorised;
        Handler handler;
    };

    void Call(const std::string& method, const std::string& path, std::string body, bool authorised,
              Handler handler);
    void OnPoll();
    void Finish(Pending pending);
    double Now() const;

    void SignIn(bool interactive, std::function<void(SignInStatus)> onResult);
    void MakeAccount(std::function<void(SignInStatus)> onResult);
    void ReadMe(std::function<void(SignInStatus)> onResult);
    void AdoptAccount(GamesAccount account, const std::string& name);
    void LostConnection();
    void SendEvents();
    void OnEventsAnswer(const Answer& answer);
    void QueueReport(Report report);
    void SendReports();
    void UploadProgress(std::function<void(bool)> onDone);
    bool TakeProgress(const std::string& base64);
    bool CanReport() const;

    WebRequests& _web;
    const Clock& _clock;
    PreferenceStorage* _store;
    ProtectedRecords& _records;
    Setup _setup;
    int _listener = 0;
    std::vector<Pending> _pending;

    std::optional<GamesAccount> _account;
    // Offline until the server first answers; signed out or moved away only when it says so.
    GamesConnection _connection = GamesConnection::Offline;
    std::string _name;
    bool _verified = true;
    bool _followed = false;  // the outbox was brought in line with the account in this run
    std::unique_ptr<PlayOutbox> _outbox;
    bool _sendingEvents = false;
    bool _signingIn = false;
    bool _signInAsked = false;  // the game asked to sign in: a sign-in the network cut short is tried again
    double _retryAt = 0;
    double _retryDelay = 0;
    // The latest claim of each board and achievement, sent once the events before it are taken.
    std::map<std::string, Report> _reports;
    std::string _uploadedProgress;
    double _progressDueAt = 0;
    bool _uploading = false;
    std::function<void()> _progressReplaced;
};

}  // namespace platform
