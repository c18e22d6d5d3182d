#include "dsp/StageSwitch.h"

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {
// Nearest integer (halves away from zero), at least `floor`; a non-finite or huge length
// is held inside the int range.
std::int32_t samplesAtLeast(double x, std::int32_t floor)
{
    const double r = std::round(x);
    if (!(r > floor))
        return floor;
    return r < 1.0e9 ? static_cast<std::int32_t>(r) : 1000000000;
}
} // namespace

void RampFade::init(double sampleRate, float fadeMs, float holdMs)
{
    fadeSamples = samplesAtLeast(fadeMs * sampleRate / 1000.0, 1);
    // The starting sample itself is always muted.
    leastHold = samplesAtLeast(holdMs * sampleRate / 1000.0, 1) - 1;
    perFadeSample = 1.0f / static_cast<float>(fadeSamples);
    reset();
}

} // namespace radiruzadir::vadorudeda::vst3
