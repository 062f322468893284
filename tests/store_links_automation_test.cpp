// The store buttons in a headless run: the addresses are logged, and no program is started, not even
// the desktop's handler that a real window would use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "build_settings.hpp"
#include "support/program_run.hpp"

namespace {

namespace fs = std::filesystem;

// The settings popup sits over the machine's centre, its two store buttons below the middle.
constexpr const char* SCRIPT =
    "wait 2\n"
    "tap 270 518\nwait 1\n"  // settings
    "tap 0 -26\nwait 0.5\n"  // MORE GAMES
    "tap 0 -266\nwait 0.5\n"  // WRITE A REVIEW
    "state -\nquit\n";

TEST(StoreLinksAutomationTest, HeadlessTapsStartNoProgramAndLogTheAddresses) {
    if (std::string(settings::WEB_REVIEW_URL).empty() || std::string(settings::WEB_DEVELOPER_URL).empty())
        GTEST_SKIP() << "this build names no store pages";
    program::TempFolder work;
    const fs::path bin = work.path / "bin", started = work.path / "started";
    fs::create_directories(bin);
    // A handler that would leave a mark if anything started it.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << started.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    std::ofstream(work.path / "script.txt") << SCRIPT;

    program::Command command;
    command.args = {program::PATH, "--headless", "--data-dir", (work.path / "data").string(), "--script",
                    (work.path / "script.txt").string(), "--cross-url", program::LOOPBACK_CROSS_URL};
    command.inChild = [&bin] {
        const char* path = std::getenv("PATH");
        return setenv("PATH", (bin.string() + ":" + (path ? path : "")).c_str(), 1) == 0;
    };
    const program::Output run = program::Execute(work.path, command);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(program::Value(run.out, "popups").find("settings"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(started)) << "a program was started: " << program::ReadAll(started);
    for (const std::string url : {settings::WEB_DEVELOPER_URL, settings::WEB_REVIEW_URL})
        EXPECT_NE(run.err.find("Would open " + url), std::string::npos) << run.err;
}

}  // namespace
