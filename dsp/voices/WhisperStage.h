#pragma once
// The whisper stage: a band-limited copy of the wet input mixed with noise that follows
// the voice's body, shaped by one of ten rhythmic modulations, compressed and softly
// saturated, delayed, pitch-shifted, and gated and ducked by the dry signal.

#include "core/EngineParams.h"
#include "dsp/Biquad.h"
#include "dsp/DelayLine.h"
#include "dsp/DelayPitchShifter.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/StereoBiquadSeries.h"
#include "dsp/XorShift32.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct WhisperStage
{
    // The rhythmic modulator's state.
    struct Modulator
    {
        float phase = 0.0f;         // cycles
        float gain = 1.0f;          // smoothed modulation gain
        float heldLevel = 1.0f;     // sample-and-hold level
        float pitchOffset = 0.0f;   // cents
        float bodyGain = 0.0f;
        float gateGain = 0.0f;
        float duck = 0.0f;
    };

    // What the chain's detectors hand the stage for one sample.
    struct Detectors
    {
        float consonant = 0.0f;   // 0..1, consonant against vowel
        float body = 0.0f;        // body envelope of the wet-input mid
        float onset = 0.0f;       // 0..1
        float fast = 0.0f;        // fast envelope of the wet-input mid
    };

    // The random sources go back to their seeds on reset, so that a reset stage breathes
    // as a new one.
    static constexpr std::uint32_t kModulatorSeed = 0x057A11CEu;
    static constexpr std::uint32_t kBreathSeedL = 0xA1B2C3D4u;
    static constexpr std::uint32_t kBreathSeedR = 0x1BADC0DEu;

    double sampleRate = 48000.0;
    // The breath band of both sides: a 550 Hz high-pass, then a 12.5 kHz low-pass as at
    // 48 kHz (two sections).
    StereoBiquadSeries<3> breathBand;
    DelayLine line[2];          // up to 8.2 s
    DelayPitchShifter shifter[2];
    // Above 48 kHz, what the reads between samples lose at 48 kHz beyond what they lose
    // here, taken from each side after its shifter (the identity at 48 kHz and below,
    // where it does not run).
    Biquad readLoss[2];
    bool readLossRuns = false;
    EnvelopeFollower compressorEnv[2];
    Modulator modulator;
    XorShift32 modulatorRandom{kModulatorSeed};
    XorShift32 breathRandom[2] = {XorShift32{kBreathSeedL}, XorShift32{kBreathSeedR}};
    float gainCoef = 0.0f;   // 0.6 ms, the modulation gain's smoothing
    // Level of the breath noise at this rate: white noise spreads its power up to half the
    // rate, so it is raised at rates above 48 kHz to keep the same level per hertz in the
    // audible band (1 at 48 kHz).
    float noiseGain = 1.0f;
    // The delays read: they glide to new times sample by sample (a delay that jumped once
    // per block would click at every block while a control moves); -1: unset, the next
    // sample snaps to its time.
    float glidedDelayMs[2] = {-1.0f, -1.0f};
    float glideCoef = 0.0f;
    // Per-block envelope coefficients (beginBlock).
    float bodyAttackCoef = 0.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float duckAttackCoef = 0.0f;
    float duckReleaseCoef = 0.0f;

    // The rate-dependent coefficients only (no allocation).
    void setRate(double rate) noexcept;
    // Sizes the lines and shifters and sets the coefficients.
    void prepare(double rate);
    // Every state back to silence, the random sources to their seeds.
    void reset() noexcept;
    // On switching on: lines, shifters and breath filters start afresh; the modulator and
    // the random sources run on.
    void restart() noexcept;
    // Linear reads under "Lo-CPU", the short shifter window of "Low Latency Mode".
    void configure(const EngineParams& s) noexcept;
    // The envelope coefficients of "Whisper Decay", "Whisper Release" and the duck's
    // release, which follows "Reflection Decay".
    void beginBlock(const EngineParams& s) noexcept;

    // One sample of the stage from the wet input. delayMs: each side's delay (the 3D depth
    // scale included); readBlend: 0 cubic .. 1 linear line reads.
    void process(float wetInL, float wetInR, const Detectors& d, const float delayMs[2], float readBlend,
                 const EngineParams& s, float& outL, float& outR) noexcept;

    bool stateIsFinite() const noexcept;

private:
    float breath(int channel, float band, float consonant, float body, const EngineParams& s) noexcept;
    void modulate(float& left, float& right, float consonant, float onset, const EngineParams& s) noexcept;
};

} // namespace radiruzadir::vadorudeda::vst3
