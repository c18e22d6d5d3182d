#pragma once
// Small functions shared by the creative modules that record and re-read their input
// (the Cloud and Slice Repeat engines): their random draw, the smoothing-coefficient law,
// the soft limiter of their feedback paths, their DC blockers' pole and the choice of history
// row for a read speed.

#include "dsp/DcBlocker.h"
#include "dsp/DspMath.h"
#include "dsp/XorShift32.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// One xorshift step; a state that became 0 is stored as 1. Returns (state >> 8) x 2^-24:
// 0 up to, never including, 1.
inline float randomUnit(XorShift32& rng) noexcept
{
    if (rng.next() == 0u)
        rng.state = 1u;
    return static_cast<float>(rng.state >> 8) * (1.0f / 16777216.0f);
}

// 2 x randomUnit - 1: -1 up to, never including, 1.
inline float randomBipolar(XorShift32& rng) noexcept { return 2.0f * randomUnit(rng) - 1.0f; }

// x within -1..1; beyond, sign(x) x (1 + (|x| - 1) / |x|), which approaches 2 and never
// reaches it.
inline float softLimit(float x) noexcept
{
    const float a = std::fabs(x);
    if (!(a > 1.0f))
        return x;
    const float y = 1.0f + (a - 1.0f) / a;
    return x < 0.0f ? -y : y;
}

// Pole of the DC blockers in the modules' feedback paths, whatever the rate: a corner
// near 38 Hz at 48 kHz, low enough to leave a voice's body in the repeats.
inline constexpr float kFeedbackDcPole = 0.995f;

// The history row for a read that plays `ratio` times faster than the recording: the
// faster the read, the darker the row.
inline std::int32_t pitchRow(float ratio) noexcept
{
    if (ratio <= 1.05f)
        return 0;
    if (ratio <= 1.45f)
        return 1;
    if (ratio <= 2.2f)
        return 2;
    return 3;
}

// The four lanes of `left` and of `right` summed: the left and right reads of a module
// accumulated four taps at a time.
inline void sumLanes(__m128 left, __m128 right, float& l, float& r) noexcept
{
    const __m128 pairs = _mm_hadd_ps(left, right);   // L01 L23 R01 R23
    const __m128 sums = _mm_hadd_ps(pairs, pairs);   // L R L R
    l = _mm_cvtss_f32(sums);
    r = _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, 1));
}

}   // namespace radiruzadir::vadorudeda::vst3
