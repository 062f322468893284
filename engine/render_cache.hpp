// The renderer's cached pieces: parts of sprites at their size on screen with their colour baked in,
// turned sprites, plain colour blocks, and labels with their runs and outline composed into one picture.
// A piece has an id for as long as it lives, so display lists compare by id; a piece nobody asked for in
// a while is released (scaled, turned and tinted variants of an animation after two seconds, or sooner
// when they pass their memory budget; plain ones after some seconds).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/element.hpp"
#include "engine/text_layout.hpp"

namespace engine {

struct Rgba {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Rgba&) const = default;
    bool IsWhite() const { return r == 255 && g == 255 && b == 255 && a == 255; }
    std::uint32_t Argb() const { return (std::uint32_t(a) << 24) | (r << 16) | (g << 8) | b; }
};

Rgba ToRgba(Color color);

struct Piece {
    std::uint64_t id = 0;
    bool opaque = false;  // every pixel has full alpha
    std::uint64_t lastUsed = 0;
    bool shortLived = false;  // a scaled or tinted variant: released soon after its last use
    SDL_Surface* surface() const { return _owned ? _owned : _sprite->surface(); }
    // Per row, the columns [first, last) outside which the piece is fully transparent; a copy skips
    // the rest (a payline overlay is mostly empty).
    std::vector<std::pair<int, int>> spans;
    // A turned sprite's centre in the piece, in pixels from its top-left.
    SDL_FPoint pivot{};
    // The piece with premultiplied colour, made on first use, for turned and filtered drawing.
    const SDL_Surface* premultiplied() const;

  private:
    friend class PieceCache;
    SDL_Surface* _owned = nullptr;
    std::shared_ptr<const Sprite> _sprite;
    mutable SDL_Surface* _premultiplied = nullptr;  // a sprite shown as it is, without a copy
};

// Where a label's piece lies: its top-left relative to the label box's top-left, in pixels.
struct LabelPlacement {
    const Piece* piece = nullptr;
    SDL_Point offset{};
};

class PieceCache {
  public:
    PieceCache();
    ~PieceCache();
    PieceCache(const PieceCache&) = delete;
    PieceCache& operator=(const PieceCache&) = delete;

    void BeginFrame(std::uint64_t frame) { _frame = frame; }
    // How many pieces were ever made: a caller that builds a little at a time sees it has made one.
    std::uint64_t made() const { return _nextId - 1; }

    // The src part of a sprite at width x height pixels, tinted by colour.
    const Piece* SpritePiece(const std::shared_ptr<Sprite>& sprite, const SDL_Rect& src, int width,
                             int height, Rgba colour);
    // A tiled image composed into one piece: tiles of tile.x x tile.y pixels from the lower-left corner of
    // box, the last row and column cut, each placed on whole screen pixels as a single tile would be.
    // The piece covers box rounded to whole pixels; offset is its top-left on screen.
    const Piece* TiledPiece(const std::shared_ptr<Sprite>& sprite, const SDL_FRect& box, SDL_FPoint tile,
                            Rgba colour, SDL_Point& offset);
    // A whole sprite at width x height pixels, tinted by colour, turned clockwise by step / TURN_STEPS
    // of a turn (and mirrored) about its centre, in a piece that holds all of it (its pivot is where
    // the sprite's centre lies): a turned sprite is then drawn with a plain blend, and every sprite
    // turning at that size reuses the pieces of the angles it passes.
    static constexpr int TURN_STEPS = 48;
    const Piece* TurnedPiece(const std::shared_ptr<Sprite>& sprite, int width, int height, Rgba colour,
                             int step, bool flipX, bool flipY);
    // A block of one colour.
    const Piece* FillPiece(int width, int height, Rgba colour);
    // A label laid out at pixelScale, its outline copies (if any) offset by (±outline.x, ±outline.y)
    // pixels, composed once for as long as its inputs stay the same.
    LabelPlacement Label(const Element& e, const Text& text, float pixelScale, SDL_FPoint outline,
                         Resources& resources);

    const Piece* Find(std::uint64_t id) const;
    // Releases what was not used lately.
    void Purge();
    // Ids released since the last call, for a back-end that keeps textures of pieces.
    std::vector<std::uint64_t> TakeReleased() { return std::move(_released); }

  private:
    struct Key {
        enum class Kind : std::uint8_t { Part, Block, Tiled, Turned };
        Kind kind;
        std::uint64_t sprite;  // 0: a colour block
        int x, y, w, h, width, height;
        Rgba colour;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct LabelEntry;

    Piece* Make(SDL_Surface* owned, std::shared_ptr<const Sprite> shown, bool shortLived);
    void Release(Piece& piece);
    void PurgeOldest(std::size_t bytes);
    void Compose(LabelEntry& label, const Element& e, const Text& text, float pixelScale, SDL_FPoint outline,
                 Resources& resources);

    std::uint64_t _frame = 0;
    std::uint64_t _nextId = 1;
    std::unordered_map<Key, Piece, KeyHash> _pieces;
    std::unordered_map<std::uint64_t, const Piece*> _byId;
    std::unordered_map<const Element*, std::unique_ptr<LabelEntry>> _labels;
    std::vector<std::uint64_t> _released;
};

}  // namespace engine
