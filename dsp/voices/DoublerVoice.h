#pragma once
// One micro-shift or clone doubler voice: a delayed, slightly detuned copy of its input
// whose delay and pitch wander under a slow sine LFO, through the doubler tone strip.

#include "dsp/DelayLine.h"
#include "dsp/DelayPitchShifter.h"
#include "dsp/FilterStrip.h"
#include "dsp/voices/VoiceModulation.h"

namespace radiruzadir::vadorudeda::vst3 {

struct DoublerVoice
{
    DelayLine line;                // kVoiceLineMs
    DelayPitchShifter shifter;     // 18 ms window
    FilterStrip strip;             // "Micro / Clone" tone strip
    // Cycles, 0 <= phase < 1. Double precision: a step of well under a millionth of a
    // cycle would lose several per cent of the rate to single-precision rounding.
    double lfoPhase = 0.0;
    float smoothedDelayMs = -1.0f; // the delay read; -1: unset, the next read snaps
    double lfoStep = 0.0;          // LFO cycles per sample
    float direction = -1.0f;       // pitch drift direction: -1 left voice, +1 right voice

    // lfoHz: 0.071 for a left voice, 0.089 for a right voice.
    void prepare(double sampleRate, double lfoHz, bool isRight);
    // Line cleared, shifter reset, strip cleared, delay unset; the LFO runs on.
    void restart();

    float process(float x, float delayMs, float pitchCents, float humanize, const VoiceModulation& m);
    // One sample of silence once the voice's lines and tone strip hold nothing but
    // silence: the LFO, the delay glide, the shifter and the write positions move exactly
    // as process(0) moves them; nothing is read, the strip rests at zero.
    // n samples of it at once.
    void advanceSilent(int n, float delayMs, float pitchCents, float humanize, const VoiceModulation& m);

private:
    float modulate(float delayMs, float humanize, const VoiceModulation& m);
};

} // namespace radiruzadir::vadorudeda::vst3
