// The games server as a separate process, for the tests that need a real one: started with its
// options, its port read from the first line it prints, stopped or killed outright.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace games::testing {

class ServerProcess {
  public:
    ServerProcess() = default;
    ~ServerProcess() { Kill(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server and waits (at most `waitMs`) for it to say where it listens; false otherwise.
    bool Start(const std::vector<std::string>& options, int waitMs = 10000) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], 1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            std::vector<std::string> words{QV_GAMES_SERVER};
            words.insert(words.end(), options.begin(), options.end());
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, waitMs) <= 0 || read(out[0], &c, 1) != 1) break;
            line += c;
        }
        close(out[0]);
        const auto colon = line.rfind(':');
        if (line.rfind("listening ", 0) != 0 || colon == std::string::npos) {
            Kill();
            return false;
        }
        port = std::stoi(line.substr(colon + 1));
        return true;
    }

    // SIGKILL: no chance to finish anything.
    void Kill() {
        if (_pid <= 0) return;
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

    // SIGTERM, and the exit status it ended with.
    int Stop() {
        if (_pid <= 0) return -1;
        kill(_pid, SIGTERM);
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t Pid() const { return _pid; }
    int port = 0;

  private:
    pid_t _pid = -1;
};

}  // namespace games::testing
