// The machine's labels as a player sees them, at every phone size the start-up tests use: each label
// is measured exactly as SDL_ttf draws it, and the meter captions stand apart under their own panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/text_layout.hpp"
#include "game/Game.hpp"
#include "game/Number.hpp"
#include "support/game_fixture.hpp"

namespace {

struct Screen {
    int width, height;
    engine::Rect safe;
};
// The reference phone, a tall phone, a tablet, and the tall phone with its safe area above a bar.
constexpr Screen SCREENS[] = {
    {640, 1136, {0, 0, 640, 1136}},
    {1080, 2400, {0, 0, 1080, 2400}},
    {1536, 2048, {0, 0, 1536, 2048}},
    {1080, 2400, {0, 80, 1080, 2320}},
};

GameFixtureOptions On(const Screen& screen) {
    GameFixtureOptions o;
    o.width = screen.width;
    o.height = screen.height;
    o.safeArea = screen.safe;
    return o;
}

std::string Utf8(const std::u32string& glyphs) {
    std::string out;
    for (char32_t g : glyphs) {
        if (g < 0x80) {
            out += static_cast<char>(g);
        } else if (g < 0x800) {
            out += static_cast<char>(0xC0 | (g >> 6));
            out += static_cast<char>(0x80 | (g & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (g >> 12));
            out += static_cast<char>(0x80 | ((g >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (g & 0x3F));
        }
    }
    return out;
}

void CollectLabels(engine::Element& e, std::vector<engine::Element*>& out) {
    if (!e.activeSelf()) return;
    if (e.text() && !e.text()->text.empty()) out.push_back(&e);
    for (const auto& child : e.children()) CollectLabels(*child, out);
}

// A caption's extent in design units: it is centred on its element.
struct Extent {
    float left, right;
};

TEST(GameViewTextTest, LabelsMeasureAsTheyDrawAndCaptionsStandApart) {
    for (const Screen& screen : SCREENS) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + " safe from " +
                     std::to_string(static_cast<int>(screen.safe.y)));
        GameFixture f(On(screen));
        f.StartGame();
        f.Advance(0.5);
        engine::Engine& eng = *f.engine;
        const float ppu = eng.camera.PixelsPerUnit(eng.screen);
        std::vector<engine::Element*> labels;
        for (const auto& root : eng.roots()) CollectLabels(*root, labels);
        ASSERT_GE(labels.size(), 9u);

        std::map<std::string, Extent> captions;
        std::map<std::string, engine::Element*> panels;
        for (engine::Element* label : labels) {
            const engine::Text& text = *label->text();
            const float scale = ppu * label->WorldScale().y;
            const engine::TextLayoutResult layout =
                engine::LayoutText(text, label->size, scale, eng.resources());
            float drawn = 0;
            for (const engine::TextRun& run : layout.runs) {
                SDL_Surface* surface =
                    run.font->AtSize(run.points)->Render(Utf8(run.glyphs), {255, 255, 255, 255});
                ASSERT_NE(surface, nullptr) << text.text;
                EXPECT_NEAR(run.width, surface->w, 1.0f)
                    << '"' << text.text << "\" run \"" << Utf8(run.glyphs) << '"';
                drawn = std::max(drawn, run.x + static_cast<float>(surface->w));
                SDL_FreeSurface(surface);
            }
            if (text.text == "CREDITS" || text.text == "WINNER PAID" || text.text == "TOTAL BET") {
                const float centre = label->WorldPosition().x;
                const float half = layout.width / scale / 2;
                captions[text.text] = {centre - half, centre + half};
                panels[text.text] = label->parent();
                // Centred in its box as drawn: the right edge of the last run sits where centring puts it.
                EXPECT_NEAR(drawn, (label->size.x * scale + layout.width) / 2, 1.0f) << text.text;
            }
        }
        ASSERT_EQ(captions.size(), 3u);

        // Each caption keeps to its own column: between the midpoints of the gaps to the neighbouring
        // panels (the machine's edge on the outside), and two neighbours are at least 20 units apart,
        // several word-spaces at 25 points, so they read as three labels and not one phrase.
        const std::vector<std::string> order = {"CREDITS", "WINNER PAID", "TOTAL BET"};
        const float machineHalf = 320;
        const float machineX = panels["CREDITS"]->parent()->WorldPosition().x;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const engine::Rect panel = panels[order[i]]->WorldRect();
            float columnLeft = machineX - machineHalf, columnRight = machineX + machineHalf;
            if (i > 0) {
                const engine::Rect before = panels[order[i - 1]]->WorldRect();
                columnLeft = (before.x + before.width + panel.x) / 2;
            }
            if (i + 1 < order.size()) {
                const engine::Rect after = panels[order[i + 1]]->WorldRect();
                columnRight = (panel.x + panel.width + after.x) / 2;
            }
            EXPECT_GE(captions[order[i]].left, columnLeft) << order[i];
            EXPECT_LE(captions[order[i]].right, columnRight) << order[i];
            if (i > 0) {
                EXPECT_GE(captions[order[i]].left - captions[order[i - 1]].right, 20.0f) << order[i];
            }
        }
    }
}

}  // namespace
