/*
 * Runs a private PostgreSQL server through shell commands and keeps it for the life of the
 * process. The first call of Shared goes through Launch, where each step relies on fields set by
 * earlier ones: binaries, owner, folder, port, then the URL. Start and Stop build their commands
 * from the same fields, so they need a cluster already laid out by Launch.
 */
#include "server/tests/postgres_cluster.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "server/store/database.hpp"
#include "server/tests/free_port.hpp"

namespace games::testing {

namespace {

std::string& Reason() {
    static std::string reason;
    return reason;
}

// Paths are compared as text, so of 15 and 17 the folder of 17 wins. With `ec` passed, a missing
// folder gives an empty result instead of throwing.
std::string FindBinaries() {
    std::error_code ec;
    std::string best;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto initdb = entry.path() / "bin" / "initdb";
        if (std::filesystem::exists(initdb, ec) && entry.path().string() > best) best = entry.path().string();
    }
    return best.empty() ? std::string{} : best + "/bin";
}

// Closes the quote, adds an escaped one and reopens: it's becomes 'it'\''s'. Start's options are
// quoted here once, and again inside the whole command when there is an owner.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

const std::string& PostgresCluster::WhyNot() {
    return Reason();
}

PostgresCluster* PostgresCluster::Shared() {
    // Initialised once, so a failed launch is remembered as null and not tried again.
    static std::unique_ptr<PostgresCluster> cluster = [] {
        std::unique_ptr<PostgresCluster> c(new PostgresCluster());
        if (!c->Launch()) c.reset();
        return c;
    }();
    return cluster.get();
}

int PostgresCluster::RunAsOwner(const std::string& command) const {
    const std::string line =
        _owner.empty() ? command : "runuser -u " + _owner + " -- sh -c " + Quoted(command);
    return std::system((line + " >/dev/null 2>&1").c_str());
}

bool PostgresCluster::Launch() {
    _bin = FindBinaries();
    if (_bin.empty()) {
        Reason() = "no PostgreSQL server binaries under /usr/lib/postgresql";
        return false;
    }
    // The server refuses to run as root: the cluster belongs to an unprivileged user.
    if (geteuid() == 0) {
        for (const char* user : {"postgres", "nobody"})
            if (getpwnam(user)) {
                _owner = user;
                break;
            }
        if (_owner.empty()) {
            Reason() = "running as root with no unprivileged user to run PostgreSQL";
            return false;
        }
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    _folder = pattern;
    // mkdtemp makes the folder for its creator alone; without the chown, initdb running as the
    // owner could not write there.
    if (!_owner.empty()) {
        const passwd* user = getpwnam(_owner.c_str());
        if (chown(_folder.c_str(), user->pw_uid, user->pw_gid) != 0) return false;
    }
    if (RunAsOwner(_bin + "/initdb -D " + _folder + "/data -U qv --auth=trust -E UTF8 --no-sync") != 0) {
        Reason() = "initdb failed";
        return false;
    }
    // Picked once and kept, so the URL still holds after a restart.
    _port = FreeLoopbackPort();
    if (!Start()) {
        Reason() = "the server did not start";
        return false;
    }
    RunAsOwner(_bin + "/createdb -h 127.0.0.1 -p " + std::to_string(_port) + " -U qv games");
    _url = "postgresql://qv@127.0.0.1:" + std::to_string(_port) + "/games";
    return true;
}

bool PostgresCluster::Start() {
    // fsync off: the tests kill the games server, never the machine.
    const std::string options = "-p " + std::to_string(_port) + " -k " + _folder +
                                " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200";
    return RunAsOwner(_bin + "/pg_ctl -D " + _folder + "/data -l " + _folder + "/log -w -t 60 -o " +
                      Quoted(options) + " start") == 0;
}

bool PostgresCluster::Stop() {
    return RunAsOwner(_bin + "/pg_ctl -D " + _folder + "/data -m fast -w stop") == 0;
}

bool PostgresCluster::Restart() {
    return Stop() && Start();
}

// An immediate stop skips the shutdown checkpoint, as the data is deleted next; -w waits for the
// server to end first.
PostgresCluster::~PostgresCluster() {
    RunAsOwner(_bin + "/pg_ctl -D " + _folder + "/data -m immediate -w stop");
    std::error_code ec;
    std::filesystem::remove_all(_folder, ec);
}

}  // namespace games::testing
