#pragma once
// Small scalar helpers shared by the DSP blocks: the two one-pole smoother forms, decibel
// conversion, linear interpolation and safe sample reads.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace radiruzadir::vadorudeda::vst3 {

// Pole of a one-pole smoother with time constant `ms`; step as y = (y - x) * pole + x.
inline float onePoleCoef(double sampleRate, float ms)
{
    const float samples = static_cast<float>(sampleRate) * ms * 0.001f;
    return std::exp(-1.0f / std::max(1.0f, samples));
}

// Coefficient of the same smoother in its other form: y += (x - y) * coef.
inline float smootherCoef(double sampleRate, float ms) { return 1.0f - onePoleCoef(sampleRate, ms); }

// 10^(dB / 20), by the faster base-2 exponential.
inline float dbToGain(float dB) { return std::exp2(dB * 0.16609640474436813f); }

// 20 log10(gain), by the faster base-2 logarithm.
inline float gainToDb(float gain) { return std::log2(gain) * 6.0205999132796239f; }

inline float lerp(float a, float b, float t) { return (b - a) * t + a; }

inline float clamp01(float x) noexcept { return x > 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f); }

// Takes the value when it is not above the high bound, then the larger of that and the
// low bound; a NaN ends at the low bound.
inline float clampOrLow(float v, float low, float high) noexcept
{
    v = v > high ? high : v;
    return v > low ? v : low;
}

inline float finiteOr(float x, float fallback) noexcept { return std::isfinite(x) ? x : fallback; }

// x limited to -limit .. limit; a non-finite x becomes 0.
inline float finiteClamp(float x, float limit) noexcept { return std::isfinite(x) ? std::clamp(x, -limit, limit) : 0.0f; }

// True when every value is finite (x * 0 is 0 for a finite x and NaN otherwise): a cheap
// check of a record's recursive state.
inline bool allFinite(const float* values, std::size_t count) noexcept
{
    float probe = 0.0f;
    for (std::size_t k = 0; k < count; ++k)
        probe += values[k] * 0.0f;
    return probe == 0.0f;
}
inline bool allFinite(std::initializer_list<float> values) noexcept
{
    return allFinite(values.begin(), values.size());
}

// A sample of an optional buffer: 0 for a null pointer or a non-finite value.
inline float readSample(const float* buffer, int i) noexcept
{
    if (!buffer)
        return 0.0f;
    const float x = buffer[i];
    return std::isfinite(x) ? x : 0.0f;
}

} // namespace radiruzadir::vadorudeda::vst3
