#pragma once
// The "Slice Repeat" module of the creative rack: a stutter and repeat effect over a
// recorded stereo history. The rack prepares it (12500 ms of history), applies a whole
// SliceRepeatParams block on every settings application, resets it when it is switched
// on and calls process one sample at a time.
//
// Switched off, the engine never puts its dry input on its output in the wet-only mix
// mode the rack uses (mixMode 2): its wet signal fades out with its mix smoother, because
// the rack fades a switched-off module with its enable ramp and a jump to the dry input
// would add a burst of dry signal.
//
// Not built yet: until the engine's own algorithm arrives it is a module that stays
// switched off: its output is silence.

#include "dsp/creative/SliceRepeatParams.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct SliceRepeatEngine
{
    double sampleRate = 48000.0;          // at least 8000
    float historyCapacityMs = 12500.0f;   // what the history is sized for
    SliceRepeatParams params;

    // Message thread, processing stopped; ends in reset.
    void prepare(double sampleRate, float historyCapacityMs);
    void reset() noexcept;
    // Copies and clamps the block; neither resets nor reseeds.
    void apply(const SliceRepeatParams& block) noexcept;
    // count samples; nothing for count <= 0.
    void process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
