#pragma once
// Attack/release envelope follower of the rectified signal.

#include "dsp/DspMath.h"

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

struct EnvelopeFollower
{
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float state = 0.0f;

    void prepare(double sampleRate, float attackMs, float releaseMs)
    {
        setTimes(sampleRate, attackMs, releaseMs);
        state = 0.0f;
    }

    void setTimes(double sampleRate, float attackMs, float releaseMs)
    {
        attackCoef = smootherPoleFromMs(sampleRate, attackMs);
        releaseCoef = smootherPoleFromMs(sampleRate, releaseMs);
    }

    float process(float x)
    {
        // A non-finite sample would stay in the state for good: it counts as silence.
        const float a = std::isfinite(x) ? std::fabs(x) : 0.0f;
        const float coef = state < a ? attackCoef : releaseCoef;
        state = (state - a) * coef + a;
        return state;
    }
};

} // namespace radiruzadir::vadorudeda::vst3
