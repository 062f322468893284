// Makes a font's glyph atlas (engine/fonts/glyph_atlas.hpp) with FreeType and HarfBuzz set up as
// SDL2_ttf sets them up (default hinting, smooth rendering), so that the atlas lays out and draws as
// SDL2_ttf does with the same font file.
#pragma once

#include <string>
#include <vector>

#include "engine/fonts/glyph_atlas.hpp"

namespace qv_tools {

struct AtlasRequest {
    std::string fontFile;
    std::vector<char32_t> characters;  // those the font lacks are left out
    int largestSize = 0;               // metrics for every pixel size 1..largestSize
    std::vector<int> bitmapSizes;      // the sizes whose bitmaps are kept
};

class GlyphAtlasMaker {
  public:
    // Throws std::runtime_error when the font does not open.
    static engine::GlyphAtlas Make(const AtlasRequest& request, std::vector<std::string>& warnings);
};

// "U+0020-007E,U+00A0,..." as code points; throws std::invalid_argument on anything else.
std::vector<char32_t> ParseCharacterRanges(const std::string& ranges);

}  // namespace qv_tools
