/*
 * Whole-block helpers over float buffers. RMS and peak both fold the samples up to the last
 * multiple of eight into eight lanes, then take the remaining zero to seven samples one by one.
 * Example: 21 samples give 16 lane samples and 5 tail samples.
 */
#include "dsp/BlockUtils.h"

#include <cmath>
#include <cstring>

namespace radiruzadir::vadorudeda::vst3 {

float blockRms(const float* samples, int32_t count)
{
    if (samples == nullptr || count < 1)
        return 0.0f;
    // Eight single-precision lanes (one vector register), added up in double precision.
    float lanes[8] = {};
    const int32_t vectorCount = count & ~7;
    for (int32_t i = 0; i < vectorCount; i += 8)
        for (int k = 0; k < 8; ++k)
            lanes[k] += samples[i + k] * samples[i + k];
    double sum = 0.0;
    for (float lane : lanes)
        sum += lane;
    for (int32_t i = vectorCount; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return static_cast<float>(std::sqrt(sum / count));
}

float blockPeak(const float* samples, int32_t count)
{
    if (samples == nullptr || count < 1)
        return 0.0f;
    float lanes[8] = {};
    const int32_t vectorCount = count & ~7;
    for (int32_t i = 0; i < vectorCount; i += 8)
        for (int k = 0; k < 8; ++k) {
            const float a = std::fabs(samples[i + k]);
            // A NaN sample never wins this comparison, so it is skipped, while an infinite one
            // becomes the peak.
            lanes[k] = a > lanes[k] ? a : lanes[k];
        }
    float peak = 0.0f;
    for (float lane : lanes)
        peak = lane > peak ? lane : peak;
    for (int32_t i = vectorCount; i < count; ++i) {
        const float a = std::fabs(samples[i]);
        peak = a > peak ? a : peak;
    }
    return peak;
}

void copyBlock(const float* source, float* destination, int32_t count)
{
    if (source == nullptr || destination == nullptr || count <= 0)
        return;
    // memmove, so the source and destination ranges may overlap.
    std::memmove(destination, source, static_cast<size_t>(count) * sizeof(float));
}

} // namespace radiruzadir::vadorudeda::vst3
