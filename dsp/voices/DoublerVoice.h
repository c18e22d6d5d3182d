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
    // out[i] = process(x[i], delayMs[i], pitchCents, humanize, m) for i from 0 to count - 1:
    // the same samples, each step of the voice taken over the run before the next.
    void processRun(const float* x, const float* delayMs, int count, float pitchCents, float humanize,
                    const VoiceModulation& m, float* out);

    // What process takes from the LFO and the shifter's controls over up to
    // DelayPitchShifter::Plan::kMostSamples samples, worked out ahead of the input and
    // the delay: for a chain that gives the voice its delay only sample by sample.
    struct Plan
    {
        alignas(32) float lfo[DelayPitchShifter::Plan::kMostSamples];
        DelayPitchShifter::Plan shifter;
    };
    // Whether plan can work the controls out ahead now (the shifter's read mode rests).
    bool plannable() const { return shifter.plannable(); }
    // The LFO and the shifter's controls of count samples at pitchCents and humanize into
    // p; then processPlanned(p, i, x[i], delayMs[i], humanize, m) in turn gives what
    // process(x[i], delayMs[i], pitchCents, humanize, m) would. Only while plannable().
    void plan(int count, float pitchCents, float humanize, const VoiceModulation& m, Plan& p);
    float processPlanned(const Plan& p, int i, float x, float delayMs, float humanize, const VoiceModulation& m);

    // What a voice is given on every sample of a silent stretch.
    struct SilentControls
    {
        float delayMs = 0.0f;
        float pitchCents = 0.0f;
        float humanize = 0.0f;
    };
    static constexpr int kMaxSilentVoices = 4;
    // n samples of silence for up to kMaxSilentVoices voices whose lines and tone strips
    // hold nothing but silence: the LFOs, the delay glides, the shifters and the write
    // positions move exactly as n calls of process(0) move them; nothing is read, the
    // strips rest at zero. The voices are moved side by side, so that their per-sample
    // recursions overlap.
    static void advanceSilent(DoublerVoice* const* voices, const SilentControls* controls, int count, int n,
                              const VoiceModulation& m);
    void advanceSilent(int n, float delayMs, float pitchCents, float humanize, const VoiceModulation& m);

private:
    float modulate(float delayMs, float humanize, const VoiceModulation& m);
    // The delay glide by one sample towards the delay drifted by the LFO's value.
    void glide(float lfo, float delayMs, float humanize, const VoiceModulation& m);
    // One sample of silence the way process(0) takes it.
    void stepSilent(float delayMs, float pitchCents, float humanize, const VoiceModulation& m);
    // Whether the shifter rests in the state that the side-by-side silent advance
    // assumes: cubic reads, no retune waiting, read mode, window and dry share at their
    // targets, shifting (not passing the input through).
    bool shifterSteady() const;
};

} // namespace radiruzadir::vadorudeda::vst3
