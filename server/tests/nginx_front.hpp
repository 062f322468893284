// Debian's nginx in front of games servers, as production runs them: TLS on a free loopback port, the
// project's own location snippet, an upstream of the given servers. For the tests and the benchmark.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "server/tests/free_port.hpp"

namespace games::testing {

inline constexpr const char* NGINX = "/usr/sbin/nginx";

class NginxFront {
  public:
    // nginx on a free loopback port with TLS, the games location of `hostDir` in its server block and an
    // upstream of `servers`; false when it does not answer within five seconds.
    bool Start(const std::filesystem::path& dir, const std::string& certs, const std::vector<int>& servers,
               const std::string& hostDir) {
        port = FreeLoopbackPort();
        const auto temp = [&](const char* name) {
            return std::string(name) + "_temp_path " + (dir / name).string() + ";\n";
        };
        std::string upstream = "upstream quorvex_games {\n";
        for (int p : servers) upstream += "  server 127.0.0.1:" + std::to_string(p) + ";\n";
        upstream += "  keepalive 64;\n}\n";
        std::ofstream conf(dir / "nginx.conf");
        conf << "daemon off;\nmaster_process off;\npid " << (dir / "nginx.pid").string() << ";\nerror_log "
             << (dir / "error.log").string()
             << " warn;\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n  "
             << temp("client_body") << temp("proxy") << temp("fastcgi") << temp("uwsgi") << temp("scgi")
             << upstream
             // Every client here comes from 127.0.0.1, so nginx's own limit is set out of the way.
             << "  limit_req_zone $binary_remote_addr zone=quorvex_games:1m rate=100000r/s;\n"
             << "  server {\n    listen 127.0.0.1:" << port << " ssl;\n    ssl_certificate " << certs
             << "/server.pem;\n    ssl_certificate_key " << certs << "/server.key;\n    include " << hostDir
             << "/quorvex-games.conf;\n  }\n}\n";
        conf.close();
        _pid = fork();
        if (_pid == 0) {
            const std::string prefix = dir.string(), file = (dir / "nginx.conf").string(),
                              log = (dir / "error.log").string();
            execl(NGINX, "nginx", "-p", prefix.c_str(), "-e", log.c_str(), "-c", file.c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 250; ++i) {
            if (IsListening(port)) return true;
            int status;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    ~NginxFront() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    int port = 0;
    pid_t Pid() const { return _pid; }

  private:
    pid_t _pid = -1;
};

}  // namespace games::testing
