#include "PolyphaseOversampler.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <immintrin.h>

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

inline float horizontalSum(__m256 v) noexcept
{
    const __m128 quad = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 pair = _mm_add_ps(quad, _mm_movehl_ps(quad, quad));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 0x55)));
}

// Inner product of n floats, n a multiple of 8, with four independent accumulators so
// that the multiply-adds do not wait for each other.
inline float dot(const float* a, const float* b, int n) noexcept
{
    __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
    __m256 acc2 = _mm256_setzero_ps(), acc3 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), acc0);
        acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8), acc1);
        acc2 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 16), _mm256_loadu_ps(b + i + 16), acc2);
        acc3 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 24), _mm256_loadu_ps(b + i + 24), acc3);
    }
    for (; i < n; i += 8)
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), acc0);
    return horizontalSum(_mm256_add_ps(_mm256_add_ps(acc0, acc1), _mm256_add_ps(acc2, acc3)));
}

// The symmetric filter h of 2c + 1 taps on x: h[c] x[c] + sum over k < c of
// h[k] (x[k] + x[2c - k]); c a multiple of 16.
inline float foldedDot(const float* h, const float* x, int c) noexcept
{
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const float* mirror = x + 2 * c;   // x[2c - k] for k = 0 is mirror[0]
    __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
    for (int k = 0; k < c; k += 16) {
        const __m256 tail0 = _mm256_permutevar8x32_ps(_mm256_loadu_ps(mirror - k - 7), reverse);
        const __m256 tail1 = _mm256_permutevar8x32_ps(_mm256_loadu_ps(mirror - k - 15), reverse);
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(h + k), _mm256_add_ps(_mm256_loadu_ps(x + k), tail0), acc0);
        acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(h + k + 8), _mm256_add_ps(_mm256_loadu_ps(x + k + 8), tail1), acc1);
    }
    return h[c] * x[c] + horizontalSum(_mm256_add_ps(acc0, acc1));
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
        out[i] = dot(branches_[i], newestFirst, kBranchStride);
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
    return foldedDot(prototype_, x, 64 * factor_);
}

void PolyphaseOversampler::interpolateBlock(const float* in, int count, float* out) noexcept
{
    for (int i = 0; i < count; ++i) {
        const float x = in ? in[i] : 0.0f;
        interpolate(std::isfinite(x) ? x : 0.0f, out + i * factor_);
    }
}

void PolyphaseOversampler::decimateBlock(const float* in, int count, float* out) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = decimate(in + i * factor_);
}

}   // namespace radiruzadir::vadorudeda::vst3
