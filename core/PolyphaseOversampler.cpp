#include "PolyphaseOversampler.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr double kKaiserBeta = 8.6;
constexpr double kCutoffAtFactor1 = 0.475;   // cycles per engine sample, times the factor

// Modified Bessel function of the first kind, order 0: power series to 32 terms.
double besselI0(double x) noexcept
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k <= 32; ++k) {
        term *= x * x / (4.0 * k * k);
        sum += term;
    }
    return sum;
}

int quantizedFactor(int requested) noexcept
{
    return requested >= 8 ? 8 : requested >= 4 ? 4 : requested >= 2 ? 2 : 1;
}

// Inner product of n floats, n a multiple of 8, in eight independent lanes.
inline float dot8(const float* a, const float* b, int n) noexcept
{
    float lane[8] = {};
    for (int i = 0; i < n; i += 8)
        for (int k = 0; k < 8; ++k)
            lane[k] += a[i + k] * b[i + k];
    return ((lane[0] + lane[4]) + (lane[1] + lane[5])) + ((lane[2] + lane[6]) + (lane[3] + lane[7]));
}

}   // namespace

void PolyphaseOversampler::prepare(int factor) noexcept
{
    factor_ = quantizedFactor(factor);
    taps_ = 128 * factor_ + 1;
    std::fill(std::begin(prototype_), std::end(prototype_), 0.0f);
    for (auto& branch : branches_)
        std::fill(std::begin(branch), std::end(branch), 0.0f);

    if (factor_ > 1) {
        const int centre = 64 * factor_;
        const double cutoff = kCutoffAtFactor1 / factor_;
        const double i0Beta = besselI0(kKaiserBeta);
        double h[kMaxTaps];
        double sum = 0.0;
        for (int i = 0; i < taps_; ++i) {
            const double d = i - centre;
            const double r = d / centre;
            const double window = besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
            const double sinc = d == 0.0 ? 2.0 * cutoff : std::sin(2.0 * M_PI * cutoff * d) / (M_PI * d);
            h[i] = sinc * window;
            sum += h[i];
        }
        for (int i = 0; i < taps_; ++i)
            prototype_[i] = static_cast<float>(h[i] / sum);
        // Branch i holds every factor-th tap from i, scaled by the factor so that the
        // upsampled signal keeps its level.
        for (int i = 0; i < factor_; ++i)
            for (int j = 0; j < kBranchTaps && i + j * factor_ < taps_; ++j)
                branches_[i][j] = static_cast<float>(factor_) * prototype_[i + j * factor_];
    }
    reset();
}

void PolyphaseOversampler::reset() noexcept
{
    std::fill(std::begin(upHistory_), std::end(upHistory_), 0.0f);
    std::fill(std::begin(downHistory_), std::end(downHistory_), 0.0f);
    upIndex_ = 0;
    downIndex_ = 0;
}

void PolyphaseOversampler::interpolate(float x, float* out) noexcept
{
    if (factor_ == 1) {
        out[0] = x;
        return;
    }
    upIndex_ = (upIndex_ + kUpHistory - 1) & (kUpHistory - 1);
    upHistory_[upIndex_] = x;
    upHistory_[upIndex_ + kUpHistory] = x;
    const float* newestFirst = upHistory_ + upIndex_;
    for (int i = 0; i < factor_; ++i)
        out[i] = dot8(branches_[i], newestFirst, kBranchStride);
}

float PolyphaseOversampler::decimate(const float* in) noexcept
{
    if (factor_ == 1)
        return in[0];
    for (int p = 0; p < factor_; ++p) {
        downIndex_ = (downIndex_ + kDownHistory - 1) & (kDownHistory - 1);
        downHistory_[downIndex_] = in[p];
        downHistory_[downIndex_ + kDownHistory] = in[p];
    }
    // x[k]: k engine samples before the first of the samples just pushed.
    const float* x = downHistory_ + downIndex_ + factor_ - 1;
    const int centre = 64 * factor_;
    const int last = taps_ - 1;
    float lane[8] = {};
    for (int k = 0; k < centre; k += 8)
        for (int l = 0; l < 8; ++l)
            lane[l] += prototype_[k + l] * (x[k + l] + x[last - k - l]);
    const float folded = ((lane[0] + lane[4]) + (lane[1] + lane[5])) + ((lane[2] + lane[6]) + (lane[3] + lane[7]));
    return prototype_[centre] * x[centre] + folded;
}

}   // namespace radiruzadir::vadorudeda::vst3
