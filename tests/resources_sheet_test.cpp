// A headless contact sheet of the shipped resources: every sprite at its native size and a row of
// sample labels in each font (laid out by the engine's text layout, so missing glyphs come from the
// fallback face). Written under the build folder as resources_sheet.png for people to look at.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources.hpp"
#include "engine/text_layout.hpp"

namespace {

constexpr int SHEET_W = 1600;
constexpr int SHEET_H = 2500;
constexpr int GAP = 14;
constexpr int CABINET_W = 640;
constexpr int CABINET_H = 940;
constexpr Uint32 BACKGROUND = 0xff44444f;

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

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xf0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3f));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

class ResourcesSheet : public testing::Test {
  protected:
    void SetUp() override {
        _sheet = SDL_CreateRGBSurfaceWithFormat(0, SHEET_W, SHEET_H, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(_sheet);
        SDL_FillRect(_sheet, nullptr, BACKGROUND);
    }
    void TearDown() override { SDL_FreeSurface(_sheet); }

    void DrawSprite(const engine::Sprite& sprite, int left, int top) {
        SDL_Rect at{left, top, sprite.width(), sprite.height()};
        SDL_SetSurfaceBlendMode(sprite.surface(), SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(sprite.surface(), nullptr, _sheet, &at);
    }

    void DrawLabel(const engine::Text& text, SDL_Rect box) {
        const auto layout = engine::LayoutText(text, {float(box.w), float(box.h)}, 1.0f, resources);
        for (const auto& run : layout.runs) {
            TTF_Font* face = run.font ? run.font->AtSize(run.points) : nullptr;
            if (!face) continue;
            const SDL_Color color{Uint8(run.color.r * 255), Uint8(run.color.g * 255),
                                  Uint8(run.color.b * 255), Uint8(run.color.a * 255)};
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(face, Utf8(run.glyphs).c_str(), color);
            if (!glyphs) continue;
            SDL_Rect at{box.x + int(run.x), box.y + int(run.y + run.baseline - run.ascent), glyphs->w,
                        glyphs->h};
            SDL_BlitSurface(glyphs, nullptr, _sheet, &at);
            SDL_FreeSurface(glyphs);
        }
    }

    Uint32 Pixel(int x, int y) const {
        return static_cast<const Uint32*>(_sheet->pixels)[y * _sheet->pitch / 4 + x];
    }

    engine::Resources resources{QV_RESOURCE_DIR};
    SDL_Surface* _sheet = nullptr;
};

TEST_F(ResourcesSheet, EverySpriteAndFontOnOneSheet) {
    // The cabinet stands at the top left; the other sprites flow in rows beside it, then below it.
    int left = CABINET_W + 2 * GAP, x = GAP, y = GAP, rowHeight = 0;
    for (const char* name : SPRITES) {
        auto sprite = resources.LoadSprite(std::string("Images/") + name);
        ASSERT_TRUE(sprite) << name;
        if (x + sprite->width() > SHEET_W - GAP) {
            y += rowHeight + GAP;
            rowHeight = 0;
            if (y >= GAP + CABINET_H) left = GAP;
            x = left;
        }
        DrawSprite(*sprite, x, y);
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
            engine::Text text;
            text.font = resources.LoadFont(font);
            ASSERT_TRUE(text.font) << font;
            text.text = sample;
            text.fontSize = 40;
            text.alignment = engine::TextAnchor::MiddleCenter;
            text.color = {1, 0.9f, 0.4f, 1};
            DrawLabel(text, {x, y, 500, 64});
            x += 500 + GAP;
        }
        y += 64 + GAP;
    }
    ASSERT_LE(y, SHEET_H) << "the sheet is too small for its contents";

    const std::string file = std::string(QV_BINARY_DIR) + "/resources_sheet.png";
    ASSERT_EQ(IMG_SavePNG(_sheet, file.c_str()), 0) << IMG_GetError();
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    // The cabinet covers its corner of the sheet, and the last label row carries ink.
    EXPECT_NE(Pixel(GAP + CABINET_W / 2, GAP + CABINET_H / 2), BACKGROUND);
    bool ink = false;
    for (int px = GAP; px < GAP + 500 && !ink; ++px) ink = Pixel(px, y - GAP - 32) != BACKGROUND;
    EXPECT_TRUE(ink) << "the title font drew nothing";
}

}  // namespace
