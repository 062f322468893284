/*
 * Builds a glyph atlas by shaping text through HarfBuzz and recording what comes out, so the
 * font's own tables are not parsed here. Make opens the font and fills a shared Slots in a fixed
 * order: the missing glyph, the characters, then the ligature glyphs. The kerning pairs and the
 * per-size boxes are worked out from that finished list, and refer to a glyph by its index in it.
 * Substitutions and kerning are found once in font units, while advances, boxes and bitmaps are
 * measured again at each pixel size. Oddities in shaping or rendering become warnings; a font or
 * size that does not open throws.
 */
#include "glyph_atlas_maker.hpp"

#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

namespace qv_tools {

namespace {

// SDL2_ttf's load flags for blended text at its default hinting.
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL | FT_LOAD_COLOR;

std::string Hex(char32_t cp) {
    // At least four digits, as code points are usually written: 0x41 gives "0041" and 0x1F600
    // gives "1F600".
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(cp));
    return text;
}

// Owns the library and the face, and releases whichever of them was opened when Make returns or
// throws.
struct FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeType() {
        // The face goes first: FT_Done_FreeType also frees the faces still open in its library, so
        // the other order would free this one twice.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// SDL2_ttf shapes every run left to right in no particular script and language.
void SetUpAsSdlTtf(hb_buffer_t* buffer) {
    // Clearing a buffer's contents resets these properties too, which is why both shaping
    // functions call this after every clear and before hb_shape.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_UNKNOWN);
}

// The default value, glyph 0 and not single, is also the result for text that shapes into nothing.
struct Shaped {
    hb_codepoint_t glyph = 0;
    hb_position_t advance = 0;
    bool single = false;  // one glyph, not moved
};

// A character shaped on its own, as SDL2_ttf shapes a run: a default-ignorable one comes out as an
// invisible glyph with no advance.
Shaped ShapeAlone(hb_font_t* font, hb_buffer_t* buffer, char32_t cp) {
    hb_buffer_clear_contents(buffer);
    const uint32_t text[1] = {cp};
    hb_buffer_add_utf32(buffer, text, 1, 0, 1);
    SetUpAsSdlTtf(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    if (count == 0) return {};
    // After shaping, the codepoint field holds a glyph index of the font and no longer a
    // character.
    return {info[0].codepoint, pos[0].x_advance, count == 1 && pos[0].x_offset == 0 && pos[0].y_offset == 0};
}

// Shapes a whole string and returns the glyph count. The info and pos pointers lead into the
// buffer itself, so they must be read before the same buffer is shaped again. Each glyph's cluster
// is the index in the text of the first character it covers, which AddLigatures relies on.
unsigned Shape(hb_font_t* font, hb_buffer_t* buffer, const std::u32string& text, const hb_glyph_info_t*& info,
               const hb_glyph_position_t*& pos) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                        0, static_cast<int>(text.size()));
    SetUpAsSdlTtf(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    info = hb_buffer_get_glyph_infos(buffer, &count);
    pos = hb_buffer_get_glyph_positions(buffer, &count);
    return count;
}

// What the atlas is made of while it is made: each atlas glyph's font glyph and the characters it
// stands for (a ligature's several).
struct Slots {
    // The lists here and the atlas's codePoints and mapped run in parallel, and Add is what keeps
    // them in step. Slot 0 is the missing glyph, so the loops over real glyphs start at 1; code
    // point 0 in a later slot marks a ligature.
    engine::GlyphAtlas& atlas;
    std::vector<hb_codepoint_t> fontGlyphs;
    std::vector<std::u32string> texts;

    std::uint16_t Add(char32_t cp, bool mapped, hb_codepoint_t glyph, std::u32string text) {
        atlas.codePoints.push_back(cp);
        atlas.mapped.push_back(mapped);
        fontGlyphs.push_back(glyph);
        texts.push_back(std::move(text));
        return static_cast<std::uint16_t>(atlas.codePoints.size() - 1);
    }
    // Sequences that form the same font glyph share one slot, which keeps the text of the first of
    // them. A character's slot is not reused even if it draws that same glyph, because only slots
    // with code point 0 match.
    std::uint16_t LigatureSlot(hb_codepoint_t glyph, const std::u32string& text) {
        for (std::size_t g = 1; g < fontGlyphs.size(); ++g)
            if (fontGlyphs[g] == glyph && atlas.codePoints[g] == 0) return static_cast<std::uint16_t>(g);
        return Add(0, false, glyph, text);
    }
};

// Every wanted character that shapes into a glyph of its own: those of the character map, and those
// shaping draws all the same (spaces the font lacks, as its space).
void AddCharacters(hb_font_t* font, const std::vector<char32_t>& wanted, Slots& slots) {
    // The set drops duplicates and sorts, so character slots come in ascending order of code
    // point.
    std::set<char32_t> unique(wanted.begin(), wanted.end());
    hb_buffer_t* buffer = hb_buffer_create();
    for (char32_t cp : unique) {
        // Code point 0 is the mark of the missing glyph and of ligatures, so it cannot be a
        // character as well.
        if (cp == 0) continue;
        hb_codepoint_t nominal = 0;
        const bool mapped = hb_font_get_nominal_glyph(font, cp, &nominal) && nominal != 0;
        const Shaped alone = ShapeAlone(font, buffer, cp);
        // The glyph kept is the one shaping chose, which may differ from the character map's. A
        // character that is neither mapped nor drawn as one real glyph is left out without a
        // warning.
        if (mapped || (alone.single && alone.glyph != 0)) slots.Add(cp, mapped, alone.glyph, {cp});
    }
    hb_buffer_destroy(buffer);
}

// The characters that take part in a substitution: those that shape otherwise beside another one
// than alone (a font's ligatures may come from OpenType's or from Apple's tables, so they are found
// by shaping, not by reading either).
std::set<std::size_t> SubstitutedCharacters(hb_font_t* font, const Slots& slots) {
    hb_buffer_t* buffer = hb_buffer_create();
    const hb_glyph_info_t* info = nullptr;
    const hb_glyph_position_t* pos = nullptr;
    std::set<std::size_t> out;
    const std::size_t characters = slots.fontGlyphs.size();
    // Both orders of two characters are shaped, since "fi" may form a ligature where "if" does
    // not.
    for (std::size_t a = 1; a < characters; ++a)
        for (std::size_t b = 1; b < characters; ++b) {
            const unsigned count = Shape(font, buffer, slots.texts[a] + slots.texts[b], info, pos);
            // With another count than two, the glyphs cannot be matched to the characters one to
            // one, so both are taken. With two glyphs, only the character whose glyph changed is.
            if (count != 2) {
                out.insert(a);
                out.insert(b);
            } else {
                if (info[0].codepoint != slots.fontGlyphs[a]) out.insert(a);
                if (info[1].codepoint != slots.fontGlyphs[b]) out.insert(b);
            }
        }
    hb_buffer_destroy(buffer);
    return out;
}

// The ligatures the font forms from two characters (alone, or only before certain others) and from
// three; the ligature glyphs join the atlas.
void AddLigatures(hb_font_t* font, Slots& slots) {
    // Counted before any ligature is added, so the slots appended below are not tried as third
    // characters.
    const std::size_t characters = slots.atlas.codePoints.size();
    // Narrowing the first two places keeps the search for three affordable: with 200 characters of
    // which 10 take part, it shapes 10 x 10 x 200 = 20,000 triples and not 8,000,000.
    const std::set<std::size_t> substituted = SubstitutedCharacters(font, slots);
    hb_buffer_t* buffer = hb_buffer_create();
    const hb_glyph_info_t* info = nullptr;
    const hb_glyph_position_t* pos = nullptr;
    for (std::size_t a : substituted)
        for (std::size_t b : substituted) {
            const std::u32string two = slots.texts[a] + slots.texts[b];
            engine::GlyphAtlas::Ligature pair{
                {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)}, 0, true, false, {}};
            pair.anywhere = false;
            hb_codepoint_t pairGlyph = 0;
            // One glyph for the two characters by themselves means they also join at the end of a
            // text.
            if (Shape(font, buffer, two, info, pos) == 1) {
                pairGlyph = info[0].codepoint;
                pair.last = true;
            }
            for (std::size_t c = 1; c < characters; ++c) {
                const unsigned count = Shape(font, buffer, two + slots.texts[c], info, pos);
                // All three characters became one glyph, which is a ligature of its own whether or
                // not the first two join.
                if (count == 1) {
                    slots.atlas.ligatures.push_back(
                        {{static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                          static_cast<std::uint16_t>(c)},
                         slots.LigatureSlot(info[0].codepoint, two + slots.texts[c]),
                         true,
                         false,
                         {}});
                } else if (count == 2 && info[1].cluster == 2) {
                    // The second glyph starts at the third character, so the first one covers the
                    // other two. For "ffi", clusters 0 and 2 mean "ff" then "i", which counts
                    // here; clusters 0 and 1 mean "f" then "fi", which does not.
                    pairGlyph = info[0].codepoint;
                    pair.before.push_back(static_cast<std::uint16_t>(c));
                }
            }
            // The two never joined. The slot is asked for only after this test, so such a pair
            // adds no glyph to the atlas.
            if (pairGlyph == 0) continue;
            pair.glyph = slots.LigatureSlot(pairGlyph, two);
            // The loop above tries characters - 1 third characters, slot 0 being skipped. With 96
            // slots, a list of 95 means the pair joins before every one of them, and as it also
            // joins at the end, the list says nothing more and is dropped.
            if (pair.last && pair.before.size() + 1 == characters) {
                pair.anywhere = true;
                pair.before.clear();
            }
            slots.atlas.ligatures.push_back(std::move(pair));
        }
    hb_buffer_destroy(buffer);
}

// The pairs whose shaping moves the second glyph, in font units, shaped at one unit a pixel.
std::vector<engine::GlyphAtlas::Pair> Pairs(hb_font_t* font, const Slots& slots,
                                            std::vector<std::string>& warnings) {
    std::vector<engine::GlyphAtlas::Pair> pairs;
    hb_buffer_t* buffer = hb_buffer_create();
    const std::size_t glyphs = slots.fontGlyphs.size();
    std::vector<hb_position_t> advance(glyphs);
    for (std::size_t g = 1; g < glyphs; ++g) {
        const hb_glyph_info_t* info = nullptr;
        const hb_glyph_position_t* pos = nullptr;
        // A ligature's text normally shapes back into its one glyph. One that forms only before
        // certain characters does not, so its advance is asked of the font directly.
        advance[g] = Shape(font, buffer, slots.texts[g], info, pos) == 1
                         ? pos[0].x_advance
                         : hb_font_get_glyph_h_advance(font, slots.fontGlyphs[g]);
    }
    int reshaped = 0;
    for (std::size_t a = 1; a < glyphs; ++a)
        for (std::size_t b = 1; b < glyphs; ++b) {
            // Two ligatures side by side are not measured; a ligature beside a character is.
            if (slots.atlas.codePoints[a] == 0 && slots.atlas.codePoints[b] == 0) continue;
            const hb_glyph_info_t* info = nullptr;
            const hb_glyph_position_t* pos = nullptr;
            const unsigned count = Shape(font, buffer, slots.texts[a] + slots.texts[b], info, pos);
            if (count != 2 || info[0].codepoint != slots.fontGlyphs[a] ||
                info[1].codepoint != slots.fontGlyphs[b])
                continue;  // a ligature, or glyphs chosen by what stands beside them
            // A kern table's pair moves the second glyph by an offset and splits the value between
            // the two advances; what counts is where the second glyph lands and where the pen ends.
            const hb_position_t landing = pos[0].x_advance - advance[a] + pos[1].x_offset;
            // Take advances of 600 and 500 and a kern of -40. Split by a kern table, they become
            // 580 and 480 with an offset of -20: landing is -20 - 20 = -40 and end is -20 - 20 =
            // -40. Put wholly on the first advance, they become 560 and 500, again -40 for both.
            // Equal values mean one number describes the pair.
            const hb_position_t end = pos[0].x_advance - advance[a] + pos[1].x_advance - advance[b];
            if (landing != end || pos[0].x_offset != 0 || pos[0].y_offset != 0 || pos[1].y_offset != 0) {
                // The first five such pairs are named and the rest only counted, for the total
                // given at the end. None of them is stored. A ligature is named by its first
                // character.
                if (reshaped++ < 5)
                    warnings.push_back("U+" + Hex(slots.texts[a][0]) + " U+" + Hex(slots.texts[b][0]) +
                                       " shape with offsets");
                continue;
            }
            // A pair that is not in the list has no kerning.
            if (end != 0)
                pairs.push_back({static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                                 static_cast<std::int16_t>(end)});
        }
    if (reshaped > 0) warnings.push_back(std::to_string(reshaped) + " pairs in all shape with offsets");
    hb_buffer_destroy(buffer);
    return pairs;
}

engine::AtlasSize MakeSize(FT_Face face, hb_font_t* hbFont, const std::string& file, int pixels,
                           const std::vector<char32_t>& codePoints,
                           const std::vector<hb_codepoint_t>& fontGlyphs, bool bitmaps,
                           std::vector<std::string>& warnings) {
    engine::AtlasSize size;
    size.pixels = pixels;
    // FreeType counts sizes in 64ths of a point, and a resolution of 0 means 72 dpi, where a point
    // is a pixel: 12 pixels are passed as 768. A width of 0 means the same as the height.
    if (FT_Set_Char_Size(face, 0, pixels * 64, 0, 0) != 0)
        throw std::runtime_error(file + ": no size " + std::to_string(pixels));
    // HarfBuzz keeps its own copy of the scale, so without this it would go on shaping at the
    // previous size.
    hb_ft_font_changed(hbFont);
    int yScale = 0;
    hb_font_get_scale(hbFont, &size.xScale, &yScale);
    // The line metrics are asked of SDL2_ttf itself, so its rounding need not be imitated.
    TTF_Font* ttf = TTF_OpenFont(file.c_str(), pixels);
    if (!ttf) throw std::runtime_error(file + ": " + TTF_GetError());
    size.ascent = TTF_FontAscent(ttf);
    size.height = TTF_FontHeight(ttf);
    size.lineSkip = TTF_FontLineSkip(ttf);
    TTF_CloseFont(ttf);
    hb_buffer_t* buffer = hb_buffer_create();
    for (std::size_t g = 0; g < codePoints.size(); ++g) {
        const char32_t cp = codePoints[g];
        // A ligature has no code point to shape, so its advance comes straight from its font
        // glyph. The missing glyph in slot 0 takes the same way.
        const Shaped shaped =
            cp != 0 ? ShapeAlone(hbFont, buffer, cp)
                    : Shaped{fontGlyphs[g], hb_font_get_glyph_h_advance(hbFont, fontGlyphs[g]), true};
        if (!shaped.single) warnings.push_back("U+" + Hex(cp) + " does not shape into one glyph");
        const hb_codepoint_t glyph = shaped.glyph;
        engine::AtlasGlyphBox box;
        box.advance = shaped.advance;
        if (FT_Load_Glyph(face, glyph, LOAD_FLAGS) != 0) {
            warnings.push_back("glyph " + std::to_string(glyph) + " does not load at " +
                               std::to_string(pixels));
            // A box with nothing but its advance still goes in, so that boxes stay indexed by
            // slot.
            size.boxes.push_back(box);
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        // These are the dimensions FreeType works out on loading, so a size without bitmaps need
        // not render anything.
        box.left = static_cast<std::int16_t>(slot->bitmap_left);
        box.top = static_cast<std::int16_t>(slot->bitmap_top);
        box.width = static_cast<std::uint16_t>(slot->bitmap.width);
        box.rows = static_cast<std::uint16_t>(slot->bitmap.rows);
        size.boxes.push_back(box);
        if (!bitmaps) continue;
        // The offset is noted before the glyph's bytes are appended: after glyphs of 5 x 7 and 4 x
        // 6 pixels, the third starts at 35 + 24 = 59.
        size.bitmapAt.push_back(static_cast<std::uint32_t>(size.bitmaps.size()));
        // The copy below takes one byte a pixel and the box's dimensions, so a bitmap in another
        // format, such as a colour one, or of another size is refused.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.width != box.width ||
            slot->bitmap.rows != box.rows || slot->bitmap_left != box.left || slot->bitmap_top != box.top ||
            slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            warnings.push_back("glyph " + std::to_string(glyph) + " renders otherwise than its box at " +
                               std::to_string(pixels));
            // Zero bytes for the whole box stand in, so the stored length still agrees with the
            // box.
            size.bitmaps.resize(size.bitmaps.size() + static_cast<std::size_t>(box.width) * box.rows);
            continue;
        }
        // Rows are copied one by one because pitch, the distance between rows in memory, may be
        // larger than the width; the padding is not stored.
        for (unsigned y = 0; y < slot->bitmap.rows; ++y) {
            const unsigned char* row =
                slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
            size.bitmaps.insert(size.bitmaps.end(), row, row + slot->bitmap.width);
        }
    }
    hb_buffer_destroy(buffer);
    return size;
}

}  // namespace

engine::GlyphAtlas GlyphAtlasMaker::Make(const AtlasRequest& request, std::vector<std::string>& warnings) {
    FreeType ft;
    if (FT_Init_FreeType(&ft.library) != 0 ||
        FT_New_Face(ft.library, request.fontFile.c_str(), 0, &ft.face) != 0)
        throw std::runtime_error(request.fontFile + ": not a font FreeType opens");
    if (TTF_Init() != 0) throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    // Declared after ft, so it is destroyed before the face it uses. The null callback leaves the
    // face for ft to release.
    std::unique_ptr<hb_font_t, void (*)(hb_font_t*)> hbFont(hb_ft_font_create(ft.face, nullptr),
                                                            hb_font_destroy);
    // HarfBuzz's FreeType functions load without hinting by default; these flags make the advances
    // hinted like the glyphs MakeSize loads.
    hb_ft_font_set_load_flags(hbFont.get(), FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);

    engine::GlyphAtlas atlas;
    atlas.unitsPerEm = ft.face->units_per_EM;
    Slots slots{atlas, {}, {}};
    // This must be the first slot added, since index 0 is taken everywhere as the missing glyph.
    slots.Add(0, false, 0, {});
    {
        // A second font over the same face, scaled to one unit a font unit, so substitutions and
        // kerning do not depend on a pixel size. The steps below keep their order: ligatures
        // combine the characters' slots, and pairs cover both.
        std::unique_ptr<hb_font_t, void (*)(hb_font_t*)> units(hb_font_create(hb_font_get_face(hbFont.get())),
                                                               hb_font_destroy);
        const int upem = static_cast<int>(hb_face_get_upem(hb_font_get_face(hbFont.get())));
        hb_font_set_scale(units.get(), upem, upem);
        AddCharacters(units.get(), request.characters, slots);
        AddLigatures(units.get(), slots);
        atlas.pairs = Pairs(units.get(), slots, warnings);
    }
    const std::vector<hb_codepoint_t>& fontGlyphs = slots.fontGlyphs;
    // Size n ends up at index n - 1. A bitmap size above largestSize is never reached and so has
    // no effect.
    for (int pixels = 1; pixels <= request.largestSize; ++pixels) {
        const bool bitmaps = std::find(request.bitmapSizes.begin(), request.bitmapSizes.end(), pixels) !=
                             request.bitmapSizes.end();
        atlas.sizes.push_back(MakeSize(ft.face, hbFont.get(), request.fontFile, pixels, atlas.codePoints,
                                       fontGlyphs, bitmaps, warnings));
    }
    TTF_Quit();
    atlas.Index();
    return atlas;
}

// Order and duplicates are kept as given; AddCharacters sorts and drops them later.
std::vector<char32_t> ParseCharacterRanges(const std::string& ranges) {
    std::vector<char32_t> out;
    std::istringstream in(ranges);
    std::string item;
    auto hex = [&](const std::string& s) {
        std::size_t used = 0;
        const unsigned long v = std::stoul(s, &used, 16);
        // Comparing used with the length refuses trailing characters, as in "7Ez", which stoul
        // alone would accept as 7E.
        if (used != s.size() || v > 0x10FFFF) throw std::invalid_argument("bad code point: " + s);
        return static_cast<char32_t>(v);
    };
    while (std::getline(in, item, ',')) {
        if (item.rfind("U+", 0) != 0) throw std::invalid_argument("bad range: " + item);
        const std::string body = item.substr(2);
        const std::size_t dash = body.find('-');
        // Only the start carries "U+". Without a dash, substr takes the whole body and the range
        // is that single character.
        const char32_t first = hex(body.substr(0, dash));
        const char32_t last = dash == std::string::npos ? first : hex(body.substr(dash + 1));
        if (last < first) throw std::invalid_argument("bad range: " + item);
        // Both ends are included: U+0020-007E gives 0x7E - 0x20 + 1 = 95 characters. The limit
        // checked in hex keeps cp far from wrapping round, so the loop ends.
        for (char32_t cp = first; cp <= last; ++cp) out.push_back(cp);
    }
    return out;
}

}  // namespace qv_tools
