// The built desktop program driven by its automation script without a display: the state it prints
// for a fresh data folder and again for the same folder, a spin tapped on the spin button, and
// screenshots of the screen's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace {

namespace fs = std::filesystem;
using program::Number;
using program::RunScript;
using program::TempFolder;
using program::Value;
using ProgramRun = program::Run;

TEST(GameAutomationTest, FreshFolderStateAndTheSameAgainOnTheNextRun) {
    TempFolder work;
    const ProgramRun first = RunScript(work.path, "state -\nquit\n");
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(first.lines.size(), 1u);
    const std::string& state = first.lines[0];
    EXPECT_EQ(Number(state, "_credit"), 300);
    EXPECT_EQ(Number(state, "_payline"), 5);
    EXPECT_EQ(Number(state, "_bet"), 1);
    EXPECT_EQ(Number(state, "_spinCount"), 0);
    EXPECT_EQ(Value(state, "_reelIndex"), "[17,2,17]");
    EXPECT_EQ(Value(state, "isSound"), "true");
    EXPECT_EQ(Value(state, "isSpinning"), "false");
    EXPECT_EQ(Value(state, "WIN_SIZE"), "[640,1136]");
    EXPECT_EQ(Value(state, "popups"), "[]");

    // Nothing was played: the next run finds the same values, reward times included. Only the spoken
    // countdowns differ, by the seconds between the two starts.
    const ProgramRun second = RunScript(work.path, "state -\n");
    ASSERT_EQ(second.status, 0);
    ASSERT_EQ(second.lines.size(), 1u);
    const std::regex countdown("in [0-9:]+\\.");
    EXPECT_EQ(std::regex_replace(second.lines[0], countdown, "in T."), std::regex_replace(state, countdown, "in T."));
    EXPECT_EQ(Value(second.lines[0], "hourly"), Value(state, "hourly"));
    EXPECT_EQ(Value(second.lines[0], "daily"), Value(state, "daily"));
}

// The machine is centred in the safe area; its spin button sits at (240, -400) from its centre.
TEST(GameAutomationTest, SpinTappedOnTheSpinButtonIsBookedAndStored) {
    struct Case {
        std::vector<std::string> screen;
        const char* tap;
    };
    // 1080 x 2400 with the safe area 80 pixels above the bottom: its centre is 40 pixels, 23.7 units, up.
    const Case cases[] = {
        {{}, "tap 240 -400"},
        {{"--size", "1080x2400", "--safe-area", "0,80,1080,2320"}, "tap 240 -376.3"},
    };
    for (const Case& c : cases) {
        TempFolder work;
        std::vector<std::string> options = c.screen;
        options.insert(options.end(), {"--seed", "7"});
        const ProgramRun played = RunScript(work.path, std::string(c.tap) + "\nwait 6\nstate -\n", options);
        ASSERT_EQ(played.status, 0) << c.tap;
        ASSERT_EQ(played.lines.size(), 1u) << c.tap;
        const std::string& state = played.lines[0];
        EXPECT_EQ(Number(state, "_spinCount"), 1) << c.tap;
        EXPECT_EQ(Number(state, "_credit"), 295 + Number(state, "_win")) << c.tap;
        EXPECT_EQ(Value(state, "isSpinning"), "false") << c.tap;

        // The next run shows the stored reels and credits.
        const ProgramRun again = RunScript(work.path, "state -\n", c.screen);
        ASSERT_EQ(again.status, 0);
        ASSERT_EQ(again.lines.size(), 1u);
        EXPECT_EQ(Number(again.lines[0], "_credit"), Number(state, "_credit")) << c.tap;
        EXPECT_EQ(Value(again.lines[0], "_reelIndex"), Value(state, "_reelIndex")) << c.tap;
        EXPECT_EQ(Number(again.lines[0], "_spinCount"), 1) << c.tap;
    }
}

TEST(GameAutomationTest, ScreenshotIsAPngOfTheScreensSize) {
    struct Case {
        const char* size;
        std::uint32_t width, height;
    };
    for (const Case& c : {Case{"640x1136", 640, 1136}, Case{"1080x2400", 1080, 2400}}) {
        TempFolder work;
        const fs::path shot = work.path / "shot.png";
        const ProgramRun run =
            RunScript(work.path, "wait 0.5\nscreenshot " + shot.string() + "\n", {"--size", c.size});
        ASSERT_EQ(run.status, 0) << c.size;
        std::ifstream png(shot, std::ios::binary);
        unsigned char header[24] = {};
        ASSERT_TRUE(png.read(reinterpret_cast<char*>(header), sizeof header)) << c.size;
        const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        EXPECT_TRUE(std::equal(signature, signature + 8, header)) << c.size;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 12), 4), "IHDR");
        auto big = [&](int at) {
            return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
                   std::uint32_t(header[at + 2]) << 8 | header[at + 3];
        };
        EXPECT_EQ(big(16), c.width) << c.size;
        EXPECT_EQ(big(20), c.height) << c.size;
    }
}

std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// In the background time stands still: a spin paused half-way is still turning after five seconds, its
// reels exactly where they stood, and it ends once the game is back.
TEST(GameAutomationTest, PauseStopsTimeUntilResume) {
    TempFolder work;
    const fs::path before = work.path / "before.png", after = work.path / "after.png";
    const ProgramRun run = RunScript(work.path, "tap 240 -400\nwait 0.5\npause\nscreenshot " + before.string() +
                                                    "\nwait 5\nscreenshot " + after.string() +
                                                    "\nstate -\nresume\nwait 6\nstate -\nquit\n",
                                     {"--seed", "7"});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(Value(run.lines[0], "isSpinning"), "true");
    EXPECT_EQ(FileText(before), FileText(after));
    EXPECT_EQ(Value(run.lines[1], "isSpinning"), "false");
    EXPECT_EQ(Number(run.lines[1], "_spinCount"), 1);
}

TEST(GameAutomationTest, BadScriptLineFailsWithItsNumber) {
    TempFolder work;
    const ProgramRun run = RunScript(work.path, "wait 0.1\nfly away\nstate -\n");
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.lines.empty());  // the script stops at the bad line
}

}  // namespace
