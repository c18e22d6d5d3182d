/*
 * Delays one channel through a line, gliding the delay in force towards each request.
 */
#include "dsp/DelayAlignment.h"

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

float DelayAlignment::process(float x, float delayMs, float coef) noexcept
{
    line.write(std::isfinite(x) ? x : 0.0f);
    const float d = delayMs > 0.0f ? (delayMs < kMaxDelayMs ? delayMs : kMaxDelayMs) : 0.0f;
    if (initialised) {
        target = d;
        smoothed += (d - smoothed) * coef;
        // The sample is still written above, so the line stays filled while the channel passes
        // undelayed.
        if (smoothed < 1e-4f)
            return x;
    } else {
        target = smoothed = d;
        initialised = true;
    }
    return line.readLinear(smoothed);
}

void DelayAlignment::passBlock(const float* x, int count) noexcept
{
    // x times 0 is 0 for any finite sample and NaN otherwise, so probe stays 0 only when every
    // sample is finite.
    float probe = 0.0f;
    for (int j = 0; j < count; ++j)
        probe += x[j] * 0.0f;
    if (probe == 0.0f) {
        line.writeBlock(x, count);
        return;
    }
    for (int j = 0; j < count; ++j)
        line.write(std::isfinite(x[j]) ? x[j] : 0.0f);
}

}   // namespace radiruzadir::vadorudeda::vst3
