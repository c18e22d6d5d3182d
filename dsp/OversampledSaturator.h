#pragma once
// Soft clipper of the wet bus, run at 1, 2, 4 or 8 times its input rate so that its
// harmonics do not fold back. Adds no delay at factor 1 and exactly 64 samples at the
// others.

#include "dsp/SaturatorOversampler.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct OversampledSaturator
{
    int32_t factor = 1;
    int32_t stageIndex = 0; // 0: factor 2 (and 1), 1: factor 4, 2: factor 8
    SaturatorOversampler stages[3];
    float reserve[64] = {};
    int32_t reserveCount = 0;

    static constexpr float kDefaultDrive = 1.08f;

    // Designs the three stages (message thread) and leaves the saturator at factor 1.
    void prepare();
    // Maps the request to 1, 2, 4 or 8; a change clears the histories.
    void setFactor(int32_t requested);
    void reset();
    float process(float x, float drive);
    // Samples of delay at the saturator's input rate.
    int32_t latency() const { return factor < 2 ? 0 : SaturatorOversampler::kLatency; }
};

} // namespace radiruzadir::vadorudeda::vst3
