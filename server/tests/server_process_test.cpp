// The server as a process: HTTPS with a development certificate, the HTTP edges a proxy or a client
// can push on, killed outright mid-batch a thousand times with the device retrying what it lost, and
// PostgreSQL restarted under two servers while players spin. Every spin counts exactly once.
#include "server/tests/server_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "server/store/database.hpp"
#include "server/tests/nginx_front.hpp"
#include "server/tests/outbox_device.hpp"
#include "server/tests/postgres_cluster.hpp"
#include "server/tests/service_fixture.hpp"

namespace games::testing {
namespace {

using nlohmann::json;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class ServerProcessTest : public ::testing::TestWithParam<BackEnd> {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-games-proc-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        if (GetParam() == BackEnd::Postgres) {
            if (!PostgresCluster::Shared()) GTEST_SKIP() << "no PostgreSQL: " << PostgresCluster::WhyNot();
            const auto session = OpenDatabase(PostgresCluster::Shared()->Url(), "")->Connect();
            session->Execute(
                "CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, applied_ms BIGINT "
                "NOT NULL)");
            session->Execute(
                "DROP TABLE IF EXISTS accounts, revoked_secrets, events, board_scores, bucket_counts,"
                " achievements, counters, progress, transfer_codes, schema_migrations");
        }
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::vector<std::string> Options() const {
        std::vector<std::string> options{
            "--listen", "127.0.0.1:0",    "--rate-address", "100000",    "--rate-account",
            "100000",   "--rate-signups", "100000",         "--workers", "4"};
        if (GetParam() == BackEnd::Postgres) {
            options.push_back("--database");
            options.push_back(PostgresCluster::Shared()->Url());
        } else {
            options.push_back("--data-dir");
            options.push_back((folder / "data").string());
        }
        return options;
    }

    std::unique_ptr<Database> Db() const {
        return GetParam() == BackEnd::Postgres ? OpenDatabase(PostgresCluster::Shared()->Url(), "")
                                               : OpenDatabase("", (folder / "data").string());
    }

    // What the server holds of the device, read from the database itself.
    void ExpectCountedOnce(const OutboxDevice& device) {
        const auto session = Db()->Connect();
        const SqlRows account = session->Query(
            "SELECT spins, credit, win_all, next_seq FROM accounts WHERE id = $1", {device.player_id});
        ASSERT_EQ(account.Size(), 1u);
        EXPECT_EQ(account.Int(0, 0), device.player.spins()) << "spins lost or counted twice";
        EXPECT_EQ(account.Int(0, 1), device.player.credit());
        EXPECT_EQ(account.Int(0, 2), device.player.winAll());
        EXPECT_EQ(account.Int(0, 3), device.player.nextSeq());
        EXPECT_EQ(
            session->Query("SELECT COUNT(*) FROM events WHERE player = $1", {device.player_id}).Int(0, 0),
            device.player.nextSeq() - 1);
        const SqlRows board = session->Query(
            "SELECT score FROM board_scores WHERE period = 'all' AND player = $1", {device.player_id});
        EXPECT_EQ(board.Empty() ? 0 : board.Int(0, 0), device.player.winAll()) << "winnings on the board";
    }

    std::filesystem::path folder;
};

TEST_P(ServerProcessTest, KilledMidBatchAThousandTimesEverySpinCountsOnce) {
    constexpr int KILLS = 1000;
    std::mt19937 chance(29);
    ServerProcess server;
    OutboxDevice device(42, NowMs());
    ASSERT_TRUE(server.Start(Options()));
    // The kills are spread over twice the time one whole exchange takes on this machine, so that on a
    // slow build (sanitizers, a loaded machine) they still meet every stage of it, answers included.
    std::chrono::microseconds exchange{0};
    {
        TinyHttpClient client(server.port);
        ASSERT_TRUE(device.SignUp(client));
    }
    {
        // Timed on a server just started, as every exchange below meets one (its first connection
        // to the database included).
        server.Kill();
        ASSERT_TRUE(server.Start(Options()));
        TinyHttpClient client(server.port);
        device.Play(1);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(device.Flush(client));
        exchange =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
    auto killWindow = std::max<std::int64_t>(2500, 2 * exchange.count());
    int answered = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        if (kill > 0) {
            ASSERT_TRUE(server.Start(Options())) << "restart " << kill;
        }
        device.Play(1 + static_cast<int>(chance() % 4));
        TinyHttpClient client(server.port, 2000);
        // Kill at any moment of the exchange: before the request is read, while its transaction
        // runs, after it committed but before the answer is read.
        const auto delay = std::chrono::microseconds(chance() % killWindow);
        std::thread sender([&] { answered += device.Flush(client); });
        std::this_thread::sleep_for(delay);
        server.Kill();
        sender.join();
        ASSERT_EQ(device.refusals, 0) << device.lastRefusal;
        // A machine slower than the timed exchange showed: widen the window until answers come.
        if (kill % 100 == 99 && answered == 0) killWindow *= 2;
    }
    ASSERT_TRUE(server.Start(Options()));
    TinyHttpClient client(server.port);
    for (int i = 0; i < 200 && !device.pending.empty(); ++i) device.Flush(client, 200);
    EXPECT_TRUE(device.pending.empty());
    EXPECT_EQ(device.refusals, 0) << device.lastRefusal;
    // The kills met the requests at every stage: some answers came, many were lost.
    EXPECT_GT(device.lostAnswers, KILLS / 10);
    EXPECT_GT(answered, 0);
    server.Stop();
    ExpectCountedOnce(device);
}

TEST_P(ServerProcessTest, TwoServersShareTheDatabaseAndRideOutItsRestart) {
    ServerProcess first, second;
    ASSERT_TRUE(first.Start(Options()));
    ASSERT_TRUE(second.Start(Options()));
    constexpr int PLAYERS = 4, SPINS = 150;
    std::vector<std::unique_ptr<OutboxDevice>> devices;
    for (int p = 0; p < PLAYERS; ++p) devices.push_back(std::make_unique<OutboxDevice>(100 + p, NowMs()));
    std::atomic<bool> failed{false};
    std::vector<std::thread> players;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int p = 0; p < PLAYERS; ++p)
        players.emplace_back([&, p] {
            OutboxDevice& device = *devices[p];
            TinyHttpClient a(first.port, 3000), b(second.port, 3000);
            while (!device.SignUp(a)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Each batch goes to either server: the account's state lives in the database only.
            for (int batch = 0; std::chrono::steady_clock::now() < deadline; ++batch) {
                if (device.player.spins() < SPINS) device.Play(3);
                if (!device.Flush(batch % 2 ? a : b))
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (device.refusals > 0) failed = true;
                if (device.pending.empty() && device.player.spins() >= SPINS) return;
            }
            failed = true;
        });
    if (GetParam() == BackEnd::Postgres) {
        for (int restart = 0; restart < 3; ++restart) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_TRUE(PostgresCluster::Shared()->Restart());
        }
    }
    for (auto& thread : players) thread.join();
    EXPECT_FALSE(failed);
    for (const auto& device : devices) {
        EXPECT_EQ(device->refusals, 0) << device->lastRefusal;
        ExpectCountedOnce(*device);
    }
}

INSTANTIATE_TEST_SUITE_P(, ServerProcessTest, ::testing::Values(BackEnd::Sqlite, BackEnd::Postgres),
                         BackEndName);

// The HTTP edges, on SQLite alone: they are the server's, not the store's.
class HttpEdgesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-games-http-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
};

TEST_F(HttpEdgesTest, LimitsAndMalformedRequests) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--data-dir", (folder / "data").string()}));
    TinyHttpClient client(server.port);
    // Keep-alive: one connection carries the calls of a session.
    const auto made = client.Send("POST", "/games/v1/accounts", "{}");
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 200);
    const json account = json::parse(made->body);
    const std::string token =
        "Bearer " + account["player"].get<std::string>() + "." + account["secret"].get<std::string>();
    const auto me = client.Send("GET", "/games/v1/me", "", token);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 200);

    struct Case {
        const char* name;
        std::string request;
        int status;  // 0: the connection is closed without an answer
    };
    const std::string big(64 * 1024 + 1, ' ');
    const Case cases[] = {
        {"body over 64 KiB",
         "POST /games/v1/me/events HTTP/1.1\r\nAuthorization: " + token +
             "\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big,
         413},
        {"progress over 256 KiB", "PUT /games/v1/me/progress HTTP/1.1\r\nContent-Length: 262145\r\n\r\n",
         413},
        {"chunked body",
         "POST /games/v1/accounts HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 411},
        {"two lengths",
         "POST /games/v1/accounts HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
        {"length not a number", "POST /games/v1/accounts HTTP/1.1\r\nContent-Length: 2x\r\n\r\n{}", 400},
        {"no version", "GET /games/v1/me\r\n\r\n", 400},
        {"not a path", "GET games/v1/me HTTP/1.1\r\n\r\n", 400},
        {"head over 8 KiB", "GET /games/v1/me HTTP/1.1\r\nX-Pad: " + std::string(9000, 'x') + "\r\n\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinyHttpClient one(server.port);
        const auto answer = one.SendRaw(c.request);
        if (c.status == 0) {
            EXPECT_FALSE(answer);
        } else {
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, c.status);
        }
    }
    // A progress of just under its cap is taken.
    const std::string blob(256 * 1024 - 64, 'A');
    const auto saved = client.Send("PUT", "/games/v1/me/progress", json{{"progress", blob}}.dump(), token);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200);
    const auto held = client.Send("GET", "/games/v1/me", "", token);
    ASSERT_TRUE(held);
    EXPECT_EQ(json::parse(held->body)["nextSeq"], 1);
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(HttpEdgesTest, SpeaksHttpsWithADevelopmentCertificate) {
    const std::string certs = (folder / "certs").string();
    ASSERT_EQ(std::system(("bash " QV_MAKE_DEV_CERTS " " + certs + " >/dev/null").c_str()), 0);
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--data-dir", (folder / "data").string(), "--cert",
                              certs + "/server.pem", "--key", certs + "/server.key"}));
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port) + "/games/v1/accounts";
    FILE* curl = popen(("curl -s -m 10 --cacert " + certs + "/ca.pem -X POST -d '{}' " + url).c_str(), "r");
    ASSERT_NE(curl, nullptr);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, curl)) out += buffer;
    pclose(curl);
    const json made = json::parse(out, nullptr, false);
    ASSERT_TRUE(made.is_object()) << out;
    EXPECT_EQ(made["secret"].get<std::string>().size(), 64u);
    // Plain HTTP on the HTTPS port gets no answer.
    TinyHttpClient plain(server.port, 2000);
    EXPECT_FALSE(plain.Send("GET", "/games/v1/health"));
}

// The location snippet the host ships, in front of a server: the calls answer at /games/v1/ over
// TLS, nginx refuses a body over the largest call's cap itself, and the answers are never cached.
TEST_F(HttpEdgesTest, TheNginxLocationServesTheCallsAtTheirPrefix) {
    if (access(NGINX, X_OK) != 0) GTEST_SKIP() << "no nginx (scripts/install-deps installs it)";
    const std::string certs = (folder / "certs").string();
    ASSERT_EQ(std::system(("bash " QV_MAKE_DEV_CERTS " " + certs + " >/dev/null").c_str()), 0);
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--data-dir", (folder / "data").string()}));
    std::filesystem::create_directories(folder / "nginx");
    NginxFront nginx;
    ASSERT_TRUE(nginx.Start(folder / "nginx", certs, {server.port}, QV_HOST_DIR));
    const auto curl = [&](const std::string& arguments) {
        FILE* pipe = popen(("curl -s -m 10 -i --cacert " + certs + "/ca.pem " + arguments).c_str(), "r");
        std::string out;
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        if (pipe) pclose(pipe);
        return out;
    };
    const std::string base = "https://127.0.0.1:" + std::to_string(nginx.port) + "/games/v1/";
    const std::string made = curl("-X POST -d '{}' " + base + "accounts");
    EXPECT_NE(made.find("HTTP/1.1 200"), std::string::npos) << made;
    EXPECT_NE(made.find("\"secret\""), std::string::npos) << made;
    EXPECT_NE(made.find("Cache-Control: no-store"), std::string::npos) << made;
    const std::string board = curl(base + "leaderboards/QVgs00leaderboard1?span=day");
    EXPECT_NE(board.find("\"span\":\"day\""), std::string::npos) << board;
    const std::string body = (folder / "big.json").string();
    std::ofstream(body) << std::string(300 * 1024, ' ');
    EXPECT_NE(curl("-X PUT --data-binary @" + body + " " + base + "me/progress").find("HTTP/1.1 413"),
              std::string::npos);
}

}  // namespace
}  // namespace games::testing
