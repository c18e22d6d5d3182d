#pragma once
// Parabolic sine approximation for per-sample LFOs: exact at the quarter periods and
// within about 0.001 elsewhere.

#include <immintrin.h>

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

// Approximates sin(2 pi x) for any x.
inline float fastSin(float x)
{
    const float s = 2.0f * (x - std::floor(x)) - 1.0f;
    const float p = 4.0f * s * (1.0f - std::fabs(s));
    const float q = p + 0.225f * (p * std::fabs(p) - p);
    return -q;
}

// Approximates cos(2 pi x).
inline float fastCos(float x) { return fastSin(x + 0.25f); }

// fastSin of four phases at once, lane by lane the same arithmetic.
inline __m128 fastSin4(__m128 x)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 s = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), _mm_sub_ps(x, _mm_floor_ps(x))), one);
    const __m128 p = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(4.0f), s), _mm_sub_ps(one, _mm_andnot_ps(signBit, s)));
    const __m128 absP = _mm_andnot_ps(signBit, p);
    const __m128 q = _mm_add_ps(p, _mm_mul_ps(_mm_set1_ps(0.225f), _mm_sub_ps(_mm_mul_ps(p, absP), p)));
    return _mm_xor_ps(q, signBit);
}

// fastSin of eight phases at once, lane by lane the same arithmetic as fastSin4.
inline __m256 fastSin8(__m256 x)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256 s = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), _mm256_sub_ps(x, _mm256_floor_ps(x))), one);
    const __m256 p =
        _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(4.0f), s), _mm256_sub_ps(one, _mm256_andnot_ps(signBit, s)));
    const __m256 absP = _mm256_andnot_ps(signBit, p);
    const __m256 q = _mm256_add_ps(p, _mm256_mul_ps(_mm256_set1_ps(0.225f), _mm256_sub_ps(_mm256_mul_ps(p, absP), p)));
    return _mm256_xor_ps(q, signBit);
}

// fastCos of a phase already in 0 <= x < 1, without the floor: the same parabola, equal
// to fastCos within single-precision rounding.
inline float fastCosOfPhase(float x)
{
    const float s = 2.0f * x - (x >= 0.75f ? 2.5f : 0.5f);
    const float p = 4.0f * s * (1.0f - std::fabs(s));
    const float q = p + 0.225f * (p * std::fabs(p) - p);
    return -q;
}

} // namespace radiruzadir::vadorudeda::vst3
