// The games server for tests: qv-games-server on a loopback port with a throw-away data folder, and in
// front of it an https front with the test certificate (as nginx is in production) whose faults a
// test sets: the network down, answers lost. And a client of our own in the test process that signs in
// as a device (its data folder's account) to read what the server keeps.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "platform/games_service.hpp"
#include "platform/network_games_service.hpp"
#include "platform/protected_records.hpp"
#include "platform/web_request.hpp"
#include "temp_dir.hpp"

namespace testing_support {

class GamesServer {
  public:
    GamesServer();
    ~GamesServer();
    GamesServer(const GamesServer&) = delete;
    GamesServer& operator=(const GamesServer&) = delete;

    bool running() const { return _frontPort > 0; }
    // The games address a game is given: "https://127.0.0.1:PORT/games/".
    std::string Address() const;

    // The front's faults: every connection closed at once, or passed again; the next n answers lost.
    void Down() { Tell("down"); }
    void Up() { Tell("up"); }
    void LoseAnswers(int n) { Tell("lose " + std::to_string(n)); }

  private:
    void Tell(const std::string& line);

    TempDir _data;
    pid_t _server = -1;
    pid_t _front = -1;
    int _frontIn = -1;
    int _frontOut = -1;
    int _frontPort = 0;
};

// A device's account, signed in from the test process on the device's data folder: what the server
// shows that device. `preferences` is the device's store (for the progress it sends or takes); null
// leaves it alone.
class GamesClient {
  public:
    GamesClient(const std::string& address, const std::filesystem::path& dataDir,
                platform::PreferenceStorage* preferences = nullptr, platform::ProtectedRecords* records = nullptr);
    ~GamesClient();

    platform::NetworkGamesService& service() { return *_service; }
    bool SignIn();
    qv::Result<platform::Board> Board(platform::BoardSpan span = platform::BoardSpan::AllTime);
    qv::Result<std::vector<platform::AchievementInfo>> Achievements();
    qv::Result<std::string> TransferCode();
    qv::Status TakeAccount(const std::string& code);
    // Runs the network until the requests under way have ended (bounded).
    void Settle();

  private:
    platform::SystemClock _clock;
    platform::MemoryProtectedRecords _memoryRecords;
    std::unique_ptr<platform::WebRequests> _web;
    std::unique_ptr<platform::NetworkGamesService> _service;
};

}  // namespace testing_support
