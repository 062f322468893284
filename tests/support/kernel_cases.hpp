// The blending kernels' cases, shared by the native test and the web build's check under node: seeded
// random pictures of many sizes, placed at every alignment, with opacities from none to full, clipped,
// tinted, scaled, turned and mirrored. Each case draws onto a copy of its background; every instruction
// set must draw the same pixels as the plain C++ one.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/random.hpp"
#include "engine/render_kernels.hpp"

namespace kernel_cases {

namespace kernels = engine::kernels;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

enum class Opacity { Clear, Opaque, Random, Mixed };

// Random pixels whose alpha follows `opacity`: Mixed has runs of clear, opaque and in-between pixels,
// which is what sprites look like at their edges.
inline Surface RandomPicture(int w, int h, Opacity opacity, std::uint64_t seed) {
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    engine::Random random(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            std::uint32_t a = static_cast<std::uint32_t>(random.Range(0, 255));
            if (opacity == Opacity::Clear) a = 0;
            if (opacity == Opacity::Opaque) a = 255;
            if (opacity == Opacity::Mixed && (x / 3) % 3 != 2) a = (x / 3) % 3 == 0 ? 0 : 255;
            row[x] = (a << 24) | (static_cast<std::uint32_t>(random.Range(0, 0xFFFFFF)));
        }
    }
    return s;
}

inline Surface Copy(const SDL_Surface* s) {
    return Surface(SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(s), SDL_PIXELFORMAT_ARGB8888, 0));
}

// The first pixel where two pictures differ, or "" when every pixel is the same.
inline std::string FirstDifference(const SDL_Surface* a, const SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            const auto pa = static_cast<const std::uint32_t*>(a->pixels)[y * (a->pitch / 4) + x];
            const auto pb = static_cast<const std::uint32_t*>(b->pixels)[y * (b->pitch / 4) + x];
            if (pa != pb) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): 0x%08x against 0x%08x", x, y, pa, pb);
                return text;
            }
        }
    return "";
}

// One case: its name, the background it draws on, and how it draws; for Blend also how it drew when
// the tint was baked into a copy of the picture first.
struct Case {
    std::string name;
    Surface background;
    std::function<void(SDL_Surface*)> draw;
    std::function<void(SDL_Surface*)> drawBaked;
};

struct BlendCase {
    int w, h, x, y;
    Opacity opacity;
    SDL_Rect clip;
    bool spans;
    std::uint32_t tint = 0xFFFFFFFF;
    bool opaque = false;
};

inline std::vector<BlendCase> BlendCases() {
    const SDL_Rect all{0, 0, 80, 40};
    return {
        {1, 1, 0, 0, Opacity::Random, all, false},
        {3, 2, 1, 1, Opacity::Random, all, false},
        {4, 3, 2, 5, Opacity::Random, all, false},
        {7, 5, 3, 2, Opacity::Random, all, false},
        {8, 4, 0, 0, Opacity::Random, all, false},
        {9, 9, 5, 1, Opacity::Random, all, false},
        {17, 6, 6, 3, Opacity::Random, all, false},
        {33, 7, 7, 4, Opacity::Mixed, all, false},
        {69, 12, 1, 9, Opacity::Random, all, false},
        {40, 10, 2, 2, Opacity::Clear, all, false},
        {40, 10, 3, 2, Opacity::Opaque, all, false},
        {45, 11, 0, 0, Opacity::Mixed, all, true},
        {50, 30, -9, -7, Opacity::Random, all, false},
        {50, 30, 60, 25, Opacity::Random, all, false},
        {64, 20, 4, 4, Opacity::Random, {13, 6, 29, 9}, false},
        {64, 20, 4, 4, Opacity::Mixed, {5, 2, 3, 30}, true},
        // Tinted as drawn: a fade, a colour, both, and an opaque piece copied with a colour.
        {37, 9, 1, 2, Opacity::Random, all, false, 0x9BFFFFFF},
        {37, 9, 2, 3, Opacity::Mixed, all, true, 0xFF40C080},
        {21, 13, 3, 1, Opacity::Random, {4, 4, 11, 6}, false, 0x10FF00FF},
        {29, 5, 5, 5, Opacity::Opaque, all, false, 0xFFB0B0B0, true},
    };
}

inline std::vector<Case> BlendDrawings() {
    std::vector<Case> out;
    std::uint64_t seed = 1;
    for (const BlendCase& c : BlendCases()) {
        Surface background = RandomPicture(80, 40, Opacity::Random, seed++);
        std::shared_ptr<SDL_Surface> picture(RandomPicture(c.w, c.h, c.opacity, seed++).release(),
                                             SDL_FreeSurface);
        const auto spans = c.spans ? kernels::OpaqueSpans(picture.get()) : std::vector<std::pair<int, int>>{};
        std::shared_ptr<SDL_Surface> baked(Copy(picture.get()).release(), SDL_FreeSurface);
        kernels::Tint(baked.get(), (c.tint >> 16) & 0xFF, (c.tint >> 8) & 0xFF, c.tint & 0xFF, c.tint >> 24);
        char name[96];
        std::snprintf(name, sizeof name, "blend %dx%d at %d,%d tint %08x%s", c.w, c.h, c.x, c.y, c.tint,
                      c.opaque ? " opaque" : "");
        out.push_back({name, std::move(background),
                       [c, picture, spans](SDL_Surface* target) {
                           kernels::Blend(target, picture.get(), c.x, c.y, c.opaque, c.clip, spans, c.tint);
                       },
                       [c, baked, spans](SDL_Surface* target) {
                           kernels::Blend(target, baked.get(), c.x, c.y, c.opaque, c.clip, spans);
                       }});
    }
    return out;
}

struct RotateCase {
    int w, h;
    SDL_FRect dst;
    float angle;
    bool flipX, flipY;
    Opacity opacity;
    SDL_Rect clip;
};

inline std::vector<Case> RotateDrawings() {
    const SDL_Rect all{0, 0, 96, 72};
    const RotateCase cases[] = {
        {16, 16, {10, 10, 16, 16}, 30, false, false, Opacity::Random, all},
        {16, 16, {10.3f, 9.7f, 37.5f, 21.2f}, 0, false, false, Opacity::Random, all},  // scaled up
        {40, 30, {20, 20, 11.5f, 9.25f}, 0, false, false, Opacity::Random, all},       // scaled down
        {13, 7, {30, 20, 26, 14}, 90, false, false, Opacity::Mixed, all},
        {13, 7, {30, 20, 26, 14}, 180, true, false, Opacity::Random, all},
        {25, 19, {40, 30, 30, 30}, -47.5f, false, true, Opacity::Random, all},
        {25, 19, {40, 30, 30, 30}, 212, true, true, Opacity::Opaque, all},
        {9, 33, {-10, -6, 40, 50}, 15, false, false, Opacity::Random, all},  // past the target's edges
        {31, 31, {30, 20, 40, 40}, 63, false, false, Opacity::Mixed, {33, 25, 17, 21}},
        {31, 31, {30, 20, 40, 40}, 0, false, false, Opacity::Clear, all},
        {3, 2, {50, 50, 1, 1}, 10, false, false, Opacity::Random, all},  // smaller than a pixel
    };
    std::vector<Case> out;
    std::uint64_t seed = 100;
    for (const RotateCase& c : cases) {
        Surface background = RandomPicture(96, 72, Opacity::Random, seed++);
        const Surface straight = RandomPicture(c.w + 4, c.h + 3, c.opacity, seed++);
        std::shared_ptr<SDL_Surface> premultiplied(kernels::Premultiplied(straight.get()), SDL_FreeSurface);
        // A part of the picture, so that the source's rectangle and its pitch both matter.
        const kernels::Transform t{{2, 1, c.w, c.h},           c.dst,   c.angle,
                                   {c.dst.w / 2, c.dst.h / 2}, c.flipX, c.flipY};
        char name[96];
        std::snprintf(name, sizeof name, "rotate %dx%d to %.2fx%.2f turned %.1f", c.w, c.h, c.dst.w, c.dst.h,
                      c.angle);
        out.push_back({name,
                       std::move(background),
                       [t, premultiplied, clip = c.clip](SDL_Surface* target) {
                           kernels::RotateBlend(target, premultiplied.get(), t, clip);
                       },
                       {}});
    }
    return out;
}

// Draws the case with the plain version and with isa; "" when both give the same pixels.
inline std::string Difference(const Case& c, kernels::Isa isa) {
    const kernels::Isa was = kernels::CurrentIsa();
    kernels::UseIsa(kernels::Isa::Scalar);
    Surface reference = Copy(c.background.get());
    c.draw(reference.get());
    kernels::UseIsa(isa);
    Surface drawn = Copy(c.background.get());
    c.draw(drawn.get());
    kernels::UseIsa(was);
    return FirstDifference(drawn.get(), reference.get());
}

}  // namespace kernel_cases
