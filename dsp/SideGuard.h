#pragma once
// "Mono Safe" and "Phase Guard" on the whole mix: the side is turned down while its power
// (followed over about 20 ms, as the mid's) rises above a share of the mid's power, half
// with "Mono Safe", 0.92 with "Phase Guard" alone, so that the mix folds to mono without
// losing its middle. The gain follows its target over about 10 ms. Switched on or off,
// the guard fades in or out (two 4 ms one-poles): its gain would step the side.

#include "dsp/GainGlides.h"

namespace radiruzadir::vadorudeda::vst3 {

struct SideGuard
{
    static constexpr float kMonoSafeShare = 0.5f;
    static constexpr float kPhaseGuardShare = 0.92f;

    float gain = 1.0f;   // the side's gain, 0..1
    float midPower = 1e-6f;
    float sidePower = 1e-6f;
    double sampleRate = 48000.0;
    GainGlides<1> share;   // 1 on, 0 off
    float shareCoef = 0.0f;

    void prepare(double rate) noexcept;
    void reset() noexcept
    {
        gain = 1.0f;
        midPower = sidePower = 1e-6f;
        share.reset();
    }

    // n samples of the mix, in place.
    void process(float* mixL, float* mixR, int n, bool monoSafe, bool phaseGuard) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
