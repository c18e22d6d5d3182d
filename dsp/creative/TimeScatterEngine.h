#pragma once
// The second Time Sketcher engine ("Time Scatter Type 2") of the creative rack: a
// multi-voice history player. The rack prepares it (16500 ms of history), applies a
// whole TimeScatterParams record and writes `tempo` on every settings application,
// resets it when it is switched on and calls process with one sample at a time.
//
// Not built yet: until the engine's own algorithm arrives it is a module that stays
// switched off: its output is silence.

#include "dsp/creative/TimeScatterParams.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct TimeScatterEngine
{
    double sampleRate = 48000.0;   // at least 8000
    float historyMs = 16500.0f;
    float tempo = 120.0f;          // beats per minute, written by the rack after apply
    TimeScatterParams params;

    // Message thread, processing stopped; ends in reset.
    void prepare(double sampleRate, float historyMs);
    void reset() noexcept;
    // Copies and clamps the record; never resets.
    void apply(const TimeScatterParams& record) noexcept;
    // count samples; nothing for null outputs or count <= 0. A null input reads as
    // silence; monoInput feeds the left input to both channels.
    void process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count,
                 bool monoInput) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
