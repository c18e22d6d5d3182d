/*
 * Sets the rate-dependent coefficients: the "Bass" curve's 160 Hz low-pass and the "Normalizer"
 * follower's attack and release, rescaled from 48 kHz.
 */
#include "VoiceDistortion.h"

#include "dsp/DspMath.h"
#include "dsp/creative/voices/ReferenceRate.h"

#include <cmath>
#include <numbers>

namespace radiruzadir::vadorudeda::vst3 {

void VoiceDistortion::prepare(double sampleRate)
{
    bassCoef = lowPassCoefFromHz(sampleRate, 160.0);
    // At 96 kHz the 0.08 attack becomes 1 - 0.92^0.5, about 0.041, which keeps the same time.
    followAttack = coefAtRate(0.08f, sampleRate);
    followRelease = coefAtRate(0.002f, sampleRate);
}

}   // namespace radiruzadir::vadorudeda::vst3
