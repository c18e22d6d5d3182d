#include "VoiceDistortion.h"

#include "dsp/creative/voices/ReferenceRate.h"

#include <cmath>
#include <numbers>

namespace radiruzadir::vadorudeda::vst3 {

void VoiceDistortion::prepare(double sampleRate)
{
    bassCoef = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 160.0 / sampleRate));
    followAttack = coefAtRate(0.08f, sampleRate);
    followRelease = coefAtRate(0.002f, sampleRate);
}

}   // namespace radiruzadir::vadorudeda::vst3
