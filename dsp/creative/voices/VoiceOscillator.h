#pragma once
// One oscillator voice of the Voices synth: 30 band-limited waveforms (polyBLEP edges,
// sums of sine harmonics that leave out every harmonic at or above 0.44 x the rate), a
// glide that follows vibrato quickly and bigger steps slowly, a smoothstep crossfade on
// every wave change, and a DC blocker at the output.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct VoiceOscillator
{
    static constexpr std::int32_t kWaveCount = 30;
    static constexpr std::int32_t kMaxHarmonic = 13;

    // Message thread: coefficients for the engine rate, then reset.
    void prepare(double sampleRate);
    // Phase, frequency, waves, fade, noise and DC state back to the start.
    void reset() noexcept;
    // One sample of wave 0..29 (clamped) at freqHz (clamped to 0 .. 0.44 x the rate);
    // phaseOffset (turns) shifts the phase read.
    float process(float freqHz, std::int32_t wave, float phaseOffset) noexcept;

    double sampleRate = 48000.0;
    float phase = 0.0f;   // 0..1
    float freq = 0.0f;    // smoothed Hz; 0 takes the next frequency at once
    float fastCoef = 0.0f;   // 0.8 ms: within half a semitone (vibrato)
    float slowCoef = 0.0f;   // 8 ms: bigger steps
    std::int32_t wave = -1;   // -1: none yet, the first wave starts without a crossfade
    std::int32_t previousWave = 0;
    std::int32_t fadeRemaining = 0;
    std::int32_t fadeLength = 96;   // max(24, 2 ms)
    float lastRaw = 0.0f;   // DC blocker
    float output = 0.0f;
    std::uint32_t noiseState = 0x4d595df4u;
    float dcPole = 0.9955f;
    float harmonicLimit = 21120.0f;   // 0.44 x the rate

private:
    // The waveform w at phase p from the sine harmonics s[1..kMaxHarmonic].
    float shape(std::int32_t w, float p, float dt, const float* s) noexcept;
    float noise() noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
