// The display list: what one frame draws, in order, built from the element tree. Every image part,
// nine-slice cell, tile and label becomes one command naming a cached piece (colour already baked in),
// a place on screen and the pixels it may touch; lists of two frames are compared command by command.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math.hpp"
#include "engine/render_cache.hpp"

namespace engine {

class Engine;
class Element;
struct Image;
struct Text;

struct DrawCommand {
    enum class Kind : std::uint8_t { Piece, Fill };
    Kind kind = Kind::Piece;
    bool opaque = false;  // covers its pixels fully: copied, not blended
    bool flipX = false, flipY = false;
    bool clipped = false;
    std::uint32_t argb = 0;  // a Fill's colour
    std::uint64_t piece = 0;
    SDL_Rect src{};
    SDL_FRect dst{};
    float angle = 0;  // clockwise degrees on screen, about dst's top-left + center
    SDL_FPoint center{};
    SDL_Rect clip{};
    SDL_Rect bounds{};  // the pixels it may touch, inside its clip and the screen
    Rgba tint;  // multiplied in by the back-end as it draws; white when the piece has its colour baked in

    // A copy of the piece at its own size onto whole pixels: the software path's plain copy or blend.
    bool Straight() const {
        return angle == 0 && !flipX && !flipY && dst.w == static_cast<float>(src.w) &&
               dst.h == static_cast<float>(src.h) && dst.x == static_cast<float>(static_cast<int>(dst.x)) &&
               dst.y == static_cast<float>(static_cast<int>(dst.y));
    }
    bool operator==(const DrawCommand& o) const;
};

using DisplayList = std::vector<DrawCommand>;

// Who colours a tinted sprite: a piece of its own with the colour baked in, or the sprite's one piece
// with the colour in the command (DrawCommand::tint), for a back-end that multiplies it in as it draws:
// in every draw (OnDraw: SDL's renderers), or in a straight copy only, a turned or stretched piece
// keeping its colour baked (OnStraightDraw: the software back-end's kernels).
enum class SpriteTint : std::uint8_t { Baked, OnDraw, OnStraightDraw };

class DisplayListBuilder {
  public:
    // prescale: pieces are made at their size on screen (the software path, which scales slowly while
    // blending); otherwise the back-end scales them as it draws. tint: OnDraw for a back-end that
    // multiplies DrawCommand::tint in as it draws, so that a fading or recoloured sprite reuses its piece.
    DisplayListBuilder(PieceCache& pieces, bool prescale, SpriteTint tint = SpriteTint::Baked)
        : _pieces(pieces), _prescale(prescale), _tint(tint) {}

    void Build(Engine& engine, int width, int height, DisplayList& list);
    // Build, stopping at the first element after which goOn() says no: false when it stopped before
    // the end (the list is then partial, but what it made stays in the cache for the next try).
    bool BuildWhile(Engine& engine, int width, int height, DisplayList& list,
                    const std::function<bool()>& goOn);
    // Decodes, all at once, the sprites a frame of width x height draws (before a first frame): a
    // sprite hidden, transparent or out of the screen is left for when it is first drawn.
    void DecodeShownSprites(Engine& engine, int width, int height);

  private:
    bool Stopped();
    struct Placement {
        Vector2 position;
        Vector2 scale{1, 1};
        float rotation = 0;  // degrees, counter-clockwise
    };

    static Placement Child(const Placement& parent, const Element& e);
    SDL_FPoint ToPixels(Vector2 world) const;
    SDL_FRect Box(const Element& e, const Placement& p) const;
    void AddElement(const Element& e, const Placement& parent, const SDL_Rect* clip);
    DrawCommand Command(const Placement& p, const SDL_Rect* clip) const;
    void AddImage(const Element& e, const Image& image, const Placement& p, const SDL_FRect& box,
                  const SDL_Rect* clip);
    bool OutOfSight(const SDL_FRect& box, const Placement& p, const SDL_Rect* clip) const;
    void AddFill(DrawCommand c, Rgba colour, const SDL_FRect& box);
    void AddSliced(DrawCommand c, const std::shared_ptr<Sprite>& sprite, Rgba colour, const Placement& p,
                   const SDL_FRect& box);
    void AddTiled(DrawCommand c, const std::shared_ptr<Sprite>& sprite, Rgba colour, const Placement& p,
                  const SDL_FRect& box);
    void AddPart(DrawCommand c, const std::shared_ptr<Sprite>& sprite, Rgba colour, const SDL_Rect& src,
                 const SDL_FRect& dst, const SDL_FRect& box);
    void AddScaled(DrawCommand c, const std::shared_ptr<Sprite>& sprite, Rgba colour, const SDL_Rect& src,
                   const SDL_FRect& dst);
    void AddTurned(DrawCommand c, const std::shared_ptr<Sprite>& sprite, Rgba colour, const SDL_FRect& box);
    void AddText(const Element& e, const Text& text, const Placement& p, const SDL_FRect& box,
                 const SDL_Rect* clip);
    void Emit(DrawCommand& c);

    PieceCache& _pieces;
    bool _prescale;
    SpriteTint _tint;
    DisplayList* _list = nullptr;
    std::vector<const Sprite*>* _gathering = nullptr;  // while DecodeShownSprites looks: the sprites drawn
    Resources* _resources = nullptr;
    const std::function<bool()>* _goOn = nullptr;  // BuildWhile's
    bool _stopped = false;
    int _width = 0, _height = 0;
    float _ppu = 1;
};

}  // namespace engine
