#pragma once
// The Voices synth's 808-style bass stage, one per channel: band-passed sub (20..40 Hz)
// and body (80..120 Hz) bands added back with their boosts, optional harmonics from a
// saturated copy of both bands, and a final soft saturation that bounds the boost.

#include "dsp/Biquad.h"
#include "dsp/FastMath.h"

namespace radiruzadir::vadorudeda::vst3 {

struct BassEnhancer
{
    // Message thread: the rate (at least 8000), then reset.
    void prepare(double sampleRate);
    // Clears both bands.
    void reset() noexcept;
    // Settings, clamped: sub 20..40 Hz, body 80..120 Hz, boosts 0..15 dB, harmonics 0..1.
    // The bands are designed again only when their frequency changes.
    void configure(bool enabled, float subFreqHz, float subBoostDb, float bodyFreqHz, float bodyBoostDb,
                   float harmonics) noexcept;
    // One sample; the input unchanged while disabled.
    float process(float x) noexcept { return enabled ? shape(x) : x; }
    // One sample through the stage, enabled or not.
    float shape(float x) noexcept;

    double sampleRate = 48000.0;
    bool enabled = false;
    float subFreqHz = 0.0f;
    float subGain = 1.0f;
    float bodyFreqHz = 0.0f;
    float bodyGain = 1.0f;
    float harmonics = 0.0f;
    Biquad subBand;
    Biquad bodyBand;
};

inline float BassEnhancer::shape(float x) noexcept
{
    const float s = subBand.process(x);
    const float b = bodyBand.process(x);
    float r = x + (subGain - 1.0f) * s * 0.48f + (bodyGain - 1.0f) * b * 0.38f;
    if (harmonics > 0.00001f) {
        const float q = 0.75f * s + b;
        r += (fastTanh((2.8f * harmonics + 1.0f) * q) - q) * 0.3f * harmonics;
    }
    return r / (0.035f * r * r + 1.0f);
}

}   // namespace radiruzadir::vadorudeda::vst3
