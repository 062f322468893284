// Text layout for labels: rich-text tags (<size=N>, <color=#rrggbb[aa]>), wrapping within the box width,
// line spacing, alignment, best fit (measured, not searched by re-opening fonts), glyph fallback
// (a glyph the label's font lacks is taken from the fallback font), cut at the bottom of the box.
// Widths come from SDL_ttf's own measure of each run (HarfBuzz shaping, kerning), so a run is exactly
// as wide as the texture the renderer draws for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/element.hpp"
#include "engine/math.hpp"

namespace engine {

class Resources;

// The UTF-8 form of one code point, appended to out; SDL_ttf takes a run's glyphs in this form.
void AppendUtf8(std::string& out, char32_t c);

// One run of glyphs drawn with one font, size and colour, at a position inside the box
// (pixels of the layout's scale, origin at the box's top-left, y down).
struct TextRun {
    std::u32string glyphs;
    Font* font = nullptr;
    int points = 0;
    Color color;
    float x = 0.0f;
    float y = 0.0f;  // top of the line box
    float width = 0.0f;
    float ascent = 0.0f;    // of the run's font: its rendered glyphs' top lies ascent above the baseline
    float baseline = 0.0f;  // distance of the line's baseline below y
};

struct TextLayoutResult {
    int fontSize = 0;  // the size best fit chose (or the label's size)
    std::vector<TextRun> runs;
    float width = 0.0f;      // of the widest line
    float height = 0.0f;     // of all lines
    bool truncated = false;  // lines were cut at the bottom of the box
};

// Lays out a label's text in a box of boxSize design units, measuring at pixelScale pixels per unit.
TextLayoutResult LayoutText(const Text& text, Vector2 boxSize, float pixelScale, Resources& resources);

// The font size best fit picks for this label in this box (the label's size when best fit is off).
int ResolveFontSize(const Text& text, Vector2 boxSize, Resources& resources);

}  // namespace engine
