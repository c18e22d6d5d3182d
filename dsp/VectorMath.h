#pragma once
// Transcendental functions of several floats at once, from glibc's vector math library
// (libmvec, within 4 ulp of the scalar functions), for stages that evaluate them for
// many grains or voices, or for both channels, per sample. Counts are multiples of 8.

#include <immintrin.h>

#include <cstdint>

extern "C" {
__m256 _ZGVdN8v_exp2f(__m256 x);
__m256 _ZGVdN8v_log2f(__m256 x);
__m128 _ZGVbN4v_tanhf(__m128 x);
}

namespace radiruzadir::vadorudeda::vst3 {

// out = 2^x.
inline void exp2Many(const float* x, float* out, std::int32_t count) noexcept
{
    for (std::int32_t k = 0; k < count; k += 8)
        _mm256_storeu_ps(out + k, _ZGVdN8v_exp2f(_mm256_loadu_ps(x + k)));
}

// out = x^y for x >= 0 and y > 0 (0^y = 0).
inline void powMany(const float* x, float y, float* out, std::int32_t count) noexcept
{
    const __m256 exponent = _mm256_set1_ps(y);
    for (std::int32_t k = 0; k < count; k += 8)
        _mm256_storeu_ps(out + k,
                         _ZGVdN8v_exp2f(_mm256_mul_ps(exponent, _ZGVdN8v_log2f(_mm256_loadu_ps(x + k)))));
}

// a = tanh(a), b = tanh(b) in one call.
inline void tanhPair(float& a, float& b) noexcept
{
    alignas(16) float y[4];
    _mm_store_ps(y, _ZGVbN4v_tanhf(_mm_setr_ps(a, b, 0.0f, 0.0f)));
    a = y[0];
    b = y[1];
}

}   // namespace radiruzadir::vadorudeda::vst3
