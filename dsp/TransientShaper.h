#pragma once
// The transient shaper: finds attacks on its source (the wet input, the previous wet
// output or the first sidechain) by comparing a fast and a slow envelope, opens a gate
// at each attack and emphasises a band of the wet input around "Transient Focus" while
// the gate is open (and lowers it a little between attacks). Its tone part blends a
// peaking boost at the same frequency into the doubler sum at the attacks. "Lo-CPU"
// fades both out through the engine's quality fade.

#include "core/EngineParams.h"
#include "dsp/Biquad.h"
#include "dsp/CoefficientGlide.h"
#include "dsp/EnvelopeFollower.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct TransientShaper
{
    EnvelopeFollower attackEnv;     // 1.5 / 30 ms
    EnvelopeFollower releaseEnv;    // 18 / 140 ms
    EnvelopeFollower gateEnv;       // "Transient Attack" / "Transient Duration"
    EnvelopeFollower toneGateEnv;   // the same times
    Biquad focusHighPassL;
    Biquad focusHighPassR;
    Biquad focusLowPassL;
    Biquad focusLowPassR;
    Biquad toneFilterL;
    Biquad toneFilterR;
    // A new "Transient Tone" or focus band moves the tone filters over a glide instead of
    // replacing them at once while they run.
    CoefficientGlide toneGlideL, toneGlideR;

    // What one sample of detection leaves for the tone and the status.
    struct Sample
    {
        float toneGate = 0.0f;   // 0..1: how much of the tone boost applies
        float activity = 0.0f;   // 0..1: the attack's strength while the gate is open
    };

    // Followers at their fixed and default times (states cleared), filters at their
    // default designs.
    void prepare(double sampleRate) noexcept;
    // The rate and settings configure reads, as it last took them; prepare forgets them.
    struct Settings
    {
        double sampleRate = 0.0;
        float attack = 0.0f, duration = 0.0f;
        std::int32_t focus = 0;
        float tone = 0.0f;
    };
    Settings taken;
    bool configured = false;

    // Gate times, tone and focus filters from the settings; states stay.
    // glideSamples: how long the tone filters take to a new design (0: at once). With a
    // glide, the rate and settings last taken, bit for bit, leave everything as it stands
    // (the tone filters already are at their design or on their way there).
    void configure(double sampleRate, const EngineParams& s, int glideSamples = 0) noexcept;
    // Clears every follower and filter state.
    void reset() noexcept;
    // One sample of detection on source; with "Transient Depth" above 0 it shapes the
    // focus band of the wet input in place. threshold and toneGain are linear.
    Sample shape(float& wetInL, float& wetInR, float source, float threshold, float toneGain, float depth,
                 float qualityFade) noexcept;
    // The tone boost: the doubler sum blended towards its boosted version by the tone
    // gate (the filters run on every sample so that the blend is smooth).
    void tone(float& dL, float& dR, float toneGate, float qualityFade) noexcept;
    bool stateIsFinite() const noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
