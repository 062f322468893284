// The games server under load, on this machine's loopback only and bounded in time: simulated phones
// report batched spins over HTTPS to nginx, which spreads them over two server processes on one
// PostgreSQL; then the rank query at a million players on SQLite and on PostgreSQL.
//
//   qv_games_bench [--rate N] [--seconds S] [--players N] [--batch N] [--threads N]
//                  [--rank-players N] [--rank-on all|sqlite|postgresql] [--no-load] [--no-rank]
//
// Figures: verified spins a second per core of the servers (their CPU time from /proc), the latency
// of a report at the paced rate (p50, p99, from the moment it was due, so a backlog counts), that
// every forged report was refused and every honest one accepted, and the rank query's p50/p99.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "bench/games-server/tls_client.hpp"
#include "cli/command_line.hpp"
#include "server/board_period.hpp"
#include "server/rank_query.hpp"
#include "server/store/schema.hpp"
#include "server/tests/free_port.hpp"
#include "server/tests/honest_player.hpp"
#include "server/tests/nginx_front.hpp"
#include "server/tests/postgres_cluster.hpp"
#include "server/tests/server_process.hpp"
#include "server/tests/tiny_http_client.hpp"

namespace {

using games::testing::HonestPlayer;
using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

// The defaults run both parts, load first and then rank. main replaces a field only after checking
// the option's range, so the code below relies on those bounds: rate and batch are at least 1, and
// players is at least 10.
struct Settings {
    double rate = 500;  // reports a second in the paced run
    double seconds = 10;
    int players = 400;
    int batch = 5;
    int threads = 16;
    long rankPlayers = 1000000;
    bool load = true;
    bool rank = true;
    std::string rankOn = "all";  // all, sqlite, postgresql
};

// Wall-clock time, since it becomes event and schema times that the servers compare with their own
// clock; durations here use SteadyClock instead.
std::int64_t UnixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Takes the values by copy, so sorting leaves the caller's list in its order. The index is p times
// the count, held to the last element: of 400 values, p 0.5 reads index 200, p 0.99 reads 396, and
// p 1.0 would give 400 and so reads 399, the maximum. An empty list gives 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// CPU seconds a process has used, from /proc/PID/stat.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the program's name in parentheses and may itself hold spaces or
    // parentheses, so fields are counted from the last closing one. A process that has gone leaves
    // the text empty, and the result is 0.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double user = 0, system = 0;
    // The text now starts at the third field, the process state, hence the count from 3. Fields 14
    // and 15 are user and system time in clock ticks, which the division below turns into seconds.
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) {
            system = std::stod(field);
            break;
        }
    }
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One simulated player with its account. The mutex is held for a whole report, from making the
// events to taking in the answer, so two threads cannot send one player's events out of order. It
// also makes a Phone immovable, which is why the lists hold pointers.
struct Phone {
    explicit Phone(HonestPlayer p) : player(std::move(p)) {}
    HonestPlayer player;
    std::string token;
    std::mutex busy;
};

// Shared by all load threads: the counters are atomic, the latency list needs its mutex. The spins
// count covers accepted honest reports only, and the list is read without the lock once the
// threads have been joined.
struct Tally {
    std::atomic<long> honestAccepted{0}, honestRefused{0}, forgedRefused{0}, forgedAccepted{0}, lost{0},
        spins{0};
    std::mutex latencyMutex;
    std::vector<double> latencyMs;
};

// A phone low on credit watches a rewarded video first, as a player would.
json Batch(HonestPlayer& player, int size) {
    json events = json::array();
    // Credit is looked at before each spin, since the spin before may have used it up. A reward
    // comes on top of the spins: a size of 5 with one video gives 6 events, in the order they were
    // played.
    for (int i = 0; i < size; ++i) {
        if (player.credit() < rules::PAYLINES)
            events.push_back(player.Reward("video", rules::AD_REWARD, 1000));
        events.push_back(player.Spin());
    }
    return events;
}

// One forged report of each kind in turn; the cheater then takes the server's state as its own.
json Forged(HonestPlayer& p, int kind) {
    // The honest spin is the base that most cases alter. Cases 2, 3 and the default replace it
    // with another event made by the same player, so the player has then gone two steps while one
    // event is sent.
    json e = p.Spin();
    switch (kind % 8) {
        case 0:
            // Win and credit rise by the same 10, so the two still agree with each other and only
            // the win itself is false.
            e["win"] = e["win"].get<int>() + 10, e["credit"] = e["credit"].get<int>() + 10;
            break;
        case 1:
            e["stops"] = {3, 23, 1};
            break;
        case 2:
            e = p.SpinAt({17, 4, 16});
            break;
        case 3:
            e = p.Spin(5, 100);
            break;
        case 4:
            e["credit"] = 99999999;
            break;
        case 5:
            e["bet"] = 3;
            break;
        case 6:
            e["seq"] = e["seq"].get<int>() + 5;
            break;
        default:
            e = p.Reward("hourly", 30, 1000);
            break;
    }
    return json::array({e});
}

// Creates an account and keeps its id and secret, joined by a dot, as the bearer token for the
// phone's later reports. The request itself carries an empty token because there is no account
// yet.
bool SignUp(TlsClient& client, Phone& phone) {
    const auto made = client.Send("POST", "/games/v1/accounts", "{}", "");
    if (!made || made->status != 200) return false;
    const json body = json::parse(made->body);
    phone.token = "Bearer " + body["player"].get<std::string>() + "." + body["secret"].get<std::string>();
    return true;
}

void RunLoad(const Settings& s) {
    auto* cluster = games::testing::PostgresCluster::Shared();
    if (!cluster) {
        std::cerr << "no PostgreSQL: " << games::testing::PostgresCluster::WhyNot() << "\n";
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-games-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in the string itself, so the pattern must be a
    // modifiable string and is read only afterwards.
    if (!mkdtemp(pattern.data())) return;
    const std::filesystem::path dir = pattern;
    const std::string certs = (dir / "certs").string();
    if (std::system(("bash " QV_MAKE_DEV_CERTS " " + certs + " >/dev/null").c_str()) != 0) return;
    {
        // Clears what an earlier run left in the shared cluster, the record of migrations
        // included. The block closes this session before the servers start.
        const auto session = games::OpenDatabase(cluster->Url(), "")->Connect();
        session->Execute(
            "DROP TABLE IF EXISTS accounts, revoked_secrets, events, board_scores, bucket_counts, "
            "achievements,"
            " counters, progress, transfer_codes, schema_migrations");
    }
    // Port 0 lets the system pick a free port for each server, read back from the process after
    // its start. The rate limits are set very high because all the phones call from this one
    // machine.
    const std::vector<std::string> options{"--listen",       "127.0.0.1:0", "--database",     cluster->Url(),
                                           "--workers",      "8",           "--rate-address", "1000000",
                                           "--rate-account", "1000000",     "--rate-signups", "1000000"};
    // Both servers get the same options and so the same database; a phone's successive reports may
    // reach either one.
    games::testing::ServerProcess first, second;
    if (!first.Start(options) || !second.Start(options)) {
        std::cerr << "the servers did not start\n";
        return;
    }
    games::testing::NginxFront nginx;
    if (!nginx.Start(dir, certs, {first.port, second.port}, QV_HOST_DIR)) {
        std::cerr << "nginx did not start\n";
        return;
    }
    // One context, trusting the authority made above, serves every client. It is freed only after
    // the threads that use it have been joined.
    SSL_CTX* tls = TlsClient::MakeContext(certs + "/ca.pem");

    // Phones start an hour back, so that a long run's event times stay close to the clock.
    const std::int64_t start = UnixMs() - 3600 * 1000;
    std::vector<std::unique_ptr<Phone>> phones, cheaters;
    {
        TlsClient client(tls, nginx.port);
        // One cheater is added for ten honest phones: 400 players make 440 sign-ups, the first 400
        // honest. With at least 10 players there is at least one cheater, which the modulo and
        // division by the cheaters' count below rely on. Each phone gets its own seed.
        for (int i = 0; i < s.players + s.players / 10; ++i) {
            auto phone = std::make_unique<Phone>(HonestPlayer(1000 + i, start));
            if (!SignUp(client, *phone)) {
                std::cerr << "sign-up failed\n";
                return;
            }
            (i < s.players ? phones : cheaters).push_back(std::move(phone));
        }
    }
    std::cout << "load: " << s.players << " phones and " << cheaters.size()
              << " cheaters -> nginx (TLS) -> 2 qv-games-server -> PostgreSQL, batches of " << s.batch
              << " spins\n";

    Tally tally;
    // Sends one report for the phone that number n falls on and files the outcome. Both load
    // phases use it, with a client that belongs to the calling thread.
    const auto report = [&](TlsClient& client, std::size_t n, bool forged, SteadyClock::time_point due) {
        Phone& phone = forged ? *cheaters[n % cheaters.size()] : *phones[n % phones.size()];
        // Taken before the events are made, because they build on the player's state. Waiting here
        // for a phone that is still busy counts in the latency, which runs from the due time.
        const std::lock_guard<std::mutex> lock(phone.busy);
        // The kind moves on after each full round of cheaters: with 40 of them, report 9 is kind
        // 0, report 49 is kind 1, and report 329 gives 8, which wraps to kind 0.
        const json events = forged ? Forged(phone.player, static_cast<int>(n / cheaters.size()))
                                   : Batch(phone.player, s.batch);
        const std::string body = json{{"events", events}}.dump();
        auto answer = client.Send("POST", "/games/v1/me/events", body, phone.token);
        // A lost answer is asked again with the same events, as a phone's outbox does.
        for (int retry = 0; !answer && retry < 3; ++retry)
            answer = client.Send("POST", "/games/v1/me/events", body, phone.token);
        // Measured after the retries, so a report that had to be sent again carries the whole
        // delay.
        const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - due).count();
        {
            const std::lock_guard<std::mutex> l(tally.latencyMutex);
            tally.latencyMs.push_back(ms);
        }
        if (!answer) {
            ++tally.lost;
            return;
        }
        if (forged) {
            answer->status == 200 ? ++tally.forgedAccepted : ++tally.forgedRefused;
            // Parsing without exceptions: a body that is not JSON gives a discarded value,
            // contains then answers false, and the cheater keeps its state.
            const json body = json::parse(answer->body, nullptr, false);
            // Without this the cheater would go on from its own false state, and later reports
            // would be refused for that old difference and not for the forgery they are meant to
            // try.
            if (body.contains("nextSeq"))
                phone.player.Resync(body["nextSeq"], body["verifiedSpins"], body["verifiedCredit"], 0);
        } else if (answer->status == 200) {
            ++tally.honestAccepted;
            // Counts the spins asked for, not the events sent, so rewards inside a batch do not
            // raise the figure.
            tally.spins += s.batch;
        } else {
            ++tally.honestRefused;
            std::cerr << "honest report refused: " << answer->body << "\n";
        }
    };

    // Paced: the reports fall due at the rate asked for, one in ten from a cheater.
    {
        std::vector<std::thread> threads;
        // The first report falls due a little later than now, which gives the threads time to
        // start and make their clients.
        const auto begin = SteadyClock::now() + std::chrono::milliseconds(100);
        const long total = static_cast<long>(s.rate * s.seconds);
        std::atomic<long> next{0};
        for (int t = 0; t < s.threads; ++t)
            threads.emplace_back([&] {
                TlsClient client(tls, nginx.port);
                // The shared counter hands each number to exactly one thread, and whichever thread
                // is free takes the next. At 500 a second for 10 seconds the numbers run from 0 to
                // 4999.
                for (long n; (n = next++) < total;) {
                    // The due time depends on the number alone, not on when earlier reports
                    // finished: at 500 a second, report 250 is due half a second after the
                    // beginning. A thread that is late does not sleep at all, so the delay shows
                    // up in the latency.
                    const auto due = begin + std::chrono::microseconds(
                                                 static_cast<long>(1e6 * static_cast<double>(n) / s.rate));
                    std::this_thread::sleep_until(due);
                    report(client, static_cast<std::size_t>(n), n % 10 == 9, due);
                }
            });
        // All threads must have ended before the figures are read, since the latency list is
        // passed on without its lock.
        for (auto& thread : threads) thread.join();
        std::printf("paced %.0f reports/s for %.0f s: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", s.rate,
                    s.seconds, Percentile(tally.latencyMs, 0.5), Percentile(tally.latencyMs, 0.99),
                    Percentile(tally.latencyMs, 1.0));
        std::printf(
            "  honest reports accepted %ld, refused %ld; forged refused %ld, accepted %ld; answers lost "
            "%ld\n",
            tally.honestAccepted.load(), tally.honestRefused.load(), tally.forgedRefused.load(),
            tally.forgedAccepted.load(), tally.lost.load());
    }

    // As fast as the threads go: verified spins a second, and a second of server CPU each.
    {
        // The tally and the processes' CPU times carry on from the paced phase, so this phase is
        // measured as the difference from these starting values.
        const long spinsBefore = tally.spins;
        const double cpuBefore = CpuSeconds(first.Pid()) + CpuSeconds(second.Pid());
        const double nginxBefore = CpuSeconds(nginx.Pid());
        const auto begin = SteadyClock::now();
        // This phase lasts at most five seconds, however long the paced one was asked to run.
        const auto end = begin + std::chrono::duration<double>(std::min(5.0, s.seconds));
        std::vector<std::thread> threads;
        std::atomic<long> next{0};
        for (int t = 0; t < s.threads; ++t)
            threads.emplace_back([&] {
                TlsClient client(tls, nginx.port);
                // The time is checked only between reports, so the last ones finish after the end.
                // The wall time is therefore taken after the join and covers every spin counted.
                while (SteadyClock::now() < end) {
                    const long n = next++;
                    // Only honest reports here, each due at the moment it is sent. Their latencies
                    // still join the list, but the percentiles have been printed by then.
                    report(client, static_cast<std::size_t>(n), false, SteadyClock::now());
                }
            });
        for (auto& thread : threads) thread.join();
        const double wall = std::chrono::duration<double>(SteadyClock::now() - begin).count();
        const double cpu = CpuSeconds(first.Pid()) + CpuSeconds(second.Pid()) - cpuBefore;
        // Spins over CPU seconds gives the rate per core: 6000 spins for 1.5 seconds of CPU are
        // 4000 a second per core, however many cores were busy. A CPU time of zero prints 0
        // instead of dividing by it.
        const double spins = static_cast<double>(tally.spins - spinsBefore);
        std::printf(
            "flat out (%d threads, %.1f s): %.0f verified spins/s, %.0f reports/s; servers' CPU %.2f s = "
            "%.0f spins/s per core"
            " (nginx CPU %.2f s)\n",
            s.threads, wall, spins / wall, spins / wall / s.batch, cpu, cpu > 0 ? spins / cpu : 0,
            CpuSeconds(nginx.Pid()) - nginxBefore);
    }
    SSL_CTX_free(tls);
    first.Stop();
    second.Stop();
    // The error code form keeps a failed removal from throwing; leftover temporary files do not
    // spoil the run.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A board of `players` entries on the "all" period, written straight into the tables.
void FillBoard(games::Database& database, long players) {
    auto session = database.Connect();
    games::MigrateSchema(*session, UnixMs());
    // A fixed seed gives SQLite and PostgreSQL the same scores, so their figures compare like with
    // like. The log-normal spread has its median at e to the 6th, about 403, with a long tail of
    // large winnings.
    std::mt19937_64 chance(2027);
    std::lognormal_distribution<double> winnings(6.0, 1.6);
    // Counts the entries in each score bucket while the rows are written, so that the totals can
    // be stored once at the end.
    std::map<std::int64_t, std::int64_t> buckets;
    constexpr int CHUNK = 400;
    // Builds the VALUES list for many rows, numbering the parameters straight through and ending
    // each row with the same constants: 2 rows of 3 columns with ',0' give
    // ($1,$2,$3,0),($4,$5,$6,0).
    const auto placeholders = [](int rows, int columns, const char* extra) {
        std::string sql;
        for (int r = 0, p = 1; r < rows; ++r) {
            sql += r ? ",(" : "(";
            for (int c = 0; c < columns; ++c) sql += (c ? ",$" : "$") + std::to_string(p++);
            sql += std::string(extra) + ")";
        }
        return sql;
    };
    const std::string accounts =
        "INSERT INTO accounts (id, secret_hash, name, created_ms, next_seq, spins, credit, win_all,"
        " consistent, refused_seq, refused_reason, last_event_ms, last_spin_ms, last_hourly_ms,"
        " last_daily_ms, last_video_ms) VALUES " +
        placeholders(CHUNK, 3, ",0,1,0,300,0,1,0,'',0,0,0,0,0");
    const std::string scoresSql =
        "INSERT INTO board_scores (player, score, bucket, period) VALUES " + placeholders(CHUNK, 3, ",'all'");
    // Each round writes 400 accounts and their 400 scores in one transaction, with 1200 parameters
    // to each statement. Whole rounds are written, so every number below the player count has a
    // row.
    for (long done = 0; done < players; done += CHUNK) {
        games::InTransaction(*session, games::TransactionKind::Write, [&](games::DatabaseSession& s) {
            games::SqlParams a, b;
            for (int r = 0; r < CHUNK; ++r) {
                char id[33];
                // The row number as 32 hexadecimal digits with leading zeros, plus the closing
                // null, hence 33 characters. RankBench makes its ids in the same form, and the two
                // must stay alike.
                std::snprintf(id, sizeof id, "%032lx", done + r);
                // The tail of the distribution has no upper end, so the winnings are capped at
                // 1e12 before they become a whole number.
                const auto score = static_cast<std::int64_t>(std::min(1e12, winnings(chance)));
                // The remainder keeps the number in a name at six digits, 100000 to 999999. Names
                // start over after 900,000 rows, ids do not.
                a.insert(a.end(), {std::string(id), std::string(64, '0'),
                                   "Player " + std::to_string(100000 + (done + r) % 900000)});
                b.insert(b.end(), {std::string(id), score, games::ScoreBucket(score)});
                ++buckets[games::ScoreBucket(score)];
            }
            s.Execute(accounts, a);
            s.Execute(scoresSql, b);
        });
    }
    // The bucket totals must match the rows in board_scores, so they come from the same loop that
    // wrote them.
    games::InTransaction(*session, games::TransactionKind::Write, [&](games::DatabaseSession& s) {
        for (const auto& [bucket, count] : buckets)
            s.Execute("INSERT INTO bucket_counts (period, bucket, entries) VALUES ('all', $1, $2)",
                      {bucket, count});
    });
}

void RankBench(const char* name, games::Database& database, long players) {
    const auto filled = SteadyClock::now();
    FillBoard(database, players);
    const double fillSeconds = std::chrono::duration<double>(SteadyClock::now() - filled).count();
    auto session = database.Connect();
    // A board that has been live a while has been vacuumed: its index-only scans skip the table.
    if (name[0] == 'P') session->Execute("VACUUM ANALYZE");
    // A fixed seed asks both databases for the same players in the same order.
    std::mt19937_64 chance(7);
    std::vector<double> board, naive;
    for (int i = 0; i < 400; ++i) {
        char id[33];
        // The remainder keeps the number below the player count, so the id is one FillBoard wrote
        // and the view has an own entry to read the score and rank from.
        std::snprintf(id, sizeof id, "%032lx",
                      static_cast<long>(chance() % static_cast<std::uint64_t>(players)));
        auto started = SteadyClock::now();
        const games::BoardView view = games::RankQuery::Read(*session, "all", std::string(id));
        board.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count());
        started = SteadyClock::now();
        // The plain way to the same rank: one more than the number of strictly higher scores, so
        // equal scores share a rank. With 9, 7, 7 and 5, both sevens are second and the five is
        // fourth.
        const std::int64_t counted =
            1 + session
                    ->Query("SELECT COUNT(*) FROM board_scores WHERE period = 'all' AND score > $1",
                            {view.me->score})
                    .Int(0, 0);
        naive.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count());
        // Checks the fast answer against the plain count for each sampled player, outside both
        // timed stretches.
        if (counted != view.me->rank)
            std::cerr << "rank differs: " << counted << " vs " << view.me->rank << "\n";
    }
    std::printf(
        "rank at %ld players on %s (filled in %.0f s): whole board answer (top 50, rank, 5 above and below) "
        "p50 %.2f ms, p99 %.2f ms; a plain COUNT(*) rank alone p50 %.2f ms, p99 %.2f ms\n",
        players, name, fillSeconds, Percentile(board, 0.5), Percentile(board, 0.99), Percentile(naive, 0.5),
        Percentile(naive, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    try {
        cli::CommandLine line;
        // The bounds guard the code behind them: a rate of at least 1 keeps the due times finite,
        // and at least 10 players make at least one cheater.
        line.Value("--rate", [&](const std::string& v) { s.rate = cli::ReadReal(v, 1, 100000); })
            .Value("--seconds", [&](const std::string& v) { s.seconds = cli::ReadReal(v, 1, 120); })
            .Value("--players",
                   [&](const std::string& v) { s.players = static_cast<int>(cli::ReadWhole(v, 10, 100000)); })
            .Value("--batch",
                   [&](const std::string& v) { s.batch = static_cast<int>(cli::ReadWhole(v, 1, 200)); })
            .Value("--threads",
                   [&](const std::string& v) { s.threads = static_cast<int>(cli::ReadWhole(v, 1, 256)); })
            .Value("--rank-players",
                   [&](const std::string& v) { s.rankPlayers = cli::ReadWhole(v, 1000, 10000000); })
            .Value("--rank-on",
                   [&](const std::string& v) {
                       if (v != "all" && v != "sqlite" && v != "postgresql")
                           throw cli::BadValue("all, sqlite or postgresql");
                       s.rankOn = v;
                   })
            .Flag("--no-load", [&] { s.load = false; })
            .Flag("--no-rank", [&] { s.rank = false; });
        // Words that belong to no option are refused, so a mistyped command line ends with a
        // message and code 2 before any server starts.
        cli::RefuseWords(line.Parse(argc, argv));
    } catch (const cli::UsageError& e) {
        std::cerr << "qv_games_bench: " << e.what() << "\n";
        return 2;
    }
    // Writing to a connection the other side has closed would otherwise end the whole program by
    // signal. Ignored, the write fails with an error the client can report, and the sending is
    // tried again.
    std::signal(SIGPIPE, SIG_IGN);
    if (s.load) RunLoad(s);
    if (s.rank) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-games-rank-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 1;
        auto sqlite = games::OpenDatabase("", pattern);
        if (s.rankOn != "postgresql") RankBench("SQLite", *sqlite, s.rankPlayers);
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
        // The cluster is asked for only when PostgreSQL is wanted; without one, that half of the
        // rank run is left out.
        auto* cluster = s.rankOn != "sqlite" ? games::testing::PostgresCluster::Shared() : nullptr;
        if (cluster) {
            const auto session = games::OpenDatabase(cluster->Url(), "")->Connect();
            // The load run uses this same cluster, and its accounts and scores would mix with the
            // board. With the tables gone, FillBoard sets up the schema afresh and the counts
            // cover its rows alone.
            session->Execute(
                "DROP TABLE IF EXISTS accounts, revoked_secrets, events, board_scores, bucket_counts, "
                "achievements,"
                " counters, progress, transfer_codes, schema_migrations");
            auto postgres = games::OpenDatabase(cluster->Url(), "");
            RankBench("PostgreSQL", *postgres, s.rankPlayers);
        }
    }
    return 0;
}
