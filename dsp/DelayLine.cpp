#include "dsp/DelayLine.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void DelayLine::prepare(double rate, float maxDelayMs)
{
    sampleRate = rate;
    double samples = std::ceil(static_cast<double>(maxDelayMs) * rate * 0.001) + 8.0;
    if (!(samples >= 16.0)) // also a non-finite request
        samples = 16.0;
    samples = std::min(samples, 1.0e9);
    buffer.assign(static_cast<size_t>(samples), 0.0f);
    writeIndex = 0;
    written = size();
}

} // namespace radiruzadir::vadorudeda::vst3
