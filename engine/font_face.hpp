// One font file at one pixel size: what laying out and drawing text asks of a font. The program links
// one back-end that opens them: SDL2_ttf over FreeType and HarfBuzz (desktop, headless, node), or the
// glyphs rasterised at build time by those same libraries (the page, which ships neither).
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class FontFace {
  public:
    virtual ~FontFace() = default;
    virtual int Ascent() const = 0;
    virtual int LineSkip() const = 0;
    virtual bool Provides(char32_t codePoint) const = 0;
    // The width of the UTF-8 run as it is drawn, shaping and kerning included; 0 when it has none.
    virtual int Width(const std::string& utf8) const = 0;
    // The run drawn in a colour, ARGB8888, transparent between the glyphs, its top at the line's
    // top; nullptr when there is nothing to draw.
    virtual SDL_Surface* Render(const std::string& utf8, SDL_Color color) const = 0;
};

// The font file at a pixel size, from the back-end the program links; nullptr with the reason in error.
std::unique_ptr<FontFace> OpenFontFace(const std::string& file, int pixels, std::string& error);
// The endings of the font files that back-end reads, in the order they are looked for.
const std::vector<std::string>& FontFileEndings();

}  // namespace engine
