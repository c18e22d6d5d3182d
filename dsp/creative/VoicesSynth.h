#pragma once
// The Voices layer: tracks the pitch of its input and plays three oscillator voices that
// follow the sung note, with an envelope, per-voice level, delay and pan, a stereo phase
// guard, sidechain ducking, a two-stage distortion (tone tilt, phase all-pass, override),
// a hard clipper, a DC blocker, an 808-style bass stage, level-dependent darkening and a
// peak limiter. The rack prepares it, applies a whole VoicesSynthParams record on every
// settings application, resets it on every change of "Voices On" and per sample calls
// trackPitch and then render. MIDI notes do not drive it: only the tracker starts and
// stops its notes.
//
// Where its parts live (dsp/creative/voices/):
//   PitchTracker       the input's pitch as notes and an auto-tuned frequency
//   VoiceOscillator    the 30 band-limited waveforms
//   VoiceEnvelope      attack, decay, sustain, release
//   VoiceDistortion    the twelve distortion curves
//   BassEnhancer       the 808-style bass stage
//   VoicesSynth.cpp    settings, preparation, notes (this record)
//   VoicesRender.cpp   the per-sample rendering

#include "dsp/DelayLine.h"
#include "dsp/GainGlides.h"
#include "dsp/creative/VoicesSynthParams.h"
#include "dsp/creative/voices/BassEnhancer.h"
#include "dsp/creative/voices/PitchTracker.h"
#include "dsp/creative/voices/VoiceDistortion.h"
#include "dsp/creative/voices/VoiceEnvelope.h"
#include "dsp/creative/voices/VoiceOscillator.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct VoicesSynth
{
    static constexpr int kVoices = 3;

    // Message thread, processing stopped: coefficients, oscillators, voice delay lines and
    // bass stages for the rate (at least 8000), then applies the record it holds and resets.
    void prepare(double sampleRate);
    // Clears the tracker, the note, the envelope and every render state (limiter gain 1).
    void reset() noexcept;
    // Copies and clamps the record and derives the coefficients; never resets.
    void apply(const VoicesSynthParams& record) noexcept;
    // One input sample into the pitch tracker; nothing while voicesOn is off.
    void trackPitch(float inL, float inR) noexcept;
    // Starts (on) or stops the synth's note; a note of 128 or more stops it. level 0..1
    // sets the velocity (its square root).
    void setNote(std::int32_t note, float level, bool on) noexcept;
    // One stereo sample (0 while voicesOn is off); fxAmount is "Voice / Synth FX", the
    // sidechain samples duck the synth.
    void render(float* outL, float* outR, float inL, float inR, float fxAmount, float sidechainL,
                float sidechainR) noexcept;

    // --- Tracker and note -----------------------------------------------------------------
    PitchTracker tracker;
    VoicesSynthParams params;
    double sampleRate = 48000.0;   // at least 8000
    VoiceOscillator oscillators[kVoices];
    DelayLine voiceLines[kVoices];   // 85 ms each
    float voiceRatio[kVoices] = {1.0f, 1.0f, 1.0f};
    float voiceFreq[kVoices] = {440.0f, 440.0f, 440.0f};
    bool noteOn = false;
    std::int32_t releaseHold = 0;   // samples the voice section keeps running after a note
    VoiceEnvelope envelope;
    float velocity = 0.0f;
    float baseFreq = 440.0f;

    // --- Render state ---------------------------------------------------------------------
    struct VoiceState
    {
        float level = 0.0f;   // smoothed
        float delaySamples = 0.0f;
        float panL = 0.0f;
        float panR = 0.0f;
        float panTargetL = 1.0f;   // from the voice's pan (apply)
        float panTargetR = 1.0f;
        float delayTarget = 0.0f;  // samples (apply)
    };
    struct ChannelState
    {
        float dcIn = 0.0f;
        float dcOut = 0.0f;
        float toneLowPass = 0.0f;
        float allpassIn = 0.0f;
        float allpassOut = 0.0f;
        VoiceDistortion::State distortion[2];   // stage 1 and 2
        float darkLowPass = 0.0f;
    };
    VoiceState voiceState[kVoices];
    BassEnhancer bass[2];
    ChannelState channel[2];
    VoiceDistortion distortion;

    // Settings that glide to a new value through two one-poles of the smoothing time
    // instead of stepping: the bass stage's share ("Voices 808 Bass On") and boosts, the
    // distortion's tone tilt and override. The fields derived from them (the bass stages'
    // gains, toneGain) follow while they move.
    enum Glide { kBassShare = 0, kSubGain, kBodyGain, kHarmonics, kToneGain, kOverride, kGlideCount };
    GainGlides<kGlideCount> glides;
    // The limiter's ceiling glides more slowly (two one-poles of ceilingGlideCoef): its
    // attack follows a ceiling that falls no faster, instead of leaving the signal to the
    // clipper behind it.
    GainGlides<1> ceilingGlide;
    float ceilingGlideCoef = 0.0f;
    // The voices' level settings (params.voice[k].level) and delay settings
    // (voiceState[k].delayTarget) glide to a new setting through two one-poles before the
    // voices' own smoothing follows them, so that a move starts without a corner; the
    // delays more slowly (two one-poles of delayGlideCoef): a read that moved faster would
    // bend the voice's pitch by more than an octave.
    GainGlides<kVoices> voiceLevels;
    GainGlides<kVoices> voiceDelays;

    // Coefficients (prepare and apply).
    float smoothCoef = 0.0f;       // 4 ms
    float delayGlideCoef = 0.0f;   // 15 ms
    float slowSmoothCoef = 0.0f;   // 35 ms
    float toneCoef = 0.0f;         // 1500 Hz
    float darkCoef = 0.0f;         // min(0.35 x rate, 6000) Hz
    float dcPole = 0.9955f;
    float correlationCoef = 0.004f;
    float limiterReleasePole = 0.0f;
    float limiterAttackPole = 0.0f;
    float sidechainAttackPole = 0.0f;
    float sidechainReleasePole = 0.0f;
    float toneGain = 1.0f;
    float toneGainInverse = 1.0f;   // no division in the per-sample chain
    float driveGain = 1.0f;
    float driveNorm = 1.0f;
    float drive2Gain = 1.0f;
    float drive2Norm = 1.0f;
    float clipperGain = 1.0f;
    float clipperNorm = 1.0f;
    float limiterCeiling = 0.98f;

    // Smoothed values.
    float sustainLevel = 0.0f;
    float velocitySmoothed = 0.0f;
    float distortionFade = 0.0f;   // "Vocal To Distortion"
    float drySendSmoothed = 0.0f;
    float clipperFade = 0.0f;
    // "Voices Distortion On": the distorted signal fades in and out over the smoothing time
    // instead of stepping in; -1 (unset) snaps to the setting on the first rendered sample.
    float distortionOnFade = -1.0f;
    float twoStepSmoothed = 0.0f;
    float darkAmount = 0.0f;
    float limiterGain = 1.0f;
    float sidechainEnvelope = 0.0f;
    float guardAmount = 0.0f;
    float correlationLL = 1e-8f;
    float correlationRR = 1e-8f;
    float correlationLR = 1e-8f;
    std::int32_t guardCounter = 0;

private:
    // Each voice's frequency from the base frequency and its ratio: raised by octaves
    // below 20 Hz, limited to 0.44 x the rate.
    void updateVoiceFrequencies() noexcept;
    // Distortion, clipper, DC blocker and bass stage of both channels, in place.
    void shapeChannels(float (&v)[2], float mix) noexcept;
    // Clears the render state (not the tracker, the note or the envelope).
    void clearRenderState() noexcept;
    // Steps of render (VoicesRender.cpp).
    void glideSettings() noexcept;
    void glideSwitches() noexcept;
    float duckBySidechain(float sidechainL, float sidechainR) noexcept;
    void guardPhase(float& L, float& R) noexcept;
    void limit(float& oL, float& oR) noexcept;
    // The fields derived from the glides, from where the glides are.
    void followGlides() noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
