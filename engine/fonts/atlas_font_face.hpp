// A font drawn from a glyph atlas (the page's): laid out and drawn as SDL2_ttf lays out and draws the
// same font at the same size, so that labels break, measure and look as in the native pictures.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/font_face.hpp"
#include "engine/fonts/glyph_atlas.hpp"

namespace engine {

class AtlasFontFace : public FontFace {
  public:
    // lookForMore, when given, is asked before a size is drawn from another size's bitmaps: it may
    // give the atlas bitmaps of more sizes (the page's later package).
    AtlasFontFace(std::shared_ptr<const GlyphAtlas> atlas, int pixels,
                  std::function<void()> lookForMore = {});

    int Ascent() const override { return _ascent; }
    int LineSkip() const override { return _lineSkip; }
    bool Provides(char32_t codePoint) const override { return _atlas->Provides(codePoint); }
    int Width(const std::string& utf8) const override;
    SDL_Surface* Render(const std::string& utf8, SDL_Color color) const override;

  private:
    struct Placed {
        int glyph;
        std::int32_t x;  // 26.6 pixels from the pen's start
    };
    struct Line {
        std::vector<Placed> glyphs;
        int minX = 0, maxX = 0, minY = 0, maxY = 0;  // the ink's box, whole pixels
    };
    Line Lay(const std::string& utf8) const;
    const AtlasGlyphBox& Box(int glyph) const { return _boxes[static_cast<std::size_t>(glyph)]; }
    // The glyph's coverage at this size: the atlas's own where it holds this size's bitmaps, else
    // scaled from a larger size's.
    const std::uint8_t* Coverage(int glyph) const;

    std::shared_ptr<const GlyphAtlas> _atlas;
    int _pixels;
    std::int32_t _xScale = 0;
    int _ascent = 0, _height = 0, _lineSkip = 0;
    std::vector<AtlasGlyphBox> _boxes;
    void LookForBetterBitmaps() const;

    mutable const AtlasSize* _source = nullptr;  // the bitmaps drawn from
    std::function<void()> _lookForMore;
    mutable std::vector<std::vector<std::uint8_t>> _scaled;  // by glyph, made when first drawn
    mutable std::vector<bool> _scaledMade;
};

}  // namespace engine
