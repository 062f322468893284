// Runs the built desktop program headless with an automation script in a throw-away folder, and
// reads values out of the one-line JSON that its `state -` command prints.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace program {

namespace fs = std::filesystem;

inline const std::string PATH = std::string(QV_BINARY_DIR) + "/bin/quorvex";
inline const std::string PAR_PATH = std::string(QV_BINARY_DIR) + "/tools/qv-par/qv-par";
inline const std::string PROMO_SERVER_PATH =
    std::string(QV_BINARY_DIR) + "/tools/promo-server/qv-promo-server";

// The promotion address every run is given unless a test names its own: a closed port on loopback, so
// that a start that asks for a promotion is refused at once and nothing is looked up by name.
inline const std::string LOOPBACK_CROSS_URL = "https://127.0.0.1:9/cross/?title=morvane.qv";

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "qv-program-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path path;
};

struct Run {
    int status = -1;
    std::vector<std::string> lines;  // standard output, line by line
};

// Runs `program` (the command that starts the game, e.g. {PATH}) on the data folder work/data with
// `script`; its output is kept in a file of work.
inline Run RunProgramScript(const std::vector<std::string>& program, const fs::path& work,
                            const std::string& script, std::vector<std::string> extra = {}) {
    static int count = 0;
    const fs::path scriptFile = work / ("script" + std::to_string(++count) + ".txt");
    const fs::path outFile = work / ("out" + std::to_string(count) + ".txt");
    std::ofstream(scriptFile) << script;
    std::vector<std::string> args = program;
    args.insert(args.end(),
                {"--headless", "--data-dir", (work / "data").string(), "--script", scriptFile.string()});
    args.insert(args.end(), extra.begin(), extra.end());
    if (std::find(extra.begin(), extra.end(), "--cross-url") == extra.end()) {
        args.insert(args.end(), {"--cross-url", LOOPBACK_CROSS_URL});
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    Run run;
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(outFile.c_str(), "w", stdout)) _exit(126);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream out(outFile);
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    return run;
}

inline Run RunScript(const fs::path& work, const std::string& script, std::vector<std::string> extra = {}) {
    return RunProgramScript({PATH}, work, script, std::move(extra));
}

// A program run with its own arguments and environment, its standard error kept apart.
struct Command {
    std::vector<std::string> args;   // the program first
    std::vector<std::string> unset;  // environment variables removed for this run
    std::function<bool()> inChild;   // runs in the child before the program; false: exit 125
};

struct Output {
    int status = -1;  // exit code; -1 when killed by a signal
    std::string out, err;
};

inline std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the command with the headless drivers chosen and a minute's alarm, so a program that would run
// for ever ends as a failed test instead of a hung one.
inline Output Execute(const fs::path& work, const Command& command) {
    static int count = 0;
    const fs::path outFile = work / ("stdout" + std::to_string(++count) + ".txt");
    const fs::path errFile = work / ("stderr" + std::to_string(count) + ".txt");
    std::vector<std::string> args = command.args;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(outFile.c_str(), "w", stdout) || !freopen(errFile.c_str(), "w", stderr)) _exit(126);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const auto& name : command.unset) unsetenv(name.c_str());
        if (command.inChild && !command.inChild()) _exit(125);
        alarm(60);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(outFile), ReadAll(errFile)};
}

inline Output Execute(const fs::path& work, const std::vector<std::string>& args) {
    return Execute(work, Command{args, {}, nullptr});
}

// The text of a key's value in a one-line JSON object: a number, a quoted text or a flat array.
inline std::string Value(const std::string& json, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    const auto at = json.find(marker);
    if (at == std::string::npos) return "<missing " + key + ">";
    const auto begin = at + marker.size();
    if (json[begin] == '[') return json.substr(begin, json.find(']', begin) - begin + 1);
    if (json[begin] == '"') return json.substr(begin, json.find('"', begin + 1) - begin + 1);
    return json.substr(begin, json.find_first_of(",}", begin) - begin);
}

inline long Number(const std::string& json, const std::string& key) {
    return std::stol(Value(json, key));
}

}  // namespace program
