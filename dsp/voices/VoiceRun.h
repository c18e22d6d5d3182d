#pragma once
// A doubler or scatter voice over a run of samples, each of its steps over the whole run
// before the next: the LFO's phases (stepped in double precision as the voice steps
// them), then eight samples at a time its values, the drifted delays the glide aims at
// and the pitches asked for (`shape`, the voice's own arithmetic), then the glide, the
// line's reads and the shifter. Each sample gives what the voice's process gives.

#include "dsp/DelayLine.h"
#include "dsp/DelayPitchShifter.h"
#include "dsp/LaneMath.h"
#include "dsp/voices/LfoPhases.h"
#include "dsp/voices/VoiceModulation.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3::voicerun {

inline constexpr int kMostPerPass = 64;

// shape(lfo, delayMs, target, cents) fills the glide's targets and the pitches asked for
// of eight samples from their LFO values and delays. `read` receives the shifted run.
template <class Shape>
void run(double& lfoPhase, double lfoStep, float& smoothedDelayMs, DelayLine& line, DelayPitchShifter& shifter,
         const float* x, const float* delayMs, int length, const VoiceModulation& m, Shape shape, float* read)
{
    using namespace lanes;
    const int padded = (length + 7) / 8 * 8;
    alignas(32) float phases[kMostPerPass] = {}, delays[kMostPerPass] = {};
    alignas(32) float targets[kMostPerPass], cents[kMostPerPass];
    lfoPhases(lfoPhase, lfoStep, length, phases);
    std::copy(delayMs, delayMs + length, delays);
    for (int i = 0; i < padded; i += 8) {
        F8 target, pitch;
        shape(fastSin(load(phases + i)), load(delays + i), target, pitch);
        store(targets + i, target);
        store(cents + i, pitch);
    }
    // The delay's glide, and the line's reads there.
    float smoothed = smoothedDelayMs;
    for (int i = 0; i < length; ++i) {
        const float target = targets[i];
        if (smoothed < 0.0f)
            smoothed = target;
        smoothed += (target - smoothed) * m.smoothCoef;
        targets[i] = smoothed;
    }
    smoothedDelayMs = smoothed;
    line.writeAndReadRun(x, targets, m.readBlend, length, read);
    shifter.processRun(read, cents, length);
}

}   // namespace radiruzadir::vadorudeda::vst3::voicerun
