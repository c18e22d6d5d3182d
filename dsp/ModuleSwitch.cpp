#include "dsp/ModuleSwitch.h"

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {
// Nearest integer (halves away from zero), at least `floor`; a non-finite or huge length
// is held inside the int range.
int32_t samplesAtLeast(double x, int32_t floor)
{
    const double r = std::round(x);
    if (!(r > floor))
        return floor;
    return r < 1.0e9 ? static_cast<int32_t>(r) : 1000000000;
}
} // namespace

void ModuleSwitch::init(double sampleRate, float fadeMs, float holdMs)
{
    fadeSamples = samplesAtLeast(fadeMs * sampleRate / 1000.0, 1);
    holdSamples = samplesAtLeast(holdMs * sampleRate / 1000.0, 0);
    perFadeSample = 1.0f / static_cast<float>(fadeSamples);
    reset();
}

void ModuleSwitch::reset()
{
    initialised = false;
    activated = false;
    rampRemaining = 0;
    holdRemaining = 0;
    gain = 0.0f;
    target = 0.0f;
    rampStep = 0.0f;
    state = Off;
}

} // namespace radiruzadir::vadorudeda::vst3
