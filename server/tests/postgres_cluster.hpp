// A throw-away PostgreSQL for the tests: Debian's server binaries, a cluster in a temporary folder made
// and run by an unprivileged user (the postgres user when the tests run as root), listening on a free
// loopback port. One cluster serves a whole test run; each test gets its tables emptied.
#pragma once

#include <optional>
#include <string>

namespace games::testing {

class PostgresCluster {
  public:
    // The cluster of this run, started at the first call; nothing when the machine has no PostgreSQL
    // server binaries (the reason is in `WhyNot`).
    static PostgresCluster* Shared();
    static const std::string& WhyNot();

    ~PostgresCluster();
    const std::string& Url() const { return _url; }  // of the database "games"
    int Port() const { return _port; }

    // Stops the server (fast shutdown: sessions are cut) and starts it again on the same port.
    bool Restart();
    bool Stop();
    bool Start();

  private:
    PostgresCluster() = default;
    bool Launch();
    int RunAsOwner(const std::string& command) const;

    std::string _bin, _folder, _owner, _url;
    int _port = 0;
};

}  // namespace games::testing
