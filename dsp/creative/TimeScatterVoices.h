#pragma once
// The 16 voice slots of the Time Scatter engine. A voice is a read head in the history
// that loops a gated grain cycle for as long as it lives, with its own modulation
// phases, random transposition and pan. The slots are held as parallel arrays (one entry
// per slot) so that the engine moves all of them at once; flags are 0 or 1.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct TimeScatterVoices
{
    static constexpr int kSlots = 16;

    alignas(32) float active[kSlots] = {};      // the slot plays
    alignas(32) float releasing[kSlots] = {};   // falling toward 0; the slot frees itself below 0.0001
    // Samples since the voice started, to find the oldest. Voices loop for good: a 64-bit
    // count never wraps.
    alignas(32) std::int64_t age[kSlots] = {};
    // Where the voice stands in its grain cycle, in samples: its age modulo the cycle.
    alignas(32) double grainPosition[kSlots] = {};
    alignas(32) float level[kSlots] = {};
    alignas(32) float envelope[kSlots] = {};     // 0..1
    alignas(32) double delay[kSlots] = {};       // read position in samples behind the newest sample
    alignas(32) double prevDelay[kSlots] = {};   // the read position before the last jump, still advancing
    alignas(32) float crossfade[kSlots] = {};    // 0..1 progress from prevDelay to delay
    alignas(32) float speed[kSlots] = {};        // smoothed playback speed
    alignas(32) float speedPhase[kSlots] = {};   // modulation phases 0..1
    alignas(32) float pitchPhase[kSlots] = {};
    alignas(32) float offsetPhase[kSlots] = {};
    alignas(32) float wobblePhase[kSlots] = {};
    alignas(32) float flutterPhase[kSlots] = {};
    alignas(32) float pitchOffset[kSlots] = {};  // random transposition in semitones
    alignas(32) float pan[kSlots] = {};          // -1..1
    alignas(32) float gainL[kSlots] = {};        // equal-power pan gains
    alignas(32) float gainR[kSlots] = {};

    bool plays(int k) const noexcept { return active[k] != 0.0f && releasing[k] == 0.0f; }
};

}   // namespace radiruzadir::vadorudeda::vst3
