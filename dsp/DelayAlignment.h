#pragma once
// Delay alignment of one output channel: shifts it by up to 120 ms through a 140 ms line.
// The delay in force glides towards each new request with the caller's coefficient; the
// first request after a reset is taken at once. Below 1e-4 ms the input passes
// unread, so an undelayed channel is bit-exact.

#include "dsp/DelayLine.h"

namespace radiruzadir::vadorudeda::vst3 {

struct DelayAlignment
{
    static constexpr float kMaxDelayMs = 120.0f;
    static constexpr float kLineMs = 140.0f;

    DelayLine line;
    float target = 0.0f;     // ms, the last request
    float smoothed = 0.0f;   // ms, the delay in force
    bool initialised = false;

    void prepare(double sampleRate)
    {
        line.prepare(sampleRate, kLineMs);
        reset();
    }

    // Empties the line; the next request is taken at once.
    void reset() noexcept
    {
        line.clear();
        target = smoothed = 0.0f;
        initialised = false;
    }

    // Writes x (a non-finite sample as 0) and returns the channel delayed by delayMs
    // (clamped to 0..120, NaN as 0) as the glide has reached it; coef is the glide's
    // one-pole coefficient per sample.
    float process(float x, float delayMs, float coef) noexcept;

    // True when the last process left the glide where it found it (`smoothedBefore`)
    // below the pass-through delay: every further process at the same request passes
    // its input through unread.
    bool restsUndelayed(float smoothedBefore) const noexcept
    {
        return initialised && smoothed == smoothedBefore && smoothed < 1e-4f;
    }
    // `count` samples through a channel that rests undelayed: the line takes them (a
    // non-finite one as 0) as process would, and they pass unchanged.
    void passBlock(const float* x, int count) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
