#pragma once
// A sine LFO that evaluates the parabolic sine once every eight samples and interpolates
// linearly in between. The caller owns and advances the phase.

#include "dsp/FastSine.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct ControlRateSine
{
    float value = 0.0f;     // output of the current sample
    float increment = 0.0f; // per-sample change
    int32_t countdown = 0;  // samples left before the next evaluation

    float next(float phase, float phaseStep, float offset, bool enabled)
    {
        if (!enabled) {
            countdown = 0;
            return fastSin(phase + offset);
        }
        if (countdown == 0) {
            value = fastSin(phase + offset);
            increment = (fastSin(phase + offset + 8.0f * phaseStep) - value) / 8.0f;
            countdown = 8;
        }
        const float result = value;
        value += increment;
        --countdown;
        return result;
    }
};

} // namespace radiruzadir::vadorudeda::vst3
