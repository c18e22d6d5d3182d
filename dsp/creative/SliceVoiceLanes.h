#pragma once
// What Slice Repeat's voices read and move on every sample, one array per value over the
// voice slots, so that the sample's work for four voices at a time runs side by side:
// the gate, the read places and their bounds, the fade at the history's ends, the gains,
// the cubic weights and the progress through the repeat. What follows for each voice
// (fetching its four samples and adding them into the sum) stays one voice after
// another, in slot order, so that the sum is added up as before.
//
// The arithmetic is that of one voice worked out alone, step for step: its file is built
// without contracting a multiply and an add into one (a contraction would move the last
// bit), and the two steps that the one-voice arithmetic fuses are fused by hand.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct SliceVoiceLanes
{
    static constexpr int kVoices = 16;

    alignas(32) double phase[kVoices];           // 0..1 within the current repeat
    alignas(32) double lengthSamples[kVoices];
    alignas(32) double baseDelay[kVoices];       // read distance behind the newest sample at the trigger
    alignas(32) double phaseStep[kVoices];       // progress per sample
    alignas(32) float offsetL[kVoices];          // extra read distance per channel, samples
    alignas(32) float offsetR[kVoices];
    alignas(32) float fadeInScale[kVoices];      // reciprocals of the gate's fade shares
    alignas(32) float fadeOutScale[kVoices];
    alignas(32) float gain[kVoices];             // level x repeatGain x decayFactor
    alignas(32) float gainL[kVoices];            // the pan's gains
    alignas(32) float gainR[kVoices];
    alignas(32) std::int32_t active[kVoices];    // 1 while the slot plays, else 0
    alignas(32) std::int32_t elapsed[kVoices];   // samples since the trigger
    alignas(32) std::int32_t startDelay[kVoices];   // samples before the voice sounds
    alignas(32) std::int32_t direction[kVoices];    // +1 forward, -1 reverse
    alignas(32) std::int32_t row[kVoices];          // the history row it reads

    // What one sample's work leaves for the voices' reads, bit i for slot i.
    struct Work
    {
        alignas(32) float weights[kVoices][8];   // the left four cubic weights, then the right, with the gains
        alignas(16) std::int32_t slotL[kVoices];   // the slots of the reads (ModuleHistory::tapsAt)
        alignas(16) std::int32_t slotR[kVoices];
        alignas(16) std::int32_t fetchL[kVoices];  // the slots to prefetch, a few on in the voice's direction
        alignas(16) std::int32_t fetchR[kVoices];
        std::uint32_t reads = 0;      // voices that add into the sum
        std::uint32_t directL = 0;    // reads whose four samples lie side by side, all written
        std::uint32_t directR = 0;
        std::uint32_t outside = 0;    // voices whose read places left the history: they end
        std::uint32_t wrapped = 0;    // voices whose progress reached the end of the repeat
        std::int32_t sounding = 0;    // voices whose gate and edge fades give more than 1e-5
    };

    // The values that every voice of the sample shares.
    struct Shared
    {
        const float* gateCurve;   // the gate's fade curve, at curvePoints + 1 points
        float curvePoints;
        float gate;               // sounding share of a repeat
        double last;              // the last readable place, size - 3
        double writeIndex;        // the history's next slot
        double size;              // the history's slots
        std::int32_t slots;       // the same, counted
        std::int32_t newest;      // the history's next slot, counted
        std::int32_t written;     // how many of the newest slots were written since the last clear
        std::int32_t fetchAhead;  // ModuleHistory::kFetchAhead
    };

    // Slot i as a voice that has not started.
    void clear(int i) noexcept;
    // One sample on for every playing voice's count of samples; the voices past their
    // start delay, bit i for slot i.
    std::uint32_t countElapsed() noexcept;
    // The sample's work for the voices of `live` (past their start delay), in `work`: their
    // gates, read places, ends, gains and weights, and their progress moved on (not for the
    // voices that end outside the history).
    void shape(std::uint32_t live, const Shared& shared, Work& work) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
