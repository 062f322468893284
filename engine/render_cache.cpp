/*
 * Builds pictures on first request and hands the same ones back while the request stays equal.
 * Sprite parts, tilings, turned sprites and blocks are found by a key of their inputs; a label is
 * found by its element and recomposed when a recorded input differs. A hit or a build stamps the
 * piece with the current frame, so BeginFrame has to come before the requests of a frame. Purge
 * goes by those stamps, and a released id leaves the id table and joins the list that TakeReleased
 * hands out.
 */
#include "engine/render_cache.hpp"

#include <algorithm>
#include <cmath>

#include "engine/font_face.hpp"
#include "engine/log.hpp"
#include "engine/render_kernels.hpp"
#include "engine/text_layout.hpp"

namespace engine {

namespace {

// A piece nobody drew for this many frames is released (its sprite or label may be gone).
constexpr std::uint64_t IDLE_FRAMES = 300;
// Scaled, turned and tinted variants of an animation are kept a while, so that a pulse's sizes and a
// spin's angles are made once and met again, but within a budget of memory: past it the ones drawn
// longest ago go first.
constexpr std::uint64_t SHORT_IDLE_FRAMES = 120;
// 64 MiB: a 1024 x 1024 variant at 4 bytes a pixel takes 4 MiB, so sixteen of them fill it.
constexpr std::size_t SHORT_LIVED_BYTES = 64u << 20;

// What a piece counts towards the budget: 0 unless it is short-lived, so sprites shown as they
// are, tilings and labels leave by age alone.
std::size_t Bytes(const Piece& piece) {
    const SDL_Surface* s = piece.shortLived ? piece.surface() : nullptr;
    return s ? static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h) : 0;
}

// Out-of-range colours are clamped before the cast, and halves round up: 0.5 gives 127.5, so 128.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The caller owns the result, which is nullptr on failure. It starts fully transparent, so
// whatever is not drawn over later stays invisible.
SDL_Surface* NewSurface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s) SDL_FillRect(s, nullptr, 0);
    return s;
}

// A surface the caller frees, or nullptr when there is nothing to show or rendering fails. The
// font's surface is freed even if the conversion fails, so the caller has a single pointer to look
// after.
SDL_Surface* RenderRun(const FontFace* font, const std::string& utf8, Color color) {
    if (!font || utf8.empty() || color.a <= 0) return nullptr;
    SDL_Surface* run =
        font->Render(utf8, SDL_Color{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)});
    if (!run || run->format->format == SDL_PIXELFORMAT_ARGB8888) return run;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(run, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(run);
    return argb;
}

// The part of surface that is not fully transparent (at least one pixel), surface freed; centre, a
// point of surface, moved with it.
SDL_Surface* CroppedToContent(SDL_Surface* surface, SDL_FPoint& centre) {
    // The bounds start inside out, so the first visible pixel sets all four. x1 and y1 are one
    // past the end: visible columns 3 to 7 give x0 = 3, x1 = 8 and a width of 5.
    int x0 = surface->w, y0 = surface->h, x1 = 0, y1 = 0;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x)
            if (row[x] >> 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y + 1);
            }
    }
    // With no visible pixel x1 is still 0; one transparent pixel is kept so that the surface has a
    // size.
    if (x1 <= x0) x0 = y0 = 0, x1 = y1 = 1;
    if (x0 == 0 && y0 == 0 && x1 == surface->w && y1 == surface->h) return surface;
    SDL_Surface* cropped = NewSurface(x1 - x0, y1 - y0);
    if (cropped) {
        SDL_Rect part{x0, y0, x1 - x0, y1 - y0};
        // Without this the blit would blend, scaling the colours by their alpha on the way,
        // instead of copying the pixels unchanged.
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(surface, &part, cropped, nullptr);
        centre.x -= static_cast<float>(x0);
        centre.y -= static_cast<float>(y0);
    }
    // The source goes even when the new surface could not be made; the caller then gets nullptr
    // and has nothing left to free.
    SDL_FreeSurface(surface);
    return cropped;
}

}  // namespace

const SDL_Surface* Piece::premultiplied() const {
    // The copy belongs to the piece and goes with it in Release or the cache's destructor, so
    // callers must not free it or keep it past a Purge.
    if (!_premultiplied) _premultiplied = kernels::Premultiplied(surface());
    return _premultiplied;
}

Rgba ToRgba(Color color) {
    return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

// A label's inputs and its composed piece.
struct PieceCache::LabelEntry {
    // The label map is keyed by the element's address, which another element may take over later;
    // comparing the handle as well keeps it from inheriting this picture.
    ElementHandle owner;
    std::string text;
    // Kept for comparison and not dereferenced through this entry; Compose draws with the fonts
    // the layout names.
    const Font* font = nullptr;
    int fontSize = 0, minSize = 0, maxSize = 0, alignment = 0;
    bool bestFit = false, richText = false;
    Color color;
    bool outlined = false;
    Color outlineColor;
    SDL_FPoint outline{};
    float lineSpacing = 0;
    Vector2 box;
    float pixelScale = 0;
    std::uint64_t arrivals = 0;  // the resources' arrivals it was laid out after
    Piece* piece = nullptr;      // nullptr: nothing to draw
    SDL_Point offset{};
    std::uint64_t lastUsed = 0;

    // Floats are compared exactly, so the slightest change of scale or box recomposes the label.
    // The outline's colour and offset count only while there is an outline.
    bool Matches(const Element& e, const Text& t, float scale, SDL_FPoint outlinePixels,
                 std::uint64_t arrived) const {
        return arrivals == arrived && owner == e.handle() && text == t.text && font == t.font.get() &&
               fontSize == t.fontSize && minSize == t.minSize && maxSize == t.maxSize &&
               alignment == static_cast<int>(t.alignment) && bestFit == t.bestFit && richText == t.richText &&
               color == t.color && lineSpacing == t.lineSpacing && box == e.size && pixelScale == scale &&
               outlined == (e.outline() != nullptr) &&
               (!outlined || (outlineColor == e.outline()->color && outline.x == outlinePixels.x &&
                              outline.y == outlinePixels.y));
    }
};

// Multiplying before each XOR makes a field's position count, so 100 x 50 and 50 x 100 tend to
// land apart. Collisions are harmless, since Key's equality compares the full set of fields.
std::size_t PieceCache::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::uint64_t>()(k.sprite) ^ static_cast<std::size_t>(k.kind);
    for (int v : {k.x, k.y, k.w, k.h, k.width, k.height, static_cast<int>(k.colour.Argb())})
        h = h * 1000003u ^ std::hash<int>()(v);
    return h;
}

// Defined here, where LabelEntry is complete, because code that may destroy the label map needs
// its full definition.
PieceCache::PieceCache() = default;

// Piece has no destructor that frees its surfaces, so they are freed by hand. Pieces in _pieces
// live inside the map, while a label's piece is a separate heap object that must be deleted too.
PieceCache::~PieceCache() {
    for (auto& [key, piece] : _pieces) {
        if (piece._owned) SDL_FreeSurface(piece._owned);
        if (piece._premultiplied) SDL_FreeSurface(piece._premultiplied);
    }
    for (auto& [element, label] : _labels)
        if (label->piece) Release(*label->piece), delete label->piece;
}

// Takes over owned; without it, shown must be set, since surface() falls back to the sprite. Ids
// count up from 1 and are not reused. The caller enters the piece in _byId once it has its final
// address.
Piece* PieceCache::Make(SDL_Surface* owned, std::shared_ptr<const Sprite> shown, bool shortLived) {
    auto* piece = new Piece;
    piece->id = _nextId++;
    piece->_owned = owned;
    piece->_sprite = std::move(shown);
    piece->shortLived = shortLived;
    piece->lastUsed = _frame;
    return piece;
}

// Empties the piece but leaves the object itself to the caller, who must erase or delete it. With
// both pointers gone, surface() must not be called on it again.
void PieceCache::Release(Piece& piece) {
    _byId.erase(piece.id);
    _released.push_back(piece.id);
    if (piece._owned) SDL_FreeSurface(piece._owned);
    if (piece._premultiplied) SDL_FreeSurface(piece._premultiplied);
    piece._owned = piece._premultiplied = nullptr;
    piece._sprite.reset();
}

const Piece* PieceCache::SpritePiece(const std::shared_ptr<Sprite>& sprite, const SDL_Rect& src, int width,
                                     int height, Rgba colour) {
    // The lookup comes before the checks on size and surface, so a hit costs one hash and no look
    // at the pixels.
    const Key key{Key::Kind::Part, sprite->id(), src.x, src.y, src.w, src.h, width, height, colour};
    if (auto found = _pieces.find(key); found != _pieces.end()) {
        found->second.lastUsed = _frame;
        return &found->second;
    }
    SDL_Surface* from = sprite->surface();
    if (!from || width <= 0 || height <= 0) return nullptr;
    const bool whole = src.x == 0 && src.y == 0 && src.w == from->w && src.h == from->h;
    // A whole 200 x 100 sprite at 200 x 100 in white shares the sprite's surface, and the piece
    // keeps the sprite alive. At 220 x 110, or tinted, it gets a copy of its own that is
    // short-lived.
    const bool asItIs = whole && width == src.w && height == src.h && colour.IsWhite();
    SDL_Surface* owned = nullptr;
    if (!asItIs) {
        owned = NewSurface(width, height);
        if (!owned) return nullptr;
        SDL_Rect part = src;
        // The copy must carry the alpha over as it is; blending into the empty surface would
        // change the colours of half-transparent pixels.
        SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
        const bool ok = width == src.w && height == src.h
                            ? SDL_BlitSurface(from, &part, owned, nullptr) == 0
                            : SDL_SoftStretchLinear(from, &part, owned, nullptr) == 0;
        if (!ok) {
            LogError("Piece of " + sprite->name() + ": " + SDL_GetError());
            SDL_FreeSurface(owned);
            return nullptr;
        }
        kernels::Tint(owned, colour.r, colour.g, colour.b, colour.a);
    }
    // Moving the piece into the map copies its raw surface pointers. The emptied shell that made
    // deletes frees no surface, so the map's piece is left as the one owner.
    std::unique_ptr<Piece> made(Make(owned, asItIs ? sprite : nullptr, !asItIs));
    made->opaque = kernels::IsOpaque(made->surface());
    if (!made->opaque) made->spans = kernels::OpaqueSpans(made->surface());
    // An unordered_map keeps its elements at their addresses when it grows, so the pointer in
    // _byId and the one returned hold until the piece is erased.
    Piece& piece = _pieces.emplace(key, std::move(*made)).first->second;
    _byId[piece.id] = &piece;
    return &piece;
}

const Piece* PieceCache::TiledPiece(const std::shared_ptr<Sprite>& sprite, const SDL_FRect& box,
                                    SDL_FPoint tile, Rgba colour, SDL_Point& offset) {
    const auto round = [](float v) { return static_cast<int>(std::lround(v)); };
    // Set before the lookup, so the caller gets it on a hit as well.
    offset = {round(box.x), round(box.y)};
    // The size is the distance between rounded edges, not the rounded width: x 10.4 and width 20.2
    // run from 10 to 31, so 21 pixels. In the key below, x and y hold the position, w and h this
    // size, and width and height the tile.
    const int width = round(box.x + box.w) - offset.x, height = round(box.y + box.h) - offset.y;
    // The tile size in 1/1024 pixels: the same box tiled at another scale is another piece.
    const Key key{Key::Kind::Tiled,     sprite->id(),         offset.x, offset.y, width, height,
                  round(tile.x * 1024), round(tile.y * 1024), colour};
    if (auto found = _pieces.find(key); found != _pieces.end()) {
        found->second.lastUsed = _frame;
        return &found->second;
    }
    SDL_Surface* from = sprite->surface();
    // The lower limit on the tile also keeps the loops below finite: a step of 0 would not move
    // them on.
    if (!from || width <= 0 || height <= 0 || tile.x < 0.5f || tile.y < 0.5f) return nullptr;
    SDL_Surface* owned = NewSurface(width, height);
    if (!owned) return nullptr;
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    const int sw = from->w, sh = from->h;
    // y is a tile's lower edge and climbs from the bottom of the box. Height 100 with tiles of 40
    // gives rows of 40, 40 and 20, so the cut row is at the top. The 0.01 keeps rounding leftovers
    // from starting another row.
    for (float y = box.y + box.h; y > box.y + 0.01f; y -= tile.y) {
        const float h = std::min(tile.y, y - box.y);
        // A cut tile takes the matching share of the sprite, at least one row: 20 of 40 pixels of
        // an 80-row sprite takes its lower 40 rows.
        const int srcH = std::max(1, round(sh * h / tile.y));
        for (float x = box.x; x < box.x + box.w - 0.01f; x += tile.x) {
            const float w = std::min(tile.x, box.x + box.w - x);
            const int srcW = std::max(1, round(sw * w / tile.x));
            // Both edges are rounded, so neighbours meet without gap or overlap: 10.5-pixel tiles
            // from 0 cover 0 to 11 and 11 to 21.
            const int x0 = round(x), y0 = round(y - h), tw = round(x + w) - x0, th = round(y) - y0;
            if (tw <= 0 || th <= 0) continue;
            SDL_Rect part{0, sh - srcH, srcW, srcH};
            SDL_Surface* one = NewSurface(tw, th);
            if (!one) continue;
            const bool ok = tw == srcW && th == srcH ? SDL_BlitSurface(from, &part, one, nullptr) == 0
                                                     : SDL_SoftStretchLinear(from, &part, one, nullptr) == 0;
            if (ok) {
                kernels::Tint(one, colour.r, colour.g, colour.b, colour.a);
                const SDL_Rect whole{0, 0, width, height};
                kernels::Blend(owned, one, x0 - offset.x, y0 - offset.y, true, whole);
            }
            SDL_FreeSurface(one);
        }
    }
    // Not short-lived, so a tiling stays for IDLE_FRAMES and does not count towards the budget.
    std::unique_ptr<Piece> made(Make(owned, nullptr, false));
    made->opaque = kernels::IsOpaque(owned);
    if (!made->opaque) made->spans = kernels::OpaqueSpans(owned);
    Piece& piece = _pieces.emplace(key, std::move(*made)).first->second;
    _byId[piece.id] = &piece;
    return &piece;
}

const Piece* PieceCache::TurnedPiece(const std::shared_ptr<Sprite>& sprite, int width, int height,
                                     Rgba colour, int step, bool flipX, bool flipY) {
    // Step 12 of 48 is 90 degrees. The step goes into the key unwrapped, so 0 and 48 would be two
    // pieces of the same look.
    const float angle = 360.0f * static_cast<float>(step) / TURN_STEPS;
    const SDL_Rect src{0, 0, sprite->width(), sprite->height()};
    // Where the box lands when its top-left is at (0, 0); the piece starts at the bounds' top-left.
    const kernels::Transform atOrigin{src,   {0, 0, static_cast<float>(width), static_cast<float>(height)},
                                      angle, {width / 2.0f, height / 2.0f},
                                      flipX, flipY};
    const Key key{Key::Kind::Turned,
                  sprite->id(),
                  step,
                  (flipX ? 1 : 0) | (flipY ? 2 : 0),
                  0,
                  0,
                  width,
                  height,
                  colour};
    if (auto found = _pieces.find(key); found != _pieces.end()) {
        found->second.lastUsed = _frame;
        return &found->second;
    }
    // The tinted sprite at its own size serves every angle and size; RotateBlend does the scaling.
    // Premultiplied colour keeps the hidden colours of transparent pixels from bleeding into
    // filtered edges.
    const Piece* base = SpritePiece(sprite, src, src.w, src.h, colour);
    const SDL_Surface* premultiplied = base ? base->premultiplied() : nullptr;
    if (!premultiplied || width <= 0 || height <= 0) return nullptr;
    const SDL_Rect bounds = kernels::TransformedBounds(atOrigin);
    // Turning about the centre can push the bounds past the box. Ideally, 100 x 40 at 90 degrees
    // spans x 30 to 70 and y -30 to 70, which puts the centre (50, 20) at (20, 50) in the piece.
    SDL_FPoint centre{width / 2.0f - static_cast<float>(bounds.x),
                      height / 2.0f - static_cast<float>(bounds.y)};
    SDL_Surface* owned = NewSurface(bounds.w, bounds.h);
    if (!owned) return nullptr;
    kernels::Transform placed = atOrigin;
    placed.dst.x = static_cast<float>(-bounds.x);
    placed.dst.y = static_cast<float>(-bounds.y);
    kernels::RotateBlend(owned, premultiplied, placed, {0, 0, bounds.w, bounds.h});
    // Cropping trims the empty corners a turn leaves and shifts centre to match, so the pivot must
    // be stored after it.
    owned = CroppedToContent(owned, centre);
    if (!owned) return nullptr;
    // Back to straight alpha, the form the other pieces are in.
    kernels::Unpremultiply(owned);
    std::unique_ptr<Piece> made(Make(owned, nullptr, true));
    made->opaque = false;
    made->spans = kernels::OpaqueSpans(owned);
    made->pivot = centre;
    Piece& piece = _pieces.emplace(key, std::move(*made)).first->second;
    _byId[piece.id] = &piece;
    return &piece;
}

// One colour throughout means opacity follows from its alpha without scanning pixels, and spans is
// left empty.
const Piece* PieceCache::FillPiece(int width, int height, Rgba colour) {
    const Key key{Key::Kind::Block, 0, 0, 0, 0, 0, width, height, colour};
    if (auto found = _pieces.find(key); found != _pieces.end()) {
        found->second.lastUsed = _frame;
        return &found->second;
    }
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* owned = NewSurface(width, height);
    if (!owned) return nullptr;
    SDL_FillRect(owned, nullptr, colour.Argb());
    std::unique_ptr<Piece> made(Make(owned, nullptr, true));
    made->opaque = colour.a == 255;
    Piece& piece = _pieces.emplace(key, std::move(*made)).first->second;
    _byId[piece.id] = &piece;
    return &piece;
}

LabelPlacement PieceCache::Label(const Element& e, const Text& text, float pixelScale, SDL_FPoint outline,
                                 Resources& resources) {
    auto& slot = _labels[&e];
    // An entry is kept even if its label draws nothing, so an empty text is not laid out again
    // each frame.
    if (!slot) slot = std::make_unique<LabelEntry>();
    LabelEntry& label = *slot;
    if (!label.Matches(e, text, pixelScale, outline, resources.arrivals()))
        Compose(label, e, text, pixelScale, outline, resources);
    label.lastUsed = _frame;
    if (label.piece) label.piece->lastUsed = _frame;
    return {label.piece, label.offset};
}

// Draws each run's four outline copies and then the run into one transparent picture, as they would
// land on the screen one after another.
void PieceCache::Compose(LabelEntry& label, const Element& e, const Text& text, float pixelScale,
                         SDL_FPoint outline, Resources& resources) {
    // The new picture gets a new id, which is how lists that compare ids notice that the label
    // changed.
    if (label.piece) {
        Release(*label.piece);
        delete label.piece;
        label.piece = nullptr;
    }
    // Everything Matches compares is recorded before the early returns below. An input added to
    // one must be added to the other, or labels go stale or are recomposed on each request.
    label.owner = e.handle();
    label.arrivals = resources.arrivals();
    label.text = text.text;
    label.font = text.font.get();
    label.fontSize = text.fontSize;
    label.minSize = text.minSize;
    label.maxSize = text.maxSize;
    label.alignment = static_cast<int>(text.alignment);
    label.bestFit = text.bestFit;
    label.richText = text.richText;
    label.color = text.color;
    label.outlined = e.outline() != nullptr;
    if (label.outlined) label.outlineColor = e.outline()->color;
    label.outline = outline;
    label.lineSpacing = text.lineSpacing;
    label.box = e.size;
    label.pixelScale = pixelScale;

    struct Placed {
        SDL_Surface* surface;
        float x, y;
    };
    std::vector<Placed> placed;
    const TextLayoutResult layout = LayoutText(text, e.size, pixelScale, resources);
    for (const TextRun& run : layout.runs) {
        const FontFace* font = run.font ? run.font->AtSize(run.points) : nullptr;
        std::string utf8;
        for (char32_t c : run.glyphs) AppendUtf8(utf8, c);
        SDL_Surface* glyphs = RenderRun(font, utf8, run.color);
        if (!glyphs) continue;
        // The glyph surface begins at the ascent line: with baseline 30 and ascent 24 its top lies
        // 6 pixels below run.y.
        const float x = run.x, y = run.y + run.baseline - run.ascent;
        if (label.outlined) {
            Color oc = label.outlineColor;
            // An outline of alpha 0.5 around text of alpha 0.5 is drawn at 0.25.
            oc.a *= run.color.a;  // the outline fades with its text
            if (SDL_Surface* shadow = RenderRun(font, utf8, oc)) {
                for (const auto& [sx, sy] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}})
                    placed.push_back({shadow, x + sx * outline.x, y - sy * outline.y});
            }
        }
        placed.push_back({glyphs, x, y});
    }
    if (placed.empty()) return;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Placed& p : placed) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x + p.surface->w);
        y1 = std::max(y1, p.y + p.surface->h);
    }
    // Outlines may reach left of or above the box, so these can be negative. floor matters there:
    // a run at -0.5 is placed at -1, which truncating to 0 would leave outside the picture.
    const int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::floor(y0));
    SDL_Surface* picture =
        NewSurface(static_cast<int>(std::ceil(x1)) - left + 1, static_cast<int>(std::ceil(y1)) - top + 1);
    // If the picture could not be made, the runs' surfaces must still be freed below, so the
    // return waits until after that.
    if (picture)
        for (const Placed& p : placed)
            kernels::ComposeOver(picture, p.surface, static_cast<int>(std::lround(p.x)) - left,
                                 static_cast<int>(std::lround(p.y)) - top);
    SDL_Surface* last = nullptr;  // the four outline copies share one surface
    // Comparing with the previous surface is enough because the four copies were pushed one after
    // another.
    for (const Placed& p : placed)
        if (p.surface != last) SDL_FreeSurface(last = p.surface);
    if (!picture) return;
    label.piece = Make(picture, nullptr, false);
    label.piece->opaque = false;
    label.piece->spans = kernels::OpaqueSpans(picture);
    label.offset = {left, top};
    _byId[label.piece->id] = label.piece;
}

// Gives nullptr for a released id. Looking a piece up does not count as using it, so it can still
// age out.
const Piece* PieceCache::Find(std::uint64_t id) const {
    auto found = _byId.find(id);
    return found == _byId.end() ? nullptr : found->second;
}

// Pointers to pieces handed out earlier may dangle after this. A short-lived piece last used in
// frame 1000 goes in frame 1121. Frame numbers must not run backwards, or the unsigned difference
// wraps and looks like a huge age.
void PieceCache::Purge() {
    std::size_t shortLivedBytes = 0;
    for (auto it = _pieces.begin(); it != _pieces.end();) {
        const std::uint64_t idle = it->second.shortLived ? SHORT_IDLE_FRAMES : IDLE_FRAMES;
        if (_frame - it->second.lastUsed > idle) {
            Release(it->second);
            it = _pieces.erase(it);
        } else {
            shortLivedBytes += Bytes(it->second);
            ++it;
        }
    }
    // Only survivors were summed, so 70 MiB of them asks for 6 MiB to be freed.
    if (shortLivedBytes > SHORT_LIVED_BYTES) PurgeOldest(shortLivedBytes - SHORT_LIVED_BYTES);
    // The element pointers serve as plain keys here and are not followed, so a label whose element
    // is gone can still age out.
    for (auto it = _labels.begin(); it != _labels.end();) {
        if (_frame - it->second->lastUsed > IDLE_FRAMES) {
            if (it->second->piece) {
                Release(*it->second->piece);
                delete it->second->piece;
            }
            it = _labels.erase(it);
        } else {
            ++it;
        }
    }
}

// Releases short-lived pieces not drawn this frame, the least recently drawn first, until at least
// bytes are freed.
void PieceCache::PurgeOldest(std::size_t bytes) {
    // Erasing from an unordered_map invalidates just the erased iterator, so the others collected
    // here stay usable.
    std::vector<std::unordered_map<Key, Piece, KeyHash>::iterator> idle;
    // Pieces used in the current frame are spared because the frame may still draw them; less than
    // bytes may then be freed.
    for (auto it = _pieces.begin(); it != _pieces.end(); ++it)
        if (it->second.shortLived && it->second.lastUsed < _frame) idle.push_back(it);
    std::sort(idle.begin(), idle.end(),
              [](auto a, auto b) { return a->second.lastUsed < b->second.lastUsed; });
    std::size_t freed = 0;
    for (auto it : idle) {
        if (freed >= bytes) break;
        // Counted before Release, which takes the surface away. Whole pieces go, so asking for 6
        // MiB from 4 MiB pieces frees 8.
        freed += Bytes(it->second);
        Release(it->second);
        _pieces.erase(it);
    }
}

}  // namespace engine
