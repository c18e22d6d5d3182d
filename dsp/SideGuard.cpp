#include "dsp/SideGuard.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

void SideGuard::prepare(double rate) noexcept
{
    sampleRate = rate;
    shareCoef = smootherCoefFromSeconds(rate, 0.004);
}

void SideGuard::process(float* mixL, float* mixR, int n, bool monoSafe, bool phaseGuard) noexcept
{
    const bool on = monoSafe || phaseGuard;
    share.set(0, on ? 1.0f : 0.0f);
    share.markLive();
    if (!on && !share.anyMoving()) {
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
        if (share.anyMoving() || !on) [[unlikely]] {
            // Fading, or faded out within this block.
            share.advance(shareCoef);
            const float g = lerp(1.0f, gain, share[0]);
            mixL[j] = mid + side * g;
            mixR[j] = mid - side * g;
            continue;
        }
        mixL[j] = mid + side * gain;
        mixR[j] = mid - side * gain;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
