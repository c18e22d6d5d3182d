#pragma once
// The Voices layer: tracks the pitch of its input and plays three oscillator voices that
// follow the sung note. The rack prepares it, applies a whole VoicesSynthParams record on
// every settings application, resets it on every change of "Voices On" and per sample
// calls trackPitch and then render.
//
// Not built yet: until the synth's own algorithm arrives it is a module that stays
// switched off: render writes silence.

#include "dsp/creative/VoicesSynthParams.h"

namespace radiruzadir::vadorudeda::vst3 {

struct VoicesSynth
{
    double sampleRate = 48000.0;   // at least 8000
    VoicesSynthParams params;

    // Message thread, processing stopped; applies the record it holds and resets.
    void prepare(double sampleRate);
    void reset() noexcept;
    // Copies and clamps the record and derives the coefficients; never resets.
    void apply(const VoicesSynthParams& record) noexcept;
    // One input sample into the pitch tracker; nothing while voicesOn is off.
    void trackPitch(float inL, float inR) noexcept;
    // One stereo sample (0 while voicesOn is off); fxAmount is "Voice / Synth FX", the
    // sidechain samples duck the synth.
    void render(float* outL, float* outR, float inL, float inR, float fxAmount, float sidechainL,
                float sidechainR) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
