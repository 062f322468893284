/*
 * Turns a label's text into positioned runs of glyphs inside a box. The text is decoded and its
 * tags parsed once, into characters with a style. Each trial size then picks a font face per
 * character, splits the glyphs into lines and sums their heights. Without best fit there is a
 * single trial; with it, a bisection repeats the trial and keeps the best one. The chosen trial is
 * finally cut at the bottom of the box and aligned. Wrapping, line widths and run widths all rest
 * on the same run-by-run measure, so they agree with each other.
 */
#include "engine/text_layout.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/font_face.hpp"
#include "engine/resources.hpp"

namespace engine {

namespace {

// Half a pixel of slack, so a text measured exactly as tall as its box still fits.
constexpr float FIT_SLACK = 0.5f;

// A character once the tags are gone but before a font is chosen. The tag size stays in design
// points so that each trial size can scale it afresh.
struct StyledChar {
    char32_t cp;
    int tagSize;  // design points from a <size> tag, 0: the label's size
    Color color;
};

// The smallest code point each sequence length may carry: a longer form of a smaller one (an overlong
// form, such as C0 AF for "/") is refused, as are surrogates and anything past U+10FFFF.
constexpr char32_t MIN_CODE_POINT[4] = {0, 0x80, 0x800, 0x10000};

std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
        // cannot start a sequence, such as a stray continuation byte.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        // The test of ok comes first because extra may be -1 here and must not index the table. ED
        // A0 80, for instance, decodes to D800 and is refused as a surrogate.
        ok = ok && cp >= MIN_CODE_POINT[extra] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Only the one byte is skipped, so decoding picks up again at the next valid lead: E2
            // 82 41 gives two replacement characters and then A.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::optional<Color> ParseHexColor(std::u32string_view hex) {
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Six digits fill only the first three channels and leave alpha at 1.
    float channel[4] = {1, 1, 1, 1};
    for (std::size_t k = 0; k < hex.size() / 2; ++k) {
        int value = 0;
        for (std::size_t d = 0; d < 2; ++d) {
            const char32_t h = hex[2 * k + d];
            int digit = h >= U'0' && h <= U'9'   ? h - U'0'
                        : h >= U'a' && h <= U'f' ? h - U'a' + 10
                        : h >= U'A' && h <= U'F' ? h - U'A' + 10
                                                 : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
        }
        // For example, the digits 80 give 8 * 16 + 0 = 128, and 128 / 255 is about 0.5.
        channel[k] = value / 255.0f;
    }
    return Color{channel[0], channel[1], channel[2], channel[3]};
}

std::optional<int> ParseSize(std::u32string_view digits) {
    // Four digits at most keep the value at 9999 or below, so the sum cannot overflow.
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    int value = 0;
    for (char32_t d : digits) {
        if (d < U'0' || d > U'9') return std::nullopt;
        value = value * 10 + static_cast<int>(d - U'0');
    }
    // Zero is refused because a tagSize of 0 already means that no size tag applies.
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

// Splits the text into characters with their style; tags that are not understood stay as text.
std::vector<StyledChar> ParseRichText(const Text& text) {
    const std::u32string chars = DecodeUtf8(text.text);
    std::vector<StyledChar> out;
    out.reserve(chars.size());
    // Sizes and colours have separate stacks, so their tags may overlap without nesting, and each
    // closing tag brings back the previous value of its own kind.
    std::vector<int> sizes;
    std::vector<Color> colors;
    auto style = [&](char32_t cp) {
        // The innermost colour replaces the label's, but its alpha is multiplied by the label's,
        // so a faded label fades its tagged text too: 0.5 in the tag and 0.5 in the label give
        // 0.25.
        Color c = text.color;
        if (!colors.empty())
            c = {colors.back().r, colors.back().g, colors.back().b, colors.back().a * text.color.a};
        out.push_back({cp, sizes.empty() ? 0 : sizes.back(), c});
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (text.richText && chars[i] == U'<') {
            const std::size_t close = chars.find(U'>', i + 1);
            if (close != std::u32string::npos) {
                const std::u32string_view tag(chars.data() + i + 1, close - i - 1);
                bool understood = true;
                if (tag.starts_with(U"size=")) {
                    if (auto size = ParseSize(tag.substr(5)))
                        sizes.push_back(*size);
                    else
                        understood = false;
                } else if (tag.starts_with(U"color=#")) {
                    if (auto color = ParseHexColor(tag.substr(7)))
                        colors.push_back(*color);
                    else
                        understood = false;
                } else if (tag == U"/size" && !sizes.empty()) {
                    sizes.pop_back();
                } else if (tag == U"/color" && !colors.empty()) {
                    colors.pop_back();
                } else {
                    understood = false;
                }
                if (understood) {
                    // The loop's own increment then steps past the closing bracket. When a tag is
                    // not understood only its opening bracket is emitted and the scan goes on just
                    // after it, so in "<b <size=20>" the size tag still works.
                    i = close;
                    continue;
                }
            }
        }
        style(chars[i]);
    }
    return out;
}

// A character with its font resolved for one trial size. Shape stores only glyphs with a face,
// which is why later steps use face without a check.
struct Glyph {
    char32_t cp;
    Font* font;
    FontFace* face;
    int pixels;
    Color color;
};

// Glyphs that draw as one run: the renderer renders each run as one string.
bool SameRun(const Glyph& a, const Glyph& b) {
    // The face need not be compared, since it is looked up from the font and the pixel size.
    return a.font == b.font && a.pixels == b.pixels && a.color == b.color;
}

// The width the font gives the run when it draws it, shaping and kerning included.
float ShapedWidth(const FontFace* face, const Glyph* first, const Glyph* last) {
    std::string utf8;
    for (const Glyph* g = first; g != last; ++g) AppendUtf8(utf8, g->cp);
    return utf8.empty() ? 0.0f : static_cast<float>(face->Width(utf8));
}

// Width of glyphs [begin, end) laid out on one line, run by run as they are drawn.
float MeasureGlyphs(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end) {
    float width = 0;
    for (std::size_t i = begin; i < end;) {
        std::size_t j = i + 1;
        while (j < end && SameRun(glyphs[j], glyphs[i])) ++j;
        width += ShapedWidth(glyphs[i].face, &glyphs[i], &glyphs[j]);
        i = j;
    }
    return width;
}

enum class LineEnd { Wrap, Break };

// Indices refer to the glyphs of the same Attempt. Newlines and the spaces trimmed at a wrap lie
// between lines and belong to none.
struct Line {
    std::size_t begin, end;  // glyphs [begin, end)
    float width = 0, ascent = 0, lineSkip = 0;
};

// The layout at one trial size, before the cut at the bottom: height counts every line, so best
// fit can see an overflow.
struct Attempt {
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    float width = 0, height = 0;
    bool brokeWord = false;
};

// Keeps a reference to the text and a plain pointer to the fallback font, so both must outlive it.
// The parsed characters are shared by all trials; whatever depends on the size lives in the
// Attempt.
class Layouter {
  public:
    Layouter(const Text& text, Vector2 boxSize, float pixelScale, Resources& resources)
        : _text(text),
          _boxW(boxSize.x * pixelScale),
          _boxH(boxSize.y * pixelScale),
          _scale(pixelScale),
          _fallback(resources.FallbackFont().get()),
          _chars(ParseRichText(text)) {}

    Attempt Run(int size) {
        Attempt a;
        Shape(size, a);
        Break(size, a);
        return a;
    }

    TextLayoutResult Finish(const Attempt& a, int size) const;
    float boxHeight() const { return _boxH; }

  private:
    Font* MainFont() const { return _text.font ? _text.font.get() : _fallback; }

    int PixelsFor(int size, int tagSize) const {
        // Tagged sizes shrink in proportion with the trial size: a tag of 20 in a label of 40,
        // tried at 30, gives 20 * 30 / 40 = 15 points, or 30 pixels at a scale of 2.
        const float points = tagSize > 0 ? tagSize * static_cast<float>(size) / std::max(1, _text.fontSize)
                                         : static_cast<float>(size);
        return std::max(1, static_cast<int>(std::lround(points * _scale)));
    }

    void Shape(int size, Attempt& a) {
        a.glyphs.reserve(_chars.size());
        for (const StyledChar& c : _chars) {
            Glyph g{c.cp, MainFont(), nullptr, PixelsFor(size, c.tagSize), c.color};
            if (!g.font) continue;
            g.face = g.font->AtSize(g.pixels);
            // A newline is not drawn, so it stays in the label's font and gives an empty line that
            // font's height. If the fallback lacks the character as well, the label's font is
            // kept.
            if (c.cp != U'\n' && _fallback && g.font != _fallback && (!g.face || !g.face->Provides(c.cp))) {
                FontFace* fb = _fallback->AtSize(g.pixels);
                if (fb && fb->Provides(c.cp)) {
                    g.font = _fallback;
                    g.face = fb;
                }
            }
            // Characters without a face are dropped, so glyph indices need not match character
            // indices.
            if (!g.face) continue;
            a.glyphs.push_back(g);
        }
    }

    // Spaces before a wrap do not count; spaces before an explicit break do (captions use them to
    // shift a line).
    void CloseLine(Attempt& a, std::size_t begin, std::size_t end, int size, LineEnd how) const {
        Line line{begin, end};
        while (how == LineEnd::Wrap && line.end > line.begin && a.glyphs[line.end - 1].cp == U' ') --line.end;
        line.width = MeasureGlyphs(a.glyphs, line.begin, line.end);
        // Uses the untrimmed end, so trimmed spaces still count towards the height. On an empty
        // line begin equals end, and the range is stretched by one to take in the newline's own
        // face.
        for (std::size_t i = begin; i < std::max(end, begin + 1) && i < a.glyphs.size(); ++i) {
            line.ascent = std::max(line.ascent, static_cast<float>(a.glyphs[i].face->Ascent()));
            line.lineSkip = std::max(line.lineSkip, static_cast<float>(a.glyphs[i].face->LineSkip()));
        }
        // Reached when there is no glyph to ask, as for an empty text or one that ends in a
        // newline.
        if (line.lineSkip == 0 && MainFont()) {  // an empty line keeps the label's own height
            if (FontFace* f = const_cast<Font*>(MainFont())->AtSize(PixelsFor(size, 0))) {
                line.ascent = static_cast<float>(f->Ascent());
                line.lineSkip = static_cast<float>(f->LineSkip());
            }
        }
        a.width = std::max(a.width, line.width);
        a.height += line.lineSkip * _text.lineSpacing;
        a.lines.push_back(line);
    }

    bool Fits(const Attempt& a, std::size_t begin, std::size_t end) const {
        return MeasureGlyphs(a.glyphs, begin, end) <= _boxW + FIT_SLACK;
    }

    // Greedy wrapping at spaces, measured as drawn; a word wider than the box is broken between glyphs.
    void Break(int size, Attempt& a) const {
        const auto& g = a.glyphs;
        auto isGap = [&](std::size_t k) { return g[k].cp == U' ' || g[k].cp == U'\n'; };
        // The open line starts at begin, and i is the next glyph to place. Spaces are passed
        // without a fit test, so they may hang over the edge until a wrap trims them.
        std::size_t begin = 0;
        std::size_t i = 0;
        while (i < g.size()) {
            if (g[i].cp == U'\n') {
                CloseLine(a, begin, i, size, LineEnd::Break);
                begin = ++i;
                continue;
            }
            if (g[i].cp == U' ') {
                ++i;
                continue;
            }
            std::size_t wordEnd = i;
            while (wordEnd < g.size() && !isGap(wordEnd)) ++wordEnd;
            // The line is measured again from its start instead of adding up word widths, because
            // shaping and kerning work on whole runs.
            if (Fits(a, begin, wordEnd)) {
                i = wordEnd;
                continue;
            }
            // Leading spaces alone do not count as a word; wrapping after them would only leave a
            // blank line behind.
            const bool lineHoldsAWord =
                std::any_of(g.begin() + begin, g.begin() + i, [](const Glyph& x) { return x.cp != U' '; });
            if (lineHoldsAWord) {  // the word starts the next line
                CloseLine(a, begin, i, size, LineEnd::Wrap);
                // i stays put, so the same word is tried again on the new line, where it either
                // fits or is broken.
                begin = i;
                continue;
            }
            // Taking one glyph without a test guarantees progress in a box narrower than a glyph.
            // With glyphs 30 wide and a box of 100, three go on the line, since 120 does not fit.
            std::size_t cut = i + 1;  // at least one glyph a line
            while (cut < wordEnd && Fits(a, begin, cut + 1)) ++cut;
            CloseLine(a, begin, cut, size, LineEnd::Wrap);
            begin = i = cut;
            a.brokeWord = true;
        }
        // Runs even for an empty text, so an Attempt has at least one line.
        CloseLine(a, begin, g.size(), size, LineEnd::Break);
    }

    const Text& _text;
    float _boxW, _boxH, _scale;
    Font* _fallback;
    std::vector<StyledChar> _chars;
};

TextLayoutResult Layouter::Finish(const Attempt& a, int size) const {
    TextLayoutResult result;
    result.fontSize = size;
    // Cut at the bottom: whole lines that do not fit go, but the first line always stays.
    std::size_t kept = 0;
    float height = 0;
    for (const Line& line : a.lines) {
        const float h = line.lineSkip * _text.lineSpacing;
        if (kept > 0 && height + h > _boxH + FIT_SLACK) break;
        height += h;
        ++kept;
    }
    result.truncated = kept < a.lines.size();
    result.height = height;
    const int anchor = static_cast<int>(_text.alignment);
    // The alignment counts row by row, three to a row: 5 gives column 2 and row 1, the right edge
    // at middle height.
    const int column = anchor % 3;
    const int row = anchor / 3;
    // The offset turns negative when a centred or bottom-aligned first line is taller than the
    // box, and the text then starts above it.
    float top = row == 0 ? 0 : row == 1 ? (_boxH - height) / 2 : _boxH - height;
    for (std::size_t l = 0; l < kept; ++l) {
        const Line& line = a.lines[l];
        result.width = std::max(result.width, line.width);
        float x = column == 0 ? 0 : column == 1 ? (_boxW - line.width) / 2 : _boxW - line.width;
        for (std::size_t i = line.begin; i < line.end;) {
            TextRun run;
            run.font = a.glyphs[i].font;
            // This is the rounded pixel size with pixelScale already applied, not design points.
            run.points = a.glyphs[i].pixels;
            run.color = a.glyphs[i].color;
            run.x = x;
            run.y = top;
            run.ascent = static_cast<float>(a.glyphs[i].face->Ascent());
            // Runs of different sizes share the line's baseline: with a line ascent of 30, a run
            // whose ascent is 18 has its top 12 below y.
            run.baseline = line.ascent;
            const std::size_t first = i;
            while (i < line.end && SameRun(a.glyphs[i], a.glyphs[first]))
                run.glyphs.push_back(a.glyphs[i++].cp);
            run.width = MeasureGlyphs(a.glyphs, first, i);
            x += run.width;
            result.runs.push_back(std::move(run));
        }
        top += line.lineSkip * _text.lineSpacing;
    }
    return result;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For example, U+20AC becomes E2 82 AC: the top four bits go in the lead byte, then six
        // bits in each byte that follows.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

TextLayoutResult LayoutText(const Text& text, Vector2 boxSize, float pixelScale, Resources& resources) {
    Layouter layouter(text, boxSize, pixelScale, resources);
    if (!text.bestFit) return layouter.Finish(layouter.Run(text.fontSize), text.fontSize);

    // Best fit: the largest whole size that fits (no line over the box's height, no word broken),
    // found by bisection; the smallest allowed size when none fits.
    const int high = std::max(1, std::min(text.fontSize, text.maxSize));
    const int low = std::max(1, std::min(text.minSize, high));
    auto fits = [&](const Attempt& a) {
        return !a.brokeWord && a.height <= layouter.boxHeight() + FIT_SLACK;
    };
    // The largest size goes first, so a text that already fits costs a single layout.
    Attempt best = layouter.Run(high);
    if (fits(best) || high == low) return layouter.Finish(best, high);
    int bestSize = low;
    // Kept as the answer if no larger size fits, even when it overflows; Finish then cuts the
    // lines.
    best = layouter.Run(low);
    int lo = low + 1, hi = high - 1;
    // Both ends are already tried, so the search covers what lies between: for 10 to 40 it starts
    // at 25. It relies on smaller sizes fitting whenever a larger one does, and best is kept as
    // the layout at bestSize.
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        Attempt attempt = layouter.Run(mid);
        if (fits(attempt)) {
            bestSize = mid;
            best = std::move(attempt);
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return layouter.Finish(best, bestSize);
}

int ResolveFontSize(const Text& text, Vector2 boxSize, Resources& resources) {
    // Measured at one pixel per design unit; since glyph sizes round to whole pixels, a layout at
    // another scale may settle on a different size.
    return LayoutText(text, boxSize, 1.0f, resources).fontSize;
}

}  // namespace engine
