#pragma once
// The engine's modulation shapes, built from the parabolic sine: `lfoShape` gives the 20
// LFO shapes of "Align Variation LFO Shape", `variationWave` the 50 variation
// algorithms of "Pan Variation Algorithm" and "Align Variation Algorithm" (also the
// audio trigger's chaos mode). Both are stateless, return -1..1 and take a phase in
// cycles; callers advance their own phases. Inline: they run several times per sample.

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace variation {

inline float frac(float x) noexcept { return x - std::floor(x); }

// Limits to -1..1; NaN gives -1.
inline float clamp1(float x) noexcept { return clampOrLow(x, -1.0f, 1.0f); }

// x on the nearest multiple of 1/k, halves away from zero.
inline float quantise(float x, float k) noexcept
{
    const float y = x * k;
    float r = std::trunc(y);
    if (std::fabs(y - r) >= 0.5f)
        r += y < 0.0f ? -1.0f : 1.0f;
    return r / k;
}

}   // namespace variation

// shape 1..20 (clamped): "Sine", "Triangle", "Square", "Saw Up", "Saw Down", "Pulse 25",
// "Pulse 75", "Sample Hold" (returns held), "Drift", "Step Triangle", "Double Sine",
// "Triplet Sine", "Rectified", "Folded", "Orbit Harmonic", "Swing", "Stair 4",
// "Stair 8", "Chaos Wave", "Morph Hold". held and drift are the caller's slow values.
inline float lfoShape(float phase, int shape, float held, float drift) noexcept
{
    using namespace variation;
    const float d = frac(phase);
    const float t = 1.0f - 4.0f * std::fabs(d - 0.5f);
    switch (std::clamp(shape, 1, 20)) {
    case 1: return fastSin(d);
    case 2: return t;
    case 3: return d < 0.5f ? 1.0f : -1.0f;
    case 4: return 2.0f * d - 1.0f;
    case 5: return 1.0f - 2.0f * d;
    case 6: return d < 0.25f ? 1.0f : -1.0f;
    case 7: return d < 0.75f ? 1.0f : -1.0f;
    case 8: return held;
    case 9: return clamp1(0.18f * fastSin(d) + drift);
    case 10: return clamp1(quantise(t, 4.0f));
    case 11: return clamp1(0.28f * fastSin(2.0f * d + 0.137f) + 0.72f * fastSin(d));
    case 12: return fastSin(1.5f * d);
    case 13: return 2.0f * std::fabs(fastSin(d)) - 1.0f;
    case 14: return clamp1(2.0f * std::fabs(t) - 1.0f);
    case 15:
        return clamp1(0.14f * fastSin(3.0f * d + 0.271f) + 0.28f * fastSin(2.0f * d + 0.137f) + 0.58f * fastSin(d));
    case 16: return clamp1(d < 0.62f ? 2.0f * d / 0.62f - 1.0f : 2.0f * (1.0f - d) / 0.38f - 1.0f);
    case 17: return clamp1(2.0f * std::floor(4.0f * d) / 3.0f - 1.0f);
    case 18: return clamp1(2.0f * std::floor(8.0f * d) / 7.0f - 1.0f);
    case 19:
        return clamp1(0.62f * fastSin(d + 0.07f) + 0.23f * fastSin(2.73f * d + 0.31f) +
                      0.15f * fastSin(5.11f * d + 0.53f));
    default: return clamp1(0.3f * held + 0.52f * fastSin(d) + 0.18f * drift);
    }
}

// algorithm 1..50 (clamped) in five families of ten: "Orbit 01".."Orbit 10" (three
// blended sines), "Step 11".."Step 20" (4 to 12 quantised levels), "Pulse 21".."Pulse 30"
// (pulses of growing duty), "Fold 31".."Fold 40" (folded triangle and sine), "Chaos
// 41".."Chaos 50" (an inharmonic blend, every other one stepped). channel (0..7)
// decorrelates several readers of the same algorithm.
inline float variationWave(int algorithm, float phase, int channel) noexcept
{
    using namespace variation;
    const int a = std::clamp(algorithm, 1, 50);
    const int family = (a - 1) / 10;
    const int v = (a - 1) % 10;
    const float vf = static_cast<float>(v);
    const float p = frac(phase);
    const float k = static_cast<float>(channel);
    const float f = 0.073f * k + p + 0.021f * vf;
    // The three partials, evaluated together; the step family uses none of them.
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    if (family != 1) {
        alignas(16) float partials[4];
        _mm_store_ps(partials, fastSin4(_mm_setr_ps((1.0f + 0.11f * static_cast<float>(v % 4)) * f + 0.037f * vf,
                                                    (2.0f + 0.17f * static_cast<float>((v + 1) % 5)) * f + 0.19f +
                                                        0.013f * k,
                                                    (3.0f + 0.23f * static_cast<float>((v + 2) % 4)) * f + 0.41f, 0.0f)));
        s1 = partials[0];
        s2 = partials[1];
        s3 = partials[2];
    }
    switch (family) {
    case 0: return clamp1((0.68f - 0.02f * vf) * s1 + (0.22f + 0.01f * vf) * s2 + 0.1f * s3);
    case 1: {
        const int levels = 2 * a - 18 - 10 * (v / 5);
        const int sweepQuarters = 4 + v % 3;   // the levels span 1, 1.25 or 1.5 cycles of the sine
        const float channelOffset = 0.13f * k;
        // Where the levels lie a whole number of half cycles apart ("Step 16": four levels
        // half a cycle apart) and the channel's offset leaves the first on the quantiser's
        // zero, every level gives 0 and the shape would stay flat (channels 0 and 4); such
        // a sweep starts a quarter cycle later, near the sine's peaks, and steps as its
        // neighbours do.
        const bool flat = sweepQuarters % (2 * std::max(1, levels - 1)) == 0 &&
                          quantise(fastSin(channelOffset), 4.0f) == 0.0f;
        const float u = std::floor(static_cast<float>(levels) * p) / static_cast<float>(std::max(1, levels - 1)) *
                            (0.25f * static_cast<float>(sweepQuarters)) +
                        channelOffset + (flat ? 0.25f : 0.0f);
        return quantise(fastSin(u), 4.0f);
    }
    case 2: {
        const float duty = std::clamp(0.18f + 0.055f * vf, 0.12f, 0.78f);
        const float square = frac(f) < duty ? 1.0f : -1.0f;
        return clamp1(square * (0.58f + 0.04f * static_cast<float>(v % 6)) + 0.22f * s2);
    }
    case 3:
        return clamp1((1.0f - 4.0f * std::fabs(frac(f) - 0.5f)) * (0.44f - 0.02f * vf) +
                      (2.0f * std::fabs(s1) - 1.0f) * (0.45f + 0.03f * vf) + 0.11f * s3);
    default: {
        const float m = 0.57f * s1 + 0.29f * s2 + 0.14f * s3;
        float r = fastSin((p + 0.071f * k) * (5.0f + 0.37f * vf) + 0.19f * m + 0.11f * vf);
        if (v % 2 == 1)
            r = quantise(r, 8.0f);
        return clamp1(0.42f * r + 0.58f * m);
    }
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
