#pragma once
// Accurate, fast approximations for envelopes and saturation that run many times per
// sample (grain windows, gate shapes, driven feedback): sin(pi x) on one half period,
// base-2 logarithm and exponential, a power of a value in 0..1, and tanh. Errors stay
// below 1e-6, far below what an envelope or a saturation curve needs. Each comes for one value and (but tanh)
// for eight values at once (AVX2), with the same polynomials; tanh for four at once (SSE),
// equal to the single values to the bit.

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

namespace fastmath {

// cos(pi y) for |y| <= 0.5 by its Taylor polynomial of degree 10 in y (error below
// 5e-7), highest power first.
inline constexpr float kCosPi[6] = {-0.025806891390014061f, 0.2353306303588932f, -1.3352627688545893f,
                                    4.058712126416768f,     -4.934802200544679f, 1.0f};
// 2^g for |g| <= 0.5 by the Taylor polynomial of degree 6 of exp(g ln 2) (relative error
// below 2e-7), highest power first.
inline constexpr float kExp2[7] = {0.00015403530393381606f, 0.0013333558146428443f, 0.009618129107628477f,
                                   0.05550410866482158f,    0.2402265069591007f,    0.6931471805599453f,
                                   1.0f};
// log2 m = (2 / ln 2) atanh(s) with s = (m - 1) / (m + 1), m in sqrt(1/2)..sqrt(2), by the
// series s (1 + s^2 / 3 + s^4 / 5 + s^6 / 7) (error below 1e-7), highest power first.
inline constexpr float kAtanh[4] = {1.0f / 7.0f, 1.0f / 5.0f, 1.0f / 3.0f, 1.0f};
inline constexpr float kTwoOverLn2 = 2.8853900817779268f;
// tanh x = x N(x^2) / D(x^2): the tenth convergent of x / (1 + x^2 / (3 + x^2 / (5 + ...))),
// highest power first.
inline constexpr float kTanhNumerator[6] = {7.2730919e-11f, 1.5600782e-07f, 4.9142464e-05f,
                                            0.0046783626f,  0.14285714f,    1.0f};
inline constexpr float kTanhDenominator[6] = {4.8002407e-09f, 3.2761643e-06f, 0.00055039560f,
                                              0.030075188f,   0.47619048f,    1.0f};
inline constexpr float kSqrtTwo = 1.41421356f;
inline constexpr float kTiny = 1e-30f;   // powUnit of anything at or below is 0

}   // namespace fastmath

// sin(pi x) for x in 0..1.
inline float sinPi(float x) noexcept
{
    const float y = x - 0.5f;
    const float y2 = y * y;
    float c = fastmath::kCosPi[0];
    for (int k = 1; k < 6; ++k)
        c = c * y2 + fastmath::kCosPi[k];
    return c;
}

// log2 x for a positive, normal x: the exponent from the bits, the mantissa folded into
// sqrt(1/2)..sqrt(2).
inline float fastLog2(float x) noexcept
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    float e = static_cast<float>(static_cast<std::int32_t>(bits >> 23) - 127);
    float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    if (m > fastmath::kSqrtTwo) {
        m *= 0.5f;
        e += 1.0f;
    }
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    float p = fastmath::kAtanh[0];
    for (int k = 1; k < 4; ++k)
        p = p * s2 + fastmath::kAtanh[k];
    return e + fastmath::kTwoOverLn2 * s * p;
}

// 2^y, with y limited to -126..127.
inline float fastExp2(float y) noexcept
{
    y = y < -126.0f ? -126.0f : (y > 127.0f ? 127.0f : y);
    const float whole = static_cast<float>(static_cast<std::int32_t>(y + (y >= 0.0f ? 0.5f : -0.5f)));
    const float g = y - whole;   // -0.5..0.5
    float p = fastmath::kExp2[0];
    for (int k = 1; k < 7; ++k)
        p = p * g + fastmath::kExp2[k];
    const auto scale = std::bit_cast<float>(static_cast<std::uint32_t>(static_cast<std::int32_t>(whole) + 127) << 23);
    return p * scale;
}

// x^p for x in 0..1 and p > 0; 0 for x at or below 1e-30 and for NaN.
inline float powUnit(float x, float p) noexcept
{
    return x > fastmath::kTiny ? fastExp2(p * fastLog2(x)) : 0.0f;
}

// tanh x by Lambert's continued fraction cut after its tenth term, as a ratio of two
// polynomials in x^2 (absolute error below 7e-7; beyond |x| = 9 the result is 1 to
// within float precision, and so it is for a NaN). A short dependency chain: one
// division and two independent polynomials.
inline float fastTanh(float x) noexcept
{
    const float a = std::fabs(x) < 9.0f ? std::fabs(x) : 9.0f;
    const float y = a * a;
    float num = fastmath::kTanhNumerator[0], den = fastmath::kTanhDenominator[0];
    for (int k = 1; k < 6; ++k) {
        num = num * y + fastmath::kTanhNumerator[k];
        den = den * y + fastmath::kTanhDenominator[k];
    }
    const float t = std::min(a * num / den, 1.0f);
    return x < 0.0f ? -t : t;
}

// fastTanh of four values at once, each step as the single value takes it.
inline __m128 fastTanh(__m128 x) noexcept
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 a = _mm_min_ps(_mm_andnot_ps(sign, x), _mm_set1_ps(9.0f));   // 9 for a NaN, as above
    const __m128 y = _mm_mul_ps(a, a);
    __m128 num = _mm_set1_ps(fastmath::kTanhNumerator[0]), den = _mm_set1_ps(fastmath::kTanhDenominator[0]);
    for (int k = 1; k < 6; ++k) {
        num = _mm_add_ps(_mm_mul_ps(num, y), _mm_set1_ps(fastmath::kTanhNumerator[k]));
        den = _mm_add_ps(_mm_mul_ps(den, y), _mm_set1_ps(fastmath::kTanhDenominator[k]));
    }
    const __m128 t = _mm_min_ps(_mm_div_ps(_mm_mul_ps(a, num), den), _mm_set1_ps(1.0f));   // never a NaN
    return _mm_blendv_ps(t, _mm_xor_ps(t, sign), _mm_cmplt_ps(x, _mm_setzero_ps()));
}

// The same for eight values at once.
inline __m256 sinPi(__m256 x) noexcept
{
    const __m256 y = _mm256_sub_ps(x, _mm256_set1_ps(0.5f));
    const __m256 y2 = _mm256_mul_ps(y, y);
    __m256 c = _mm256_set1_ps(fastmath::kCosPi[0]);
    for (int k = 1; k < 6; ++k)
        c = _mm256_fmadd_ps(c, y2, _mm256_set1_ps(fastmath::kCosPi[k]));
    return c;
}

inline __m256 fastLog2(__m256 x) noexcept
{
    const __m256i bits = _mm256_castps_si256(x);
    __m256 e = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127)));
    __m256 m = _mm256_castsi256_ps(
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)), _mm256_set1_epi32(0x3F800000)));
    const __m256 high = _mm256_cmp_ps(m, _mm256_set1_ps(fastmath::kSqrtTwo), _CMP_GT_OQ);
    m = _mm256_blendv_ps(m, _mm256_mul_ps(m, _mm256_set1_ps(0.5f)), high);
    e = _mm256_add_ps(e, _mm256_and_ps(high, _mm256_set1_ps(1.0f)));
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 s = _mm256_div_ps(_mm256_sub_ps(m, one), _mm256_add_ps(m, one));
    const __m256 s2 = _mm256_mul_ps(s, s);
    __m256 p = _mm256_set1_ps(fastmath::kAtanh[0]);
    for (int k = 1; k < 4; ++k)
        p = _mm256_fmadd_ps(p, s2, _mm256_set1_ps(fastmath::kAtanh[k]));
    return _mm256_fmadd_ps(_mm256_mul_ps(_mm256_set1_ps(fastmath::kTwoOverLn2), s), p, e);
}

inline __m256 fastExp2(__m256 y) noexcept
{
    y = _mm256_min_ps(_mm256_max_ps(y, _mm256_set1_ps(-126.0f)), _mm256_set1_ps(127.0f));
    const __m256 whole = _mm256_round_ps(y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256 g = _mm256_sub_ps(y, whole);
    __m256 p = _mm256_set1_ps(fastmath::kExp2[0]);
    for (int k = 1; k < 7; ++k)
        p = _mm256_fmadd_ps(p, g, _mm256_set1_ps(fastmath::kExp2[k]));
    const __m256i exponent = _mm256_add_epi32(_mm256_cvtps_epi32(whole), _mm256_set1_epi32(127));
    return _mm256_mul_ps(p, _mm256_castsi256_ps(_mm256_slli_epi32(exponent, 23)));
}

inline __m256 powUnit(__m256 x, __m256 p) noexcept
{
    const __m256 positive = _mm256_cmp_ps(x, _mm256_set1_ps(fastmath::kTiny), _CMP_GT_OQ);
    // Lanes at or below the limit take 1 into the logarithm and give 0 in the end.
    const __m256 safe = _mm256_blendv_ps(_mm256_set1_ps(1.0f), x, positive);
    return _mm256_and_ps(fastExp2(_mm256_mul_ps(p, fastLog2(safe))), positive);
}

}   // namespace radiruzadir::vadorudeda::vst3
