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

float FdnDelayLines::writtenPeak() const
{
    const std::int32_t count = std::min(written, lineSize);
    if (lineSize == 0 || count <= 0)
        return 0.0f;
    float peak = 0.0f;
    const std::int32_t first = writeIndex - count;   // the oldest written slot, maybe before the start
    for (int i = 0; i < kLines; ++i) {
        const float* line = buffer.data() + lineStart[i];
        if (first >= 0)
            peak = largerPeak(peak, peakMagnitude(line + first, count));
        else
            peak = largerPeak(peak, largerPeak(peakMagnitude(line, writeIndex), peakMagnitude(line + lineSize + first, -first)));
    }
    return peak;
}

} // namespace radiruzadir::vadorudeda::vst3
