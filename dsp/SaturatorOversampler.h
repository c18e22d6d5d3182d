#pragma once
// One linear-phase polyphase oversampling stage of the saturator: upsample by F with a
// 64 F + 1 tap Kaiser-windowed low-pass, soft-clip every sub-sample, filter again and
// keep every F-th sample. Interpolation and decimation delay add up to exactly 64
// samples at the input rate, for every F.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct SaturatorOversampler
{
    static constexpr int32_t kMaxFactor = 8;
    static constexpr int32_t kMaxTaps = 64 * kMaxFactor + 1; // 513
    static constexpr int32_t kBranchTaps = 65;
    static constexpr int32_t kUpSize = 256;
    static constexpr int32_t kDownSize = 2048;
    static constexpr int32_t kLatency = 64; // samples at the input rate

    int32_t factor = 1;
    int32_t tapCount = 65;
    int32_t upIndex = 0;   // counts down
    int32_t downIndex = 0; // counts down
    float taps[kMaxTaps] = {};
    float phases[kMaxFactor][kBranchTaps] = {};
    // Every sample is written twice (at i and i + size) so that any window can be read
    // without wrapping.
    float upHistory[2 * kUpSize] = {};
    float downHistory[2 * kDownSize] = {};
    // downHistory mirrored (slot i of either copy at 2 kDownSize - 1 - i), oldest
    // lowest, so that the older half of the decimation window reads forwards.
    float downMirror[2 * kDownSize] = {};

    // Designs the prototype and the branches for F = 1, 2, 4 or 8 (the request rounded
    // down to one of them) and clears the histories. Runs off the audio thread.
    void design(int32_t factor);
    void clearHistories();
    // One input sample in, one out (F > 1 only). drive must be finite and positive.
    float process(float x, float drive);

private:
    template <int32_t F>
    float processAt(float x, float drive);
};

} // namespace radiruzadir::vadorudeda::vst3
