// The row loops in SSE2 (every x86-64 processor has it) and AVX2 (compiled for that target alone and
// used only where the processor reports it). Each pixel's four channels widen to 16-bit lanes, where
// the products of a byte and a weight of at most 256 fit, so every step is the plain version's integer
// arithmetic, lane by lane, and the pixels come out the same.
#include <immintrin.h>

#include "engine/render_rows.hpp"

namespace engine::kernels {

namespace {

// --- SSE2: two pixels a register in 16-bit lanes ---

// Each pixel's alpha in all four of its lanes.
inline __m128i AlphaLanes(__m128i p) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xFF), 0xFF);
}

inline __m128i Div255Lanes(__m128i x) {
    const __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// The alpha lanes (3 and 7) of two pixels.
inline __m128i AlphaMask() {
    return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
}

inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// BlendPixel on two widened pixels.
inline __m128i BlendLanes(__m128i s, __m128i d) {
    const __m128i a = AlphaLanes(s);
    const __m128i w = _mm_add_epi16(a, _mm_srli_epi16(a, 7));
    const __m128i k = _mm_sub_epi16(_mm_set1_epi16(256), w);
    const __m128i colour = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, w), _mm_mullo_epi16(d, k)), 8);
    const __m128i alpha =
        _mm_add_epi16(a, Div255Lanes(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a))));
    return Select(AlphaMask(), alpha, colour);
}

// OverPremultiplied on two widened pixels; the sums above 255 saturate when packed, as min does.
inline __m128i OverLanes(__m128i s, __m128i d) {
    const __m128i a = AlphaLanes(s);
    const __m128i keep = _mm_sub_epi16(_mm_sub_epi16(_mm_set1_epi16(256), a), _mm_srli_epi16(a, 7));
    const __m128i colour = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(d, keep), 8), s);
    const __m128i alpha =
        _mm_add_epi16(a, Div255Lanes(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a))));
    return Select(AlphaMask(), alpha, colour);
}

// a + (b - a) * f / 256 with f a weight per lane.
inline __m128i LerpLanes(__m128i a, __m128i b, __m128i f) {
    const __m128i g = _mm_sub_epi16(_mm_set1_epi16(256), f);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, g), _mm_mullo_epi16(b, f)), 8);
}

// Weights of four pixels (one in each 32-bit lane) spread over the lanes of pixels 0-1 or 2-3.
inline __m128i WeightLanes(__m128i f, bool high) {
    const __m128i pair = high ? _mm_unpackhi_epi32(f, f) : _mm_unpacklo_epi32(f, f);
    return _mm_or_si128(pair, _mm_slli_epi32(pair, 16));
}

inline __m128i Load4(const std::uint32_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

// Filters four pixels' samples and blends them over d (four pixels); lanes outside, or whose filtered
// alpha is 0, keep d.
inline __m128i Widen(__m128i p, bool high) {
    const __m128i zero = _mm_setzero_si128();
    return high ? _mm_unpackhi_epi8(p, zero) : _mm_unpacklo_epi8(p, zero);
}

inline __m128i FilterOver4(const Gathered<4>& g, __m128i d) {
    const __m128i p00 = Load4(g.p00), p10 = Load4(g.p10), p01 = Load4(g.p01), p11 = Load4(g.p11);
    const __m128i fx = Load4(g.fx), fy = Load4(g.fy);
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
        const __m128i wx = WeightLanes(fx, h), wy = WeightLanes(fy, h);
        const __m128i top = LerpLanes(Widen(p00, h), Widen(p10, h), wx);
        const __m128i bottom = LerpLanes(Widen(p01, h), Widen(p11, h), wx);
        half[h] = LerpLanes(top, bottom, wy);
    }
    const __m128i filtered = _mm_packus_epi16(half[0], half[1]);
    const __m128i blended =
        _mm_packus_epi16(OverLanes(half[0], Widen(d, false)), OverLanes(half[1], Widen(d, true)));
    const __m128i hidden = _mm_cmpeq_epi32(_mm_srli_epi32(filtered, 24), _mm_setzero_si128());
    const __m128i draw = _mm_andnot_si128(hidden, Load4(g.inside));
    return Select(draw, blended, d);
}

}  // namespace

bool HasAvx2() {
    return __builtin_cpu_supports("avx2");
}

void BlendRowSse2(std::uint32_t* out, const std::uint32_t* in, int n) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        const __m128i lo = BlendLanes(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = BlendLanes(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    BlendRowScalar(out + i, in + i, n - i);
}

void TintRowSse2(std::uint32_t* out, const std::uint32_t* in, int n, std::uint32_t tint) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(tint)), zero);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i lo = Div255Lanes(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), t));
        const __m128i hi = Div255Lanes(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), t));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    TintRowScalar(out + i, in + i, n - i, tint);
}

void RotateRowSse2(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t du,
                   std::int64_t dv, const Texels& src) {
    Gathered<4> g;
    int k = 0;
    for (; k + 4 <= n; k += 4, u += 4 * du, v += 4 * dv) {
        Gather(g, u, v, du, dv, src);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), FilterOver4(g, d));
    }
    RotateRowScalar(out + k, n - k, u, v, du, dv, src);
}

// --- AVX2: four pixels a register, the same steps in each 128-bit half ---

namespace {

#define QV_AVX2 __attribute__((target("avx2")))

QV_AVX2 inline __m256i AlphaLanes8(__m256i p) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p, 0xFF), 0xFF);
}

QV_AVX2 inline __m256i Div255Lanes8(__m256i x) {
    const __m256i t = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

QV_AVX2 inline __m256i AlphaMask8() {
    return _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
}

QV_AVX2 inline __m256i BlendLanes8(__m256i s, __m256i d) {
    const __m256i a = AlphaLanes8(s);
    const __m256i w = _mm256_add_epi16(a, _mm256_srli_epi16(a, 7));
    const __m256i k = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    const __m256i colour =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, w), _mm256_mullo_epi16(d, k)), 8);
    const __m256i alpha =
        _mm256_add_epi16(a, Div255Lanes8(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a))));
    return _mm256_blendv_epi8(colour, alpha, AlphaMask8());
}

QV_AVX2 inline __m256i OverLanes8(__m256i s, __m256i d) {
    const __m256i a = AlphaLanes8(s);
    const __m256i keep =
        _mm256_sub_epi16(_mm256_sub_epi16(_mm256_set1_epi16(256), a), _mm256_srli_epi16(a, 7));
    const __m256i colour = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(d, keep), 8), s);
    const __m256i alpha =
        _mm256_add_epi16(a, Div255Lanes8(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a))));
    return _mm256_blendv_epi8(colour, alpha, AlphaMask8());
}

QV_AVX2 inline __m256i LerpLanes8(__m256i a, __m256i b, __m256i f) {
    const __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, f)), 8);
}

// unpacklo/hi work inside each 128-bit half, so "low" holds pixels 0, 1, 4, 5 and "high" 2, 3, 6, 7,
// and the weights are spread the same way.
QV_AVX2 inline __m256i WeightLanes8(__m256i f, bool high) {
    const __m256i pair = high ? _mm256_unpackhi_epi32(f, f) : _mm256_unpacklo_epi32(f, f);
    return _mm256_or_si256(pair, _mm256_slli_epi32(pair, 16));
}

QV_AVX2 inline __m256i Widen8(__m256i p, bool high) {
    const __m256i zero = _mm256_setzero_si256();
    return high ? _mm256_unpackhi_epi8(p, zero) : _mm256_unpacklo_epi8(p, zero);
}

struct Samples8 {
    __m256i p00, p10, p01, p11, fx, fy, inside;
};

// a <= x < b in each lane.
QV_AVX2 inline __m256i Within(__m256i x, int a, int b) {
    return _mm256_and_si256(_mm256_cmpgt_epi32(x, _mm256_set1_epi32(a - 1)),
                            _mm256_cmpgt_epi32(_mm256_set1_epi32(b), x));
}

// Up to eight pixels' samples (lanes from `lanes` on are left out) read with the masked gather
// instruction, each texel only where it lies inside the source, so that a picture's edge needs no
// special case; false when the coordinates do not fit in 32 bits, and the caller gathers one by one.
QV_AVX2 inline bool GatherMasked(Samples8& s, int lanes, std::int64_t u, std::int64_t v, std::int64_t du,
                                 std::int64_t dv, const Texels& src) {
    constexpr std::int64_t LIMIT = std::int64_t(1) << 30;
    const auto fits = [](std::int64_t a, std::int64_t b) {
        return a > -LIMIT && a < LIMIT && b > -LIMIT && b < LIMIT;
    };
    if (!fits(u, u + 7 * du) || !fits(v, v + 7 * dv)) return false;
    // The lanes' coordinates lie between the group's ends, so 32-bit arithmetic gives them exactly.
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)),
                                        _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(du))));
    const __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)),
                                        _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(dv))));
    const __m256i iu = _mm256_srai_epi32(uu, 16), iv = _mm256_srai_epi32(vv, 16);
    const __m256i used = _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), lane);
    const __m256i x0 = _mm256_and_si256(used, Within(iu, 0, src.w)),
                  x1 = _mm256_and_si256(used, Within(iu, -1, src.w - 1));
    const __m256i y0 = Within(iv, 0, src.h), y1 = Within(iv, -1, src.h - 1);
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(iv, _mm256_set1_epi32(src.stride)), iu);
    const auto* base = reinterpret_cast<const int*>(src.base);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1), down = _mm256_set1_epi32(src.stride);
    s.p00 = _mm256_mask_i32gather_epi32(zero, base, at, _mm256_and_si256(x0, y0), 4);
    s.p10 = _mm256_mask_i32gather_epi32(zero, base, _mm256_add_epi32(at, one), _mm256_and_si256(x1, y0), 4);
    s.p01 = _mm256_mask_i32gather_epi32(zero, base, _mm256_add_epi32(at, down), _mm256_and_si256(x0, y1), 4);
    s.p11 = _mm256_mask_i32gather_epi32(zero, base, _mm256_add_epi32(at, _mm256_add_epi32(down, one)),
                                        _mm256_and_si256(x1, y1), 4);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    s.fx = _mm256_and_si256(_mm256_srli_epi32(uu, 8), byte);
    s.fy = _mm256_and_si256(_mm256_srli_epi32(vv, 8), byte);
    // A pixel is drawn when any of its texels is inside: iu in [-1, w) and iv in [-1, h).
    s.inside = _mm256_and_si256(_mm256_or_si256(x0, x1), _mm256_or_si256(y0, y1));
    return true;
}

QV_AVX2 inline __m256i FilterOver8(const Samples8& s, __m256i d) {
    __m256i half[2];
    for (int h = 0; h < 2; ++h) {
        const __m256i wx = WeightLanes8(s.fx, h), wy = WeightLanes8(s.fy, h);
        const __m256i top = LerpLanes8(Widen8(s.p00, h), Widen8(s.p10, h), wx);
        const __m256i bottom = LerpLanes8(Widen8(s.p01, h), Widen8(s.p11, h), wx);
        half[h] = LerpLanes8(top, bottom, wy);
    }
    const __m256i filtered = _mm256_packus_epi16(half[0], half[1]);
    const __m256i blended =
        _mm256_packus_epi16(OverLanes8(half[0], Widen8(d, false)), OverLanes8(half[1], Widen8(d, true)));
    const __m256i hidden = _mm256_cmpeq_epi32(_mm256_srli_epi32(filtered, 24), _mm256_setzero_si256());
    const __m256i draw = _mm256_andnot_si256(hidden, s.inside);
    return _mm256_blendv_epi8(d, blended, draw);
}

}  // namespace

QV_AVX2 void BlendRowAvx2(std::uint32_t* out, const std::uint32_t* in, int n) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
        const __m256i lo = BlendLanes8(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
        const __m256i hi = BlendLanes8(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    BlendRowSse2(out + i, in + i, n - i);
}

QV_AVX2 void TintRowAvx2(std::uint32_t* out, const std::uint32_t* in, int n, std::uint32_t tint) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i t = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(tint)), zero);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i lo = Div255Lanes8(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), t));
        const __m256i hi = Div255Lanes8(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), t));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    TintRowSse2(out + i, in + i, n - i, tint);
}

QV_AVX2 void RotateRowAvx2(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t du,
                           std::int64_t dv, const Texels& src) {
    Samples8 samples;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int k = 0; k < n; k += 8, u += 8 * du, v += 8 * dv) {
        const int lanes = std::min(8, n - k);
        if (!GatherMasked(samples, lanes, u, v, du, dv, src)) {
            RotateRowScalar(out + k, n - k, u, v, du, dv, src);
            return;
        }
        // The last group reads and writes only its own pixels.
        const __m256i mine = _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), lane);
        int* at = reinterpret_cast<int*>(out + k);
        const __m256i d = _mm256_maskload_epi32(at, mine);
        _mm256_maskstore_epi32(at, mine, FilterOver8(samples, d));
    }
}

}  // namespace engine::kernels
