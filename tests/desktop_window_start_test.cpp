// The windowed program started for timing: it runs the asked number of frames, then quits as a
// player's close would (the preferences are saved); a count that is not a whole number from 1 is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace {

int RunWindow(const std::filesystem::path& data, const std::string& frames) {
    std::vector<std::string> args = {program::PATH,
                                     "--data-dir",
                                     data.string(),
                                     "--quit-after-frames",
                                     frames,
                                     "--cross-url",
                                     program::LOOPBACK_CROSS_URL};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        alarm(30);  // a window that never closes ends the run as a failure, not a hang
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DesktopWindowStartTest, QuitsAfterTheFramesAskedForAndRefusesBadCounts) {
    struct Case {
        const char* frames;
        int status;
        bool saved;
    };
    const Case cases[] = {
        {"1", 0, true}, {"3", 0, true}, {"0", 2, false}, {"two", 2, false}, {"2x", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        program::TempFolder work;
        EXPECT_EQ(RunWindow(work.path, c.frames), c.status);
        EXPECT_EQ(std::filesystem::exists(work.path / "preferences.dat"), c.saved);
    }
}

}  // namespace
