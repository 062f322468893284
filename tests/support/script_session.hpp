// A headless game driven line by line over a pipe (`--script -`), for tests whose outcome waits on
// something outside the game's virtual time, such as a server's answer: the test sends a command, reads
// what the game printed, and decides what to send next.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class ScriptSession {
  public:
    // program: the game and its arguments; "--script -" is added.
    explicit ScriptSession(std::vector<std::string> program) {
        program.insert(program.end(), {"--script", "-"});
        int in[2], out[2];
        if (pipe(in) != 0) return;
        if (pipe(out) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        _pid = fork();
        if (_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            alarm(120);
            std::vector<char*> argv;
            for (auto& a : program) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        _to = in[1];
        _from = out[0];
        if (_pid < 0) Close();
    }
    ~ScriptSession() { Finish(); }
    ScriptSession(const ScriptSession&) = delete;
    ScriptSession& operator=(const ScriptSession&) = delete;

    bool Send(const std::string& line) {
        const std::string text = line + "\n";
        return _to >= 0 && write(_to, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // The next line the game printed; nothing once its output ended or after `seconds`.
    std::optional<std::string> ReadLine(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            if (const auto end = _buffer.find('\n'); end != std::string::npos) {
                std::string line = _buffer.substr(0, end);
                _buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (_from < 0 || left.count() <= 0) return std::nullopt;
            pollfd ready{_from, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t n = read(_from, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            _buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Ends the script and returns the game's exit status (-1 if it did not run or was killed).
    int Finish() {
        if (_to >= 0) close(_to);
        _to = -1;
        int status = 0;
        const bool waited = _pid > 0 && waitpid(_pid, &status, 0) == _pid;
        _pid = -1;
        Close();
        return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    void Close() {
        if (_to >= 0) close(_to);
        if (_from >= 0) close(_from);
        _to = _from = -1;
    }

    pid_t _pid = -1;
    int _to = -1, _from = -1;
    std::string _buffer;
};

}  // namespace testing_support
