#pragma once
// One-pole high-pass that keeps a constant offset (and the slowest drifts) out of what
// follows: y = x - previous x + pole x previous y.

#include "dsp/DspMath.h"

namespace radiruzadir::vadorudeda::vst3 {

struct DcBlocker
{
    float pole = 0.9993f;
    float previousIn = 0.0f;
    float previousOut = 0.0f;

    // Corner at `hz` (-3 dB) for the given rate.
    void prepare(double sampleRate, float hz)
    {
        pole = lowPassPoleFromHz(sampleRate, hz);
        clear();
    }
    void clear() noexcept
    {
        previousIn = 0.0f;
        previousOut = 0.0f;
    }
    float process(float x) noexcept
    {
        const float y = x - previousIn + pole * previousOut;
        previousIn = x;
        previousOut = y;
        return y;
    }
};

} // namespace radiruzadir::vadorudeda::vst3
