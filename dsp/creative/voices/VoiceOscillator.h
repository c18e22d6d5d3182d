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

    // The same sample in three steps, so that several oscillators compute their sine
    // harmonics together: begin (glide, wave change, phase), harmonics (of up to four
    // oscillators at once, one per lane), finish (waveform, crossfade, phase advance, DC
    // blocker).
    struct Step
    {
        float phase;              // the phase read, 0..1
        float dt;                 // phase increment
        std::int32_t top;         // the highest sine harmonic the waveforms read
        std::int32_t harmonics;   // the highest of them below the limit
    };
    // rows[h][lane] = sin(2 pi h phase) of the lane's oscillator for h up to its step's
    // harmonics, 0 from there up to its top.
    struct HarmonicTable
    {
        alignas(16) float rows[kMaxHarmonic + 1][4];
    };
    Step begin(float freqHz, std::int32_t wave, float phaseOffset) noexcept;
    // A sample that is not heard: the glide and the phase move on as begin and finish move
    // them, so that the oscillator heard again plays in the phase it would have had.
    void advanceSilent(float freqHz) noexcept;
    static void harmonics(const Step* steps, int count, HarmonicTable& table) noexcept;
    float finish(const Step& step, const HarmonicTable& table, int lane) noexcept;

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
    float inverseRate = 1.0f / 48000.0f;

private:
    // The smoothed frequency one sample towards freqHz.
    void glide(float freqHz) noexcept;
    // One lane of a harmonic table: s[h] is harmonic h.
    struct Column
    {
        const float* first;
        float operator[](int h) const { return first[4 * h]; }
    };
    // The waveform w at phase p from the sine harmonics s[1..kMaxHarmonic].
    float shape(std::int32_t w, float p, float dt, Column s) noexcept;
    float noise() noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
