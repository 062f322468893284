/*
 * Draws colours, pictures and turned pictures onto 32-bit surfaces, and prepares the pixel data
 * those drawings read. The drawing kernels cut their rectangle down to the clip and the target,
 * then work row by row. Blend, RotateBlend and Tint pass their rows to a table of row functions
 * for one instruction set, picked on first use and replaced by UseIsa. Blend reads straight alpha
 * while RotateBlend needs a source that went through Premultiplied, so the two kinds of surface
 * must not be mixed up.
 */
#include "engine/render_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render_rows.hpp"

namespace engine::kernels {

namespace {

// The pitch counts bytes and may include padding, so the offset is added to a byte pointer before
// the cast; stepping by width would skew padded surfaces. y is not checked, so callers clip first.
std::uint32_t* Row(SDL_Surface* s, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
}
const std::uint32_t* Row(const SDL_Surface* s, int y) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
}

// Kept in one struct so that a switch of instruction set replaces all three functions together and
// isa still tells which ones run.
struct Rows {
    Isa isa;
    BlendRowFn blend;
    TintRowFn tint;
    RotateRowFn rotate;
};

// A set that this build does not contain falls to the default, which records Scalar, so CurrentIsa
// reports what really runs. The processor is not asked here; SupportedIsas does that.
Rows RowsFor(Isa isa) {
    switch (isa) {
#if defined(QV_ROWS_X86)
        case Isa::Sse2:
            return {isa, BlendRowSse2, TintRowSse2, RotateRowSse2};
        case Isa::Avx2:
            return {isa, BlendRowAvx2, TintRowAvx2, RotateRowAvx2};
#endif
#if defined(QV_ROWS_SIMD128)
        case Isa::Simd128:
            return {isa, BlendRowSimd128, TintRowSimd128, RotateRowSimd128};
#endif
        default:
            return {Isa::Scalar, BlendRowScalar, TintRowScalar, RotateRowScalar};
    }
}

// The table is chosen on the first call, from the last and therefore best entry of SupportedIsas.
// It is returned by reference because UseIsa assigns through it; there is no lock, so switch only
// while no other thread draws.
Rows& Current() {
    static Rows rows = RowsFor(SupportedIsas().back());
    return rows;
}

std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

bool Intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
    return SDL_IntersectRect(&a, &b, &out) == SDL_TRUE;
}

SDL_Rect Whole(const SDL_Surface* s) {
    return {0, 0, s->w, s->h};
}

}  // namespace

void Fill(SDL_Surface* target, const SDL_Rect& rect, std::uint32_t argb, const SDL_Rect& clip) {
    SDL_Rect area, inside;
    // The clip may reach past the surface, so the result is cut to the target as well; the loops
    // below rely on that for their bounds.
    if (!Intersect(rect, clip, area) || !Intersect(area, Whole(target), inside)) return;
    for (int y = inside.y; y < inside.y + inside.h; ++y) {
        std::uint32_t* row = Row(target, y) + inside.x;
        // At full alpha the old pixel contributes nothing, so the row is simply overwritten.
        if ((argb >> 24) == 255)
            std::fill(row, row + inside.w, argb);
        else
            for (int x = 0; x < inside.w; ++x) row[x] = BlendPixel(argb, row[x]);
    }
}

void Blend(SDL_Surface* target, const SDL_Surface* src, int x, int y, bool opaque, const SDL_Rect& clip,
           const std::vector<std::pair<int, int>>& spans, std::uint32_t tint) {
    const SDL_Rect placed{x, y, src->w, src->h};
    SDL_Rect area, inside;
    if (!Intersect(placed, clip, area) || !Intersect(area, Whole(target), inside)) return;
    // Spans are used only when there is one for each source row; an empty or mismatched list turns
    // them off instead of being read out of range.
    const bool spanned = spans.size() == static_cast<std::size_t>(src->h);
    const bool tinted = tint != 0xFFFFFFFF;
    // Scratch for one tinted row, since src itself must stay unchanged. It only grows, so later
    // calls rarely allocate, and each thread has its own. Spans can only narrow a row, so inside.w
    // pixels are enough.
    static thread_local std::vector<std::uint32_t> tintedRow;
    if (tinted && tintedRow.size() < static_cast<std::size_t>(inside.w)) tintedRow.resize(inside.w);
    const Rows& rows = Current();
    for (int row = inside.y; row < inside.y + inside.h; ++row) {
        // With x = -10 and a target starting at column 0, from is 10: the first ten source columns
        // lie off the left edge.
        int from = inside.x - x, to = from + inside.w;  // columns of src
        if (spanned) {
            from = std::max(from, spans[static_cast<std::size_t>(row - y)].first);
            to = std::min(to, spans[static_cast<std::size_t>(row - y)].second);
            if (from >= to) continue;
        }
        const std::uint32_t* in = Row(src, row - y) + from;
        // from is a source column, so adding x turns it into the target column: x = 5 and from = 3
        // write at column 8.
        std::uint32_t* out = Row(target, row) + x + from;
        if (tinted) {
            rows.tint(tintedRow.data(), in, to - from, tint);
            in = tintedRow.data();
        }
        // The tint has been applied by now but opaque is taken as given, so a caller may pass it
        // only when the tint's alpha is 255 too; otherwise the copy would store translucent pixels
        // unblended.
        if (opaque)
            std::memcpy(out, in, static_cast<std::size_t>(to - from) * 4);
        else
            rows.blend(out, in, to - from);
    }
}

// Trims each row from both ends; transparent pixels between the ends stay inside. A row of width 8
// with visible pixels at columns 2 and 5 gives {2, 6}. A fully transparent row gives {8, 8}, which
// Blend skips as empty.
std::vector<std::pair<int, int>> OpaqueSpans(const SDL_Surface* surface) {
    std::vector<std::pair<int, int>> spans(static_cast<std::size_t>(surface->h), {0, 0});
    for (int y = 0; y < surface->h; ++y) {
        const std::uint32_t* row = Row(surface, y);
        int first = 0, last = surface->w;
        while (first < last && (row[first] >> 24) == 0) ++first;
        while (last > first && (row[last - 1] >> 24) == 0) --last;
        spans[static_cast<std::size_t>(y)] = {first, last};
    }
    return spans;
}

void CopyRect(SDL_Surface* target, const SDL_Surface* src, const SDL_Rect& rect) {
    SDL_Rect inside;
    // The same coordinates index both surfaces, so the rectangle has to fit inside each of them.
    if (!Intersect(rect, Whole(target), inside) || !Intersect(inside, Whole(src), inside)) return;
    for (int row = inside.y; row < inside.y + inside.h; ++row)
        std::memcpy(Row(target, row) + inside.x, Row(src, row) + inside.x,
                    static_cast<std::size_t>(inside.w) * 4);
}

// Turns the four corners about the centre and takes their extremes, rounded outwards plus one
// pixel. A 20 by 10 box at (10.5, 4) with angle 0 gives left 9, top 3, width 23 and height 12.
SDL_Rect TransformedBounds(const Transform& t) {
    const float rad = t.angle * 3.14159265358979f / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    const float cx = t.dst.x + t.center.x, cy = t.dst.y + t.center.y;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const auto& [px, py] : {std::pair{t.dst.x, t.dst.y},
                                 {t.dst.x + t.dst.w, t.dst.y},
                                 {t.dst.x, t.dst.y + t.dst.h},
                                 {t.dst.x + t.dst.w, t.dst.y + t.dst.h}}) {
        const float dx = px - cx, dy = py - cy;
        const float x = cx + c * dx - s * dy, y = cy + s * dx + c * dy;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    const int left = static_cast<int>(std::floor(x0)) - 1, top = static_cast<int>(std::floor(y0)) - 1;
    return {left, top, static_cast<int>(std::ceil(x1)) + 1 - left, static_cast<int>(std::ceil(y1)) + 1 - top};
}

void RotateBlend(SDL_Surface* target, const SDL_Surface* src, const Transform& t, const SDL_Rect& clip) {
    // The destination size is a divisor below, and an empty source has no texel to sample.
    if (t.dst.w <= 0 || t.dst.h <= 0 || t.src.w <= 0 || t.src.h <= 0) return;
    const SDL_Rect bounds = TransformedBounds(t);
    SDL_Rect area, inside;
    if (!Intersect(bounds, clip, area) || !Intersect(area, Whole(target), inside)) return;
    const double rad = t.angle * 3.14159265358979 / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const double cx = t.dst.x + t.center.x, cy = t.dst.y + t.center.y;
    // Source texels per target pixel along the unturned box's axes, mirrored where flipped.
    const double kx = (t.flipX ? -1.0 : 1.0) * t.src.w / t.dst.w,
                 ky = (t.flipY ? -1.0 : 1.0) * t.src.h / t.dst.h;
    // A mirrored axis starts at the far edge and runs back: a source 32 wide on a box 64 wide has
    // ox = 32 and kx = -0.5, so lx = 0 reads 32 and lx = 64 reads 0.
    const double ox = t.flipX ? t.src.w : 0.0, oy = t.flipY ? t.src.h : 0.0;
    // u, v in 16.16 for the target pixel centre (x + 0.5, y + 0.5), relative to the texel grid's centres.
    constexpr double ONE = 65536.0;
    // Turns the target point back by the angle, measures it from the box's left edge and scales it
    // to texels. The final half makes whole numbers fall on texel centres: unturned at 1:1, the
    // first pixel has lx = 0.5 and u = 0.
    const auto uAt = [&](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        const double lx = c * dx + s * dy + cx - t.dst.x;
        return (ox + lx * kx - 0.5) * ONE;
    };
    const auto vAt = [&](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        const double ly = -s * dx + c * dy + cy - t.dst.y;
        return (oy + ly * ky - 0.5) * ONE;
    };
    // The change of u and v for one pixel to the right. Rounding is off by at most half of 1/65536
    // texel a step, so after 1000 pixels the drift stays below 0.01 texel.
    const auto dudx = static_cast<std::int64_t>(std::llround(c * kx * ONE));
    const auto dvdx = static_cast<std::int64_t>(std::llround(-s * ky * ONE));
    const int sw = t.src.w, sh = t.src.h;
    // The pointer starts at the corner of the source rectangle and the limits are that rectangle's
    // size, so u and v count from its corner, not the surface's.
    const Texels texels{Row(src, t.src.y) + t.src.x, src->pitch / 4, sw, sh};
    // The columns k in [0, n) where lo <= start + k * step < hi, give or take one (the row
    // loop tests every pixel again): most of a turned picture's bounding box lies outside the picture.
    const auto span = [](std::int64_t start, std::int64_t step, std::int64_t lo, std::int64_t hi, int n,
                         int& a, int& b) {
        // The coordinate is constant along the row, so the row qualifies whole or not at all;
        // dividing by the step is impossible here.
        if (step == 0) {
            a = 0;
            b = (start >= lo && start < hi) ? n : 0;
            return;
        }
        double k1 = static_cast<double>(lo - start) / static_cast<double>(step);
        double k2 = static_cast<double>(hi - start) / static_cast<double>(step);
        // A negative step reaches the upper limit first, which would leave the range reversed.
        if (k1 > k2) std::swap(k1, k2);
        a = static_cast<int>(std::max(0.0, std::floor(k1) - 1));
        b = static_cast<int>(std::min(static_cast<double>(n), std::ceil(k2) + 1));
    };
    for (int y = inside.y; y < inside.y + inside.h; ++y) {
        std::uint32_t* row = Row(target, y);
        // Stepped from the left edge of the picture's bounds, never from the clip's: a pixel's texel
        // coordinates must not depend on which part of the picture is being drawn.
        const auto u0 = static_cast<std::int64_t>(std::llround(uAt(bounds.x + 0.5, y + 0.5)));
        const auto v0 = static_cast<std::int64_t>(std::llround(vAt(bounds.x + 0.5, y + 0.5)));
        int ua = 0, ub = 0, va = 0, vb = 0;
        // The range begins one texel before the source (-65536 is -1 in 16.16), because there the
        // bilinear filter still mixes in the first texel and gives the soft edge.
        span(u0, dudx, -65536, std::int64_t(sw) << 16, bounds.w, ua, ub);
        span(v0, dvdx, -65536, std::int64_t(sh) << 16, bounds.w, va, vb);
        // Columns count from bounds.x, so the clip is converted to match: bounds.x = -20 and
        // inside.x = 0 make first at least 20. Ranges that do not meet give first >= last and the
        // row is skipped.
        const int first = std::max({ua, va, inside.x - bounds.x});
        const int last = std::min({ub, vb, inside.x + inside.w - bounds.x});
        // In whole numbers, u0 + dudx * first equals stepping first times, so starting late at the
        // clip's edge changes no sample.
        if (first < last)
            Current().rotate(row + (bounds.x + first), last - first, u0 + dudx * first, v0 + dvdx * first,
                             dudx, dvdx, texels);
    }
}

// The caller owns the returned surface and must free it; null means it could not be created. The
// input is read as ARGB8888 without a check. Red 255 at alpha 128 is stored as red 128.
SDL_Surface* Premultiplied(const SDL_Surface* surface) {
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    for (int y = 0; y < surface->h; ++y) {
        const std::uint32_t* in = Row(surface, y);
        std::uint32_t* to = Row(out, y);
        for (int x = 0; x < surface->w; ++x) {
            const std::uint32_t p = in[x], a = p >> 24;
            to[x] = (a << 24) | (Div255(((p >> 16) & 0xFF) * a) << 16) |
                    (Div255(((p >> 8) & 0xFF) * a) << 8) | Div255((p & 0xFF) * a);
        }
    }
    return out;
}

void Unpremultiply(SDL_Surface* surface) {
    for (int y = 0; y < surface->h; ++y) {
        std::uint32_t* row = Row(surface, y);
        for (int x = 0; x < surface->w; ++x) {
            const std::uint32_t p = row[x], a = p >> 24;
            // Alpha 0 would divide by zero, and at 255 both forms are the same.
            if (a == 0 || a == 255) continue;
            // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. The cap holds channels that are larger than their alpha.
            const auto up = [&](int shift) {
                return std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a);
            };
            row[x] = (a << 24) | (up(16) << 16) | (up(8) << 8) | up(0);
        }
    }
}

void ComposeOver(SDL_Surface* target, const SDL_Surface* src, int x, int y) {
    const SDL_Rect placed{x, y, src->w, src->h};
    SDL_Rect inside;
    if (!Intersect(placed, Whole(target), inside)) return;
    for (int row = inside.y; row < inside.y + inside.h; ++row) {
        const std::uint32_t* from = Row(src, row - y) + (inside.x - x);
        std::uint32_t* to = Row(target, row) + inside.x;
        for (int i = 0; i < inside.w; ++i) {
            const std::uint32_t s = from[i], d = to[i];
            const std::uint32_t sa = s >> 24, da = d >> 24;
            if (sa == 0) continue;
            // Under an opaque source, or over an empty destination, the result is the source pixel
            // itself.
            if (sa == 255 || da == 0) {
                to[i] = s;
                continue;
            }
            // Straight alpha: weights sa and da * (1 - sa), normalised by the result's alpha.
            const std::uint32_t dw = da * (255 - sa);  // / 255 * 255
            // Both weights are scaled by 255 to stay whole. Source alpha 128 over an opaque pixel
            // gives sw = 32640, dw = 32385 and total = 65025, so alpha comes out as 255 and red
            // 255 over red 0 as 128. total cannot be 0 because sa is not.
            const std::uint32_t sw = sa * 255;
            const std::uint32_t total = sw + dw;
            const auto mix = [&](int shift) {
                return ((((s >> shift) & 0xFF) * sw + ((d >> shift) & 0xFF) * dw + total / 2) / total) & 0xFF;
            };
            const std::uint32_t outA = Div255(total);
            to[i] = (outA << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
        }
    }
}

void Tint(SDL_Surface* surface, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (r == 255 && g == 255 && b == 255 && a == 255) return;
    const std::uint32_t tint = Rgb(r, g, b) | (std::uint32_t(a) << 24);
    // Input and output are the same row, so every tint row function must allow working in place.
    for (int y = 0; y < surface->h; ++y) Current().tint(Row(surface, y), Row(surface, y), surface->w, tint);
}

// Stops at the first pixel below full alpha; a surface without pixels counts as opaque.
bool IsOpaque(const SDL_Surface* surface) {
    for (int y = 0; y < surface->h; ++y) {
        const std::uint32_t* row = Row(surface, y);
        for (int x = 0; x < surface->w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

void BlendRowScalar(std::uint32_t* out, const std::uint32_t* in, int n) {
    for (int i = 0; i < n; ++i) out[i] = BlendPixel(in[i], out[i]);
}

void TintRowScalar(std::uint32_t* out, const std::uint32_t* in, int n, std::uint32_t tint) {
    for (int i = 0; i < n; ++i) out[i] = TintPixel(in[i], tint);
}

// Mixes the two upper and the two lower texels across, then the results downwards. Samples that
// come out transparent leave the target pixel untouched, and full alpha overwrites it without
// reading it.
void RotateRowScalar(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t du,
                     std::int64_t dv, const Texels& src) {
    Sample s;
    for (int k = 0; k < n; ++k, u += du, v += dv) {
        if (!SampleAt(src, u, v, s) || (s.p00 | s.p10 | s.p01 | s.p11) == 0) continue;
        const std::uint32_t filtered = Lerp(Lerp(s.p00, s.p10, s.fx), Lerp(s.p01, s.p11, s.fx), s.fy);
        const std::uint32_t alpha = filtered >> 24;
        if (alpha == 0) continue;
        out[k] = alpha == 255 ? filtered : OverPremultiplied(filtered, out[k]);
    }
}

// The order matters: Current takes the last entry as the best one. AVX2 is listed only after the
// processor has been asked.
std::vector<Isa> SupportedIsas() {
    std::vector<Isa> isas{Isa::Scalar};
#if defined(QV_ROWS_X86)
    isas.push_back(Isa::Sse2);
    if (HasAvx2()) isas.push_back(Isa::Avx2);
#endif
#if defined(QV_ROWS_SIMD128)
    isas.push_back(Isa::Simd128);
#endif
    return isas;
}

Isa CurrentIsa() {
    return Current().isa;
}

// Takes effect for every later kernel call in the program, not just the caller's.
void UseIsa(Isa isa) {
    Current() = RowsFor(isa);
}

const char* IsaName(Isa isa) {
    switch (isa) {
        case Isa::Sse2:
            return "SSE2";
        case Isa::Avx2:
            return "AVX2";
        case Isa::Simd128:
            return "SIMD128";
        default:
            return "scalar";
    }
}

}  // namespace engine::kernels
