#pragma once
// Guards a reverb return: silences non-finite samples (and drops its gain to 0, from
// where it fades back in) and pulls peaks above 2.0 down smoothly. The gain state is
// kept by the owner, one per return; the two coefficients are shared.

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

struct SafetyLimiter
{
    static constexpr float kCeiling = 2.0f;
    static constexpr double kAttackSeconds = 0.0015;
    static constexpr double kReleaseSeconds = 0.1;

    static void process(float* left, float* right, float* gain, float attackCoef, float releaseCoef)
    {
        if (!std::isfinite(*left) || !std::isfinite(*right)) {
            *left = 0.0f;
            *right = 0.0f;
            *gain = 0.0f;
            return;
        }
        const float peak = std::max(std::fabs(*left), std::fabs(*right));
        // Open and below the ceiling, the gain stays at 1 and the pair passes as it is.
        if (*gain == 1.0f && !(peak > kCeiling))
            return;
        const float g = peak > kCeiling ? kCeiling / peak : 1.0f;
        *gain += (g - *gain) * (g < *gain ? attackCoef : releaseCoef);
        *left *= *gain;
        *right *= *gain;
    }
};

} // namespace radiruzadir::vadorudeda::vst3
