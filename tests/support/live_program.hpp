// A program run headless on a script it reads from a pipe, its output read line by line from another,
// so that a test can act between two lines (kill it, change its disk) and read each state as it comes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace program {

class LiveProgram {
  public:
    // `args` starts with the program; `env` holds NAME=VALUE pairs added for it; its standard error
    // goes to `errFile`.
    explicit LiveProgram(std::vector<std::string> args, const std::vector<std::string>& env = {},
                         const std::filesystem::path& errFile = "/dev/null") {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        _pid = fork();
        if (_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, STDERR_FILENO);
            close(in[1]);
            close(out[0]);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            for (const auto& pair : env) putenv(strdup(pair.c_str()));
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        _in = in[1];
        _out = out[0];
    }
    ~LiveProgram() {
        Kill();
        close(_in);
        close(_out);
    }
    LiveProgram(const LiveProgram&) = delete;
    LiveProgram& operator=(const LiveProgram&) = delete;

    void Send(const std::string& script) {
        std::size_t done = 0;
        while (done < script.size()) {
            const ssize_t n = write(_in, script.data() + done, script.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    // The next line of output; empty when none came within the time or the program ended.
    std::string ReadLine(int timeoutMs = 10000) {
        for (;;) {
            if (const auto eol = _buffer.find('\n'); eol != std::string::npos) {
                std::string line = _buffer.substr(0, eol);
                _buffer.erase(0, eol + 1);
                return line;
            }
            pollfd ready{_out, POLLIN, 0};
            if (poll(&ready, 1, timeoutMs) <= 0) return {};
            char chunk[4096];
            const ssize_t n = read(_out, chunk, sizeof chunk);
            if (n <= 0) return {};
            _buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // True when the program was still running and the kill ended it.
    bool Kill() {
        if (_pid <= 0) return false;
        ::kill(_pid, SIGKILL);
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Says "quit" and returns the exit code (-1 when it did not exit by itself).
    int Quit() {
        Send("quit\n");
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid() const { return _pid; }

  private:
    pid_t _pid = -1;
    int _in = -1;
    int _out = -1;
    std::string _buffer;
};

}  // namespace program
