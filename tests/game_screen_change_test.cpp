// A screen that changes while the game runs (a page narrowed, a phone turned and turned back) is laid
// out anew: the picture then equals the one of a start at the new size, with the spin under way and
// the popup that was open carried across. Both runs play the same seed on the same virtual clock.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace {

namespace fs = std::filesystem;
using program::RunScript;
using program::TempFolder;
using program::Value;

// Both pictures come from the same renderer, so they should be equal; the bound leaves room for a
// one-pixel rounding of an edge here and there, and fails on anything that moved.
constexpr double MAX_DIFFERING_SHARE = 0.001;
constexpr int CHANNEL_TOLERANCE = 8;

struct Difference {
    bool sameSize = false;
    double differingShare = 1;
};

Difference Compare(const fs::path& a, const fs::path& b) {
    SDL_Surface* loadedA = IMG_Load(a.c_str());
    SDL_Surface* loadedB = IMG_Load(b.c_str());
    Difference d;
    if (loadedA && loadedB) {
        SDL_Surface* pa = SDL_ConvertSurfaceFormat(loadedA, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_Surface* pb = SDL_ConvertSurfaceFormat(loadedB, SDL_PIXELFORMAT_ARGB8888, 0);
        d.sameSize = pa && pb && pa->w == pb->w && pa->h == pb->h;
        if (d.sameSize) {
            long differing = 0;
            for (int y = 0; y < pa->h; ++y) {
                const auto* rowA = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const char*>(pa->pixels) + y * pa->pitch);
                const auto* rowB = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const char*>(pb->pixels) + y * pb->pitch);
                for (int x = 0; x < pa->w; ++x) {
                    int most = 0;
                    for (int shift = 0; shift < 32; shift += 8)
                        most = std::max(
                            most, std::abs(int((rowA[x] >> shift) & 0xFF) - int((rowB[x] >> shift) & 0xFF)));
                    if (most > CHANNEL_TOLERANCE) ++differing;
                }
            }
            d.differingShare = double(differing) / (double(pa->w) * pa->h);
        }
        SDL_FreeSurface(pa);
        SDL_FreeSurface(pb);
    }
    SDL_FreeSurface(loadedA);
    SDL_FreeSurface(loadedB);
    return d;
}

// A phone of 1080 x 2400 whose safe area starts 80 pixels up: the machine's centre is 23.7 units up.
const std::string PHONE = "1080x2400";
const std::string PHONE_SAFE = "0,80,1080,2320";
const std::string PHONE_SCREEN = "screen " + PHONE + " " + PHONE_SAFE + "\n";

struct Case {
    const char* name;
    std::string startSize;
    std::string changed;    // the script up to and including the screen change(s)
    std::string reference;  // the same moments on a phone that had its final shape from the start
    std::vector<std::string> options = {};
};

TEST(GameScreenChangeTest, ChangedScreenLooksLikeAStartAtThatSize) {
    // Each `screen` line runs one frame; the reference runs the same line (no change there) so that
    // both scripts stand at the same frame.
    const Case cases[] = {
        {"narrowed with the reels turning", "2400x1080", "wait 1\ntap 240 -400\nwait 0.3\n" + PHONE_SCREEN,
         "wait 1\ntap 240 -376.3\nwait 0.3\n" + PHONE_SCREEN},
        // Before the banner (it comes at 5 s here): a wide screen's machine is not yet shrunk above it.
        {"narrowed with the free-credits popup open",
         "2400x1080",
         "wait 0.5\ntap -250 -400\nwait 0.5\n" + PHONE_SCREEN,
         "wait 0.5\ntap -250 -376.3\nwait 0.5\n" + PHONE_SCREEN,
         {"--stand-in", "banner-delay=5"}},
        {"turned and turned back with the ad between screens showing",
         PHONE,
         "wait 0.5\ntap -250 -376.3\nwait 0.5\ntap 270 373.7\nwait 0.3\nscreen 2400x1080\n" + PHONE_SCREEN,
         "wait 0.5\ntap -250 -376.3\nwait 0.5\ntap 270 373.7\nwait 0.3\n" + PHONE_SCREEN + PHONE_SCREEN,
         {"--stand-in", "banner-delay=5"}},
        {"turned and turned back with the settings open", PHONE,
         "wait 2\ntap 270 661.1\nwait 0.5\nscreen 2400x1080\n" + PHONE_SCREEN,
         "wait 2\ntap 270 661.1\nwait 0.5\n" + PHONE_SCREEN + PHONE_SCREEN},
    };
    for (const Case& c : cases) {
        TempFolder changedWork, referenceWork;
        const fs::path changedShot = changedWork.path / "changed.png";
        const fs::path referenceShot = referenceWork.path / "reference.png";
        // A picture while the reels may still turn, and one when all has settled.
        auto script = [](const std::string& head, const fs::path& shot) {
            return head + "wait 0.4\nscreenshot " + shot.string() + "-early.png\nwait 8\nscreenshot " +
                   shot.string() + "\nstate -\nquit\n";
        };
        std::vector<std::string> changedOptions{"--seed", "7", "--size", c.startSize};
        changedOptions.insert(changedOptions.end(), c.options.begin(), c.options.end());
        std::vector<std::string> referenceOptions{"--seed", "7", "--size", PHONE, "--safe-area", PHONE_SAFE};
        referenceOptions.insert(referenceOptions.end(), c.options.begin(), c.options.end());
        if (c.startSize == PHONE) changedOptions.insert(changedOptions.end(), {"--safe-area", PHONE_SAFE});
        const auto changed = RunScript(changedWork.path, script(c.changed, changedShot), changedOptions);
        const auto reference =
            RunScript(referenceWork.path, script(c.reference, referenceShot), referenceOptions);
        ASSERT_EQ(changed.status, 0) << c.name;
        ASSERT_EQ(reference.status, 0) << c.name;
        ASSERT_EQ(changed.lines.size(), 1u) << c.name;
        ASSERT_EQ(reference.lines.size(), 1u) << c.name;
        for (const char* key : {"WIN_SIZE", "SAFE_SIZE", "SAFE_POSITION", "BANNER_HEIGHT", "_credit",
                                "_spinCount", "_reelIndex", "popups"})
            EXPECT_EQ(Value(changed.lines[0], key), Value(reference.lines[0], key)) << c.name << ": " << key;
        for (const std::string suffix : {"-early.png", ""}) {
            const Difference d = Compare(changedShot.string() + suffix, referenceShot.string() + suffix);
            EXPECT_TRUE(d.sameSize) << c.name << suffix;
            EXPECT_LE(d.differingShare, MAX_DIFFERING_SHARE) << c.name << suffix;
        }
    }
}

TEST(GameScreenChangeTest, ScreenLinesThatCannotBeUsedStopTheScript) {
    for (const char* line : {"screen", "screen 0x100", "screen 100", "screen 100x100 0,0,200,100",
                             "screen 100x100 0,0,50", "screen 100x100 0,0,50,50 extra"}) {
        TempFolder work;
        const auto run = RunScript(work.path, std::string(line) + "\nstate -\n");
        EXPECT_EQ(run.status, 1) << line;
        EXPECT_TRUE(run.lines.empty()) << line;
    }
}

}  // namespace
