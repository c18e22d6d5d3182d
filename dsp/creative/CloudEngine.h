#pragma once
// The granular "Cloud" of the creative rack: records its stereo input into a long
// history and plays short grains out of it, scheduled by three grain layers. The rack
// prepares it (8200 ms of history), applies a whole CloudParams block on every settings
// application, resets it when it is switched on and calls process one sample at a time.
//
// Switched off, the engine never puts its dry input on its output: it keeps running on
// its own state and fades its wet signal out with its mix smoother (out = sin(a) x gain
// x wet, the dry term only while enabled), because the rack fades a switched-off module
// with its enable ramp and a glide to the dry input would add a burst of dry signal.
//
// Not built yet: until the engine's own algorithm arrives it is a module that stays
// switched off: its output is silence.

#include "dsp/creative/CloudParams.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct CloudEngine
{
    double sampleRate = 48000.0;       // at least 8000
    float historyCapacityMs = 8200.0f; // what the history is sized for
    CloudParams params;

    // Message thread, processing stopped; ends in reset.
    void prepare(double sampleRate, float historyCapacityMs);
    void reset() noexcept;
    // Copies and clamps the block; never resets.
    void apply(const CloudParams& block) noexcept;
    // count samples; nothing for count <= 0.
    void process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
