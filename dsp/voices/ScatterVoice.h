#pragma once
// One scatter voice: like a doubler voice, a delayed and detuned copy under a slow sine
// LFO, with its own multiple of the side's scatter time and its own detune, scaled
// further by "Depth"; no tone strip.

#include "dsp/DelayLine.h"
#include "dsp/DelayPitchShifter.h"
#include "dsp/voices/VoiceModulation.h"

namespace radiruzadir::vadorudeda::vst3 {

struct ScatterVoice
{
    DelayLine line;                // kScatterLineMs
    DelayPitchShifter shifter;     // 18 ms window
    // Cycles, 0 <= phase < 1. Double precision: a step of well under a millionth of a
    // cycle would lose several per cent of the rate to single-precision rounding.
    double lfoPhase = 0.0;
    float smoothedDelayMs = -1.0f; // -1: unset
    float delayScale = 1.0f;       // factor on the requested delay (1, 1.72, 2.53)
    float pitchOffsetCents = 0.0f; // added to the requested pitch
    double lfoStep = 0.0;          // LFO cycles per sample
    float direction = -1.0f;       // pitch drift direction: -1 left side, +1 right side

    // Voice `index` (0..2) of a side drifts at 0.063 + 0.027 x index Hz.
    void prepare(double sampleRate, int index, bool isRight);
    // Line cleared, shifter reset, delay unset; the LFO runs on.
    void restart();

    // depth: "Depth" (0..1).
    float process(float x, float delayMs, float pitchCents, float humanize, float depth, const VoiceModulation& m);
    // out[i] = process(x[i], delayMs[i], pitchCents, humanize, depth, m) for i from 0 to
    // count - 1: the same samples, each step of the voice taken over the run before the next.
    void processRun(const float* x, const float* delayMs, int count, float pitchCents, float humanize, float depth,
                    const VoiceModulation& m, float* out);
};

} // namespace radiruzadir::vadorudeda::vst3
