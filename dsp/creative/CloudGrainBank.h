#pragma once
// The Cloud engine's 48 grain slots. A grain is built as one record (CloudGrain) when it
// starts; the bank keeps the slots one array per field, so that the envelopes, progress
// and read positions of all slots are updated by vector instructions on every sample.
//
// A grain's read position is kept as a slot index of the history ring plus a fraction:
// it moves along the recording by the grain's own speed (sign x ratio) per sample,
// whatever the recording does, and keeps its sub-sample resolution however far back it
// reads. Its distance behind the newest recorded sample (the delay) is derived from it
// for the end test.

#include "dsp/creative/ModuleHistory.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// A grain as it starts.
struct CloudGrain
{
    double delayL = 0.0;          // read positions, samples behind the newest recorded sample
    double delayR = 0.0;
    double lengthSamples = 8.0;
    float readStep = 0.0f;        // -direction x ratio: the change of the delay besides time
    float gainL = 0.0f;           // pan gains
    float gainR = 0.0f;
    float amplitude = 1.0f;
    float windowPower = 2.0f;     // power of the sine window (shape 0)
    float attack = 0.15f;         // attack share of the grain (shape 1)
    float releaseStart = 0.65f;
    float releaseCurve = 1.0f;
    std::uint8_t shape = 0;       // 0 sine window, 1 attack/hold/release
    std::int32_t row = 0;         // history row
};

struct CloudGrainBank
{
    static constexpr int kSlots = 48;

    alignas(32) std::int32_t active[kSlots];
    alignas(32) float age[kSlots];           // samples played: the progress is age x phaseStep
    alignas(32) float phaseStep[kSlots];     // 1 / length in samples
    alignas(32) float amplitude[kSlots];
    alignas(32) std::int32_t shape[kSlots];
    alignas(32) float windowPower[kSlots];
    alignas(32) float attackScale[kSlots];   // 1 / (2 x attack share)
    alignas(32) float attack[kSlots];
    alignas(32) float releaseStart[kSlots];
    alignas(32) float releaseScale[kSlots];  // 1 / (1 - releaseStart)
    alignas(32) float releasePower[kSlots];  // 1 + releaseCurve
    alignas(32) std::int32_t indexL[kSlots]; // read positions: ring slot and fraction
    alignas(32) std::int32_t indexR[kSlots];
    alignas(32) float fractionL[kSlots];
    alignas(32) float fractionR[kSlots];
    alignas(32) float speed[kSlots];         // sign x ratio: slots moved along the recording per sample
    alignas(32) float gainL[kSlots];
    alignas(32) float gainR[kSlots];
    alignas(32) std::int32_t row[kSlots];
    alignas(32) std::int32_t unity[kSlots];  // plays at exactly the recorded speed, either way

    CloudGrainBank() noexcept { clear(); }

    // Every slot idle.
    void clear() noexcept;
    // The first idle slot, or -1.
    int firstFree() const noexcept;
    // Whether the eight slots from k (a multiple of 8) are all idle: such groups are
    // skipped.
    bool idle(int k) const noexcept;
    // Starts grain g in a slot; its delays are taken behind `writeIndex`, the next slot a
    // history of `size` slots will write.
    void store(int slot, const CloudGrain& g, std::int32_t writeIndex, std::int32_t size) noexcept;
    // What one sample reads: four tap weights per playing slot and channel (for the
    // samples at index - 1 .. index + 2, which hold the interpolation, the pan gain and
    // the envelope times the amplitude), and which slots play.
    struct Reads
    {
        alignas(32) float weightsL[kSlots * 4];
        alignas(32) float weightsR[kSlots * 4];
        std::uint64_t playing = 0;   // bit k: slot k is read
        std::uint64_t careful = 0;   // bit k: slot k's four samples wrap around the ring's end or
                                     // reach beyond what was written: ModuleHistory::tapsAt reads them
        float envelopeSum = 0.0f;
    };

    // Fills `reads` for the grains' current state in a history (both channels' histories
    // are written together): cubic reads, for grains at the recorded speed moved toward
    // linear reads by linearBlend.
    void prepareReads(float linearBlend, const ModuleHistory& history, Reads& reads) const noexcept;
    // Moves every playing grain on by one sample and ends those whose progress reached 1
    // or whose read left 2 .. size - 3 samples behind where the history writes next (the
    // same slot while `frozen`). Returns how many are still playing.
    std::int32_t advance(const ModuleHistory& history, bool frozen) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
