// The page's glyph atlases against SDL2_ttf with the same font files: every width, line metric and
// glyph choice the same at every size; the pixels the same at the sizes the atlas holds bitmaps of,
// and close where they are scaled from a larger size's.
#include "engine/fonts/glyph_atlas.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/fonts/atlas_font_face.hpp"
#include "engine/fonts/ttf_font_face.hpp"
#include "glyph_atlas_maker.hpp"

namespace {

constexpr const char* CHARACTERS =
    "U+0020-007E,U+00A0-017F,U+2000-206F,U+20AC,U+2122,U+2190-2193,U+2212,U+221E,U+2605,U+2606";
constexpr int LARGEST = 40;
constexpr int SMALL_BITMAPS = 17;

// What the game draws: captions and phrases of its cultures, ligatures and kerned pairs, grouped
// numbers and dates as en-US, de-DE and fr-FR write them, names as the name field takes them, a line
// being typed with its caret, and characters some faces lack.
const std::vector<std::string> TEXTS = {
    "WINNER PAID",
    "TOTAL BET",
    "CREDITS",
    "AVATAR Tô Wa Ye",
    "office fluffy Aufforderung",
    "1,234,567",
    "1.234.567 €",
    "1\u202F234\u202F567",
    "12/31/2026 23:59",
    "31.12.2026",
    "31/12/2026",
    "Łukasz Ğümüş Œuvre",
    "Zoë Ñandú Øre",
    "Player 42|",
    "★ 25 ★",
    "∞ − ← →",
    "a\u200Bb",
    "  spaced  ",
    "€",
};

struct Case {
    const char* font;
};

class GlyphAtlasTest : public ::testing::TestWithParam<Case> {
  protected:
    static std::string File(const char* font) { return std::string(QV_RESOURCE_DIR) + "/Fonts/" + font; }

    std::shared_ptr<const engine::GlyphAtlas> Made() {
        qv_tools::AtlasRequest request;
        request.fontFile = File(GetParam().font);
        request.characters = qv_tools::ParseCharacterRanges(CHARACTERS);
        request.largestSize = LARGEST;
        request.bitmapSizes = {SMALL_BITMAPS, LARGEST};
        std::vector<std::string> warnings;
        const engine::GlyphAtlas made = qv_tools::GlyphAtlasMaker::Make(request, warnings);
        // What the page reads is the file: the atlas goes through its bytes.
        std::optional<engine::GlyphAtlas> read = engine::GlyphAtlas::Parse(made.Serialise());
        EXPECT_TRUE(read.has_value());
        return read ? std::make_shared<const engine::GlyphAtlas>(std::move(*read)) : nullptr;
    }

    std::unique_ptr<engine::TtfFontFace> Ttf(int pixels) {
        std::string error;
        auto face = engine::TtfFontFace::Open(File(GetParam().font), pixels, error);
        EXPECT_NE(face, nullptr) << error;
        return face;
    }
};

struct Surface {
    SDL_Surface* s;
    ~Surface() { SDL_FreeSurface(s); }
};

std::uint8_t AlphaAt(const SDL_Surface* s, int x, int y) {
    return static_cast<std::uint8_t>(
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x] >> 24);
}

TEST_P(GlyphAtlasTest, MeasuresAsSdlTtfAtEverySize) {
    auto atlas = Made();
    ASSERT_NE(atlas, nullptr);
    for (int pixels = 6; pixels <= LARGEST; ++pixels) {
        engine::AtlasFontFace face(atlas, pixels);
        auto ttf = Ttf(pixels);
        ASSERT_NE(ttf, nullptr);
        EXPECT_EQ(face.Ascent(), ttf->Ascent()) << pixels;
        EXPECT_EQ(face.LineSkip(), ttf->LineSkip()) << pixels;
        for (const std::string& text : TEXTS)
            EXPECT_EQ(face.Width(text), ttf->Width(text)) << pixels << " " << text;
    }
    engine::AtlasFontFace face(atlas, 20);
    auto ttf = Ttf(20);
    for (char32_t cp : {U'A', U'é', U'Ł', U'€', U'★', U'∞', U'\u202F', U'\u4E00'})
        EXPECT_EQ(face.Provides(cp), ttf->Provides(cp)) << static_cast<unsigned>(cp);
}

TEST_P(GlyphAtlasTest, DrawsAsSdlTtfWhereItHoldsTheSize) {
    auto atlas = Made();
    ASSERT_NE(atlas, nullptr);
    for (int pixels : {SMALL_BITMAPS, LARGEST}) {
        engine::AtlasFontFace face(atlas, pixels);
        auto ttf = Ttf(pixels);
        for (const std::string& text : TEXTS) {
            const SDL_Color color{250, 200, 40, 180};
            Surface mine{face.Render(text, color)}, theirs{ttf->Render(text, color)};
            ASSERT_EQ(mine.s == nullptr, theirs.s == nullptr) << text;
            if (!mine.s) continue;
            ASSERT_EQ(mine.s->w, theirs.s->w) << pixels << " " << text;
            ASSERT_EQ(mine.s->h, theirs.s->h) << pixels << " " << text;
            int differing = 0;
            for (int y = 0; y < mine.s->h; ++y)
                for (int x = 0; x < mine.s->w; ++x) {
                    const auto a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(mine.s->pixels) +
                                                                   y * mine.s->pitch)[x];
                    const auto b = reinterpret_cast<const Uint32*>(
                        static_cast<const Uint8*>(theirs.s->pixels) + y * theirs.s->pitch)[x];
                    differing += a != b;
                }
            EXPECT_EQ(differing, 0) << pixels << " " << text;
        }
    }
}

// Between the sizes it holds bitmaps of, the atlas scales the next larger size's glyphs into each
// glyph's own box: the surface is as large as SDL2_ttf's and its coverage close.
TEST_P(GlyphAtlasTest, ScalesOtherSizesCloseToSdlTtf) {
    auto atlas = Made();
    ASSERT_NE(atlas, nullptr);
    for (int pixels : {12, 25, 33}) {
        engine::AtlasFontFace face(atlas, pixels);
        auto ttf = Ttf(pixels);
        long difference = 0, covered = 0;
        for (const std::string& text : TEXTS) {
            Surface mine{face.Render(text, {255, 255, 255, 255})},
                theirs{ttf->Render(text, {255, 255, 255, 255})};
            ASSERT_TRUE(mine.s && theirs.s) << text;
            ASSERT_EQ(mine.s->w, theirs.s->w) << pixels << " " << text;
            ASSERT_EQ(mine.s->h, theirs.s->h) << pixels << " " << text;
            for (int y = 0; y < mine.s->h; ++y)
                for (int x = 0; x < mine.s->w; ++x) {
                    difference += std::abs(AlphaAt(mine.s, x, y) - AlphaAt(theirs.s, x, y));
                    covered += AlphaAt(theirs.s, x, y);
                }
        }
        // The coverage moved, relative to all there is: hinting and resampling move up to about a
        // third of it (DejaVu's strong hinting at small sizes the most); a glyph one pixel off moves
        // nearly all of it twice.
        EXPECT_LT(static_cast<double>(difference) / static_cast<double>(covered), 0.4) << pixels;
    }
}

// The page's later package brings the larger sizes' bitmaps of a first-package face: a face drawn
// from another size's bitmaps until then draws from its own once they are there.
TEST(GlyphAtlasLater, AFaceTakesItsSizesBitmapsOnceTheyArrive) {
    const std::string file = std::string(QV_RESOURCE_DIR) + "/Fonts/Exo2-Bold.ttf";
    auto make = [&](std::vector<int> bitmaps) {
        qv_tools::AtlasRequest request{file, qv_tools::ParseCharacterRanges(CHARACTERS), 30,
                                       std::move(bitmaps)};
        std::vector<std::string> warnings;
        return qv_tools::GlyphAtlasMaker::Make(request, warnings);
    };
    auto atlas = std::make_shared<engine::GlyphAtlas>(make({17}));
    engine::GlyphAtlas later = make({30});
    bool arrived = false;
    engine::AtlasFontFace face(atlas, 30, [&] {
        if (arrived) atlas->AdoptBitmaps(std::move(later));
    });
    std::string error;
    auto ttf = engine::TtfFontFace::Open(file, 30, error);
    ASSERT_NE(ttf, nullptr) << error;
    auto identical = [&] {
        Surface mine{face.Render("WINNER PAID", {255, 255, 255, 255})};
        Surface theirs{ttf->Render("WINNER PAID", {255, 255, 255, 255})};
        for (int y = 0; y < mine.s->h; ++y)
            for (int x = 0; x < mine.s->w; ++x)
                if (AlphaAt(mine.s, x, y) != AlphaAt(theirs.s, x, y)) return false;
        return true;
    };
    EXPECT_FALSE(identical());  // scaled up from 17 meanwhile
    arrived = true;
    EXPECT_TRUE(identical());

    engine::GlyphAtlas otherGlyphs = make({30});
    otherGlyphs.codePoints.pop_back();
    EXPECT_FALSE(atlas->AdoptBitmaps(std::move(otherGlyphs)));
}

INSTANTIATE_TEST_SUITE_P(GameFaces, GlyphAtlasTest,
                         ::testing::Values(Case{"Exo2-Bold.ttf"}, Case{"Exo2-ExtraBold.otf"},
                                           Case{"Titania-Regular.otf"}, Case{"Digital-7MonoA.ttf"},
                                           Case{"DejaVuSans-Bold.ttf"}),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.font; *c && *c != '.'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST(GlyphAtlasFile, RefusesWhatIsNotAWholeAtlas) {
    engine::GlyphAtlas atlas;
    atlas.unitsPerEm = 1000;
    atlas.codePoints = {0, U'A'};
    atlas.mapped = {false, true};
    engine::AtlasSize size;
    size.pixels = 2;
    size.boxes = {{128, 0, 2, 1, 2}, {64, 0, 1, 1, 1}};
    size.bitmaps = {1, 2, 3};
    atlas.sizes = {size};
    const std::string bytes = atlas.Serialise();
    ASSERT_TRUE(engine::GlyphAtlas::Parse(bytes).has_value());
    for (const std::string& bad : {std::string(), std::string("QVGLYPH1"), bytes.substr(0, bytes.size() / 2),
                                   bytes.substr(0, bytes.size() - 1), bytes + "x",
                                   "QVGLYPH0" + bytes.substr(8), "QVGLYPH1" + bytes.substr(8)})
        EXPECT_FALSE(engine::GlyphAtlas::Parse(bad).has_value()) << bad.size();
}

}  // namespace
