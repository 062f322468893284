// The inner loops of the blending kernels, one row at a time, in plain C++ (the reference every other
// version must match bit for bit) and in the vector instructions of the machine: SSE2 and AVX2 on x86-64,
// chosen when the program starts by what the processor has, SIMD128 in the WebAssembly build.
#pragma once

#include <algorithm>
#include <cstdint>

namespace engine::kernels {

// x / 255, exact for the products of two bytes and their sums.
inline std::uint32_t Div255(std::uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

// Straight-alpha "over" onto a pixel: colour in 256ths with the weight rounded so that alpha 0 and 255
// are exact, two channels at a time; alpha exactly.
inline std::uint32_t BlendPixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    const std::uint32_t w = a + (a >> 7), k = 256 - w;
    const std::uint32_t rb = (((s & 0x00FF00FF) * w + (d & 0x00FF00FF) * k) >> 8) & 0x00FF00FF;
    const std::uint32_t g = (((s & 0x0000FF00) * w + (d & 0x0000FF00) * k) >> 8) & 0x0000FF00;
    const std::uint32_t da = a + Div255((d >> 24) * (255 - a));
    return (da << 24) | rb | g;
}

// A pixel's four channels multiplied by a colour's (ARGB, 255 keeps a channel as it is).
inline std::uint32_t TintPixel(std::uint32_t p, std::uint32_t tint) {
    return (Div255((p >> 24) * (tint >> 24)) << 24) |
           (Div255(((p >> 16) & 0xFF) * ((tint >> 16) & 0xFF)) << 16) |
           (Div255(((p >> 8) & 0xFF) * ((tint >> 8) & 0xFF)) << 8) | Div255((p & 0xFF) * (tint & 0xFF));
}

// a + (b - a) * f / 256 on all four bytes at once, two at a time in 16-bit lanes.
inline std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    const std::uint32_t g = 256 - f;
    const std::uint32_t rb = (((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    const std::uint32_t ag = ((((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    return rb | (ag << 8);
}

// A premultiplied pixel over a straight one: colour s + d * (1 - a), alpha a + d_alpha * (1 - a).
inline std::uint32_t OverPremultiplied(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    const std::uint32_t keep = 256 - a - (a >> 7);  // (255 - a) / 255 in 256ths, rounded
    const std::uint32_t rb = ((((d & 0x00FF00FF) * keep) >> 8) & 0x00FF00FF) + (s & 0x00FF00FF);
    const std::uint32_t g = ((((d >> 8) & 0xFF) * keep) >> 8) + ((s >> 8) & 0xFF);
    const std::uint32_t outA = a + Div255((d >> 24) * (255 - a));
    return (outA << 24) | (std::min<std::uint32_t>(rb >> 16, 0xFF) << 16) |
           (std::min<std::uint32_t>(g, 0xFF) << 8) | std::min<std::uint32_t>(rb & 0x1FF, 0xFF);
}

// A premultiplied source rectangle read with bilinear filtering; outside it counts as transparent.
struct Texels {
    const std::uint32_t* base;  // the rectangle's top-left texel
    int stride, w, h;           // stride in pixels
};

// The four texels around (u, v) in 16.16 and the weights between them; false when the pixel lies
// wholly outside the source (nothing to draw).
struct Sample {
    std::uint32_t p00, p10, p01, p11, fx, fy;
};
inline bool SampleAt(const Texels& t, std::int64_t u, std::int64_t v, Sample& s) {
    const int iu = static_cast<int>(u >> 16), iv = static_cast<int>(v >> 16);
    if (iu < -1 || iv < -1 || iu >= t.w || iv >= t.h) return false;
    s.fx = static_cast<std::uint32_t>(u >> 8) & 0xFF;
    s.fy = static_cast<std::uint32_t>(v >> 8) & 0xFF;
    if (iu >= 0 && iv >= 0 && iu + 1 < t.w && iv + 1 < t.h) {
        const std::uint32_t* at = t.base + iv * t.stride + iu;
        s.p00 = at[0];
        s.p10 = at[1];
        s.p01 = at[t.stride];
        s.p11 = at[t.stride + 1];
        return true;
    }
    const auto texel = [&](int x, int y) -> std::uint32_t {
        return x < 0 || y < 0 || x >= t.w || y >= t.h ? 0 : t.base[y * t.stride + x];
    };
    s.p00 = texel(iu, iv);
    s.p10 = texel(iu + 1, iv);
    s.p01 = texel(iu, iv + 1);
    s.p11 = texel(iu + 1, iv + 1);
    return true;
}

// N pixels' samples, gathered one by one into arrays a vector register loads; inside marks the
// lanes to draw.
template <int N>
struct Gathered {
    alignas(32) std::uint32_t p00[N], p10[N], p01[N], p11[N], fx[N], fy[N], inside[N];
};

template <int N>
inline void Gather(Gathered<N>& g, std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv,
                   const Texels& src) {
    Sample s;
    for (int i = 0; i < N; ++i, u += du, v += dv) {
        const bool in = SampleAt(src, u, v, s);
        g.inside[i] = in ? ~0u : 0u;
        g.p00[i] = in ? s.p00 : 0;
        g.p10[i] = in ? s.p10 : 0;
        g.p01[i] = in ? s.p01 : 0;
        g.p11[i] = in ? s.p11 : 0;
        g.fx[i] = in ? s.fx : 0;
        g.fy[i] = in ? s.fy : 0;
    }
}

// out[i] = BlendPixel(in[i], out[i]) for n pixels.
using BlendRowFn = void (*)(std::uint32_t* out, const std::uint32_t* in, int n);
// out[i] = TintPixel(in[i], tint) for n pixels.
using TintRowFn = void (*)(std::uint32_t* out, const std::uint32_t* in, int n, std::uint32_t tint);
// n target pixels, the k-th sampled at (u + k * du, v + k * dv) and blended over as premultiplied.
using RotateRowFn = void (*)(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t du,
                             std::int64_t dv, const Texels& src);

void BlendRowScalar(std::uint32_t* out, const std::uint32_t* in, int n);
void TintRowScalar(std::uint32_t* out, const std::uint32_t* in, int n, std::uint32_t tint);
void RotateRowScalar(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t du,
                     std::int64_t dv, const Texels& src);

#if defined(QV_ROWS_X86)
bool HasAvx2();
void BlendRowSse2(std::uint32_t* out, const std::uint32_t* in, int n);
void TintRowSse2(std::uint32_t* out, const std::uint32_t* in, int n, std::uint32_t tint);
void RotateRowSse2(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t du,
                   std::int64_t dv, const Texels& src);
void BlendRowAvx2(std::uint32_t* out, const std::uint32_t* in, int n);
void TintRowAvx2(std::uint32_t* out, const std::uint32_t* in, int n, std::uint32_t tint);
void RotateRowAvx2(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t du,
                   std::int64_t dv, const Texels& src);
#endif
#if defined(QV_ROWS_SIMD128)
void BlendRowSimd128(std::uint32_t* out, const std::uint32_t* in, int n);
void TintRowSimd128(std::uint32_t* out, const std::uint32_t* in, int n, std::uint32_t tint);
void RotateRowSimd128(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t du,
                      std::int64_t dv, const Texels& src);
#endif

}  // namespace engine::kernels
