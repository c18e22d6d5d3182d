// Linear-phase polyphase resampler between the host rate and F times the host rate
// (F = 1, 2, 4 or 8): a Kaiser-windowed sinc prototype of 128 F + 1 taps (beta 8.6,
// cutoff 0.475 / F cycles per engine sample, unity gain at DC). Interpolation and
// decimation each delay by 64 host samples; a round trip by exactly 128. Both
// histories are stored twice so that every inner product reads contiguous memory.
#pragma once

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class PolyphaseOversampler
{
public:
    static constexpr int kMaxFactor = 8;
    static constexpr int kMaxTaps = 128 * kMaxFactor + 1;   // 1025
    static constexpr int kBranchTaps = 129;
    static constexpr int kBranchStride = 136;   // 129 taps padded with zeros to whole SIMD lanes
    static constexpr int kUpHistory = 256;
    static constexpr int kDownHistory = 2048;

    PolyphaseOversampler() noexcept { prepare(1); }

    // Designs the filter for a factor (quantised to 1, 2, 4 or 8) and clears the histories.
    void prepare(int factor) noexcept;
    // Clears both histories; the filter stays.
    void reset() noexcept;

    // One host-rate sample in, factor() engine-rate samples out.
    void interpolate(float x, float* out) noexcept;
    // factor() engine-rate samples in, one host-rate sample out.
    float decimate(const float* in) noexcept;

    // count host-rate samples in (null: silence; non-finite samples enter as 0),
    // count x factor() engine-rate samples out.
    void interpolateBlock(const float* in, int count, float* out) noexcept;
    // count x factor() engine-rate samples in, count host-rate samples out.
    void decimateBlock(const float* in, int count, float* out) noexcept;

    int factor() const noexcept { return factor_; }
    int taps() const noexcept { return taps_; }
    // The prototype low-pass filter h[0..taps()-1].
    const float* prototype() const noexcept { return prototype_; }

private:
    std::int32_t factor_ = 1;
    std::int32_t taps_ = 129;
    std::int32_t upIndex_ = 0;
    std::int32_t downIndex_ = 0;
    alignas(32) float prototype_[kMaxTaps] = {};
    alignas(32) float branches_[kMaxFactor][kBranchStride] = {};
    alignas(32) float upHistory_[2 * kUpHistory] = {};
    alignas(32) float downHistory_[2 * kDownHistory] = {};
};

}   // namespace radiruzadir::vadorudeda::vst3
