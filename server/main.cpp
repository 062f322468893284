// qv-games-server: the games service of the homes that have no phone's, over SQLite in its data
// folder or a shared PostgreSQL.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "build_settings.hpp"
#include "cli/command_line.hpp"
#include "server/games_api.hpp"
#include "server/http/tls_context.hpp"
#include "server/store/schema.hpp"

namespace {

const char* USAGE =
    "usage: qv-games-server [options]\n"
    "  (a value may also be given as --option=VALUE)\n"
    "  --listen ADDRESS       127.0.0.1:PORT or [::1]:PORT to listen on (default 127.0.0.1:8790;\n"
    "                         port 0 picks a free one)\n"
    "  --data-dir DIR         folder of the SQLite database games.sqlite3, made at the first start\n"
    "                         (default ./games-data)\n"
    "  --database URL         a postgresql://USER@HOST:PORT/NAME address: use PostgreSQL instead\n"
    "  --cert FILE --key FILE speak HTTPS with this certificate chain and key (for development and\n"
    "                         tests; behind nginx the server speaks plain HTTP on loopback)\n"
    "  --workers N            requests served at once (default 8)\n"
    "  --rate-address N       requests a second from one address (default 50)\n"
    "  --rate-account N       requests a second for one account (default 10)\n"
    "  --rate-signups N       new accounts and transfers a minute from one address (default 10)\n"
    "  --log                  one line a request on stderr: method, path, status, time\n"
    "  -h, --help             this text\n"
    "  --version              the version\n"
    "The first line on standard output is \"listening ADDRESS:PORT\" once the server takes requests.\n";

// Defaults apply when an option is absent. Two empty strings act as switches: an empty database
// selects SQLite in dataDir, and an empty cert selects plain HTTP.
struct Config {
    http::ListenAddress listen{"127.0.0.1", 8790};
    std::string dataDir = "games-data";
    std::string database;
    std::string cert, key;
    int workers = 8;
    games::ApiLimits limits;
    bool log = false;
    bool help = false;
    bool version = false;
};

// The handlers write into the local config by reference while Parse runs, so a check on a
// combination of options has to wait until Parse has returned.
Config ParseArgs(int argc, char** argv) {
    Config c;
    auto text = [](std::string& field) { return [&field](const std::string& v) { field = v; }; };
    cli::CommandLine line;
    line.Flag(
            "--help", [&] { c.help = true; }, 'h')
        .Flag("--version", [&] { c.version = true; })
        .Flag("--log", [&] { c.log = true; })
        .Value("--listen",
               [&](const std::string& v) {
                   const auto address = http::ParseLoopbackAddress(v);
                   if (!address) throw cli::BadValue("only a loopback address: 127.0.0.1:PORT or [::1]:PORT");
                   c.listen = *address;
               })
        .Value("--data-dir", text(c.dataDir))
        .Value("--database",
               [&](const std::string& v) {
                   // rfind with start position 0 can match only at the front, so this is a prefix
                   // test. The rest of the address is not examined here.
                   if (v.rfind("postgresql://", 0) != 0 && v.rfind("postgres://", 0) != 0)
                       throw cli::BadValue("a postgresql:// address");
                   c.database = v;
               })
        .Value("--cert", text(c.cert))
        .Value("--key", text(c.key))
        .Value("--workers",
               [&](const std::string& v) { c.workers = static_cast<int>(cli::ReadWhole(v, 1, 256)); })
        .Value("--rate-address",
               [&](const std::string& v) { c.limits.addressPerSecond = cli::ReadReal(v, 0.01, 1e7); })
        .Value("--rate-account",
               [&](const std::string& v) { c.limits.accountPerSecond = cli::ReadReal(v, 0.01, 1e7); })
        .Value("--rate-signups",
               [&](const std::string& v) { c.limits.signupsPerMinute = cli::ReadReal(v, 0.01, 1e7); });
    cli::RefuseWords(line.Parse(argc, argv));
    // The two tests differ exactly when one of the pair is missing. Code after this can therefore
    // look at cert alone to choose HTTPS.
    if (c.cert.empty() != c.key.empty()) throw cli::UsageError("--cert and --key go together");
    return c;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// create_directories also makes missing parents and reports no error for a folder that already
// exists, so this works on a later start too. The mode 0700 is set on an existing folder as well.
bool MakeDataDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return false;
    chmod(dir.c_str(), 0700);
    return std::filesystem::is_directory(dir, ec);
}

}  // namespace

int main(int argc, char** argv) {
    Config config;
    try {
        config = ParseArgs(argc, argv);
    } catch (const cli::UsageError& e) {
        std::cerr << "qv-games-server: " << e.what() << "\nTry 'qv-games-server --help'.\n";
        return 2;
    }
    // Help and version are answered before any folder, database or socket is touched. Help wins if
    // both are given.
    if (config.help) {
        std::cout << USAGE;
        return 0;
    }
    if (config.version) {
        std::cout << "qv-games-server " << settings::VERSION << "\n";
        return 0;
    }
    // SIGINT and SIGTERM are taken by a thread of their own below; every other thread blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit the mask of the thread that starts them, so this has to come before
    // anything that may start one. A thread with the signals unblocked could receive SIGTERM with
    // its default action, which ends the process without Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Without this, writing to a connection the client has closed could kill the process; with it,
    // the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    if (config.database.empty() && !MakeDataDir(config.dataDir)) {
        std::cerr << "qv-games-server: cannot make the data folder " << config.dataDir << "\n";
        return 1;
    }
    const auto database = games::OpenDatabase(config.database, config.dataDir);
    // Migration finishes before the server listens, so no request runs beside it. The session's
    // scope ends with this block.
    try {
        const auto session = database->Connect();
        games::MigrateSchema(*session, NowMs());
    } catch (const games::StoreError& e) {
        std::cerr << "qv-games-server: " << database->Describe() << ": " << e.what() << "\n";
        return 1;
    }
    http::TlsContext tls;
    if (!config.cert.empty()) {
        tls = http::MakeServerTlsContext(config.cert, config.key);
        if (!tls) return 1;
    }
    games::GamesApi api(*database, config.limits, NowMs);
    api.SetLogging(config.log);
    http::HttpServerOptions options;
    options.workers = config.workers;
    // Only a raw pointer is handed over, so tls must outlive the server; being declared earlier,
    // it is destroyed later.
    options.tls = tls.get();
    http::HttpServer server(api, options);
    if (!server.Listen(config.listen)) {
        std::cerr << "qv-games-server: cannot listen on " << config.listen.host << ":" << config.listen.port
                  << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    // sigwait hands over a blocked signal as an ordinary result, so Stop runs in a normal thread,
    // free of the limits on signal handlers. A signal sent to the process during startup stays
    // pending until this thread waits for it.
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    });
    stopper.detach();
    std::cerr << "qv-games-server: " << database->Describe() << (tls ? ", HTTPS" : ", HTTP") << "\n";
    // The brackets keep the colons of the IPv6 host apart from the one before the port, as in
    // "[::1]:8790".
    const std::string host = config.listen.host == "::1" ? "[::1]" : config.listen.host;
    // The port is asked of the server because the configured one may be 0. std::endl flushes, so a
    // program reading through a pipe sees the line at once.
    std::cout << "listening " << host << ":" << server.Port() << std::endl;
    server.Run();
    return 0;
}
