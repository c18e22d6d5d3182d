#pragma once
// The correlation of the left and the right channel for the status display: the powers of
// both and their cross product through one-poles of about 200 samples, read once per block.

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

struct CorrelationMeter
{
    float powerL = 1e-6f;
    float powerR = 1e-6f;
    float cross = 0.0f;

    void reset() noexcept
    {
        powerL = powerR = 1e-6f;
        cross = 0.0f;
    }

    [[gnu::always_inline]] void process(float l, float r) noexcept
    {
        powerL = 0.995f * powerL + 0.004999995f * l * l;
        powerR = 0.995f * powerR + 0.004999995f * r * r;
        cross = 0.995f * cross + 0.004999995f * l * r;
    }

    // -1..1, 1 where it is undefined; a state that is no longer finite starts again.
    float correlation() noexcept
    {
        if (!std::isfinite(powerL) || !std::isfinite(powerR) || !std::isfinite(cross))
            reset();
        return finiteOr(cross / std::sqrt(std::max(powerL * powerR, 1e-9f)), 1.0f);
    }
};

}   // namespace radiruzadir::vadorudeda::vst3
