#pragma once
// The clock of a crossfade from a reverb's old reads to its new ones: when a delay, a
// tap set or the reverb's type changes, both are read for a while and the new one takes
// over along a smooth (smoothstep) curve, equal in gain, so that the change adds neither
// a step nor a corner to the output. A step in a delay would click; a corner would still
// leave a rasp above the signal's band at every change.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct LayoutCrossfade
{
    std::int32_t left = 0;      // samples still to go (0: no crossfade running)
    float step = 1.0f;          // 1 / the length of the running crossfade

    bool running() const { return left > 0; }

    // A crossfade of `seconds` at this rate starts with the next sample.
    void start(double sampleRate, double seconds)
    {
        left = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(sampleRate * seconds)));
        step = 1.0f / static_cast<float>(left);
    }

    void stop() { left = 0; }

    // The weight of the new read at this sample (1 on the last), moving on by one sample.
    float next()
    {
        --left;
        const float x = 1.0f - static_cast<float>(left) * step;
        return x * x * (3.0f - 2.0f * x);
    }
};

// The read of this sample between the old read and the new one.
inline float crossfaded(float old, float now, float weight)
{
    return (now - old) * weight + old;
}

} // namespace radiruzadir::vadorudeda::vst3
