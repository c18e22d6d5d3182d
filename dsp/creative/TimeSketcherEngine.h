#pragma once
// The Time Sketcher of type 1: a granular re-reader of the recent past. The rack prepares
// it (12000 ms of history), resets it only with its own reset, computes its controls from
// the "Time Sketcher" settings every sample and calls process while the engine runs. Its
// pitch arrives already limited to the pitch shifters' range (plus or minus 24 semitones).
//
// Not built yet: until the engine's own algorithm arrives it is a module that stays
// switched off: its output is silence.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct TimeSketcherEngine
{
    double sampleRate = 48000.0;
    float historyMs = 12000.0f;

    // Message thread, processing stopped; ends in reset.
    void prepare(double sampleRate, float historyMs);
    void reset() noexcept;
    // Sets the interpolation target of both pitch shifters (the rack passes "Lo-CPU").
    void setLinearInterpolation(bool linear) noexcept;
    // One stereo sample.
    void process(float inL, float inR, float sizeMs, float density, float attackMs, float hold, float decay,
                 float position, float scatter, float randomness, float pitchSemitones, float direction,
                 float spread, float inputLevel, float onset, float follow, float pulseDepth, float pulseRateHz,
                 float pitchBlend, std::int32_t grainCount, bool freeze, bool lowLatency, bool longHistory,
                 float* outL, float* outR) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
