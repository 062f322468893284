/*
 * Lays out labels with real font files and checks the runs that come back: chosen size, line
 * breaks, position, colour, font and measured width. A test builds a Text with Label, passes it
 * with a box through Layout, and reads the result directly or through LineTops and Glyphs.
 * Expected numbers come from the font's own line skip or from a first layout where they can, so
 * they follow the metrics of the installed face. Results are in pixels, measured from the box's
 * top left corner with y growing downwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/resources.hpp"
#include "engine/text_layout.hpp"

namespace {

using engine::Font;
using engine::Text;
using engine::TextAnchor;
using engine::TextLayoutResult;

// Debian font files: the fallback's own face for ordinary text, and a seven-segment face that has
// digits but neither "," nor "★".
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* DSEG7 = "/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf";

// The fixture owns the fonts for the length of a test. Runs name their font by raw pointer, and
// the faces got from AtSize are raw pointers too, so these shared pointers must outlive the
// results being checked.
class TextLayoutTest : public ::testing::Test {
  protected:
    engine::Resources resources{QV_RESOURCE_DIR};
    std::shared_ptr<Font> sans = std::make_shared<Font>(DEJAVU, "Sans");
    std::shared_ptr<Font> digits = std::make_shared<Font>(DSEG7, "Digits");

    // Sets maxSize to the same value as fontSize, so a test that wants the two to differ changes
    // one afterwards. A null font here means sans; a label with no font at all has to have it
    // cleared after this call.
    Text Label(std::string s, int size, std::shared_ptr<Font> font = nullptr) {
        Text t;
        t.font = font ? font : sans;
        t.text = std::move(s);
        t.fontSize = size;
        t.maxSize = size;
        return t;
    }

    // The box is in layout units and the result in pixels: a box 300 wide at scale 2.5 is laid out
    // 750 pixels wide.
    TextLayoutResult Layout(const Text& t, engine::Vector2 box, float scale = 1.0f) {
        return engine::LayoutText(t, box, scale, resources);
    }

    // Counts lines by the distinct tops of their runs. The floats are compared exactly, so runs of
    // one line must carry the very same y, and an empty line has no run and is not counted.
    static std::set<float> LineTops(const TextLayoutResult& r) {
        std::set<float> tops;
        for (auto& run : r.runs) tops.insert(run.y);
        return tops;
    }

    // Turns a run's code points back into the bytes Render takes. U+2605 goes through the last
    // branch and gives E2 98 85.
    static std::string Utf8(const std::u32string& glyphs) {  // the basic plane is enough here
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

    // Joins the runs in their order with nothing between them, so line breaks vanish: "1\n2" reads
    // back as "12".
    static std::u32string Glyphs(const TextLayoutResult& r) {
        std::u32string all;
        for (auto& run : r.runs) all += run.glyphs;
        return all;
    }
};

TEST_F(TextLayoutTest, BestFitShrinksIntoTheBoxButNeverBelowTheMinimum) {
    struct Case {
        const char* text;
        engine::Vector2 box;
        int fontSize;
        int low, high;  // expected range of the chosen size
    };
    const Case cases[] = {
        {"SHORT", {400, 100}, 30, 30, 30},                                                     // fits: kept
        {"A MUCH LONGER CAPTION THAT WRAPS OVER LINES", {300, 100}, 40, 11, 30},               // shrinks
        {"TOO MUCH TEXT FOR THIS TINY BOX TO HOLD AT ANY SIZE AT ALL", {40, 12}, 40, 10, 10},  // floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Text t = Label(c.text, c.fontSize);
        t.bestFit = true;
        const TextLayoutResult r = Layout(t, c.box);
        EXPECT_GE(r.fontSize, c.low);
        EXPECT_LE(r.fontSize, c.high);
        // The size worked out without a layout must agree with the one the layout used.
        EXPECT_EQ(engine::ResolveFontSize(t, c.box, resources), r.fontSize);
        // At the floor of 10 the text may still overflow its box, so the checks for a fit hold
        // just above it.
        if (r.fontSize > 10) {
            EXPECT_LE(r.height, c.box.y + 0.5f);
            EXPECT_LE(r.width, c.box.x + 0.5f);
            EXPECT_FALSE(r.truncated);
            // The next size up would not have fitted: best fit takes the largest that does.
            if (r.fontSize < c.fontSize) {
                // Best fit is turned off in the copy, or it would shrink again and the larger size
                // would never be tried. A label that kept its full size is left out, since best
                // fit goes no higher than fontSize.
                Text bigger = t;
                bigger.bestFit = false;
                bigger.fontSize = r.fontSize + 1;
                EXPECT_TRUE(Layout(bigger, c.box).truncated);
            }
        }
    }
}

TEST_F(TextLayoutTest, BestFitNeverGrowsBeyondTheFontSize) {
    Text t = Label("HI", 14);
    // Both maxSize and the box leave room to grow, so fontSize is the limit that holds the label
    // at 14.
    t.maxSize = 40;
    t.bestFit = true;
    EXPECT_EQ(Layout(t, {600, 600}).fontSize, 14);
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndBreaksOverlongWords) {
    const Text words = Label("ALPHA BETA GAMMA", 20);
    // The wide box gives the unwrapped width, from which the narrow box below is derived.
    const TextLayoutResult one = Layout(words, {1000, 200});
    ASSERT_EQ(LineTops(one).size(), 1u);

    // A box a little wider than the widest word: one word a line, spaces at the breaks dropped.
    const TextLayoutResult wrapped = Layout(words, {one.width * 0.45f, 200});
    EXPECT_EQ(LineTops(wrapped).size(), 3u);
    EXPECT_EQ(Glyphs(wrapped), U"ALPHABETAGAMMA");
    // A space carried over to the start of the next line would push its word away from zero.
    for (auto& run : wrapped.runs) EXPECT_FLOAT_EQ(run.x, 0.0f);

    // With no space to break at, the word is split between letters, and none of the twelve may be
    // lost.
    const TextLayoutResult broken = Layout(Label("WWWWWWWWWWWW", 20), {60, 400});
    EXPECT_GT(LineTops(broken).size(), 2u);
    EXPECT_LE(broken.width, 60.5f);
    EXPECT_EQ(Glyphs(broken), U"WWWWWWWWWWWW");
}

TEST_F(TextLayoutTest, ExplicitBreaksAndLineSpacing) {
    engine::FontFace* f = sans->AtSize(20);
    ASSERT_NE(f, nullptr);
    const float skip = static_cast<float>(f->LineSkip());
    // The four lines start at 0, 1, 2 and 3 steps, the third being empty. At spacing 2 the last
    // top is therefore at 6 skips and the height is 8.
    for (float spacing : {1.0f, 0.9f, 2.0f}) {
        Text t = Label("A\nB\n\nC", 20);
        t.lineSpacing = spacing;
        const TextLayoutResult r = Layout(t, {200, 400});
        const std::set<float> tops = LineTops(r);
        ASSERT_EQ(tops.size(), 3u) << spacing;
        EXPECT_NEAR(*tops.rbegin(), 3 * skip * spacing, 0.01f);  // the empty line keeps its height
        EXPECT_NEAR(r.height, 4 * skip * spacing, 0.01f);
    }
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInItsBox) {
    struct Case {
        TextAnchor anchor;
        // For MiddleRight, a text 60 wide and 30 high in the 300 by 200 box would start at x = 240
        // and y = 85.
        float fx, fy;  // share of the free width and height left of and above the text
    };
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 0},          {TextAnchor::UpperCenter, 0.5f, 0},
        {TextAnchor::UpperRight, 1, 0},         {TextAnchor::MiddleLeft, 0, 0.5f},
        {TextAnchor::MiddleCenter, 0.5f, 0.5f}, {TextAnchor::MiddleRight, 1, 0.5f},
        {TextAnchor::LowerLeft, 0, 1},          {TextAnchor::LowerCenter, 0.5f, 1},
        {TextAnchor::LowerRight, 1, 1},
    };
    const engine::Vector2 box{300, 200};
    for (const Case& c : cases) {
        Text t = Label("MID", 24);
        t.alignment = c.anchor;
        for (float scale : {1.0f, 2.5f}) {  // laid out in pixels at the render scale
            const TextLayoutResult r = Layout(t, box, scale);
            ASSERT_EQ(r.runs.size(), 1u);
            EXPECT_NEAR(r.runs[0].x, (box.x * scale - r.width) * c.fx, 0.01f) << static_cast<int>(c.anchor);
            EXPECT_NEAR(r.runs[0].y, (box.y * scale - r.height) * c.fy, 0.01f) << static_cast<int>(c.anchor);
        }
    }
    // Each line is aligned on its own.
    Text two = Label("WIDE LINE\nX", 24);
    two.alignment = TextAnchor::UpperRight;
    const TextLayoutResult r = Layout(two, box);
    ASSERT_EQ(r.runs.size(), 2u);
    EXPECT_NEAR(r.runs[0].x + r.runs[0].width, box.x, 0.01f);
    EXPECT_NEAR(r.runs[1].x + r.runs[1].width, box.x, 0.01f);

    // Spaces before an explicit break shift a centred line; a space where a line wraps does not.
    Text staggered = Label("AB    \nAB", 24);
    staggered.alignment = TextAnchor::MiddleCenter;
    const TextLayoutResult s = Layout(staggered, box);
    ASSERT_EQ(s.runs.size(), 2u);
    // The four trailing spaces count towards the first line's width, so its letters start further
    // left by half the width of those spaces.
    EXPECT_LT(s.runs[0].x + 5, s.runs[1].x);
    Text wrapping = Label("AB AB", 24);
    wrapping.alignment = TextAnchor::MiddleCenter;
    const float wordWidth = Layout(Label("AB", 24), box).width;
    // One and a half words wide: the first "AB" fits, the second must wrap. The space at the wrap
    // is dropped, so both lines centre at the same x.
    const TextLayoutResult w = Layout(wrapping, {wordWidth * 1.5f, 200});
    ASSERT_EQ(LineTops(w).size(), 2u);
    EXPECT_NEAR(w.runs.front().x, w.runs.back().x, 0.01f);
}

TEST_F(TextLayoutTest, RichTextSizeAndColorTags) {
    Text t = Label("A<size=40>B<color=#ff000080>C</color></size>D", 20);
    // The label's own alpha is set to a half to show that a colour tag is multiplied by it and
    // does not replace it.
    t.color = {1, 1, 1, 0.5f};
    const TextLayoutResult r = Layout(t, {600, 200}, 2.0f);
    ASSERT_EQ(r.runs.size(), 4u);
    EXPECT_EQ(r.runs[0].glyphs, U"A");
    EXPECT_EQ(r.runs[0].points, 40);  // 20 points at 2 pixels per unit
    EXPECT_EQ(r.runs[1].points, 80);
    EXPECT_EQ(r.runs[2].points, 80);
    // The tag's alpha 80 is 128 of 255, about 0.502; times the label's 0.5 that leaves about
    // 0.251.
    const engine::Color red{1, 0, 0, 128 / 255.0f * 0.5f};
    EXPECT_EQ(r.runs[2].color, red);
    // After both closing tags the size and the colour return to the label's own.
    EXPECT_EQ(r.runs[3].points, 40);
    EXPECT_EQ(r.runs[3].color, t.color);
    // Runs of one line share a baseline.
    EXPECT_FLOAT_EQ(r.runs[0].baseline, r.runs[1].baseline);
    EXPECT_GT(r.runs[1].ascent, r.runs[0].ascent);
}

TEST_F(TextLayoutTest, TagsThatAreNotUnderstoodStayText) {
    // In order: a tag name that is not supported, a size that is no number, a colour with too few
    // digits, a closing tag with nothing open, and a bare "<".
    const struct {
        const char* in;
        const char32_t* shown;
    } cases[] = {
        {"<b>x</b>", U"<b>x</b>"},
        {"<size=big>x", U"<size=big>x"},
        {"<color=#12>x", U"<color=#12>x"},
        {"a</size>b", U"a</size>b"},
        {"1 < 2", U"1 < 2"},
    };
    for (auto& c : cases) EXPECT_EQ(Glyphs(Layout(Label(c.in, 20), {2000, 100})), c.shown) << c.in;

    Text plain = Label("<size=40>x</size>", 20);
    // With rich text off, even a well-formed tag is shown as typed.
    plain.richText = false;
    EXPECT_EQ(Glyphs(Layout(plain, {2000, 100})), U"<size=40>x</size>");
}

TEST_F(TextLayoutTest, GlyphsTheFontLacksComeFromTheFallback) {
    auto fallback = resources.FallbackFont();
    ASSERT_NE(fallback, nullptr);
    // The text splits wherever the font changes: "12", then "," from the fallback, "345", then "★"
    // from the fallback again.
    const TextLayoutResult r = Layout(Label("12,345★", 30, digits), {1000, 100});
    ASSERT_EQ(r.runs.size(), 4u);
    EXPECT_EQ(r.runs[0].glyphs, U"12");
    EXPECT_EQ(r.runs[0].font, digits.get());
    EXPECT_EQ(r.runs[1].glyphs, U",");
    EXPECT_EQ(r.runs[1].font, fallback.get());
    EXPECT_EQ(r.runs[2].font, digits.get());
    EXPECT_EQ(r.runs[3].glyphs, U"★");
    EXPECT_EQ(r.runs[3].font, fallback.get());
    EXPECT_EQ(r.runs[3].points, 30);
    EXPECT_GT(r.runs[3].width, 0.0f);
}

TEST_F(TextLayoutTest, TextTooTallIsCutAtTheBottom) {
    engine::FontFace* f = sans->AtSize(20);
    const float skip = static_cast<float>(f->LineSkip());
    // Two and a half lines of room hold two whole lines; the third is left out entirely and not
    // drawn in part.
    const TextLayoutResult r = Layout(Label("1\n2\n3\n4\n5", 20), {100, skip * 2.5f});
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(Glyphs(r), U"12");
    EXPECT_LE(r.height, skip * 2.5f);

    // The first line always shows, even in a box lower than it.
    EXPECT_EQ(Glyphs(Layout(Label("1\n2", 20), {100, 5})), U"1");
}

TEST_F(TextLayoutTest, LabelWithoutFontDrawsWithTheFallback) {
    Text t = Label("OK", 20);
    // Cleared here because Label would put sans in place of a null font.
    t.font = nullptr;
    const TextLayoutResult r = Layout(t, {100, 100});
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0].font, resources.FallbackFont().get());
}

// Overlong forms, surrogates and code points past U+10FFFF are refused byte by byte, so a hostile
// string cannot sneak a "/" or "<" past anything that looks at the text.
TEST_F(TextLayoutTest, Utf8DecoderRefusesOverlongAndInvalidForms) {
    // The first three rows are well formed and decode to one character per sequence. In the others
    // each byte becomes its own U+FFFD, so ED A0 80 gives three.
    const struct {
        const char* in;
        std::u32string shown;
    } cases[] = {
        {"a\xC3\xA9", U"a\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9D\x84\x9E", U"\U0001D11E"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // "/" in two bytes
        {"\xC0\xBC", U"\uFFFD\uFFFD"},                      // "<" in two bytes
        {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},            // "/" in three
        {"\xF0\x82\x82\xAC", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // the euro sign in four
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xE2\x82", U"\uFFFD\uFFFD"},                      // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(Glyphs(Layout(Label(c.in, 20), {2000, 100})), c.shown) << c.in;
}

// A run's measured width is the width of the texture drawn for it, kerning and shaping included, so
// centring is exact and best fit keeps a size that fits.
TEST_F(TextLayoutTest, MeasuredWidthIsTheDrawnWidth) {
    const struct {
        const char* text;
        int size;
        // Some scales give fractional sizes, such as 45 * 0.9 = 40.5, so the drawing below uses
        // run.points and does not work the size out again.
        float scale;
        bool digitFace;
    } cases[] = {
        {"TOTAL BET", 25, 1.0f, false},  {"WINNER PAID", 25, 1.6875f, false},
        {"AVATAR Ty.", 45, 1.0f, false}, {"12,345\u2605", 30, 2.0f, true},
        {"88,888", 45, 0.9f, true},
    };
    for (const auto& c : cases) {
        Text t = Label(c.text, c.size, c.digitFace ? digits : sans);
        t.alignment = TextAnchor::MiddleCenter;
        const engine::Vector2 box{600, 200};
        const TextLayoutResult r = Layout(t, box, c.scale);
        float drawn = 0;
        for (const auto& run : r.runs) {
            const std::string utf8 = Utf8(run.glyphs);
            // Draws the run with its own font, which may be the fallback. The surface belongs to
            // the test and is freed once its width is read.
            SDL_Surface* surface = run.font->AtSize(run.points)->Render(utf8, {255, 255, 255, 255});
            ASSERT_NE(surface, nullptr) << c.text;
            EXPECT_NEAR(run.width, surface->w, 1.0f) << c.text << " run " << utf8;
            drawn += static_cast<float>(surface->w);
            SDL_FreeSurface(surface);
        }
        EXPECT_NEAR(r.width, drawn, 1.0f) << c.text;
        // At scale 2 the box is 1200 pixels wide, so text drawn 200 wide would start at 500.
        EXPECT_NEAR(r.runs.front().x, (box.x * c.scale - drawn) / 2, 1.0f) << c.text;
    }
}

}  // namespace
