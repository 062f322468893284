/*
 * Writes a glyph atlas to bytes, reads it back, and answers the lookups that laying out text
 * needs. Serialise and Parse go through the same fields in the same order, so a change to one
 * needs its match in the other. Parse refuses malformed input with nullopt and finishes with
 * Index, which builds the tables that GlyphOf, Glyphs and Kerning read. ExactSize and BitmapSource
 * instead walk the sizes and rely on their ascending order. AdoptBitmaps can fill in missing
 * bitmaps afterwards without disturbing boxes or tables.
 */
#include "engine/fonts/glyph_atlas.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace engine {

namespace {

// Parse rejects bytes that do not start with this, so a change of layout needs a change here for
// old files to be refused rather than misread.
constexpr std::string_view MAGIC = "QVGLYPH2";

class Writer {
  public:
    // Copies the value in the machine's own byte order and at T's exact width. Callers therefore
    // cast to fixed-width types, and Get must be called with the same type.
    template <typename T>
    void Put(T value) {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out.append(bytes, sizeof(T));
    }
    std::string out;
};

class Reader {
  public:
    explicit Reader(std::string_view bytes) : _bytes(bytes) {}
    template <typename T>
    bool Get(T& value) {
        // Compares with what is left rather than adding to _at, which could overflow for a large n
        // in Take. On failure neither the value nor the position changes.
        if (_bytes.size() - _at < sizeof(T)) return false;
        std::memcpy(&value, _bytes.data() + _at, sizeof(T));
        _at += sizeof(T);
        return true;
    }
    bool Take(std::size_t n, std::string_view& part) {
        if (_bytes.size() - _at < n) return false;
        // The part is a view into the caller's bytes, not a copy, so it lives only as long as they
        // do.
        part = _bytes.substr(_at, n);
        _at += n;
        return true;
    }
    bool AtEnd() const { return _at == _bytes.size(); }
    std::size_t Left() const { return _bytes.size() - _at; }

  private:
    std::string_view _bytes;
    std::size_t _at = 0;
};

// HarfBuzz scales a font-unit value by (scale << 16) / upem, rounding the product at 16 bits.
std::int32_t ScaleUnits(std::int32_t units, std::int32_t xScale, std::uint32_t upem) {
    if (upem == 0) return 0;
    // For a scale of 1280 (20 pixels in 26.6) and 1000 units per em, the multiplier is 83886; -50
    // units then come out as -64, one whole pixel to the left.
    const std::int64_t mult = (static_cast<std::int64_t>(xScale) << 16) / upem;
    return static_cast<std::int32_t>((units * mult + 32768) >> 16);
}

// A box field of every glyph at every size, field by field, glyph by glyph, size after size: each
// the difference from the same glyph one size smaller in a byte (advances in whole pixels), or a
// marker byte and the value itself where that does not fit. Small numbers repeating, which the page's
// compressed transfer packs tightly.
constexpr std::uint8_t WHOLE_VALUE = 0x80;
// Field and SetField number the fields 0 to 4 and must agree; field 0, the advance, is the one
// stored in units of 64.
constexpr int FIELDS = 5;

std::int32_t Field(const AtlasGlyphBox& b, int field) {
    switch (field) {
        case 0:
            return b.advance;
        case 1:
            return b.left;
        case 2:
            return b.top;
        case 3:
            return b.width;
        default:
            return b.rows;
    }
}

void SetField(AtlasGlyphBox& b, int field, std::int32_t v) {
    switch (field) {
        case 0:
            b.advance = v;
            break;
        case 1:
            b.left = static_cast<std::int16_t>(v);
            break;
        case 2:
            b.top = static_cast<std::int16_t>(v);
            break;
        case 3:
            b.width = static_cast<std::uint16_t>(v);
            break;
        default:
            b.rows = static_cast<std::uint16_t>(v);
            break;
    }
}

void PutBoxes(Writer& w, const std::vector<AtlasSize>& sizes, std::size_t glyphs) {
    for (int field = 0; field < FIELDS; ++field)
        for (std::size_t g = 0; g < glyphs; ++g)
            for (std::size_t s = 0; s < sizes.size(); ++s) {
                const std::int32_t v = Field(sizes[s].boxes[g], field);
                std::int32_t d = v - (s > 0 ? Field(sizes[s - 1].boxes[g], field) : 0);
                const int unit = field == 0 ? 64 : 1;
                // -128 is left out because its byte is 0x80, the marker itself. Advances of 640
                // and 704 at two sizes are stored as 10 and 1; a difference of 70 is no whole
                // pixel, so the marker and the full four-byte value follow.
                if (d % unit == 0 && d / unit > -128 && d / unit < 128) {
                    w.Put(static_cast<std::int8_t>(d / unit));
                } else {
                    w.Put(WHOLE_VALUE);
                    w.Put(v);
                }
            }
}

// Sizes must be the innermost loop, as each value is built on the same glyph's value one size
// smaller, already decoded by then. Returns false when the bytes run out.
bool GetBoxes(Reader& r, std::vector<AtlasSize>& sizes, std::size_t glyphs) {
    for (AtlasSize& size : sizes) size.boxes.resize(glyphs);
    for (int field = 0; field < FIELDS; ++field)
        for (std::size_t g = 0; g < glyphs; ++g)
            for (std::size_t s = 0; s < sizes.size(); ++s) {
                std::uint8_t byte = 0;
                if (!r.Get(byte)) return false;
                std::int32_t v = 0;
                if (byte == WHOLE_VALUE) {
                    if (!r.Get(v)) return false;
                } else {
                    v = static_cast<std::int8_t>(byte) * (field == 0 ? 64 : 1) +
                        (s > 0 ? Field(sizes[s - 1].boxes[g], field) : 0);
                }
                SetField(sizes[s].boxes[g], field, v);
            }
    return true;
}

// The order a size's bitmaps are stored in: by width, then by left bearing. A letter's accented
// forms and its other near twins (O, Ö, Ø; e, é, ê) have the same width and bearing and share most
// of their rows, but lie far apart in code point order, beyond the reach of the page's compressed
// transfer; side by side, that transfer finds the shared rows. Both ends derive the order from the
// boxes, so the file carries none.
std::vector<std::size_t> StorageOrder(const std::vector<AtlasGlyphBox>& boxes) {
    std::vector<std::size_t> order(boxes.size());
    for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const AtlasGlyphBox &x = boxes[a], &y = boxes[b];
        if (x.width != y.width) return x.width < y.width;
        if (x.left != y.left) return x.left < y.left;
        // The glyph number settles ties, so the order is total. Without it std::sort could place
        // equal boxes differently in the writer and the reader, and bitmaps would land on the
        // wrong glyphs.
        return a < b;
    });
    return order;
}

}  // namespace

std::string GlyphAtlas::Serialise() const {
    Writer w;
    w.out.append(MAGIC);
    w.Put(unitsPerEm);
    w.Put(static_cast<std::uint32_t>(codePoints.size()));
    for (std::size_t g = 0; g < codePoints.size(); ++g) {
        w.Put(static_cast<std::uint32_t>(codePoints[g]));
        // A mapped list shorter than the glyphs is written as unmapped for the rest.
        w.Put(static_cast<std::uint8_t>(g < mapped.size() && mapped[g] ? 1 : 0));
    }
    // The pairs sorted, field by field: the first glyphs repeat, the second ones climb.
    std::vector<Pair> sorted = pairs;
    std::sort(sorted.begin(), sorted.end(), [](const Pair& a, const Pair& b) {
        return a.left != b.left ? a.left < b.left : a.right < b.right;
    });
    w.Put(static_cast<std::uint32_t>(sorted.size()));
    for (const Pair& p : sorted) w.Put(p.left);
    for (const Pair& p : sorted) w.Put(p.right);
    for (const Pair& p : sorted) w.Put(p.units);
    w.Put(static_cast<std::uint32_t>(ligatures.size()));
    for (const Ligature& l : ligatures) {
        w.Put(static_cast<std::uint8_t>(l.parts.size()));
        for (std::uint16_t part : l.parts) w.Put(part);
        w.Put(l.glyph);
        // Bit 0 holds anywhere and bit 1 holds last, as Parse takes them apart.
        w.Put(static_cast<std::uint8_t>((l.anywhere ? 1 : 0) | (l.last ? 2 : 0)));
        w.Put(static_cast<std::uint16_t>(l.before.size()));
        for (std::uint16_t next : l.before) w.Put(next);
    }
    w.Put(static_cast<std::uint32_t>(sizes.size()));
    for (const AtlasSize& size : sizes) {
        for (std::int32_t v : {size.pixels, size.xScale, size.ascent, size.height, size.lineSkip}) w.Put(v);
        w.Put(static_cast<std::uint8_t>(size.bitmaps.empty() ? 0 : 1));
    }
    PutBoxes(w, sizes, codePoints.size());
    for (const AtlasSize& size : sizes) {
        if (size.bitmaps.empty()) continue;
        // Offsets are summed afresh in glyph order, the order bitmaps have in memory: boxes of 3
        // by 4 and 2 by 5 give 0, 12 and 22. The last entry is the total, checked before anything
        // is read.
        std::vector<std::size_t> at(size.boxes.size() + 1);
        for (std::size_t g = 0; g < size.boxes.size(); ++g)
            at[g + 1] = at[g] + static_cast<std::size_t>(size.boxes[g].width) * size.boxes[g].rows;
        if (at.back() > size.bitmaps.size())
            throw std::length_error("glyph atlas: bitmaps shorter than their boxes");
        for (std::size_t g : StorageOrder(size.boxes))
            w.out.append(reinterpret_cast<const char*>(size.bitmaps.data() + at[g]), at[g + 1] - at[g]);
    }
    // A member is not moved out implicitly, so without std::move the whole file would be copied.
    return std::move(w.out);
}

std::optional<GlyphAtlas> GlyphAtlas::Parse(std::string_view bytes) {
    if (!bytes.starts_with(MAGIC)) return std::nullopt;
    Reader r(bytes.substr(MAGIC.size()));
    GlyphAtlas atlas;
    std::uint32_t glyphs = 0, pairs = 0, sizes = 0;
    // At least one glyph is needed because glyph 0 is the answer for an unknown code point. The
    // upper limit keeps every glyph number within the 16 bits used by pairs and ligatures.
    if (!r.Get(atlas.unitsPerEm) || !r.Get(glyphs) || glyphs == 0 || glyphs > 65536) return std::nullopt;
    atlas.codePoints.resize(glyphs);
    atlas.mapped.resize(glyphs);
    for (std::uint32_t g = 0; g < glyphs; ++g) {
        std::uint32_t v = 0;
        std::uint8_t mapped = 0;
        if (!r.Get(v) || !r.Get(mapped)) return std::nullopt;
        atlas.codePoints[g] = v;
        atlas.mapped[g] = mapped != 0;
    }
    if (!r.Get(pairs) || pairs > (1u << 24)) return std::nullopt;
    atlas.pairs.resize(pairs);
    for (Pair& p : atlas.pairs)
        if (!r.Get(p.left) || p.left >= glyphs) return std::nullopt;
    for (Pair& p : atlas.pairs)
        if (!r.Get(p.right) || p.right >= glyphs) return std::nullopt;
    for (Pair& p : atlas.pairs)
        if (!r.Get(p.units)) return std::nullopt;
    std::uint32_t ligatures = 0;
    if (!r.Get(ligatures) || ligatures > 65536) return std::nullopt;
    atlas.ligatures.resize(ligatures);
    for (Ligature& l : atlas.ligatures) {
        std::uint8_t parts = 0;
        // An empty ligature would break Index, which reads the first part, and would keep Glyphs
        // from moving forward.
        if (!r.Get(parts) || parts < 2) return std::nullopt;
        l.parts.resize(parts);
        for (std::uint16_t& part : l.parts)
            if (!r.Get(part) || part >= glyphs) return std::nullopt;
        std::uint8_t where = 0;
        std::uint16_t before = 0;
        if (!r.Get(l.glyph) || l.glyph >= glyphs || !r.Get(where) || !r.Get(before)) return std::nullopt;
        l.anywhere = (where & 1) != 0;
        l.last = (where & 2) != 0;
        l.before.resize(before);
        for (std::uint16_t& next : l.before)
            if (!r.Get(next) || next >= glyphs) return std::nullopt;
    }
    if (!r.Get(sizes) || sizes > 4096) return std::nullopt;
    atlas.sizes.resize(sizes);
    // Remembered apart because all the boxes stand between these flags and the bitmaps.
    std::vector<bool> withBitmaps(sizes);
    for (std::uint32_t s = 0; s < sizes; ++s) {
        AtlasSize& size = atlas.sizes[s];
        std::uint8_t bitmaps = 0;
        for (std::int32_t* v : {&size.pixels, &size.xScale, &size.ascent, &size.height, &size.lineSkip})
            if (!r.Get(*v)) return std::nullopt;
        // Sizes must climb strictly: ExactSize searches by halves and BitmapSource takes the first
        // that is large enough.
        if (!r.Get(bitmaps) || (s > 0 && size.pixels <= atlas.sizes[s - 1].pixels)) return std::nullopt;
        withBitmaps[s] = bitmaps != 0;
    }
    if (!GetBoxes(r, atlas.sizes, glyphs)) return std::nullopt;
    for (std::uint32_t s = 0; s < sizes; ++s) {
        if (!withBitmaps[s]) continue;
        AtlasSize& size = atlas.sizes[s];
        std::size_t total = 0;
        for (const AtlasGlyphBox& b : size.boxes) {
            size.bitmapAt.push_back(static_cast<std::uint32_t>(total));
            total += static_cast<std::size_t>(b.width) * b.rows;
        }
        // Checked before the resize, so that boxes claiming more pixels than the file holds cannot
        // cause a huge allocation.
        if (total > r.Left()) return std::nullopt;
        size.bitmaps.resize(total);
        for (std::size_t g : StorageOrder(size.boxes)) {
            const std::size_t n = static_cast<std::size_t>(size.boxes[g].width) * size.boxes[g].rows;
            std::string_view part;
            if (!r.Take(n, part)) return std::nullopt;
            // The bytes arrive in storage order but go to their glyph-order offsets, so the rest
            // of the code never sees the file's order.
            std::copy(part.begin(), part.end(), size.bitmaps.begin() + size.bitmapAt[g]);
        }
    }
    // Left-over bytes mean the layout was not understood, so the whole atlas is refused.
    if (!r.AtEnd()) return std::nullopt;
    atlas.Index();
    return atlas;
}

void GlyphAtlas::Index() {
    _glyphOf.clear();
    // Glyph 0 is skipped since it means not found, as are glyphs with code point 0. When a code
    // point occurs twice, emplace keeps the first glyph.
    for (std::size_t g = 1; g < codePoints.size(); ++g)
        if (codePoints[g] != 0) _glyphOf.emplace(codePoints[g], static_cast<int>(g));
    std::vector<const Ligature*> longestFirst;
    for (const Ligature& l : ligatures) longestFirst.push_back(&l);
    // Glyphs stops at the first ligature that fits, so a three-part one must be met before a
    // two-part one with the same start. This relies on equal keys staying in insertion order. The
    // table holds pointers into ligatures, so changing that vector calls for a new Index.
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const Ligature* a, const Ligature* b) { return a->parts.size() > b->parts.size(); });
    _ligaturesFrom.clear();
    for (const Ligature* l : longestFirst) _ligaturesFrom.emplace(l->parts.front(), l);
    _pairUnits.clear();
    // Packs both glyphs into one key: left 5 and right 7 give 5 * 65536 + 7 = 327687. A repeated
    // pair keeps its last value.
    for (const Pair& p : pairs) _pairUnits[(static_cast<std::uint32_t>(p.left) << 16) | p.right] = p.units;
    for (AtlasSize& size : sizes) {
        // Parsed sizes already have their offsets; this serves atlases whose bitmaps were filled
        // in glyph order without them.
        if (size.bitmaps.empty() || size.bitmapAt.size() == size.boxes.size()) continue;
        size.bitmapAt.clear();
        std::uint32_t at = 0;
        for (const AtlasGlyphBox& b : size.boxes) {
            size.bitmapAt.push_back(at);
            at += static_cast<std::uint32_t>(b.width) * b.rows;
        }
    }
}

bool GlyphAtlas::Provides(char32_t codePoint) const {
    const auto g = static_cast<std::size_t>(GlyphOf(codePoint));
    // A glyph can be found by GlyphOf and still not be provided, when its mapped flag is unset.
    return g != 0 && g < mapped.size() && mapped[g];
}

int GlyphAtlas::GlyphOf(char32_t codePoint) const {
    auto found = _glyphOf.find(codePoint);
    return found == _glyphOf.end() ? 0 : found->second;
}

// Works left to right and never revisits a glyph. With a ligature of 5 and 9 into 40, allowed
// before 12, the glyphs 5, 9, 12 become 40, 12; followed by 13 instead, they stay as they are. The
// result can be shorter than the input.
std::vector<int> GlyphAtlas::Glyphs(const std::u32string& cps) const {
    std::vector<int> plain;
    for (char32_t cp : cps) plain.push_back(GlyphOf(cp));
    if (_ligaturesFrom.empty()) return plain;
    std::vector<int> out;
    for (std::size_t i = 0; i < plain.size();) {
        const Ligature* formed = nullptr;
        auto [from, to] = _ligaturesFrom.equal_range(static_cast<std::uint16_t>(plain[i]));
        for (auto it = from; it != to && !formed; ++it) {
            const Ligature& l = *it->second;
            if (i + l.parts.size() > plain.size()) continue;
            if (!std::equal(l.parts.begin(), l.parts.end(), plain.begin() + static_cast<std::ptrdiff_t>(i),
                            [](std::uint16_t p, int g) { return p == g; }))
                continue;
            const std::size_t after = i + l.parts.size();
            // At the end of the text only last counts; elsewhere the next glyph must be listed in
            // before. That glyph is the plain one, before any ligature it may itself start.
            const bool placed =
                l.anywhere || (after == plain.size() ? l.last
                                                     : std::find(l.before.begin(), l.before.end(),
                                                                 plain[after]) != l.before.end());
            if (placed) formed = &l;
        }
        out.push_back(formed ? formed->glyph : plain[i]);
        i += formed ? formed->parts.size() : 1;
    }
    return out;
}

std::int32_t GlyphAtlas::Kerning(int left, int right, std::int32_t xScale) const {
    auto found =
        _pairUnits.find((static_cast<std::uint32_t>(left) << 16) | static_cast<std::uint32_t>(right));
    return found == _pairUnits.end() ? 0 : ScaleUnits(found->second, xScale, unitsPerEm);
}

const AtlasSize* GlyphAtlas::ExactSize(int pixels) const {
    auto found = std::lower_bound(sizes.begin(), sizes.end(), pixels,
                                  [](const AtlasSize& s, int p) { return s.pixels < p; });
    return found != sizes.end() && found->pixels == pixels ? &*found : nullptr;
}

// Prefers the smallest size that is large enough, since shrinking keeps more detail than
// enlarging. With bitmaps at 16, 32 and 64, asking for 20 gives 32 and asking for 80 gives 64;
// nullptr when no size has bitmaps.
const AtlasSize* GlyphAtlas::BitmapSource(int pixels) const {
    const AtlasSize* largest = nullptr;
    for (const AtlasSize& size : sizes) {
        if (size.bitmaps.empty()) continue;
        if (size.pixels >= pixels) return &size;
        largest = &size;
    }
    return largest;
}

bool GlyphAtlas::AdoptBitmaps(GlyphAtlas&& other) {
    // Glyph numbers mean the same in both atlases only if their code points match one for one.
    if (other.codePoints != codePoints) return false;
    auto sameBoxes = [](const AtlasSize& a, const AtlasSize& b) {
        return std::equal(a.boxes.begin(), a.boxes.end(), b.boxes.begin(), b.boxes.end(),
                          [](const AtlasGlyphBox& x, const AtlasGlyphBox& y) {
                              return x.advance == y.advance && x.left == y.left && x.top == y.top &&
                                     x.width == y.width && x.rows == y.rows;
                          });
    };
    for (AtlasSize& theirs : other.sizes) {
        if (theirs.bitmaps.empty()) continue;
        AtlasSize* mine = nullptr;
        for (AtlasSize& size : sizes)
            if (size.pixels == theirs.pixels) mine = &size;
        // A size is never added here, and its boxes must be equal, because faces have already
        // copied the boxes and hold pointers into sizes. Sizes taken before a refusal keep their
        // new bitmaps.
        if (!mine || !sameBoxes(*mine, theirs)) return false;
        if (!mine->bitmaps.empty()) continue;
        // The offsets move with the bitmaps they index; Coverage needs both.
        mine->bitmaps = std::move(theirs.bitmaps);
        mine->bitmapAt = std::move(theirs.bitmapAt);
    }
    return true;
}

}  // namespace engine
