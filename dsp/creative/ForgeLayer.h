#pragma once
// One of the three Forge layers of the creative rack: a pitch-shifted, delayed and panned
// copy of the layer input. The rack sets it up from the "Forge Layer" settings and runs
// it per sample.

#include "dsp/DelayLine.h"
#include "dsp/DelayPitchShifter.h"

namespace radiruzadir::vadorudeda::vst3 {

struct ForgeLayer
{
    DelayPitchShifter shifterL;   // prepared with a 34 ms window
    DelayPitchShifter shifterR;
    DelayLine lineL;              // prepared for 900 ms
    DelayLine lineR;
    float layerCents = 0.0f;      // -2400..2400
    float layerWindowMs = 34.0f;
    float layerDelayMs = 0.0f;    // 0..650
    float layerPanGains[2] = {0.70710677f, 0.70710677f};   // equal-power left, right
    // What the layer reads and pans with: they glide to the settings above sample by
    // sample (a delay that jumps once per block clicks, a pan that jumps steps the level
    // of each side) and rest exactly on them; negative: unset, taken at once. The delay
    // glides through two one-poles in series, so that a jump starts moving the read
    // without a corner.
    float delayGlideMs = -1.0f;
    float delayGlideInnerMs = -1.0f;
    float panGlide[2] = {-1.0f, -1.0f};
};

}   // namespace radiruzadir::vadorudeda::vst3
