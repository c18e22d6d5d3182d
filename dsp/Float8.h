#pragma once
// Eight floats in one AVX register, with the arithmetic written as on scalars: for
// stages that keep eight parallel lanes (the lines of a feedback network) and do the
// same thing to each.

#include <immintrin.h>

namespace radiruzadir::vadorudeda::vst3 {

struct Float8
{
    __m256 v;

    static Float8 load(const float* p) { return {_mm256_loadu_ps(p)}; }
    static Float8 all(float x) { return {_mm256_set1_ps(x)}; }
    void store(float* p) const { _mm256_storeu_ps(p, v); }

    friend Float8 operator+(Float8 a, Float8 b) { return {_mm256_add_ps(a.v, b.v)}; }
    friend Float8 operator-(Float8 a, Float8 b) { return {_mm256_sub_ps(a.v, b.v)}; }
    friend Float8 operator*(Float8 a, Float8 b) { return {_mm256_mul_ps(a.v, b.v)}; }
    friend Float8 operator*(Float8 a, float b) { return {_mm256_mul_ps(a.v, _mm256_set1_ps(b))}; }
    // a x b + c
    friend Float8 fma(Float8 a, Float8 b, Float8 c) { return {_mm256_fmadd_ps(a.v, b.v, c.v)}; }
    friend Float8 min(Float8 a, Float8 b) { return {_mm256_min_ps(a.v, b.v)}; }
    friend Float8 max(Float8 a, Float8 b) { return {_mm256_max_ps(a.v, b.v)}; }
    friend Float8 floor(Float8 a) { return {_mm256_floor_ps(a.v)}; }
    friend Float8 abs(Float8 a) { return {_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v)}; }
    // Whether every lane of a equals the same lane of b.
    friend bool equal(Float8 a, Float8 b) { return _mm256_movemask_ps(_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)) == 0xFF; }
    // All bits set in the lanes that are finite, clear in the others (x - x is 0 only
    // for a finite x).
    friend Float8 finiteMask(Float8 a) { return {_mm256_cmp_ps(_mm256_sub_ps(a.v, a.v), _mm256_setzero_ps(), _CMP_EQ_OQ)}; }
    // a where the mask is set, 0 elsewhere.
    friend Float8 operator&(Float8 a, Float8 mask) { return {_mm256_and_ps(a.v, mask.v)}; }
    // Each lane that is finite, the others 0.
    friend Float8 finiteOrZero(Float8 a) { return a & finiteMask(a); }

    float sum() const
    {
        const __m128 quad = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
        const __m128 pair = _mm_add_ps(quad, _mm_movehl_ps(quad, quad));
        return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
    }
};

// The sums of the eight lanes of four vectors at once: {a.sum(), b.sum(), c.sum(), d.sum()}.
inline __m128 sums(Float8 a, Float8 b, Float8 c, Float8 d)
{
    const __m256 pairs = _mm256_hadd_ps(_mm256_hadd_ps(a.v, b.v), _mm256_hadd_ps(c.v, d.v));
    return _mm_add_ps(_mm256_castps256_ps128(pairs), _mm256_extractf128_ps(pairs, 1));
}

// The sums of the eight lanes of eight vectors at once: lane k holds the sum of the k-th.
inline Float8 sums(Float8 a, Float8 b, Float8 c, Float8 d, Float8 e, Float8 f, Float8 g, Float8 h)
{
    const __m256 abcd = _mm256_hadd_ps(_mm256_hadd_ps(a.v, b.v), _mm256_hadd_ps(c.v, d.v));
    const __m256 efgh = _mm256_hadd_ps(_mm256_hadd_ps(e.v, f.v), _mm256_hadd_ps(g.v, h.v));
    return {_mm256_add_ps(_mm256_permute2f128_ps(abcd, efgh, 0x20), _mm256_permute2f128_ps(abcd, efgh, 0x31))};
}

// The parabolic sine of FastSine.h on eight lanes.
inline Float8 fastSin(Float8 x)
{
    const Float8 one = Float8::all(1.0f);
    const Float8 s = (x - floor(x)) * 2.0f - one;
    const Float8 p = s * 4.0f * (one - abs(s));
    const Float8 q = fma(p * abs(p) - p, Float8::all(0.225f), p);
    return Float8::all(0.0f) - q;
}

} // namespace radiruzadir::vadorudeda::vst3
