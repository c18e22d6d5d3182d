#include "dsp/SideGuard.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

void SideGuard::process(float* mixL, float* mixR, int n, bool monoSafe, bool phaseGuard) noexcept
{
    if (!monoSafe && !phaseGuard) {
        gain = 1.0f;
        return;
    }
    const float a = smootherPoleFromSeconds(sampleRate, 0.02);
    const float b = smootherCoefFromSeconds(sampleRate, 0.01);
    const float ratio = monoSafe ? kMonoSafeShare : kPhaseGuardShare;
    for (int j = 0; j < n; ++j) {
        const float mid = (mixL[j] + mixR[j]) / 2.0f;
        const float side = (mixL[j] - mixR[j]) / 2.0f;
        midPower = (1.0f - a) * mid * mid + a * midPower;
        sidePower = (1.0f - a) * side * side + a * sidePower;
        const float target = std::min(1.0f, std::sqrt(ratio * midPower / std::max(sidePower, 1e-12f)));
        gain += (target - gain) * b;
        mixL[j] = mid + side * gain;
        mixR[j] = mid - side * gain;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
