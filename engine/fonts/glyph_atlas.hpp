// A font's glyphs rasterised ahead of time (tools/glyph-atlas, by FreeType and HarfBuzz as SDL2_ttf
// drives them) with what laying them out needs: for every pixel size up to the file's largest, each
// glyph's advance and its bitmap's box, and the line's metrics; bitmaps at a few sizes, which the
// other sizes are scaled from; the font's pair kerning in font units.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

struct AtlasGlyphBox {
    std::int32_t advance = 0;  // 26.6 pixels, as HarfBuzz gives it (hinted)
    std::int16_t left = 0, top = 0;
    std::uint16_t width = 0, rows = 0;
};

struct AtlasSize {
    std::int32_t pixels = 0;
    std::int32_t xScale = 0;  // HarfBuzz's horizontal scale at this size (26.6 pixels an em)
    std::int32_t ascent = 0, height = 0, lineSkip = 0;
    std::vector<AtlasGlyphBox> boxes;  // one a glyph, in the atlas's glyph order
    // Every glyph's bitmap row after row, one byte of coverage a pixel; empty where the size has none.
    std::vector<std::uint8_t> bitmaps;
    std::vector<std::uint32_t> bitmapAt;  // where each glyph's bitmap starts
};

class GlyphAtlas {
  public:
    std::uint32_t unitsPerEm = 0;
    // Glyph 0 draws what the font lacks (code point 0 in this list); the others the code points.
    std::vector<char32_t> codePoints;
    // By glyph: whether the font's own character map has it. Shaping draws some characters a font
    // lacks all the same (a missing narrow space as a space), but a label takes those from the
    // fallback font when it has them.
    std::vector<bool> mapped;
    struct Pair {
        std::uint16_t left, right;
        std::int16_t units;
    };
    std::vector<Pair> pairs;
    // Glyphs that draw two or three glyphs as one ("fi"): the ligature glyph's own code point is 0.
    // Some form only before certain glyphs ("ff" before "y" but not at the end).
    struct Ligature {
        std::vector<std::uint16_t> parts;
        std::uint16_t glyph;
        bool anywhere = true;  // else only before one of `before`, or last when `last`
        bool last = false;
        std::vector<std::uint16_t> before;
    };
    std::vector<Ligature> ligatures;
    std::vector<AtlasSize> sizes;  // by pixels, ascending

    // The file's bytes; nullopt when they are not an atlas of this version or are cut short.
    static std::optional<GlyphAtlas> Parse(std::string_view bytes);
    std::string Serialise() const;

    // Builds the look-ups once the fields are filled in (Parse does it).
    void Index();
    int GlyphOf(char32_t codePoint) const;  // 0 when the font lacks it
    // The glyphs a run of characters draws as, ligatures formed (the longest first, left to right).
    std::vector<int> Glyphs(const std::u32string& codePoints) const;
    bool Provides(char32_t codePoint) const;
    // The adjustment HarfBuzz adds to the left glyph's advance, in 26.6 pixels at that scale.
    std::int32_t Kerning(int left, int right, std::int32_t xScale) const;
    const AtlasSize* ExactSize(int pixels) const;
    // The size with bitmaps that draws PIXELS best: the smallest at least as large, else the largest.
    const AtlasSize* BitmapSource(int pixels) const;
    // Takes the bitmaps of another atlas of the same glyphs (the page's later one, with the larger
    // sizes' bitmaps) at the sizes this one has none of; the sizes stay where they are. False when
    // the other atlas is not of the same glyphs and boxes.
    bool AdoptBitmaps(GlyphAtlas&& other);

  private:
    std::unordered_map<char32_t, int> _glyphOf;
    std::unordered_map<std::uint32_t, std::int16_t> _pairUnits;
    std::multimap<std::uint16_t, const Ligature*> _ligaturesFrom;  // by first part, longest first
};

}  // namespace engine
