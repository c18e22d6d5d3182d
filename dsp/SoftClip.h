#pragma once
// Rational soft clipper: slope 1 at 0, exactly +-1 at +-3 and beyond.

#include "dsp/LaneMath.h"

#include <algorithm>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

inline float softClip(float x)
{
    x = std::clamp(x, -3.0f, 3.0f);
    const float x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

// In place: each sample becomes softClip(drive * sample) / drive, the divisor never
// below 0.001 (a NaN drive divides by 0.001 too).
inline void softClipBlock(float* samples, int32_t count, float drive)
{
    if (samples == nullptr || count <= 0)
        return;
    const float divisor = drive > 0.001f ? drive : 0.001f;
    int32_t i = 0;
    // Eight at a time, lane by lane softClip's arithmetic.
    for (; i + 8 <= count; i += 8) {
        using namespace lanes;
        F8 x = drive * load(samples + i);
        x = x < -3.0f ? splat(-3.0f) : (3.0f < x ? splat(3.0f) : x);
        const F8 x2 = x * x;
        store(samples + i, x * (x2 + 27.0f) / (9.0f * x2 + 27.0f) / divisor);
    }
    for (; i < count; ++i)
        samples[i] = softClip(drive * samples[i]) / divisor;
}

} // namespace radiruzadir::vadorudeda::vst3
