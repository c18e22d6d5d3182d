#include "dsp/reverb/FdnDelayLines.h"

#include "dsp/DelayLine.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

void FdnDelayLines::prepare(double rate, float maxDelayMs)
{
    sampleRate = rate;
    samplesPerMs = static_cast<float>(rate * 0.001);
    double samples = std::ceil(static_cast<double>(maxDelayMs) * rate * 0.001) + 8.0;
    if (!(samples >= 16.0)) // also a non-finite request
        samples = 16.0;
    // The offsets of all eight lines must stay within 32-bit indices.
    samples = std::min(samples, 2.0e8);
    lineSize = static_cast<std::int32_t>(samples);
    stride = (lineSize + 3 + 7) / 8 * 8;
    for (int i = 0; i < kLines; ++i)
        lineStart[i] = i * stride;
    longestDelay = static_cast<float>(lineSize - 4);
    buffer = SampleBuffer(static_cast<std::size_t>(stride) * kLines);
    writeIndex = 0;
    written = lineSize;
}

} // namespace radiruzadir::vadorudeda::vst3
