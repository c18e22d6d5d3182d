#pragma once
// Small scalar helpers shared by the DSP blocks: the one-pole smoother pole, decibel
// conversion and linear interpolation.

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

// Pole of a one-pole smoother with time constant `ms`; step as y = (y - x) * pole + x.
inline float onePoleCoef(double sampleRate, float ms)
{
    const float samples = static_cast<float>(sampleRate) * ms * 0.001f;
    return std::exp(-1.0f / std::max(1.0f, samples));
}

// 10^(dB / 20), by the faster base-2 exponential.
inline float dbToGain(float dB) { return std::exp2(dB * 0.16609640474436813f); }

// 20 log10(gain), by the faster base-2 logarithm.
inline float gainToDb(float gain) { return std::log2(gain) * 6.0205999132796239f; }

inline float lerp(float a, float b, float t) { return (b - a) * t + a; }

} // namespace radiruzadir::vadorudeda::vst3
