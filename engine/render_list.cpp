/*
 * Flattens the engine's tree of elements into a list of draw commands in screen pixels, parents
 * before their children so that later commands lie on top. BuildWhile sets the screen size, scale,
 * resources and target list that the helpers read, so these work only during a build. AddElement
 * walks the tree and hands images and texts to the Add functions, which fetch a ready picture from
 * the piece cache and pass a command to Emit. Emit works out the touched pixels and drops commands
 * that touch none. DecodeShownSprites makes the same walk but collects sprites instead.
 */
#include "engine/render_list.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/render_kernels.hpp"

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;

bool Same(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
// Exact comparison on purpose of equality: the slightest shift of a float counts as a change.
bool Same(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int Round(float v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

// DamageTracker and CommonPrefix take equal commands to draw the same pixels, so a new field that
// affects drawing must be compared here or stale pixels stay on screen. The clip counts only when
// it is in use. Pictures are compared by piece id alone, not by content.
bool DrawCommand::operator==(const DrawCommand& o) const {
    return kind == o.kind && opaque == o.opaque && flipX == o.flipX && flipY == o.flipY &&
           clipped == o.clipped && argb == o.argb && tint == o.tint && piece == o.piece && Same(src, o.src) &&
           Same(dst, o.dst) && angle == o.angle && center.x == o.center.x && center.y == o.center.y &&
           (!clipped || Same(clip, o.clip)) && Same(bounds, o.bounds);
}

void DisplayListBuilder::Build(Engine& engine, int width, int height, DisplayList& list) {
    BuildWhile(engine, width, height, list, {});
}

// Returns false when goOn ended the walk early; the list then holds only the commands made up to
// that point and is not a whole frame. An empty goOn never stops it.
bool DisplayListBuilder::BuildWhile(Engine& engine, int width, int height, DisplayList& list,
                                    const std::function<bool()>& goOn) {
    // Points at the caller's function, so it is valid only during this call and is cleared at the
    // end.
    _goOn = goOn ? &goOn : nullptr;
    _stopped = false;
    list.clear();
    _list = &list;
    _width = width;
    _height = height;
    // orthographicSize is half the visible height in world units: a height of 1080 and a size of 5
    // give 108 pixels per unit.
    _ppu = height / (2.0f * engine.camera.orthographicSize);
    _resources = &engine.resources();
    for (const auto& root : engine.roots()) AddElement(*root, Placement{}, nullptr);
    _list = nullptr;
    _goOn = nullptr;
    return !_stopped;
}

// Once goOn has refused, the answer is kept and goOn is not asked again, so the rest of the
// recursion unwinds quickly.
bool DisplayListBuilder::Stopped() {
    if (!_stopped && _goOn && !(*_goOn)()) _stopped = true;
    return _stopped;
}

// The sprites are bare pointers owned by the tree, so it must not change before DecodeAll is done.
// A sprite shown by several images is collected once for each.
void DisplayListBuilder::DecodeShownSprites(Engine& engine, int width, int height) {
    std::vector<const Sprite*> sprites;
    DisplayList unused;
    // While this is set, AddImage records sprites instead of making commands and texts are
    // skipped, so the list stays empty. It must be cleared again or the next build would draw
    // nothing.
    _gathering = &sprites;
    Build(engine, width, height, unused);
    _gathering = nullptr;
    Sprite::DecodeAll(sprites);
}

// Scales the child's offset by the parent, turns it, then adds the parent's position. A parent at
// (10, 0) with scale 2 and rotation 90 puts a child at local (3, 0) at (10, 6). Scales multiply
// axis by axis and rotations add up.
DisplayListBuilder::Placement DisplayListBuilder::Child(const Placement& parent, const Element& e) {
    const float rad = parent.rotation * PI / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    const Vector2 local{e.localPosition.x * parent.scale.x, e.localPosition.y * parent.scale.y};
    return {{parent.position.x + c * local.x - s * local.y, parent.position.y + s * local.x + c * local.y},
            {parent.scale.x * e.localScale.x, parent.scale.y * e.localScale.y},
            parent.rotation + e.localRotation};
}

// The world's origin is the middle of the screen and its y axis points up, hence the minus. On
// 1920 by 1080 at 108 pixels per unit, (1, 2) lands at (1068, 324).
SDL_FPoint DisplayListBuilder::ToPixels(Vector2 world) const {
    return {_width / 2.0f + world.x * _ppu, _height / 2.0f - world.y * _ppu};
}

// The box of an element in pixels, before rotation.
SDL_FRect DisplayListBuilder::Box(const Element& e, const Placement& p) const {
    const SDL_FPoint c = ToPixels(p.position);
    // The size uses the absolute scale so that it stays positive; a negative scale is carried by
    // the flip flags that Command sets.
    const float w = e.size.x * std::abs(p.scale.x) * _ppu, h = e.size.y * std::abs(p.scale.y) * _ppu;
    return {c.x - w / 2, c.y - h / 2, w, h};
}

void DisplayListBuilder::AddElement(const Element& e, const Placement& parent, const SDL_Rect* clip) {
    // Returning here leaves out the whole subtree, not just this element.
    if (!e.activeSelf() || e.IsDestroyed() || Stopped()) return;
    const Placement p = Child(parent, e);
    const SDL_FRect box = Box(e, p);
    // Image, then text, then children: this order is the drawing order. Both get the clip from
    // above, so an element's own mask cuts only its children.
    if (const Image* image = e.image(); image && image->enabled) AddImage(e, *image, p, box, clip);
    if (const Text* text = e.text(); text && text->enabled && !_gathering) AddText(e, *text, p, box, clip);
    if (e.children().empty()) return;
    // childClip may point at this local, which is fine because the children are finished before
    // the function returns and Command copies the rectangle.
    SDL_Rect inner;
    const SDL_Rect* childClip = clip;
    if (e.mask) {
        // The mask is the box before rotation, rounded outwards so that partly covered pixels
        // still show.
        const int x0 = static_cast<int>(std::floor(box.x)), y0 = static_cast<int>(std::floor(box.y));
        const int x1 = static_cast<int>(std::ceil(box.x + box.w)),
                  y1 = static_cast<int>(std::ceil(box.y + box.h));
        SDL_Rect own{x0, y0, x1 - x0, y1 - y0};
        // Nested masks narrow each other: the children get the overlap of this box and the clip
        // from above.
        if (clip && !SDL_IntersectRect(&own, clip, &inner)) return;  // nothing of the children shows
        if (!clip) inner = own;
        if (inner.w <= 0 || inner.h <= 0) return;
        childClip = &inner;
    }
    for (const auto& child : e.children()) AddElement(*child, p, childClip);
}

DrawCommand DisplayListBuilder::Command(const Placement& p, const SDL_Rect* clip) const {
    DrawCommand c;
    // World rotation runs anticlockwise with y up, while the kernels turn clockwise on a screen
    // with y down.
    c.angle = -p.rotation;
    c.flipX = p.scale.x < 0;
    c.flipY = p.scale.y < 0;
    if (clip) {
        c.clipped = true;
        c.clip = *clip;
    }
    return c;
}

// Places the command's destination, its rotation centre (the element's centre), and the pixels it
// touches; commands that touch nothing are left out.
void DisplayListBuilder::Emit(DrawCommand& c) {
    SDL_Rect bounds;
    if (c.kind == DrawCommand::Kind::Fill || c.Straight()) {
        // Both edges are rounded instead of the width, so boxes that share an edge still meet: x =
        // 10.4 with w = 5.2 covers 10 to 16, six pixels.
        const int x0 = Round(c.dst.x), y0 = Round(c.dst.y);
        bounds = {x0, y0, Round(c.dst.x + c.dst.w) - x0, Round(c.dst.y + c.dst.h) - y0};
    } else {
        bounds = kernels::TransformedBounds({c.src, c.dst, c.angle, c.center, c.flipX, c.flipY});
    }
    const SDL_Rect screen{0, 0, _width, _height};
    // Only bounds is cut to the screen and the clip; dst keeps its full place, since the drawing
    // scales and turns by it.
    if (!SDL_IntersectRect(&bounds, &screen, &bounds)) return;
    if (c.clipped && !SDL_IntersectRect(&bounds, &c.clip, &bounds)) return;
    c.bounds = bounds;
    _list->push_back(c);
}

void DisplayListBuilder::AddImage(const Element& e, const Image& image, const Placement& p,
                                  const SDL_FRect& box, const SDL_Rect* clip) {
    Color color = image.color;
    std::shared_ptr<Sprite> sprite = image.sprite;
    if (const Button* button = e.button()) {
        color = color * button->CurrentTint();
        // SwappedSprite is compared by bare address, while the piece functions need the shared
        // pointer, so the loop looks for the state sprite that matches it. Without a match the
        // image keeps its own sprite.
        if (button->transition == ButtonTransition::SpriteSwap)
            for (const auto& swapped : {button->spriteState.highlighted, button->spriteState.pressed,
                                        button->spriteState.selected, button->spriteState.disabled})
                if (swapped && swapped.get() == button->SwappedSprite()) sprite = swapped;
    }
    const Rgba colour = ToRgba(color);
    if (colour.a == 0 || box.w <= 0 || box.h <= 0) return;
    if (sprite && sprite->awaiting()) return;  // drawn once its file arrives, never as a blank box
    if (OutOfSight(box, p, clip)) return;      // nor decoded nor cut into pieces
    // This comes after the sight test, so only sprites that may show are collected, and before
    // surface() is called below.
    if (_gathering) {
        if (sprite) _gathering->push_back(sprite.get());
        return;
    }
    DrawCommand c = Command(p, clip);
    // With no sprite, or one without a surface, the image becomes a box of its colour.
    if (!sprite || !sprite->surface()) {
        AddFill(c, colour, box);
        return;
    }
    // A sliced image without borders has nothing to keep unstretched and is drawn as one part.
    if (image.type == ImageType::Sliced && !sprite->border.IsZero()) {
        AddSliced(c, sprite, colour, p, box);
    } else if (image.type == ImageType::Tiled) {
        AddTiled(c, sprite, colour, p, box);
    } else {
        AddPart(c, sprite, colour, {0, 0, sprite->width(), sprite->height()}, box, box);
    }
}

// Whether every command an image in `box` could make falls outside the screen or the clip: whatever
// it draws (turned about the box's centre, sliced or tiled inside it) lies within the box's circle,
// widened by a margin for the rounding to whole pixels.
bool DisplayListBuilder::OutOfSight(const SDL_FRect& box, const Placement& p, const SDL_Rect* clip) const {
    constexpr float MARGIN = 2;
    // Full turns count as unturned, so 360 or 720 degrees keep the tighter upright test.
    const bool turned = std::fmod(p.rotation, 360.0f) != 0;
    // Half the diagonal is the farthest a corner gets at any angle: a turned 60 by 80 box reaches
    // 50 pixels from its centre in every direction.
    const float halfW = turned ? std::hypot(box.w, box.h) / 2 : box.w / 2;
    const float halfH = turned ? halfW : box.h / 2;
    const float cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    const float x0 = cx - halfW - MARGIN, x1 = cx + halfW + MARGIN;
    const float y0 = cy - halfH - MARGIN, y1 = cy + halfH + MARGIN;
    if (x1 <= 0 || y1 <= 0 || x0 >= static_cast<float>(_width) || y0 >= static_cast<float>(_height))
        return true;
    return clip &&
           (x1 <= static_cast<float>(clip->x) || y1 <= static_cast<float>(clip->y) ||
            x0 >= static_cast<float>(clip->x + clip->w) || y0 >= static_cast<float>(clip->y + clip->h));
}

void DisplayListBuilder::AddFill(DrawCommand c, Rgba colour, const SDL_FRect& box) {
    c.dst = box;
    c.center = {box.w / 2, box.h / 2};
    if (c.angle == 0) {
        c.kind = DrawCommand::Kind::Fill;
        c.argb = colour.Argb();
        c.opaque = colour.a == 255;
        // Mirroring a plain colour changes nothing, so the flags are dropped and such commands
        // still compare equal.
        c.flipX = c.flipY = false;
        Emit(c);
        return;
    }
    // A turned box goes through a one-colour picture that is rotated like a sprite. Its size is at
    // least 1, so a box thinner than half a pixel still has a texel.
    const Piece* piece = _pieces.FillPiece(std::max(1, Round(box.w)), std::max(1, Round(box.h)), colour);
    if (!piece) return;
    c.piece = piece->id;
    c.src = {0, 0, piece->surface()->w, piece->surface()->h};
    Emit(c);
}

void DisplayListBuilder::AddPart(DrawCommand c, const std::shared_ptr<Sprite>& sprite, Rgba colour,
                                 const SDL_Rect& src, const SDL_FRect& dst, const SDL_FRect& box) {
    // The turning point is the middle of the whole box, measured from this part's corner, so all
    // parts turn as one. In a box at x = 100 that is 60 wide, a part at x = 140 gets -10.
    c.center = {box.x + box.w / 2 - dst.x, box.y + box.h / 2 - dst.y};
    if (_prescale && c.angle == 0 && !c.flipX && !c.flipY) {
        // Made once at its size on screen, then copied 1:1.
        const int x0 = Round(dst.x), y0 = Round(dst.y);
        // Rounding both edges lets neighbouring slices meet without a gap or an overlap; a part
        // that rounds to nothing is dropped.
        const int w = Round(dst.x + dst.w) - x0, h = Round(dst.y + dst.h) - y0;
        if (w <= 0 || h <= 0) return;
        // Unless tints are baked, the piece is requested with the default colour and the tint
        // travels in the command, so a change of colour can reuse the same piece.
        const bool onDraw = _tint != SpriteTint::Baked;
        const Piece* piece = _pieces.SpritePiece(sprite, src, w, h, onDraw ? Rgba{} : colour);
        if (!piece) return;
        c.piece = piece->id;
        // Opaque pieces are copied without blending, so a translucent tint has to clear the flag.
        // A baked colour is already part of the piece.
        c.opaque = piece->opaque && (!onDraw || colour.a == 255);
        if (onDraw) c.tint = colour;
        c.src = {0, 0, w, h};
        c.dst = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(w),
                 static_cast<float>(h)};
        Emit(c);
        return;
    }
    const bool wholeSprite =
        src.x == 0 && src.y == 0 && src.w == sprite->width() && src.h == sprite->height();
    // AddTurned takes no source rectangle and centres on the box, so it suits only a whole sprite
    // that fills it; turned slices and tiles go on to AddScaled.
    if (_prescale && c.angle != 0 && wholeSprite && Same(dst, box)) {
        AddTurned(c, sprite, colour, box);
        return;
    }
    AddScaled(c, sprite, colour, src, dst);
}

// A turned sprite from the piece of its size and nearest angle step, drawn with a plain blend, its
// centre on the nearest whole pixel to where it belongs.
void DisplayListBuilder::AddTurned(DrawCommand c, const std::shared_ptr<Sprite>& sprite, Rgba colour,
                                   const SDL_FRect& box) {
    const int w = Round(box.w), h = Round(box.h);
    if (w <= 0 || h <= 0) return;
    constexpr int STEPS = PieceCache::TURN_STEPS;
    // The remainder of a negative number is negative in C++, so STEPS is added and the remainder
    // taken again: step -1 becomes STEPS - 1, and a full turn becomes 0.
    const int step = ((static_cast<int>(std::lround(c.angle * STEPS / 360.0f)) % STEPS) + STEPS) % STEPS;
    const bool onDraw = _tint != SpriteTint::Baked;  // the command is a straight copy
    const Piece* piece = _pieces.TurnedPiece(sprite, w, h, onDraw ? Rgba{} : colour, step, c.flipX, c.flipY);
    if (!piece) return;
    const SDL_FPoint centre = piece->pivot;
    const SDL_Surface* picture = piece->surface();
    c.piece = piece->id;
    c.opaque = false;
    if (onDraw) c.tint = colour;
    // The piece already holds the turn and the mirroring; leaving them in the command would apply
    // them twice.
    c.angle = 0;
    c.flipX = c.flipY = false;
    c.src = {0, 0, picture->w, picture->h};
    // pivot is where the sprite's centre lies inside the turned picture. A box centre at 200.3 and
    // a pivot at 35 put the left edge at 165.
    c.dst = {static_cast<float>(Round(box.x + box.w / 2 - centre.x)),
             static_cast<float>(Round(box.y + box.h / 2 - centre.y)), static_cast<float>(picture->w),
             static_cast<float>(picture->h)};
    c.center = {box.x + box.w / 2 - c.dst.x, box.y + box.h / 2 - c.dst.y};
    Emit(c);
}

// The whole sprite with its colour, cut and scaled (and turned) as it is drawn.
void DisplayListBuilder::AddScaled(DrawCommand c, const std::shared_ptr<Sprite>& sprite, Rgba colour,
                                   const SDL_Rect& src, const SDL_FRect& dst) {
    // Only OnDraw tints here, while AddPart and AddTurned do so for every mode but Baked: this
    // command is not a 1:1 copy, so the other modes take a piece that includes the colour.
    const bool onDraw = _tint == SpriteTint::OnDraw;
    const Piece* piece = _pieces.SpritePiece(sprite, {0, 0, sprite->width(), sprite->height()},
                                             sprite->width(), sprite->height(), onDraw ? Rgba{} : colour);
    if (!piece) return;
    c.piece = piece->id;
    // A turned picture has soft edges and needs blending even when each of its texels is opaque.
    c.opaque = piece->opaque && c.angle == 0 && (!onDraw || colour.a == 255);
    if (onDraw) c.tint = colour;
    c.src = src;
    c.dst = dst;
    Emit(c);
}

// Nine-slice: corners keep their size (shrunk together when the box is smaller than the borders),
// edges stretch along one axis, the centre along both.
void DisplayListBuilder::AddSliced(DrawCommand c, const std::shared_ptr<Sprite>& sprite, Rgba colour,
                                   const Placement& p, const SDL_FRect& box) {
    const SpriteBorder& b = sprite->border;
    const int sw = sprite->width(), sh = sprite->height();
    // Four cuts on each axis make three bands: a sprite 30 wide with borders of 10 is cut at 0,
    // 10, 20 and 30.
    const int sx[4] = {0, b.left, sw - b.right, sw};
    const int sy[4] = {0, b.top, sh - b.bottom, sh};
    float left = b.left * std::abs(p.scale.x) * _ppu, right = b.right * std::abs(p.scale.x) * _ppu;
    float top = b.top * std::abs(p.scale.y) * _ppu, bottom = b.bottom * std::abs(p.scale.y) * _ppu;
    // Both borders shrink by the same factor so that they cannot cross: 30 and 30 in a box of 40
    // become 20 and 20, which leaves no room for the middle band.
    if (left + right > box.w) {
        const float k = box.w / (left + right);
        left *= k;
        right *= k;
    }
    if (top + bottom > box.h) {
        const float k = box.h / (top + bottom);
        top *= k;
        bottom *= k;
    }
    const float dx[4] = {box.x, box.x + left, box.x + box.w - right, box.x + box.w};
    const float dy[4] = {box.y, box.y + top, box.y + box.h - bottom, box.y + box.h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Skips bands that are empty in the sprite, such as those of a zero border, and below
            // those that are empty on screen.
            if (sx[col + 1] <= sx[col] || sy[row + 1] <= sy[row]) continue;
            if (dx[col + 1] <= dx[col] || dy[row + 1] <= dy[row]) continue;
            AddPart(c, sprite, colour, {sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]},
                    {dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]}, box);
        }
}

// Tiles at the sprite's native size from the box's lower-left corner; the last row and column are cut.
void DisplayListBuilder::AddTiled(DrawCommand c, const std::shared_ptr<Sprite>& sprite, Rgba colour,
                                  const Placement& p, const SDL_FRect& box) {
    const int sw = sprite->width(), sh = sprite->height();
    const float tw = sw * std::abs(p.scale.x) * _ppu, th = sh * std::abs(p.scale.y) * _ppu;
    // Tiles under half a pixel are not drawn; the loops below also step by these sizes, so they
    // must not get close to zero.
    if (tw < 0.5f || th < 0.5f) return;
    if (c.angle == 0 && !c.flipX && !c.flipY) {
        // One piece for the whole area: one copy instead of a copy per tile.
        SDL_Point at{};
        // The call also sets at, the place for the picture's top-left corner. The colour goes into
        // the piece here, so the command's tint is left alone.
        if (const Piece* piece = _pieces.TiledPiece(sprite, box, {tw, th}, colour, at)) {
            const SDL_Surface* picture = piece->surface();
            c.piece = piece->id;
            c.opaque = piece->opaque;
            c.src = {0, 0, picture->w, picture->h};
            c.dst = {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(picture->w),
                     static_cast<float>(picture->h)};
            c.center = {box.x + box.w / 2 - c.dst.x, box.y + box.h / 2 - c.dst.y};
            Emit(c);
        }
        return;
    }
    // Rows go up from the bottom edge, and the 0.01 keeps float error from adding a sliver at the
    // end. A box 100 high with tiles of 40 gets rows of 40, 40 and 20.
    for (float y = box.y + box.h; y > box.y + 0.01f; y -= th) {
        const float h = std::min(th, y - box.y);
        // A cut row shows the lower part of the sprite, as its tile starts at the bottom: 20 of 40
        // pixels from a sprite 16 high take 8 source rows, starting at row 8. At least one row is
        // always taken.
        const int srcH = std::max(1, static_cast<int>(std::lround(sh * h / th)));
        for (float x = box.x; x < box.x + box.w - 0.01f; x += tw) {
            const float w = std::min(tw, box.x + box.w - x);
            const int srcW = std::max(1, static_cast<int>(std::lround(sw * w / tw)));
            AddPart(c, sprite, colour, {0, sh - srcH, srcW, srcH}, {x, y - h, w, h}, box);
        }
    }
}

void DisplayListBuilder::AddText(const Element& e, const Text& text, const Placement& p, const SDL_FRect& box,
                                 const SDL_Rect* clip) {
    const float scaleY = std::abs(p.scale.y), scaleX = std::abs(p.scale.x);
    // Scales close to zero would show nothing, and scaleY is a divisor below.
    if (text.text.empty() || scaleY < 1e-4f || scaleX < 1e-4f || text.color.a <= 0) return;
    // The label is made at the vertical scale, and stretch then corrects its width: a scale of (3,
    // 2) draws it 1.5 times as wide.
    const float pixelScale = _ppu * scaleY;
    SDL_FPoint outline{};
    if (const Outline* o = e.outline()) outline = {o->distance.x * pixelScale, o->distance.y * pixelScale};
    const LabelPlacement label = _pieces.Label(e, text, pixelScale, outline, *_resources);
    if (!label.piece) return;
    const float stretch = scaleX / scaleY;
    const SDL_Surface* picture = label.piece->surface();
    DrawCommand c = Command(p, clip);
    c.flipX = c.flipY = false;  // labels read the right way round, as they always have
    c.piece = label.piece->id;
    c.src = {0, 0, picture->w, picture->h};
    c.dst = {box.x + label.offset.x * stretch, box.y + label.offset.y, picture->w * stretch,
             static_cast<float>(picture->h)};
    // An unturned label at its own width is moved to whole pixels so that it can be copied 1:1.
    // This has to come before the centre is computed, which is measured from the final dst.
    if (_prescale && c.angle == 0 && stretch == 1) {
        c.dst.x = static_cast<float>(Round(c.dst.x));
        c.dst.y = static_cast<float>(Round(c.dst.y));
    }
    c.center = {box.x + box.w / 2 - c.dst.x, box.y + box.h / 2 - c.dst.y};
    Emit(c);
}

}  // namespace engine
