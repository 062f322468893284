// The desktop program with its service stand-ins, driven headless by its automation script: the
// free-credits video watched to the end and collected without an ad between screens, the settings
// screen closed through an interstitial, the banner at the bottom, the notification schedule on disk.
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.hpp"

// Handed to posix_spawn so that the program runs with the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string PROGRAM = program::PATH;

// The status is the raw value from waitpid, not the exit code. It is 0 only after a normal exit
// with code 0, and stays -1 if the program could not be spawned.
struct ProgramRun {
    int status = -1;
    std::vector<std::string> lines;
};

// Each test gets its own folder, removed afterwards. Within a test, successive runs share the data
// folder, so a later run finds what an earlier one saved.
class ServicesAutomationTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program to its end and returns its standard output line by line. A script also
    // switches on headless mode; without one, the program gets just the folder, the address and
    // the caller's arguments. Output goes to a file, so nothing has to drain a pipe while this
    // waits.
    ProgramRun Quorvex(std::vector<std::string> args, const std::string& script = {}) {
        const auto scriptFile = dir / "script.txt";
        const auto outFile = dir / "out.txt";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the program starts.
        std::ofstream(scriptFile) << script;
        std::vector<std::string> all = {PROGRAM, "--data-dir", (dir / "data").string(), "--cross-url",
                                        program::LOOPBACK_CROSS_URL};
        if (!script.empty()) all.insert(all.end(), {"--headless", "--script", scriptFile.string()});
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // These pointers refer to the strings in the list above, which must not change again
        // before the spawn.
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_TRUNC matters because every run in a test writes to the same file; a shorter output
        // would otherwise keep the tail of the previous one.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ProgramRun run;
        // posix_spawn returns an error number rather than setting errno, and 0 means a process
        // exists to wait for. The wait has no time limit, so a script has to end by itself.
        if (posix_spawn(&pid, PROGRAM.c_str(), &actions, nullptr, argv.data(), environ) == 0)
            waitpid(pid, &run.status, 0);
        posix_spawn_file_actions_destroy(&actions);
        std::ifstream out(outFile);
        for (std::string line; std::getline(out, line);) run.lines.push_back(line);
        return run;
    }

    // The value text of a key in one state line ("_credit" -> "325", "popups" -> ["alert"]).
    static std::string Value(const std::string& state, const std::string& key) {
        // This is a text search, not a JSON parser: it suits numbers, plain words and flat arrays.
        // A key that is absent gives an empty string.
        const auto at = state.find("\"" + key + "\":");
        if (at == std::string::npos) return {};
        // Skips the key, its two quotes and the colon.
        const auto start = at + key.size() + 3;
        // An array keeps its closing bracket, hence the + 1; any other value ends before the next
        // comma or brace.
        const auto end = state[start] == '[' ? state.find(']', start) + 1 : state.find_first_of(",}", start);
        return state.substr(start, end - start);
    }

    static SDL_Color Pixel(const fs::path& png, int x, int y) {
        SDL_Surface* loaded = IMG_Load(png.c_str());
        if (!loaded) return {0, 0, 0, 0};
        // Converting to RGBA32 fixes the byte order as red, green, blue, alpha, whatever format
        // the PNG was stored in.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        // Rows are pitch bytes apart, which can be more than four times the width. The point must
        // lie inside the image, as it is not checked.
        const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        // Copied out before the surface is freed, since p points into its pixels.
        const SDL_Color c{p[0], p[1], p[2], p[3]};
        SDL_FreeSurface(s);
        return c;
    }

    // The random suffix keeps tests that run at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("qv-services-run-" + std::to_string(std::random_device{}()));
};

// Design coordinates on the 640 x 1136 screen with the banner loaded.
constexpr const char* FREE_BUTTON = "tap -250 -397\n";
constexpr const char* VIDEO_BUTTON = "tap 0 -149\n";
// The same spot closes both the rewarded ad and the interstitial.
constexpr const char* OVERLAY_CLOSE = "tap 260 508\n";
constexpr const char* ALERT_COLLECT = "tap 0 -59\n";
constexpr const char* FREE_CLOSE = "tap 270 346\n";
constexpr const char* SETTINGS_BUTTON = "tap 270 518\n";
constexpr const char* SETTINGS_CLOSE = "tap 270 434\n";

TEST_F(ServicesAutomationTest, VideoRewardThenSettingsThroughAnInterstitial) {
    const auto banner = dir / "banner.png";
    const auto interstitial = dir / "interstitial.png";
    std::ostringstream script;
    script << "wait 3\nscreenshot " << banner.string() << "\n"
           << FREE_BUTTON << "wait 2\n"
           << VIDEO_BUTTON << "wait 1\nstate -\n"
           << "wait 2.5\n"
           << OVERLAY_CLOSE << "wait 1\nstate -\n"
           << ALERT_COLLECT << "wait 3\n"
           << FREE_CLOSE << "wait 1\nstate -\n"
           << SETTINGS_BUTTON << "wait 1\n"
           << SETTINGS_CLOSE << "wait 0.5\nstate -\n"
           << "screenshot " << interstitial.string() << "\n"
           << OVERLAY_CLOSE << "wait 0.5\nstate -\nquit\n";
    // With two-second ads, the state taken 1 second after the tap still shows the video, and the
    // further 2.5 seconds carry the script past its end before the close.
    const ProgramRun run = Quorvex({"--seed", "7", "--stand-in", "ad-seconds=2"}, script.str());
    ASSERT_EQ(run.status, 0);
    // The script asks for the state five times. The loop below indexes steps by output line, so
    // the count has to be settled first.
    ASSERT_EQ(run.lines.size(), 5u);

    struct Expected {
        const char* credit;
        const char* popups;
    };
    const Expected steps[] = {
        {"300", "[\"freeCredits\",\"rewarded\"]"},   // the rewarded ad plays
        {"325", "[\"freeCredits\",\"alert\"]"},      // watched to the end: 25 credits
        {"325", "[]"},                               // closed with no ad between screens
        {"325", "[\"settings\",\"interstitial\"]"},  // settings closed: the interstitial over the backdrop
        {"325", "[]"},                               // the interstitial closed, the backdrop gone
    };
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        EXPECT_EQ(Value(run.lines[i], "_credit"), steps[i].credit) << "state " << i;
        EXPECT_EQ(Value(run.lines[i], "popups"), steps[i].popups) << "state " << i;
    }
    EXPECT_NE(Value(run.lines[0], "BANNER_HEIGHT"), "0");

    const SDL_Color strip = Pixel(banner, 20, 1130);  // the banner strip along the bottom
    EXPECT_GT(strip.r, 220);
    EXPECT_GT(strip.b, 210);
    // This screenshot was taken after the fourth state, before the overlay was closed.
    const SDL_Color panel = Pixel(interstitial, 20, 600);  // the overlay's dark panel
    EXPECT_LT(panel.r + panel.g + panel.b, 120);
}

TEST_F(ServicesAutomationTest, WithoutConsentNoBannerAndNoInterstitial) {
    std::ostringstream script;
    script << "wait 3\nstate -\n"
           << SETTINGS_BUTTON << "wait 1\n"
           << SETTINGS_CLOSE << "wait 0.5\nstate -\nquit\n";
    const ProgramRun run =
        Quorvex({"--stand-in", "consent=error", "--stand-in", "video=init-fails"}, script.str());
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u);
    // Searches the whole state line, since the key must not appear at all.
    EXPECT_EQ(run.lines[0].find("\"banner\""), std::string::npos) << run.lines[0];
    EXPECT_EQ(Value(run.lines[1], "popups"), "[]") << "the settings screen closes at once";
}

TEST_F(ServicesAutomationTest, ThePrintedScheduleSurvivesTheRun) {
    // The first run leaves a schedule in the data folder; the runs that follow print it from
    // there.
    const ProgramRun started = Quorvex({}, "wait 1\npause\nresume\nquit\n");
    ASSERT_EQ(started.status, 0);
    const ProgramRun printed = Quorvex({"--print-notifications"});
    ASSERT_EQ(printed.status, 0);
    // The header and at least one entry; the next check reads the first line.
    ASSERT_GE(printed.lines.size(), 2u);
    EXPECT_EQ(printed.lines[0], "id\tstatus\tfire time (local)\tchannel\ttitle\ttext");
    std::string all;
    for (auto& l : printed.lines) all += l + "\n";
    // The newline and the tab tie each match to a whole id at the start of a line. The header
    // comes first, so even the first entry has a newline before it.
    for (const char* id : {"\n203\t", "\n303\t", "\n1001\t", "\n1006\t"})
        EXPECT_NE(all.find(id), std::string::npos) << id;
    EXPECT_NE(all.find("🌟Marry Christmas🎄!"), std::string::npos);

    // Control sequences planted in the kept schedule are printed as escapes, never sent to the terminal.
    {
        // Opened for appending so the real schedule stays, and closed by the end of the block
        // before the next run reads it.
        std::ofstream planted(dir / "data" / "notifications.tsv", std::ios::app);
        planted << "notification\t77\tscheduled\t2030-01-01T00:00:00Z\t640619712000000000\tc\t"
                << "\x1b]2;owned\x07\x1b[2J\tline\\nbreak\xc2\x9b\tsmall\tlarge\n";
    }
    const ProgramRun planted = Quorvex({"--print-notifications"});
    std::string printedText;
    for (auto& l : planted.lines) printedText += l + "\n";
    EXPECT_EQ(printedText.find('\x1b'), std::string::npos);
    EXPECT_EQ(printedText.find('\x07'), std::string::npos);
    // Escape is printed as \e, the bell as \x07, and the two bytes c2 9b, the UTF-8 form of a
    // control character, as \xc2\x9b. The \n already written as two characters in the file comes
    // out unchanged.
    EXPECT_NE(printedText.find("\tc\t\\e]2;owned\\x07\\e[2J\tline\\nbreak\\xc2\\x9b\n"),
              std::string::npos)
        << printedText;

    const ProgramRun bad = Quorvex({"--stand-in", "ads=sometimes"});
    EXPECT_NE(bad.status, 0);
}

}  // namespace
