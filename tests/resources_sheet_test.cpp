// A headless contact sheet of the shipped resources, drawn by the engine's own renderer: every sprite
// at its native size and a row of outlined sample labels in each font (glyphs a font lacks come from
// the fallback face). Written under the build folder as resources_sheet.png for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/renderer.hpp"

namespace {

constexpr int SHEET_W = 1600;
constexpr int SHEET_H = 2850;
constexpr int GAP = 14;
constexpr int CABINET_W = 640;
constexpr int CABINET_H = 940;

const char* const SPRITES[] = {
    "machine",    "item_0",          "item_1",    "item_2",       "item_3",     "item_4",     "item_5",
    "item_6",     "item_7",          "item_0_on", "item_1_on",    "item_2_on",  "item_3_on",  "item_4_on",
    "item_5_on",  "item_6_on",       "item_7_on", "reel",         "reel_cover", "light_off",  "light_on",
    "coin_1",     "coin_2",          "coin_3",    "bt_spin",      "bt_spin_on", "bt_betmax",  "bt_betmax_on",
    "bt_payline", "bt_payline_on",   "bt_leader", "bt_leader_on", "bt_free",    "bt_free_on", "bt_free_fire",
    "bt_setting", "bt_close",        "bt_blue",   "bt_green",     "bt_gray",    "number_bg",  "popup",
    "pattern",    "txt_freecredits", "icon_0",    "icon_1",       "icon",       "line_1",     "line_2",
    "line_3",     "line_4",          "line_5"};
const char* const FONTS[] = {"Fonts/Digital-7MonoA", "Fonts/Exo2-Bold", "Fonts/Exo2-ExtraBold",
                             "Fonts/Titania-Regular"};
const char* const SAMPLES[] = {"88,888,888", "★★ MORE GAMES ★★", "COLLECT NOW"};

// Places an element by its top-left corner in sheet pixels (one design unit is one pixel here).
void Place(engine::Element& element, engine::Element& sheet, int left, int top) {
    element.SetParent(&sheet);
    element.localPosition = {left + element.size.x / 2 - SHEET_W / 2.0f,
                             SHEET_H / 2.0f - top - element.size.y / 2};
}

TEST(ResourcesSheet, EverySpriteAndFontOnOneSheet) {
    engine::EngineOptions options;
    options.resourceRoot = QV_RESOURCE_DIR;
    options.seed = 1;
    engine::Engine engine(std::move(options));
    engine.screen.width = SHEET_W;
    engine.screen.height = SHEET_H;
    engine.screen.safeArea = {0, 0, SHEET_W, SHEET_H};
    engine.camera.orthographicSize = SHEET_H / 2.0f;

    auto& sheet = engine.CreateElement("Sheet");
    sheet.size = {SHEET_W, SHEET_H};
    sheet.AddImage().color = {0.27f, 0.27f, 0.31f, 1};

    // The cabinet stands at the top left; the other sprites flow in rows beside it, then below it.
    int left = CABINET_W + 2 * GAP, x = GAP, y = GAP, rowHeight = 0;
    for (const char* name : SPRITES) {
        auto sprite = engine.resources().LoadSprite(std::string("Images/") + name);
        ASSERT_TRUE(sprite) << name;
        if (x + sprite->width() > SHEET_W - GAP) {
            y += rowHeight + GAP;
            rowHeight = 0;
            if (y >= GAP + CABINET_H) left = GAP;
            x = left;
        }
        auto& element = engine.CreateElement(name);
        element.AddImage().sprite = sprite;
        element.SetNativeSize();
        Place(element, sheet, x, y);
        if (std::string(name) == "machine") {
            x = left;
            continue;
        }
        x += sprite->width() + GAP;
        rowHeight = std::max(rowHeight, sprite->height());
    }
    y = std::max(y + rowHeight, GAP + CABINET_H) + 2 * GAP;

    for (const char* font : FONTS) {
        x = GAP;
        for (const char* sample : SAMPLES) {
            auto& label = engine.CreateElement(sample);
            auto& text = label.AddText();
            text.font = engine.resources().LoadFont(font);
            ASSERT_TRUE(text.font) << font;
            text.text = sample;
            text.fontSize = 40;
            text.alignment = engine::TextAnchor::MiddleCenter;
            text.color = {1, 0.9f, 0.4f, 1};
            label.AddOutline().color = {0, 0, 0, 0.7f};
            label.size = {500, 64};
            Place(label, sheet, x, y);
            x += 500 + GAP;
        }
        y += 64 + GAP;
    }

    // The sliced panels once more, stretched to boxes the screens use, to show their borders hold.
    struct Panel {
        const char* name;
        int left, top, width, height;
    };
    const Panel panels[] = {{"popup", 0, 0, 540, 320},        {"bt_blue", 560, 0, 480, 80},
                            {"bt_green", 560, 94, 480, 110},  {"bt_gray", 560, 218, 220, 60},
                            {"number_bg", 794, 218, 258, 54}, {"reel", 1066, 0, 170, 260}};
    y += GAP;
    for (const auto& p : panels) {
        auto& element = engine.CreateElement(p.name);
        auto& image = element.AddImage();
        image.sprite = engine.resources().LoadSprite(std::string("Images/") + p.name);
        image.type = engine::ImageType::Sliced;
        element.size = {float(p.width), float(p.height)};
        Place(element, sheet, GAP + p.left, y + p.top);
    }
    y += 320 + GAP;
    ASSERT_LE(y, SHEET_H) << "the sheet is too small for its contents";

    engine.Frame(1.0f / 60);
    auto renderer = engine::Renderer::Headless(SHEET_W, SHEET_H);
    ASSERT_TRUE(renderer);
    ASSERT_TRUE(renderer->Render(engine));
    const std::string file = std::string(QV_BINARY_DIR) + "/resources_sheet.png";
    ASSERT_TRUE(renderer->SavePNG(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);

    // The cabinet covers its corner of the sheet, and the last label row (the title face) carries ink.
    const std::uint32_t background = renderer->ReadPixel(SHEET_W - 2, SHEET_H - 2);
    y -= 320 + 2 * GAP;
    EXPECT_NE(renderer->ReadPixel(GAP + CABINET_W / 2, GAP + CABINET_H / 2), background);
    bool ink = false;
    for (int px = GAP; px < GAP + 500 && !ink; ++px)
        ink = renderer->ReadPixel(px, y - GAP - 32) != background;
    EXPECT_TRUE(ink) << "the title font drew nothing";
}

}  // namespace
