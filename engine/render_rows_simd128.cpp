// The row loops in WebAssembly's SIMD128 (this file alone is built with -msimd128). As on x86-64, each
// pixel's channels widen to 16-bit lanes, where every step of the plain version's integer arithmetic
// fits, so the pixels come out the same.
#include <wasm_simd128.h>

#include "engine/render_rows.hpp"

namespace engine::kernels {

namespace {

// Lanes 3 and 7 hold the alpha of the two widened pixels; each is copied over its pixel's four
// lanes so one multiply can weigh all channels.
inline v128_t AlphaLanes(v128_t p) {
    return wasm_i16x8_shuffle(p, p, 3, 3, 3, 3, 7, 7, 7, 7);
}

// Rounded x / 255 without a division, for x up to 255 * 255. With x = 32640 (128 * 255), t is
// 32768, t >> 8 is 128, and 32896 >> 8 gives 128. The shifts must be unsigned, since products
// above 32767 set a lane's top bit.
inline v128_t Div255Lanes(v128_t x) {
    const v128_t t = wasm_i16x8_add(x, wasm_i16x8_splat(128));
    return wasm_u16x8_shr(wasm_i16x8_add(t, wasm_u16x8_shr(t, 8)), 8);
}

inline v128_t AlphaMask() {
    return wasm_i16x8_make(0, 0, 0, -1, 0, 0, 0, -1);
}

inline v128_t Widen(v128_t p, bool high) {
    return high ? wasm_u16x8_extend_high_u8x16(p) : wasm_u16x8_extend_low_u8x16(p);
}

// Two pixels' 16-bit lanes back to bytes; sums above 255 saturate, as min does.
inline v128_t Narrow(v128_t lo, v128_t hi) {
    return wasm_u8x16_narrow_i16x8(lo, hi);
}

// Straight-alpha blend. Adding a >> 7 stretches alpha 0..255 to a weight w of 0..256, so an opaque
// source replaces d exactly. With a = 128, s = 200 and d = 100, w is 129 and k is 127: (25800 +
// 12700) >> 8 = 150. As w + k is 256, the sum stays within 65280 and fits an unsigned lane.
inline v128_t BlendLanes(v128_t s, v128_t d) {
    const v128_t a = AlphaLanes(s);
    const v128_t w = wasm_i16x8_add(a, wasm_u16x8_shr(a, 7));
    const v128_t k = wasm_i16x8_sub(wasm_i16x8_splat(256), w);
    const v128_t colour = wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_mul(s, w), wasm_i16x8_mul(d, k)), 8);
    const v128_t alpha =
        wasm_i16x8_add(a, Div255Lanes(wasm_i16x8_mul(d, wasm_i16x8_sub(wasm_i16x8_splat(255), a))));
    return wasm_v128_bitselect(alpha, colour, AlphaMask());
}

// Here s is already multiplied by its alpha, so it is added unweighted and only d is scaled. keep
// runs from 256 at alpha 0 to 0 at alpha 255. A colour sum can reach 510, which Narrow clamps.
inline v128_t OverLanes(v128_t s, v128_t d) {
    const v128_t a = AlphaLanes(s);
    const v128_t keep = wasm_i16x8_sub(wasm_i16x8_sub(wasm_i16x8_splat(256), a), wasm_u16x8_shr(a, 7));
    const v128_t colour = wasm_i16x8_add(wasm_u16x8_shr(wasm_i16x8_mul(d, keep), 8), s);
    const v128_t alpha =
        wasm_i16x8_add(a, Div255Lanes(wasm_i16x8_mul(d, wasm_i16x8_sub(wasm_i16x8_splat(255), a))));
    return wasm_v128_bitselect(alpha, colour, AlphaMask());
}

// The weights f and 256 - f keep the sum unsigned, so no signed difference b - a is needed: a =
// 10, b = 20, f = 128 gives 3840 >> 8 = 15.
inline v128_t LerpLanes(v128_t a, v128_t b, v128_t f) {
    const v128_t g = wasm_i16x8_sub(wasm_i16x8_splat(256), f);
    return wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_mul(a, g), wasm_i16x8_mul(b, f)), 8);
}

// Four pixels' weights (one a 32-bit lane) spread over the lanes of pixels 0-1 or 2-3.
inline v128_t WeightLanes(v128_t f, bool high) {
    return high ? wasm_i16x8_shuffle(f, f, 4, 4, 4, 4, 6, 6, 6, 6)
                : wasm_i16x8_shuffle(f, f, 0, 0, 0, 0, 2, 2, 2, 2);
}

inline v128_t Load4(const std::uint32_t* p) {
    return wasm_v128_load(p);
}

}  // namespace

void BlendRowSimd128(std::uint32_t* out, const std::uint32_t* in, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const v128_t s = wasm_v128_load(in + i), d = wasm_v128_load(out + i);
        wasm_v128_store(out + i, Narrow(BlendLanes(Widen(s, false), Widen(d, false)),
                                        BlendLanes(Widen(s, true), Widen(d, true))));
    }
    BlendRowScalar(out + i, in + i, n - i);
}

void TintRowSimd128(std::uint32_t* out, const std::uint32_t* in, int n, std::uint32_t tint) {
    // Widening the splat's low half gives two copies of the tint, which serve both halves of every
    // group.
    const v128_t t = Widen(wasm_i32x4_splat(static_cast<int>(tint)), false);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const v128_t p = wasm_v128_load(in + i);
        wasm_v128_store(out + i, Narrow(Div255Lanes(wasm_i16x8_mul(Widen(p, false), t)),
                                        Div255Lanes(wasm_i16x8_mul(Widen(p, true), t))));
    }
    TintRowScalar(out + i, in + i, n - i, tint);
}

void RotateRowSimd128(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t du,
                      std::int64_t dv, const Texels& src) {
    Gathered<4> g;
    int k = 0;
    // u and v advance with k, so after the loop they stand at the first pixel left for the scalar
    // tail.
    for (; k + 4 <= n; k += 4, u += 4 * du, v += 4 * dv) {
        Gather(g, u, v, du, dv, src);
        const v128_t fx = Load4(g.fx), fy = Load4(g.fy);
        v128_t half[2];
        for (int h = 0; h < 2; ++h) {
            const v128_t wx = WeightLanes(fx, h), wy = WeightLanes(fy, h);
            const v128_t top = LerpLanes(Widen(Load4(g.p00), h), Widen(Load4(g.p10), h), wx);
            const v128_t bottom = LerpLanes(Widen(Load4(g.p01), h), Widen(Load4(g.p11), h), wx);
            half[h] = LerpLanes(top, bottom, wy);
        }
        const v128_t d = wasm_v128_load(out + k);
        const v128_t filtered = Narrow(half[0], half[1]);
        const v128_t blended =
            Narrow(OverLanes(half[0], Widen(d, false)), OverLanes(half[1], Widen(d, true)));
        const v128_t hidden = wasm_i32x4_eq(wasm_u32x4_shr(filtered, 24), wasm_i32x4_splat(0));
        // WebAssembly's andnot inverts its second operand, where SSE2's inverts the first: this is
        // inside & ~hidden.
        const v128_t draw = wasm_v128_andnot(Load4(g.inside), hidden);
        wasm_v128_store(out + k, wasm_v128_bitselect(blended, d, draw));
    }
    RotateRowScalar(out + k, n - k, u, v, du, dv, src);
}

}  // namespace engine::kernels
