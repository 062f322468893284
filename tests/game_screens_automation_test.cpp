// The popups through the desktop program's automation script: the hourly reward collected after its
// time and the sound switched off, both still so on the next run.
#include <gtest/gtest.h>

#include "support/program_run.hpp"

namespace {

// Without a banner (no fill) the banner strip keeps its estimate of 100 units, so every popup is
// centred 50 units above the screen's centre. The free-credits button sits at (-250, -400), the
// settings button at (270, 518); in the popups: hourly (0, 50), close (270, 300) and (270, 390),
// the sound switch (0, 230).
const std::vector<std::string> NO_ADS = {"--stand-in", "ads=no-fill", "--seed", "3"};

TEST(GameScreensAutomationTest, HourlyRewardCollectedAfterItsTimeAndKept) {
    program::TempFolder work;
    const auto run = program::RunScript(work.path,
                                        "wait 1\nclock +360\ntap -250 -400\nwait 0.5\nstate -\n"
                                        "tap 0 100\nstate -\nwait 4\ntap 270 350\nwait 0.5\nstate -\nquit\n",
                                        NO_ADS);
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    const auto& opened = run.lines[0];
    EXPECT_EQ(program::Value(opened, "BANNER_HEIGHT"), "100");
    EXPECT_NE(program::Value(opened, "popups").find("\"freeCredits\""), std::string::npos);
    EXPECT_EQ(program::Value(opened, "isHourly"), "true");
    EXPECT_EQ(program::Value(opened, "isDaily"), "false");

    const auto& collected = run.lines[1];
    EXPECT_EQ(program::Number(collected, "_credit"), 330);
    EXPECT_EQ(program::Value(collected, "isHourly"), "false");
    EXPECT_NE(program::Value(collected, "hourly"), program::Value(opened, "hourly"));

    EXPECT_EQ(program::Value(run.lines[2], "popups"), "[]");

    const auto again = program::RunScript(work.path, "state -\n", NO_ADS);
    ASSERT_EQ(again.lines.size(), 1u);
    EXPECT_EQ(program::Number(again.lines[0], "_credit"), 330);
    EXPECT_EQ(program::Value(again.lines[0], "hourly"), program::Value(collected, "hourly"));
}

TEST(GameScreensAutomationTest, SoundSwitchedOffInSettingsStaysOff) {
    program::TempFolder work;
    const auto run = program::RunScript(
        work.path,
        "wait 1\ntap 270 518\nwait 0.5\nstate -\ntap 0 280\nstate -\ntap 270 440\nwait 0.5\nstate -\n",
        NO_ADS);
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_NE(program::Value(run.lines[0], "popups").find("\"settings\""), std::string::npos);
    EXPECT_EQ(program::Value(run.lines[0], "isSound"), "true");
    EXPECT_EQ(program::Value(run.lines[1], "isSound"), "false");
    EXPECT_EQ(program::Value(run.lines[2], "popups"), "[]");

    const auto again = program::RunScript(work.path, "state -\n", NO_ADS);
    ASSERT_EQ(again.lines.size(), 1u);
    EXPECT_EQ(program::Value(again.lines[0], "isSound"), "false");
}

}  // namespace
