#include "VoicesSynth.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void VoicesSynth::prepare(double rate)
{
    sampleRate = std::max(rate, 8000.0);
    apply(params);
    reset();
}

void VoicesSynth::reset() noexcept {}

void VoicesSynth::apply(const VoicesSynthParams& record) noexcept
{
    params = record;
}

void VoicesSynth::trackPitch(float /*inL*/, float /*inR*/) noexcept {}

void VoicesSynth::render(float* outL, float* outR, float /*inL*/, float /*inR*/, float /*fxAmount*/,
                         float /*sidechainL*/, float /*sidechainR*/) noexcept
{
    *outL = 0.0f;
    *outR = 0.0f;
}

}   // namespace radiruzadir::vadorudeda::vst3
