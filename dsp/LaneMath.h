#pragma once
// Eight lanes of floats (and four of doubles) for stages that take eight consecutive
// samples of one recursion-free step at once. The arithmetic is written as on the
// scalars it repeats, in the same order, so that the compiler rounds and fuses each lane
// as it does the one-sample code: each lane gives what that code gives.

#include <immintrin.h>

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3::lanes {

using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));
using D4 = double __attribute__((vector_size(32)));

inline F8 splat(float v) { return F8{v, v, v, v, v, v, v, v}; }
inline I8 splatInt(std::int32_t v) { return I8{v, v, v, v, v, v, v, v}; }
inline F8 load(const float* p) { return reinterpret_cast<F8>(_mm256_loadu_ps(p)); }
inline void store(float* p, F8 v) { _mm256_storeu_ps(p, reinterpret_cast<__m256>(v)); }
inline F8 floor(F8 x) { return reinterpret_cast<F8>(_mm256_floor_ps(reinterpret_cast<__m256>(x))); }
inline F8 abs(F8 x) { return reinterpret_cast<F8>(reinterpret_cast<I8>(x) & splatInt(0x7fffffff)); }
// Bit k set where lane k of the mask is.
inline int bits(I8 mask) { return _mm256_movemask_ps(reinterpret_cast<__m256>(mask)); }
// Lanes of x that are finite (x - x is 0 only for a finite x).
inline I8 finite(F8 x) { return (x - x) == splat(0.0f); }

// The low and high four lanes as doubles, and eight doubles back as floats.
inline D4 lowHalf(F8 x) { return reinterpret_cast<D4>(_mm256_cvtps_pd(_mm256_castps256_ps128(reinterpret_cast<__m256>(x)))); }
inline D4 highHalf(F8 x)
{
    return reinterpret_cast<D4>(_mm256_cvtps_pd(_mm256_extractf128_ps(reinterpret_cast<__m256>(x), 1)));
}
inline F8 joinFloats(D4 low, D4 high)
{
    return reinterpret_cast<F8>(_mm256_set_m128(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(high)),
                                                 _mm256_cvtpd_ps(reinterpret_cast<__m256d>(low))));
}
// Eight doubles truncated toward zero into eight 32-bit integers.
inline I8 truncate(D4 low, D4 high)
{
    return reinterpret_cast<I8>(_mm256_set_m128i(_mm256_cvttpd_epi32(reinterpret_cast<__m256d>(high)),
                                                 _mm256_cvttpd_epi32(reinterpret_cast<__m256d>(low))));
}
// Eight 32-bit integers as doubles, the low and the high four.
inline D4 lowDoubles(I8 x) { return reinterpret_cast<D4>(_mm256_cvtepi32_pd(_mm256_castsi256_si128(reinterpret_cast<__m256i>(x)))); }
inline D4 highDoubles(I8 x)
{
    return reinterpret_cast<D4>(_mm256_cvtepi32_pd(_mm256_extracti128_si256(reinterpret_cast<__m256i>(x), 1)));
}

// fastSin and fastCosOfPhase of FastSine.h, lane by lane.
inline F8 fastSin(F8 x)
{
    const F8 s = 2.0f * (x - floor(x)) - 1.0f;
    const F8 p = 4.0f * s * (1.0f - abs(s));
    const F8 q = p + 0.225f * (p * abs(p) - p);
    return -q;
}

inline F8 fastCosOfPhase(F8 x)
{
    const F8 s = 2.0f * x - (x >= 0.75f ? splat(2.5f) : splat(0.5f));
    const F8 p = 4.0f * s * (1.0f - abs(s));
    const F8 q = p + 0.225f * (p * abs(p) - p);
    return -q;
}

// Four neighbouring samples of each lane's read.
struct Points
{
    F8 ym1, y0, y1, y2;
};

// The four samples from low + first[k] on for lanes 0..3 and from high + first[k] on for
// lanes 4..7.
inline Points loadPoints(const float* low, const float* high, const std::int32_t* first)
{
    auto pair = [&](int k) {
        return _mm256_set_m128(_mm_loadu_ps(high + first[k + 4]), _mm_loadu_ps(low + first[k]));
    };
    const __m256 p0 = pair(0), p1 = pair(1), p2 = pair(2), p3 = pair(3);
    const __m256 lo01 = _mm256_unpacklo_ps(p0, p1), hi01 = _mm256_unpackhi_ps(p0, p1);
    const __m256 lo23 = _mm256_unpacklo_ps(p2, p3), hi23 = _mm256_unpackhi_ps(p2, p3);
    return {reinterpret_cast<F8>(_mm256_shuffle_ps(lo01, lo23, 0x44)),
            reinterpret_cast<F8>(_mm256_shuffle_ps(lo01, lo23, 0xEE)),
            reinterpret_cast<F8>(_mm256_shuffle_ps(hi01, hi23, 0x44)),
            reinterpret_cast<F8>(_mm256_shuffle_ps(hi01, hi23, 0xEE))};
}

// The four samples from base + first[k] on, for each lane k.
inline Points loadPoints(const float* base, const std::int32_t* first) { return loadPoints(base, base, first); }

// The 4-point Catmull-Rom read of DelayLine, rounded step by step as the one-sample read
// is: the half and one-and-a-half multiples rounded on their own (the barrier keeps them
// from being fused into the sums), then summed, then Horner's scheme in fused steps.
inline F8 cubic(const Points& y, F8 t)
{
    F8 halfYm1 = 0.5f * y.ym1, halfY1 = 0.5f * y.y1, halfY2 = 0.5f * y.y2;
    F8 threeHalvesY0 = 1.5f * y.y0, threeHalvesY1 = 1.5f * y.y1;
    asm("" : "+x"(halfYm1), "+x"(halfY1), "+x"(halfY2), "+x"(threeHalvesY0), "+x"(threeHalvesY1));
    const F8 ym1Less = reinterpret_cast<F8>(_mm256_fnmadd_ps(_mm256_set1_ps(2.5f), reinterpret_cast<__m256>(y.y0),
                                                            reinterpret_cast<__m256>(y.ym1)));
    const __m256 c3 = reinterpret_cast<__m256>(((threeHalvesY0 - halfYm1) - threeHalvesY1) + halfY2);
    const __m256 c2 = reinterpret_cast<__m256>((ym1Less + (y.y1 + y.y1)) - halfY2);
    const __m256 c1 = reinterpret_cast<__m256>(halfY1 - halfYm1);
    const __m256 x = reinterpret_cast<__m256>(t);
    return reinterpret_cast<F8>(
        _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(c3, x, c2), x, c1), x, reinterpret_cast<__m256>(y.y0)));
}

}   // namespace radiruzadir::vadorudeda::vst3::lanes
