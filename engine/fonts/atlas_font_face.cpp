/*
 * Lays out and draws one line of text from a glyph atlas at a fixed pixel size. The constructor
 * settles the metrics and glyph boxes once, and Lay turns a string into glyphs with pen positions
 * and an ink box. Width and Render both go through Lay, so a measured width is the width of the
 * surface drawn. Coverage supplies the pixels, straight from the atlas or rescaled and cached per
 * glyph. Only the choice of bitmaps may change later, in LookForBetterBitmaps; the boxes stay as
 * constructed.
 */
#include "engine/fonts/atlas_font_face.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

int Floor26(std::int32_t v) {
    // The shift rounds down for negative pens too: -1 gives -1, where -1 / 64 would give 0 and
    // place the glyph a pixel too far right.
    return v >> 6;
}  // FreeType's FT_FLOOR, in whole pixels

std::u32string CodePoints(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone decides the length; nothing is validated. C3 A9 has one extra byte:
        // 0xC3 & 0x1F is 3, shifted by 6 is 0xC0, and or-ed with 0x29 gives 0xE9. The bound on i +
        // k keeps a sequence cut off by the string's end from reading past it.
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// A size the atlas has no entry for takes the nearest one's boxes scaled by the ratio of the sizes.
AtlasGlyphBox ScaledBox(const AtlasGlyphBox& b, double ratio) {
    AtlasGlyphBox s;
    s.advance = static_cast<std::int32_t>(std::lround(b.advance * ratio / 64.0) * 64);
    // Edges round outward so that the box still covers the whole scaled glyph, while the advance
    // rounds to whole pixels. At ratio 1.5, left 1 and width 5 span 1.5 to 9, giving left 1 and
    // width 8; an advance of 448 (7 pixels) becomes 704 (11 pixels).
    s.left = static_cast<std::int16_t>(std::floor(b.left * ratio));
    s.top = static_cast<std::int16_t>(std::ceil(b.top * ratio));
    const double right = (b.left + b.width) * ratio, bottom = (b.top - b.rows) * ratio;
    s.width = static_cast<std::uint16_t>(std::max(0.0, std::ceil(right) - s.left));
    s.rows = static_cast<std::uint16_t>(std::max(0.0, s.top - std::floor(bottom)));
    return s;
}

// On a tie the earlier entry wins, which is the smaller size in a parsed atlas. Returns nullptr
// only when the atlas has no sizes.
const AtlasSize* NearestSize(const GlyphAtlas& atlas, int pixels) {
    const AtlasSize* best = nullptr;
    for (const AtlasSize& s : atlas.sizes)
        if (!best || std::abs(s.pixels - pixels) < std::abs(best->pixels - pixels)) best = &s;
    return best;
}

// The coverage of one target pixel: the mean of the source's coverage over the area the pixel maps
// to (a box filter, exact at the source's pixel edges).
double AreaMean(const std::uint8_t* source, int width, int rows, double x0, double x1, double y0, double y1) {
    double sum = 0, area = 0;
    for (int y = std::max(0, static_cast<int>(std::floor(y0))); y < rows && y < y1; ++y) {
        const double h = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        if (h <= 0) continue;
        for (int x = std::max(0, static_cast<int>(std::floor(x0))); x < width && x < x1; ++x) {
            const double w = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
            if (w > 0) sum += source[y * width + x] * w * h;
        }
    }
    // Divides by the whole area, so whatever lies outside the source counts as empty. Over one
    // full row, x from -0.5 to 1.5 across two pixels of 200 sums to 200 + 100, and over an area of
    // 2 gives 150.
    area = (x1 - x0) * (y1 - y0);
    return area > 0 ? sum / area : 0;
}

}  // namespace

AtlasFontFace::AtlasFontFace(std::shared_ptr<const GlyphAtlas> atlas, int pixels,
                             std::function<void()> lookForMore)
    : _atlas(std::move(atlas)), _pixels(pixels), _lookForMore(std::move(lookForMore)) {
    if (const AtlasSize* exact = _atlas->ExactSize(pixels)) {
        _xScale = exact->xScale;
        _ascent = exact->ascent;
        _height = exact->height;
        _lineSkip = exact->lineSkip;
        _boxes = exact->boxes;
    } else if (const AtlasSize* near = NearestSize(*_atlas, pixels)) {
        const double ratio = static_cast<double>(pixels) / near->pixels;
        _xScale = static_cast<std::int32_t>(std::lround(near->xScale * ratio));
        _ascent = static_cast<int>(std::lround(near->ascent * ratio));
        _height = static_cast<int>(std::lround(near->height * ratio));
        _lineSkip = static_cast<int>(std::lround(near->lineSkip * ratio));
        for (const AtlasGlyphBox& b : near->boxes) _boxes.push_back(ScaledBox(b, ratio));
    }
    // May be nullptr when no size has bitmaps; text can then still be measured, but Coverage has
    // nothing to give.
    _source = _atlas->BitmapSource(pixels);
    _scaled.resize(_boxes.size());
    _scaledMade.resize(_boxes.size());
}

// As SDL2_ttf measures a line: pens advance by the shaped advances (pair kerning added to the left
// glyph's), each glyph's bitmap placed at its pen's whole pixel; the box holds every bitmap, the
// line's full height and the pen's end.
AtlasFontFace::Line AtlasFontFace::Lay(const std::string& utf8) const {
    Line line;
    line.maxY = _height;
    const std::vector<int> glyphs = _atlas->Glyphs(CodePoints(utf8));
    std::int32_t x = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const int glyph = glyphs[i];
        // Without this check an atlas with no sizes, and so no boxes, would be indexed out of
        // range; such glyphs take no room.
        if (static_cast<std::size_t>(glyph) >= _boxes.size()) continue;
        const AtlasGlyphBox& box = Box(glyph);
        line.glyphs.push_back({glyph, x});
        const int left = Floor26(x) + box.left, top = _ascent - box.top;
        line.minX = std::min(line.minX, left);
        line.maxX = std::max(line.maxX, left + box.width);
        line.minY = std::min(line.minY, top);
        line.maxY = std::max(line.maxY, top + box.rows);
        x += box.advance;
        if (i + 1 < glyphs.size()) x += _atlas->Kerning(glyph, glyphs[i + 1], _xScale);
    }
    // Counts the final advance even where no ink reaches it, so trailing spaces widen the line.
    line.maxX = std::max(line.maxX, Floor26(x));
    return line;
}

int AtlasFontFace::Width(const std::string& utf8) const {
    const Line line = Lay(utf8);
    return line.maxX - line.minX;
}

const std::uint8_t* AtlasFontFace::Coverage(int glyph) const {
    if (!_source) return nullptr;
    const auto g = static_cast<std::size_t>(glyph);
    const AtlasGlyphBox& from = _source->boxes[g];
    const std::uint8_t* source = _source->bitmaps.data() + _source->bitmapAt[g];
    // At equal sizes the source's box is the face's own box, so the caller can step through these
    // rows by its own box width.
    if (_source->pixels == _pixels) return source;
    if (!_scaledMade[g]) {
        _scaledMade[g] = true;
        const AtlasGlyphBox& to = Box(glyph);
        const double r = static_cast<double>(_source->pixels) / _pixels;
        std::vector<std::uint8_t>& out = _scaled[g];
        out.resize(static_cast<std::size_t>(to.width) * to.rows);
        for (int y = 0; y < to.rows; ++y) {
            // pixel rows counted down from the baseline's top, in the source's pixels
            const double y0 = (from.top - (to.top - y) * r), y1 = y0 + r;
            for (int x = 0; x < to.width; ++x) {
                const double x0 = (to.left + x) * r - from.left, x1 = x0 + r;
                const double v = AreaMean(source, from.width, from.rows, x0, x1, y0, y1);
                out[static_cast<std::size_t>(y) * to.width + x] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
            }
        }
    }
    return _scaled[g].data();
}

void AtlasFontFace::LookForBetterBitmaps() const {
    if (!_lookForMore || (_source && _source->pixels == _pixels)) return;
    _lookForMore();
    const AtlasSize* better = _atlas->BitmapSource(_pixels);
    if (better == _source) return;
    _source = better;
    // Cached glyphs came from the old source, so they must be made again. The old and new pointers
    // both point into the atlas's sizes, which AdoptBitmaps fills without adding or removing
    // entries.
    std::fill(_scaledMade.begin(), _scaledMade.end(), false);
}

// As SDL2_ttf draws a blended line: the surface starts as the colour, transparent; each glyph's
// coverage, times the colour's alpha, is OR-ed into the alpha of the pixels it covers.
SDL_Surface* AtlasFontFace::Render(const std::string& utf8, SDL_Color color) const {
    const Line line = Lay(utf8);
    const int width = line.maxX - line.minX, height = line.maxY - line.minY;
    if (width <= 0 || height <= 0) return nullptr;
    // Safe to call after Lay, since new bitmaps change neither boxes nor advances. It must precede
    // the Coverage calls, whose pointers it could make stale.
    LookForBetterBitmaps();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    const Uint32 rgb = (Uint32{color.r} << 16) | (Uint32{color.g} << 8) | color.b;
    // An alpha of 0 is taken as opaque.
    const Uint32 alpha = color.a ? color.a : 255;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        std::fill(row, row + width, rgb);
    }
    // Moves the ink box's corner to the surface's origin: a glyph reaching 2 pixels left of the
    // pen's start gives minX -2, and everything shifts right by 2.
    const int xStart = -line.minX, yStart = -line.minY;
    for (const Placed& p : line.glyphs) {
        const AtlasGlyphBox& box = Box(p.glyph);
        const std::uint8_t* coverage = Coverage(p.glyph);
        if (!coverage) continue;
        const int gx = xStart + Floor26(p.x) + box.left, gy = yStart + _ascent - box.top;
        for (int y = 0; y < box.rows; ++y) {
            const int ty = gy + y;
            if (ty < 0 || ty >= height) continue;
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + ty * surface->pitch);
            for (int x = 0; x < box.width; ++x) {
                const int tx = gx + x;
                if (tx < 0 || tx >= width) continue;
                const Uint32 v = alpha * coverage[y * box.width + x];
                // Divides by 255 with rounding up to 255 kept exact: 255 * 255 is 65025, and
                // (65025 + 1 + 254) >> 8 is 255. OR-ing keeps the alpha an overlapping neighbour
                // has already left there.
                row[tx] |= ((v + 1 + (v >> 8)) >> 8) << 24;
            }
        }
    }
    return surface;
}

}  // namespace engine
