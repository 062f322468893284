// The shipped resources: every path the game loads exists and decodes, the sprites fit the screen
// layout that places them, the meter font lines its digits up, and the sound clips neither click at
// their ends nor at the seam of a loop.
#include "engine/resources.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/text_layout.hpp"

namespace {

const std::string ROOT = QV_RESOURCE_DIR;

std::vector<std::string> SpritePaths() {
    std::vector<std::string> paths;
    for (int i = 0; i <= 7; ++i) {
        paths.push_back("Images/item_" + std::to_string(i));
        paths.push_back("Images/item_" + std::to_string(i) + "_on");
    }
    for (int i = 1; i <= 5; ++i) paths.push_back("Images/line_" + std::to_string(i));
    for (int i = 1; i <= 3; ++i) paths.push_back("Images/coin_" + std::to_string(i));
    for (const char* name :
         {"machine",         "reel",      "reel_cover",   "light_on",  "light_off",    "pattern",
          "number_bg",       "popup",     "bt_blue",      "bt_green",  "bt_gray",      "bt_close",
          "bt_setting",      "bt_spin",   "bt_spin_on",   "bt_betmax", "bt_betmax_on", "bt_payline",
          "bt_payline_on",   "bt_leader", "bt_leader_on", "bt_free",   "bt_free_on",   "bt_free_fire",
          "txt_freecredits", "icon_0",    "icon_1",       "icon"})
        paths.push_back(std::string("Images/") + name);
    return paths;
}

const std::vector<std::string> FONT_PATHS = {"Fonts/Digital-7MonoA", "Fonts/Exo2-Bold",
                                             "Fonts/Exo2-ExtraBold", "Fonts/Titania-Regular"};
const std::vector<std::string> CLIP_PATHS = {"Sounds/button", "Sounds/stop",   "Sounds/win",
                                             "Sounds/credit", "Sounds/reel_0", "Sounds/reel_1",
                                             "Sounds/reel_2", "Sounds/reel_3"};

class ResourcesTest : public testing::Test {
  protected:
    engine::Resources resources{ROOT};

    struct Size {
        int width = 0;
        int height = 0;
    };

    // Native size of a sprite; a missing one fails the test and reads as 0 x 0.
    Size SizeOf(const std::string& name) {
        auto sprite = resources.LoadSprite("Images/" + name);
        if (!sprite) {
            ADD_FAILURE() << "missing sprite " << name;
            return {};
        }
        return {sprite->width(), sprite->height()};
    }
};

// The contact sheet: one failure message naming every resource that is missing or does not decode.
TEST_F(ResourcesTest, EveryPathTheGameLoadsIsThere) {
    std::vector<std::string> missing;
    for (const auto& path : SpritePaths()) {
        auto sprite = resources.LoadSprite(path);
        if (!sprite || sprite->width() == 0) missing.push_back(path);
    }
    for (const auto& path : FONT_PATHS) {
        auto font = resources.LoadFont(path);
        if (!font || !font->AtSize(30)) missing.push_back(path);
    }
    for (const auto& path : CLIP_PATHS) {
        auto clip = resources.LoadClip(path);
        if (!clip || clip->length() <= 0.0f) missing.push_back(path);
    }
    std::string names;
    for (const auto& path : missing) names += " " + path;
    EXPECT_TRUE(missing.empty()) << "missing or undecodable:" << names;
}

TEST_F(ResourcesTest, EveryFontHasItsLicenceBesideIt) {
    for (const auto& path : FONT_PATHS) {
        const std::string licence = ROOT + "/" + path + ".copyright.txt";
        std::error_code ec;
        EXPECT_GT(std::filesystem::file_size(licence, ec), 0u) << licence;
    }
}

// A nine-slice border must leave the smallest box the game draws the panel in with a centre of its own,
// or corners overlap and the rim tears.
TEST_F(ResourcesTest, SlicedPanelsFitTheirSmallestBoxes) {
    struct Case {
        const char* name;
        int minWidth;
        int minHeight;
    };
    const Case cases[] = {
        {"popup", 540, 320},    // alert dialog
        {"bt_blue", 220, 60},   // dialog OK button
        {"bt_gray", 220, 60},   // dialog cancel, privacy and notification buttons
        {"bt_green", 240, 80},  // download button of the promotion popup
        {"number_bg", 80, 54},  // total-bet panel
        {"reel", 170, 260},     // reel window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sprite = resources.LoadSprite(std::string("Images/") + c.name);
        ASSERT_TRUE(sprite);
        const auto& b = sprite->border;
        EXPECT_FALSE(b.IsZero()) << "no entry in slices.list";
        EXPECT_LT(b.left + b.right, sprite->width());
        EXPECT_LT(b.bottom + b.top, sprite->height());
        EXPECT_LE(b.left + b.right, c.minWidth);
        EXPECT_LE(b.bottom + b.top, c.minHeight);
    }
}

// Overlays laid over a sprite in the same place (lit symbols, pressed buttons) must match it in size,
// or the swap jumps.
TEST_F(ResourcesTest, OverlaysMatchTheSpriteTheyReplace) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i <= 7; ++i)
        pairs.emplace_back("item_" + std::to_string(i), "item_" + std::to_string(i) + "_on");
    for (const char* b : {"bt_spin", "bt_betmax", "bt_payline", "bt_leader", "bt_free"})
        pairs.emplace_back(b, std::string(b) + "_on");
    for (const auto& [plain, lit] : pairs) {
        SCOPED_TRACE(lit);
        EXPECT_EQ(SizeOf(plain).width, SizeOf(lit).width);
        EXPECT_EQ(SizeOf(plain).height, SizeOf(lit).height);
    }
    // The blink glow surrounds the free-credits button.
    EXPECT_GE(SizeOf("bt_free_fire").width, SizeOf("bt_free").width);
    EXPECT_GE(SizeOf("bt_free_fire").height, SizeOf("bt_free").height);
}

// The main screen places these sprites at fixed design positions; at their native sizes they must
// sit where the screen puts them without running into each other.
TEST_F(ResourcesTest, NativeSizesFitTheMachineLayout) {
    constexpr int CELL = 85, WINDOW_W = 170, WINDOW_H = 260, REEL_X = 197;
    for (int i = 0; i <= 7; ++i) {
        SCOPED_TRACE("item_" + std::to_string(i));
        const auto item = SizeOf("item_" + std::to_string(i));
        EXPECT_LE(item.height, CELL) << "neighbouring cells would overlap";
        EXPECT_LE(item.width, WINDOW_W);
    }
    const auto cover = SizeOf("reel_cover");
    EXPECT_GE(cover.width, WINDOW_W);
    EXPECT_GE(cover.height, WINDOW_H);
    EXPECT_LE(cover.width, REEL_X) << "neighbouring reel covers overlap";

    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("line_" + std::to_string(n));
        const auto line = SizeOf("line_" + std::to_string(n));
        EXPECT_GE(line.width, 2 * (REEL_X + WINDOW_W / 2)) << "a payline spans all three windows";
        EXPECT_GE(line.height, 2 * CELL);
        EXPECT_LE(line.height, WINDOW_H + 20);
    }

    // The cabinet is centred on the machine; the outer lamps sit at x = +-300 of the reel area at
    // (0, -120) and the button row at y = -400.
    const auto machine = SizeOf("machine");
    EXPECT_GE(machine.width / 2, 300 + SizeOf("light_off").width / 2);
    EXPECT_LE(machine.width, 640) << "wider than the design screen";

    struct Button {
        const char* name;
        int x;
    };
    const Button row[] = {
        {"bt_free", -250}, {"bt_leader", -135}, {"bt_payline", -10}, {"bt_betmax", 110}, {"bt_spin", 240}};
    for (const auto& b : row) {
        SCOPED_TRACE(b.name);
        const auto button = SizeOf(b.name);
        EXPECT_GE(machine.height / 2, 400 + button.height / 2) << "button hangs off the cabinet";
        EXPECT_GE(machine.width / 2, std::abs(b.x) + button.width / 2);
    }
    for (size_t i = 0; i + 1 < std::size(row); ++i) {
        SCOPED_TRACE(std::string(row[i].name) + " / " + row[i + 1].name);
        const int room = row[i + 1].x - row[i].x;
        EXPECT_LE((SizeOf(row[i].name).width + SizeOf(row[i + 1].name).width) / 2, room) << "buttons overlap";
    }
}

// The meters draw faint "8"s under the live figure in the same box at 45 points with best fit on.
// The ghost must fit its box at full size (best fit never shrinks it away from the live digits), and
// every glyph a figure can hold (digits and each locale's group separator) must come from the meter
// font with the width of an "8", so that a figure aligned like its ghost sits cell for cell on it at
// any screen scale.
TEST_F(ResourcesTest, MeterDigitsLineUpWithTheGhostEights) {
    struct Meter {
        const char* name;
        const char* ghost;
        engine::Vector2 box;
        engine::TextAnchor alignment;
        std::vector<std::string> figures;
    };
    const Meter meters[] = {
        {"credit",
         "888,888,888",
         {210, 100},
         engine::TextAnchor::MiddleRight,
         {"300", "1,000", "102,345,679", "111,111,111", "7.654.321", "7\u202F654\u202F321"}},
        {"win", "88,888", {110, 100}, engine::TextAnchor::MiddleRight, {"0", "25", "2,000", "11,111"}},
        {"bet", "8", {40, 100}, engine::TextAnchor::MiddleCenter, {"1", "5"}},
    };
    const float scales[] = {1.0f, 1080.0f / 640.0f, 2.0f};  // design screen, 1080-wide phone, large tablet

    engine::Text ghost;
    ghost.font = resources.LoadFont("Fonts/Digital-7MonoA");
    ASSERT_TRUE(ghost.font);
    ghost.fontSize = 45;
    ghost.maxSize = 45;
    ghost.minSize = 10;
    ghost.bestFit = true;
    for (const auto& m : meters) {
        SCOPED_TRACE(m.name);
        ghost.text = m.ghost;
        ghost.alignment = m.alignment;
        EXPECT_EQ(engine::ResolveFontSize(ghost, m.box, resources), 45) << "best fit shrinks the ghost";
        for (float scale : scales) {
            SCOPED_TRACE("scale " + std::to_string(scale));
            const auto eights = engine::LayoutText(ghost, m.box, scale, resources);
            EXPECT_EQ(eights.fontSize, 45);
            ASSERT_EQ(eights.runs.size(), 1u) << "a separator comes from the fallback font";
            const float cell = eights.width / eights.runs[0].glyphs.size();
            for (const auto& figure : m.figures) {
                SCOPED_TRACE(figure);
                engine::Text live = ghost;
                live.text = figure;
                const auto digits = engine::LayoutText(live, m.box, scale, resources);
                ASSERT_EQ(digits.fontSize, 45);
                ASSERT_FALSE(digits.runs.empty());
                float width = 0;
                size_t glyphs = 0;
                for (const auto& run : digits.runs) {
                    EXPECT_EQ(run.font, ghost.font.get()) << "a glyph comes from the fallback font";
                    width += run.width;
                    glyphs += run.glyphs.size();
                }
                EXPECT_FLOAT_EQ(width, glyphs * cell) << "not one cell per glyph";
            }
        }
    }
}

// 16-bit mono PCM samples of a WAV file written by the build.
std::vector<int16_t> ReadSamples(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id(&bytes[at], 4);
        const uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            const int channels = uint8_t(bytes[at + 10]);
            const int bits = uint8_t(bytes[at + 22]);
            if (channels != 1 || bits != 16) return {};
        } else if (id == "data") {
            for (size_t i = at + 8; i + 1 < at + 8 + size && i + 1 < bytes.size(); i += 2)
                samples.push_back(
                    int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

// A jump of more than about 2 % of full scale between two samples that play back to back is heard
// as a click: at the end of a one-shot (it stops), and at the seam where a loop starts again.
TEST(SoundClips, NoClickAtTheEndsOrAtTheLoopSeam) {
    constexpr int CLICK = 650;
    struct Case {
        const char* name;
        bool loops;
    };
    const Case cases[] = {{"button", false}, {"stop", false},  {"win", false},   {"credit", false},
                          {"reel_0", true},  {"reel_1", true}, {"reel_2", true}, {"reel_3", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto samples = ReadSamples(ROOT + "/Sounds/" + c.name + ".wav");
        ASSERT_GT(samples.size(), 1000u) << "16-bit mono clip expected";
        int peak = 0;
        for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 3000) << "clip is nearly silent";
        EXPECT_LE(std::abs(int(samples.front())), CLICK);
        EXPECT_LE(std::abs(int(samples.back())), CLICK);
        if (c.loops) {
            EXPECT_LE(std::abs(int(samples.back()) - int(samples.front())), CLICK);
            // Nor does the seam bend the wave more sharply than anywhere inside the loop.
            auto bend = [&](std::size_t a, std::size_t b, std::size_t n) {
                return std::abs(int(samples[a]) - 2 * int(samples[b]) + int(samples[n]));
            };
            const std::size_t last = samples.size() - 1;
            int inside = 0;
            for (std::size_t i = 1; i < last; ++i) inside = std::max(inside, bend(i - 1, i, i + 1));
            EXPECT_LE(bend(last - 1, last, 0), inside);
            EXPECT_LE(bend(last, 0, 1), inside);
        }
    }
}

}  // namespace
