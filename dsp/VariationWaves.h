#pragma once
// The engine's modulation shapes, built from the parabolic sine: `lfoShape` gives the 20
// LFO shapes of "Align Variation LFO Shape", `variationWave` the 50 variation
// algorithms of "Pan Variation Algorithm" and "Align Variation Algorithm" (also the
// audio trigger's chaos mode). Both are stateless, return -1..1 and take a phase in
// cycles; callers advance their own phases. Inline: they run several times per sample.

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"
#include "dsp/LaneMath.h"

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
//
// A wave is three sine partials blended by its family (the step family uses none). What
// depends on the algorithm alone is a VariationAlgorithm, which a caller that reads one
// algorithm sample after sample works out once. Such a caller can also evaluate the
// partials (variationPartialPhases) with sines of its own and blend them with
// variationWaveOfPartials; variationWave does every step itself.
//
// The steps that every caller must round alike (whatever its compiler hoists or folds,
// as it may for a constant channel) are written as the fused multiply-adds they compile
// to, so that the wave has one value for a phase wherever it is evaluated.
struct VariationAlgorithm
{
    int a = 1;        // 1..50
    int family = 0;   // 0..4
    int v = 0;        // the variant within the family, 0..9
    float vf = 0.0f;
    float partialScale[3] = {1.0f, 2.0f, 3.0f};   // the partials' frequencies over the common phase
    float partialOffset = 0.0f;                    // the first partial's phase offset
    float blend[2] = {};   // the family's two weights (orbit, pulse and fold families)
};

inline VariationAlgorithm variationAlgorithm(int algorithm) noexcept
{
    VariationAlgorithm al;
    al.a = std::clamp(algorithm, 1, 50);
    al.family = (al.a - 1) / 10;
    al.v = (al.a - 1) % 10;
    const int v = al.v;
    const float vf = static_cast<float>(v);
    al.vf = vf;
    al.partialScale[0] = std::fma(static_cast<float>(v % 4), 0.11f, 1.0f);
    al.partialScale[1] = std::fma(static_cast<float>((v + 1) % 5), 0.17f, 2.0f);
    al.partialScale[2] = std::fma(static_cast<float>((v + 2) % 4), 0.23f, 3.0f);
    al.partialOffset = 0.037f * vf;
    switch (al.family) {
    case 0: al.blend[0] = std::fma(-vf, 0.02f, 0.68f), al.blend[1] = std::fma(vf, 0.01f, 0.22f); break;
    case 2: al.blend[0] = std::fma(vf, 0.055f, 0.18f), al.blend[1] = std::fma(static_cast<float>(v % 6), 0.04f, 0.58f); break;
    case 3: al.blend[0] = std::fma(-vf, 0.02f, 0.44f), al.blend[1] = std::fma(vf, 0.03f, 0.45f); break;
    default: break;
    }
    return al;
}

namespace variation {

// The partials' common phase: the phase in the cycle (p, 0..1), offset by the channel and
// the variant.
inline float partialBase(float p, float k, float vf) noexcept
{
    return std::fma(vf, 0.021f, std::fma(k, 0.073f, p));
}

}   // namespace variation

// The phases of the three sine partials of the wave (lanes 0..2; lane 3 is 0). Unused by
// the step family.
inline __m128 variationPartialPhases(const VariationAlgorithm& al, float phase, int channel) noexcept
{
    using namespace variation;
    const float k = static_cast<float>(channel);
    const float f = partialBase(frac(phase), k, al.vf);
    return _mm_setr_ps(std::fma(al.partialScale[0], f, al.partialOffset),
                       std::fma(k, 0.013f, std::fma(al.partialScale[1], f, 0.19f)),
                       std::fma(al.partialScale[2], f, 0.41f), 0.0f);
}

// The wave from fastSin of its partials' phases (s1..s3; any values for the step family).
[[gnu::always_inline]] inline float variationWaveOfPartials(const VariationAlgorithm& al, float phase, int channel,
                                                            float s1, float s2, float s3) noexcept
{
    using namespace variation;
    const int a = al.a;
    const int v = al.v;
    const float vf = al.vf;
    const float p = frac(phase);
    const float k = static_cast<float>(channel);
    const float f = partialBase(p, k, vf);
    switch (al.family) {
    case 0: return clamp1(std::fma(s3, 0.1f, std::fma(al.blend[0], s1, al.blend[1] * s2)));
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
        const float u = std::fma(std::floor(static_cast<float>(levels) * p) / static_cast<float>(std::max(1, levels - 1)),
                                 0.25f * static_cast<float>(sweepQuarters), channelOffset) +
                        (flat ? 0.25f : 0.0f);
        return quantise(fastSin(u), 4.0f);
    }
    case 2: {
        const float duty = std::clamp(al.blend[0], 0.12f, 0.78f);
        const float square = frac(f) < duty ? 1.0f : -1.0f;
        return clamp1(std::fma(square, al.blend[1], 0.22f * s2));
    }
    case 3: {
        const float triangle = std::fma(-std::fabs(frac(f) - 0.5f), 4.0f, 1.0f);
        const float folded = std::fma(2.0f, std::fabs(s1), -1.0f);
        return clamp1(std::fma(s3, 0.11f, std::fma(triangle, al.blend[0], folded * al.blend[1])));
    }
    default: {
        const float m = std::fma(s3, 0.14f, std::fma(s1, 0.57f, 0.29f * s2));
        float r = fastSin(std::fma(vf, 0.11f, std::fma(std::fma(k, 0.071f, p), std::fma(vf, 0.37f, 5.0f), 0.19f * m)));
        if (v % 2 == 1)
            r = quantise(r, 8.0f);
        return clamp1(0.42f * r + 0.58f * m);
    }
    }
}

inline float variationWave(const VariationAlgorithm& al, float phase, int channel) noexcept
{
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    if (al.family != 1) {
        alignas(16) float partials[4];
        _mm_store_ps(partials, fastSin4(variationPartialPhases(al, phase, channel)));
        s1 = partials[0];
        s2 = partials[1];
        s3 = partials[2];
    }
    return variationWaveOfPartials(al, phase, channel, s1, s2, s3);
}

// variationWave of eight phases at once for an algorithm of a family with partials (not
// the step family), lane by lane the same arithmetic, equal to the bit:
// out[j] = variationWave(al, phases[j], channel).
inline void variationWave8(const VariationAlgorithm& al, const float* phases, int channel, float* out) noexcept
{
    using namespace lanes;
    const auto fma8 = [](F8 a, F8 b, F8 c) {
        return reinterpret_cast<F8>(
            _mm256_fmadd_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b), reinterpret_cast<__m256>(c)));
    };
    const auto trunc8 = [](F8 x) {
        return reinterpret_cast<F8>(_mm256_round_ps(reinterpret_cast<__m256>(x), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    };
    // variation::quantise and variation::clamp1, lane by lane.
    const auto quantise8 = [&](F8 x, float k) {
        const F8 y = x * k;
        F8 r = trunc8(y);
        const F8 away = y < 0.0f ? splat(-1.0f) : splat(1.0f);
        r = abs(y - r) >= 0.5f ? r + away : r;
        return r / k;
    };
    const auto clamp8 = [](F8 x) {
        x = x > 1.0f ? splat(1.0f) : x;
        return x > -1.0f ? x : splat(-1.0f);
    };
    const int v = al.v;
    const float vf = al.vf;
    const float k = static_cast<float>(channel);
    const F8 phase = load(phases);
    const F8 p = phase - floor(phase);
    const F8 f = fma8(splat(vf), splat(0.021f), fma8(splat(k), splat(0.073f), p));
    const F8 s1 = fastSin(fma8(splat(al.partialScale[0]), f, splat(al.partialOffset)));
    const F8 s2 = fastSin(fma8(splat(k), splat(0.013f), fma8(splat(al.partialScale[1]), f, splat(0.19f))));
    const F8 s3 = fastSin(fma8(splat(al.partialScale[2]), f, splat(0.41f)));
    F8 wave;
    switch (al.family) {
    case 0: wave = clamp8(fma8(s3, splat(0.1f), fma8(splat(al.blend[0]), s1, al.blend[1] * s2))); break;
    case 2: {
        const float duty = std::clamp(al.blend[0], 0.12f, 0.78f);
        const F8 square = f - floor(f) < duty ? splat(1.0f) : splat(-1.0f);
        wave = clamp8(fma8(square, splat(al.blend[1]), 0.22f * s2));
        break;
    }
    case 3: {
        const F8 triangle = fma8(-abs(f - floor(f) - 0.5f), splat(4.0f), splat(1.0f));
        const F8 folded = fma8(splat(2.0f), abs(s1), splat(-1.0f));
        wave = clamp8(fma8(s3, splat(0.11f), fma8(triangle, splat(al.blend[0]), folded * al.blend[1])));
        break;
    }
    default: {
        const F8 m = fma8(s3, splat(0.14f), fma8(s1, splat(0.57f), 0.29f * s2));
        F8 r = fastSin(fma8(splat(vf), splat(0.11f),
                            fma8(fma8(splat(k), splat(0.071f), p), splat(std::fma(vf, 0.37f, 5.0f)), 0.19f * m)));
        if (v % 2 == 1)
            r = quantise8(r, 8.0f);
        wave = clamp8(0.42f * r + 0.58f * m);
        break;
    }
    }
    store(out, wave);
}

inline float variationWave(int algorithm, float phase, int channel) noexcept
{
    return variationWave(variationAlgorithm(algorithm), phase, channel);
}

}   // namespace radiruzadir::vadorudeda::vst3
