// Pixel kernels of the software renderer, on ARGB8888 surfaces with straight (not premultiplied) alpha,
// blending as SDL's blend mode does: rgb = src * a + dst * (1 - a), alpha = a + dst_alpha * (1 - a).
// Every kernel draws only inside its clip rectangle and a pixel's result depends on the pixel alone,
// never on the clip, so a picture drawn in pieces equals one drawn whole.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace engine::kernels {

// Fills rect (clipped) with a colour; blended unless its alpha is 255.
void Fill(SDL_Surface* target, const SDL_Rect& rect, std::uint32_t argb, const SDL_Rect& clip);

// Copies src 1:1 with its top-left at (x, y): a plain copy when opaque, else per-pixel alpha blending.
// spans (one per row of src, or empty) name the columns that are not fully transparent. Each pixel is
// first multiplied by tint (ARGB), exactly as Tint would have done to src.
void Blend(SDL_Surface* target, const SDL_Surface* src, int x, int y, bool opaque, const SDL_Rect& clip,
           const std::vector<std::pair<int, int>>& spans = {}, std::uint32_t tint = 0xFFFFFFFF);

// Each row's columns [first, last) outside which every pixel is fully transparent.
std::vector<std::pair<int, int>> OpaqueSpans(const SDL_Surface* surface);

// Copies a rectangle of one surface into another at the same place, without blending.
void CopyRect(SDL_Surface* target, const SDL_Surface* src, const SDL_Rect& rect);

// Where and how a rotated picture lands: src's rectangle fills dst (float pixels) and is turned
// clockwise by angle degrees about dst's top-left + center; flipX / flipY mirror the source.
struct Transform {
    SDL_Rect src;
    SDL_FRect dst;
    float angle = 0;
    SDL_FPoint center{};
    bool flipX = false, flipY = false;
};

// The pixels a transformed picture may touch (one pixel wider for the filtering), not clipped.
SDL_Rect TransformedBounds(const Transform& t);

// One pass: every target pixel inside the turned rectangle and the clip samples src bilinearly (in
// 16.16 fixed point, outside the source counting as transparent, so the edges come out smooth) and is
// blended over at once. No scratch surface. src holds premultiplied colour (see Premultiplied).
void RotateBlend(SDL_Surface* target, const SDL_Surface* src, const Transform& t, const SDL_Rect& clip);

// A copy of a straight-alpha surface with its colour multiplied by its alpha, for RotateBlend.
SDL_Surface* Premultiplied(const SDL_Surface* surface);

// The reverse of Premultiplied, in place: straight colour again (a fully transparent pixel stays 0).
void Unpremultiply(SDL_Surface* surface);

// Composes src over dst where dst may itself be translucent (the "over" operator on straight alpha),
// src's top-left at (x, y); for building cached pieces, not for the screen.
void ComposeOver(SDL_Surface* target, const SDL_Surface* src, int x, int y);

// Multiplies every pixel of an ARGB surface by a colour (bytes 0..255): the tint baked into a piece.
void Tint(SDL_Surface* surface, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// True when every pixel has full alpha.
bool IsOpaque(const SDL_Surface* surface);

// The instruction sets Blend and RotateBlend can run on here, the plain C++ one first. The best one
// is used unless a test or a benchmark picks another; all of them give the same pixels.
enum class Isa : std::uint8_t { Scalar, Sse2, Avx2, Simd128 };
std::vector<Isa> SupportedIsas();
Isa CurrentIsa();
void UseIsa(Isa isa);  // one of SupportedIsas()
const char* IsaName(Isa isa);

}  // namespace engine::kernels
