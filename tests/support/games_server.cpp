/*
 * Starts a games server and an https front as two child processes, then talks to them over pipes
 * and, from a client, over the network. The order is fixed: the server prints its port, the front
 * is started with that port as its upstream and prints its own, and only that second port makes
 * the fixture count as running. Later the front's pipes carry fault commands and their answers.
 * The client turns a callback service into blocking calls: each one starts a request, lets Settle
 * run the network, then returns what the callback stored.
 */
#include "games_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "game/GPGSIds.hpp"
#include "promo_server.hpp"

namespace testing_support {

namespace {

const std::string SERVER = QV_BINARY_DIR "/server/qv-games-server";
const std::string FRONT = QV_SOURCE_DIR "/tests/support/games_front.py";

// Starts the program with its standard input and output on pipes; standard error is dropped.
pid_t Spawn(std::vector<std::string> args, int* in, int* out) {
    // A failed exec still gives the caller a valid pid: the child leaves with 127, and the caller
    // notices only because ReadLine comes back empty.
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(toChild[1]);
        close(fromChild[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop the child's ends; while it held the write end of the output pipe,
    // ReadLine would wait out its timeout after a child's death instead of seeing end of file.
    close(toChild[0]);
    close(fromChild[1]);
    *in = toChild[1];
    *out = fromChild[0];
    return pid;
}

// A line of the child's output, waiting at most 10 seconds.
std::string ReadLine(int fd) {
    // Reads byte by byte so that nothing after the newline is taken from the pipe and lost to the
    // next call. A timeout, end of file or 256 characters also end the line, and the part read so
    // far is returned, so callers check its prefix.
    std::string line;
    char c = 0;
    while (line.size() < 256) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0 || read(fd, &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    return line;
}

void Stop(pid_t pid) {
    // A child that was never started has pid -1, and kill(-1) would signal every process the user
    // may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace

GamesServer::GamesServer() {
    // Each early return leaves _frontPort at 0, so running() stays false and tests can see that
    // the start failed.
    const TestCertificates& certs = TestCertificates::Get();
    if (!certs.ok) return;
    int serverIn = -1, serverOut = -1;
    // Port 0 lets the system pick a free port, which is why the real one has to be read from the
    // server's output.
    _server = Spawn({SERVER, "--listen", "127.0.0.1:0", "--data-dir", _data.path().string(), "--rate-account",
                     "1000", "--rate-address", "1000", "--rate-signups", "1000"},
                    &serverIn, &serverOut);
    if (_server < 0) return;
    const std::string listening = ReadLine(serverOut);
    // Closed before the front is forked, so that it does not inherit the server's pipes.
    close(serverIn);
    close(serverOut);
    const auto colon = listening.rfind(':');
    if (listening.rfind("listening ", 0) != 0 || colon == std::string::npos) return;
    const std::string upstream = listening.substr(colon + 1);
    _front = Spawn({"/usr/bin/python3", FRONT, "--cert", certs.server.cert, "--key", certs.server.key, "--upstream",
                    upstream},
                   &_frontIn, &_frontOut);
    const std::string port = ReadLine(_frontOut);
    // The number starts after the five characters of "port ".
    if (port.rfind("port ", 0) == 0) _frontPort = std::atoi(port.c_str() + 5);
}

GamesServer::~GamesServer() {
    // The front goes before the server it forwards to. Both are waited for here, before the
    // members are destroyed, so the server has ended by the time _data goes.
    if (_frontIn >= 0) close(_frontIn);
    Stop(_front);
    if (_frontOut >= 0) close(_frontOut);
    Stop(_server);
}

std::string GamesServer::Address() const {
    return "https://127.0.0.1:" + std::to_string(_frontPort) + "/games/";
}

void GamesServer::Tell(const std::string& line) {
    const std::string text = line + "\n";
    // When the front never started, the descriptor is -1, the write fails and no answer is waited
    // for.
    if (write(_frontIn, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
    ReadLine(_frontOut);  // "ok": the fault holds from here on
}

// ---- GamesClient

GamesClient::GamesClient(const std::string& address, const std::filesystem::path& dataDir,
                         platform::PreferenceStorage* preferences, platform::ProtectedRecords* records)
{
    // The service is declared last in the class and so destroyed first, before the web requests,
    // clock and records it was given.
    _web = std::make_unique<platform::WebRequests>(TestWebOptions());
    platform::NetworkGamesService::Setup setup;
    setup.address = address;
    setup.accountFile = dataDir / "games-account.txt";
    _service = std::make_unique<platform::NetworkGamesService>(*_web, _clock, preferences,
                                                               records ? *records : _memoryRecords, setup);
}

GamesClient::~GamesClient() = default;

void GamesClient::Settle() {
    // A steady clock keeps the 10 second limit independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    _web->Poll();
    while (_web->ActiveCount() > 0 && std::chrono::steady_clock::now() < end) _web->PollWaiting(20);
}

bool GamesClient::SignIn() {
    bool signedIn = false;
    _service->Authenticate([&](platform::SignInStatus status) { signedIn = status == platform::SignInStatus::Success; });
    Settle();
    // A successful callback alone is not enough: the service must also report itself online once
    // the requests have settled.
    return signedIn && _service->Connection() == platform::GamesConnection::Online;
}

qv::Result<platform::Board> GamesClient::Board(platform::BoardSpan span) {
    // The optional separates a callback that never came, reported as "no answer", from a failure
    // the service itself delivered.
    std::optional<qv::Result<platform::Board>> board;
    _service->LoadBoard(GPGSIds::leaderboard_total_winnings, span, [&](qv::Result<platform::Board> b) { board = std::move(b); });
    Settle();
    return board ? std::move(*board) : qv::Result<platform::Board>(qv::Fail("no answer"));
}

qv::Result<std::vector<platform::AchievementInfo>> GamesClient::Achievements() {
    std::optional<qv::Result<std::vector<platform::AchievementInfo>>> list;
    _service->LoadAchievements([&](auto l) { list = std::move(l); });
    Settle();
    return list ? std::move(*list) : qv::Result<std::vector<platform::AchievementInfo>>(qv::Fail("no answer"));
}

qv::Result<std::string> GamesClient::TransferCode() {
    std::optional<qv::Result<std::string>> code;
    _service->MakeTransferCode([&](qv::Result<std::string> c) { code = std::move(c); });
    Settle();
    return code ? std::move(*code) : qv::Result<std::string>(qv::Fail("no answer"));
}

qv::Status GamesClient::TakeAccount(const std::string& code) {
    std::optional<qv::Status> taken;
    _service->TakeAccountByCode(code, [&](qv::Status s) { taken = std::move(s); });
    Settle();
    return taken ? std::move(*taken) : qv::Status(qv::Fail("no answer"));
}

}  // namespace testing_support
