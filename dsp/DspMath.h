#pragma once
// Small scalar helpers shared by the DSP blocks: one-pole smoother coefficients, decibel
// conversion, linear interpolation and safe sample reads.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace radiruzadir::vadorudeda::vst3 {

// One-pole smoothers, stepped as y += (x - y) * coef or, with pole = 1 - coef, as
// y = (y - x) * pole + x. The time constant is at least one sample. The double forms
// serve fixed times in seconds; the single-precision forms serve millisecond settings
// (each form computes in the precision of its argument, as std::exp does).

// Coefficient for a time constant of `samples`: 1 - exp(-1 / samples).
inline float smootherCoefFromSamples(double samples) noexcept
{
    return static_cast<float>(1.0 - std::exp(-1.0 / std::max(1.0, samples)));
}
inline float smootherCoefFromSamples(float samples) noexcept { return 1.0f - std::exp(-1.0f / std::max(1.0f, samples)); }

// Pole for a time constant of `samples`: exp(-1 / samples).
inline float smootherPoleFromSamples(double samples) noexcept
{
    return static_cast<float>(std::exp(-1.0 / std::max(1.0, samples)));
}
inline float smootherPoleFromSamples(float samples) noexcept { return std::exp(-1.0f / std::max(1.0f, samples)); }

inline float smootherCoefFromSeconds(double sampleRate, double seconds) noexcept
{
    return smootherCoefFromSamples(sampleRate * seconds);
}
inline float smootherPoleFromSeconds(double sampleRate, double seconds) noexcept
{
    return smootherPoleFromSamples(sampleRate * seconds);
}

inline float smootherPoleFromMs(double sampleRate, float ms) noexcept
{
    return smootherPoleFromSamples(static_cast<float>(sampleRate) * ms * 0.001f);
}
inline float smootherCoefFromMs(double sampleRate, float ms) noexcept { return 1.0f - smootherPoleFromMs(sampleRate, ms); }

// One-pole low-pass with its -3 dB corner at `hz`: coefficient 1 - exp(-2 pi hz / rate)
// for y += (x - y) * coef, and pole exp(-2 pi hz / rate).
inline float lowPassCoefFromHz(double sampleRate, double hz) noexcept
{
    return static_cast<float>(1.0 - std::exp(-2.0 * M_PI * hz / sampleRate));
}
inline float lowPassPoleFromHz(double sampleRate, double hz) noexcept
{
    return static_cast<float>(std::exp(-2.0 * M_PI * hz / sampleRate));
}

// 10^(dB / 20), by the faster base-2 exponential.
inline float dbToGain(float dB) { return std::exp2(dB * 0.16609640474436813f); }

// 20 log10(gain), by the faster base-2 logarithm.
inline float gainToDb(float gain) { return std::log2(gain) * 6.0205999132796239f; }

inline float lerp(float a, float b, float t) { return (b - a) * t + a; }

// The NaN-safe clamps, named for where a NaN ends; infinities clamp to the nearer bound.

// Takes the value when it is not above the high bound, then the larger of that and the
// low bound; a NaN ends at the low bound.
inline float clampOrLow(float v, float low, float high) noexcept
{
    v = v > high ? high : v;
    return v > low ? v : low;
}

// The same with the bounds taken the other way round: a NaN ends at the high bound.
inline float clampOrHigh(float v, float low, float high) noexcept
{
    v = v < low ? low : v;
    return v < high ? v : high;
}

// The rule of clampOrLow(x, 0, 1), written out: this form decides how its many callers
// inline, and with that how the arithmetic around them rounds.
// Whether one step of the one-pole x += (target - x) x coef leaves x where it is: at its
// target, or so near it that the step rounds to nothing.
inline bool stepRests(float x, float target, float coef) noexcept { return x + (target - x) * coef == x; }

inline float clamp01(float x) noexcept { return x > 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f); }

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

// A per-sample smoother coefficient tuned at 48 kHz, for `sampleRate`: the one that
// covers the same time (exactly the given one at 48 kHz).
inline float coefAt48kFor(float coefAt48k, double sampleRate)
{
    if (sampleRate == 48000.0)
        return coefAt48k;
    return static_cast<float>(1.0 - std::pow(1.0 - static_cast<double>(coefAt48k), 48000.0 / sampleRate));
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
