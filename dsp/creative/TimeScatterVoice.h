#pragma once
// One voice of the Time Scatter engine: a read head in the history that loops a gated
// grain cycle for as long as it lives, with its own modulation phases, random
// transposition and pan. The engine spawns, moves and releases it.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct TimeScatterVoice
{
    bool active = false;      // the slot plays
    bool releasing = false;   // the envelope falls toward 0; the slot frees itself below 0.0001
    // Samples since the voice started. Voices loop for good: a 64-bit count never wraps.
    std::int64_t age = 0;
    float level = 1.0f;
    float envelope = 0.0f;     // 0..1
    double delay = 0.0;        // read position in samples behind the newest sample
    double prevDelay = 0.0;    // the read position before the last jump, still advancing
    float crossfade = 1.0f;    // 0..1 progress from prevDelay to delay
    float speed = 1.0f;        // smoothed playback speed
    float speedPhase = 0.0f;   // modulation phases 0..1
    float pitchPhase = 0.0f;
    float offsetPhase = 0.0f;
    float wobblePhase = 0.0f;
    float flutterPhase = 0.0f;
    float pitchOffset = 0.0f;  // random transposition in semitones
    float pan = 0.0f;          // -1..1
    float gainL = 0.70710677f, gainR = 0.70710677f;   // equal-power pan gains
    // The transposition whose ratio was computed last, and that ratio.
    float ratioSemitones = 0.0f;
    float ratio = 1.0f;
};

}   // namespace radiruzadir::vadorudeda::vst3
