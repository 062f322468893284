// The WebAssembly build plays exactly as the native one: the same automation script run by the native
// program and by the wasm program under node gives the same state, pictures within a small tolerance,
// and a data folder written by either one is read by the other. Skipped when the web build is absent
// (./test always makes it first).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "tests/support/program_run.hpp"

namespace {

namespace fs = std::filesystem;
using ProgramRun = program::Run;
using program::TempFolder;

const fs::path WEB_PROGRAM = fs::path(QV_WEB_BUILD_DIR) / "bin" / "quorvex-node.js";

std::vector<std::string> WebCommand() {
    // This toolchain's loader needs node's own fetch out of the way.
    return {"/usr/bin/env", "node", "--no-experimental-fetch", WEB_PROGRAM.string()};
}

// The state lines a run printed, with the clock's fields (the moments of the next rewards, taken from
// the machine's real clock at start) blanked.
std::vector<std::string> States(const ProgramRun& run) {
    static const std::regex CLOCK_FIELD(R"re("(hourly|daily)":"[^"]*")re");
    std::vector<std::string> states;
    for (const auto& line : run.lines)
        if (!line.empty() && line[0] == '{')
            states.push_back(std::regex_replace(line, CLOCK_FIELD, "\"$1\":\"\""));
    return states;
}

struct PictureDifference {
    bool sameSize = false;
    long differing = 0;  // pixels whose channels differ by more than the tolerance
    int largest = 0;     // the largest difference of one channel
};

PictureDifference Compare(const fs::path& a, const fs::path& b, int tolerance) {
    PictureDifference d;
    SDL_Surface* loadedA = IMG_Load(a.c_str());
    SDL_Surface* loadedB = IMG_Load(b.c_str());
    if (loadedA && loadedB) {
        SDL_Surface* pa = SDL_ConvertSurfaceFormat(loadedA, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_Surface* pb = SDL_ConvertSurfaceFormat(loadedB, SDL_PIXELFORMAT_ABGR8888, 0);
        d.sameSize = pa->w == pb->w && pa->h == pb->h;
        for (int y = 0; d.sameSize && y < pa->h; ++y) {
            const auto* ra = static_cast<const Uint8*>(pa->pixels) + y * pa->pitch;
            const auto* rb = static_cast<const Uint8*>(pb->pixels) + y * pb->pitch;
            for (int x = 0; x < pa->w * 4; x += 4) {
                int worst = 0;
                for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(ra[x + c] - rb[x + c]));
                d.largest = std::max(d.largest, worst);
                if (worst > tolerance) ++d.differing;
            }
        }
        SDL_FreeSurface(pa);
        SDL_FreeSurface(pb);
    }
    if (loadedA) SDL_FreeSurface(loadedA);
    if (loadedB) SDL_FreeSurface(loadedB);
    return d;
}

// Runs one of the web build's check programs under node; it exits 0 when every case passed.
void ExpectNodeCheckPasses(const std::string& program) {
    TempFolder work;
    const fs::path check = fs::path(QV_WEB_BUILD_DIR) / "bin" / program;
    const fs::path out = work.path / "out.txt";
    const std::string command =
        "node --no-experimental-fetch '" + check.string() + "' > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream text(out);
    const std::string report((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << report;
}

class WebParity : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(WEB_PROGRAM))
            GTEST_SKIP() << "no web build at " << WEB_PROGRAM << " (scripts/build-web)";
    }
};

// A spin, a win presentation's middle, the settings screen: state and picture after each.
TEST_F(WebParity, SameScriptGivesTheSameStateAndPictures) {
    TempFolder native, web;
    const std::string script =
        "tap 240 -400\nwait 2\nstate -\nscreenshot {}/spinning.png\nwait 4\nstate -\n"
        "screenshot {}/stopped.png\ntap -240 -400\nwait 1\nstate -\nscreenshot {}/after.png\nquit\n";
    auto scriptIn = [&](const fs::path& folder) {
        return std::regex_replace(script, std::regex(R"(\{\})"), folder.string());
    };
    const std::vector<std::string> extra = {"--seed", "7", "--size", "1080x2400"};
    const ProgramRun nativeRun = program::RunScript(native.path, scriptIn(native.path), extra);
    const ProgramRun webRun = program::RunProgramScript(WebCommand(), web.path, scriptIn(web.path), extra);
    ASSERT_EQ(nativeRun.status, 0);
    ASSERT_EQ(webRun.status, 0);
    const auto nativeStates = States(nativeRun);
    ASSERT_EQ(nativeStates.size(), 3u);
    EXPECT_EQ(States(webRun), nativeStates);

    // Same libraries and the same software renderer: the pictures agree but for rounding in the
    // scaled sprites and text. Tolerance: no channel off by more than 8 on more than 0.1 % of pixels.
    for (const char* name : {"spinning.png", "stopped.png", "after.png"}) {
        SCOPED_TRACE(name);
        const PictureDifference d = Compare(native.path / name, web.path / name, 8);
        ASSERT_TRUE(d.sameSize);
        RecordProperty(std::string(name) + " largest channel difference", d.largest);
        EXPECT_LE(d.differing, 1080L * 2400 / 1000) << "largest channel difference " << d.largest;
    }
}

// The store's file is the same bytes on both builds: what one saved the other reads back.
TEST_F(WebParity, EitherBuildReadsTheOthersPreferences) {
    struct Case {
        const char* name;
        bool nativeWrites;
    };
    for (const Case& c : {Case{"native to web", true}, Case{"web to native", false}}) {
        SCOPED_TRACE(c.name);
        TempFolder work;
        const auto writer = c.nativeWrites ? std::vector<std::string>{program::PATH} : WebCommand();
        const auto reader = c.nativeWrites ? WebCommand() : std::vector<std::string>{program::PATH};
        const std::vector<std::string> extra = {"--seed", "11"};
        const ProgramRun written =
            program::RunProgramScript(writer, work.path, "tap 240 -400\nwait 6\nstate -\nquit\n", extra);
        const ProgramRun read = program::RunProgramScript(reader, work.path, "state -\nquit\n", extra);
        ASSERT_EQ(written.status, 0);
        ASSERT_EQ(read.status, 0);
        const auto before = States(written), after = States(read);
        ASSERT_EQ(before.size(), 1u);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(program::Number(before[0], "_spinCount"), 1);
        for (const char* key : {"_credit", "_spinCount", "_reelIndex", "_payline", "isSound"})
            EXPECT_EQ(program::Value(after[0], key), program::Value(before[0], key)) << key;
    }
}

// The web build does not catch exceptions (a throw ends the program), so what fails in play fails the
// same way in both and the game plays on: the settings' NOTIFICATIONS button over a bridge with no such
// page tells the player with an alert; a damaged line of the kept notification schedule is skipped.
TEST_F(WebParity, FailuresInPlayAreMetAlikeInBoth) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> extra;
        std::string scheduleFile;  // the data folder's notification schedule before the run, if any
        const char* popups;
    };
    const Case cases[] = {
        {"notification settings without a page", "tap 270 518\nwait 1\ntap 145 -380\nwait 1\nstate -\nquit\n",
         {"--seed", "3", "--stand-in", "notifications=denied"}, "", R"(["settings","alert"])"},
        {"damaged notification schedule", "state -\nquit\n", {"--seed", "3"},
         "channel\tid\tname\tabout\tnot-a-number\nnotification\tx\tscheduled\t\t1\tc\tt\tm\ts\tl\n", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder native, web;
        for (const TempFolder* folder : {&native, &web}) {
            if (c.scheduleFile.empty()) continue;
            fs::create_directories(folder->path / "data");
            std::ofstream(folder->path / "data" / "notifications.tsv") << c.scheduleFile;
        }
        const ProgramRun nativeRun = program::RunScript(native.path, c.script, c.extra);
        const ProgramRun webRun = program::RunProgramScript(WebCommand(), web.path, c.script, c.extra);
        ASSERT_EQ(nativeRun.status, 0);
        ASSERT_EQ(webRun.status, 0);
        const auto nativeStates = States(nativeRun);
        ASSERT_EQ(nativeStates.size(), 1u);
        EXPECT_EQ(program::Value(nativeStates[0], "popups"), c.popups);
        EXPECT_EQ(States(webRun), nativeStates);
    }
}

// The toolchain's libc++ lacks <coroutine> and floating-point <charconv>; the build's own headers stand
// in, and must give what the standard library gives here.
TEST_F(WebParity, CompatibilityHeadersAgreeWithTheStandardLibrary) {
    ExpectNodeCheckPasses("qv-compat-check.js");
}

// The web build's blending kernels (SIMD128) draw exactly what its plain ones do.
TEST_F(WebParity, WebKernelsGiveThePlainVersionsPixels) {
    ExpectNodeCheckPasses("qv-kernel-check.js");
}

}  // namespace
