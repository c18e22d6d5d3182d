#include "dsp/SaturatorOversampler.h"

#include "dsp/SoftClip.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <numbers>

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>
#endif

namespace radiruzadir::vadorudeda::vst3 {

namespace {

// Zeroth-order modified Bessel function of the first kind, 33 terms of its series.
double besselI0(double x)
{
    double term = 1.0;
    double sum = 1.0;
    const double x2 = x * x;
    for (int k = 1; k <= 32; ++k) {
        term *= x2 / (4.0 * k * k);
        sum += term;
    }
    return sum;
}

#if defined(__AVX2__) && defined(__FMA__)
float horizontalSum(__m256 v)
{
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}
#endif

#if !(defined(__AVX2__) && defined(__FMA__))
// sum over j = 0..63 of a[j] * b[j]
float dot64(const float* a, const float* b)
{
    float acc = 0.0f;
    for (int j = 0; j < 64; ++j)
        acc += a[j] * b[j];
    return acc;
}
#endif

// taps[m] s[m] + sum over j < m of taps[j] (s[j] + back[j]), where back[j] = s[2m - j]
// (the window's older half read forwards from the mirrored history), with s[0] taken
// as `s0` instead of from memory (it is stored only afterwards); m is a multiple of 16.
template <int m>
float symmetricDot(const float* taps, const float* s, const float* back, float s0)
{
#if defined(__AVX2__) && defined(__FMA__)
    __m256 acc0 = _mm256_setzero_ps();
    __m256 acc1 = _mm256_setzero_ps();
#pragma GCC unroll 16
    for (int j = 0; j < m; j += 16) {
        __m256 front0 = _mm256_loadu_ps(s + j);
        if (j == 0)
            front0 = _mm256_blend_ps(front0, _mm256_set1_ps(s0), 1);
        acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(taps + j), _mm256_add_ps(front0, _mm256_loadu_ps(back + j)), acc0);
        acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(taps + j + 8),
                               _mm256_add_ps(_mm256_loadu_ps(s + j + 8), _mm256_loadu_ps(back + j + 8)), acc1);
    }
    return taps[m] * s[m] + horizontalSum(_mm256_add_ps(acc0, acc1));
#else
    float acc = taps[m] * s[m] + taps[0] * (s0 + back[0]);
    for (int j = 1; j < m; ++j)
        acc += taps[j] * (s[j] + back[j]);
    return acc;
#endif
}

#if defined(__AVX2__) && defined(__FMA__)
// The four sums a + b + c + d of the lanes of four vectors, each summed as
// horizontalSum sums one: (lane 0 + lane 2) + (lane 1 + lane 3) of its two halves added.
[[gnu::always_inline]] inline __m128 horizontalSums(__m256 a, __m256 b, __m256 c, __m256 d)
{
    const auto halves = [](__m256 v) { return _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1)); };
    const __m128 ha = halves(a), hb = halves(b), hc = halves(c), hd = halves(d);
    // lanes: a0+a2 b0+b2 a1+a3 b1+b3, and the same of c and d
    const __m128 ab = _mm_add_ps(_mm_unpacklo_ps(ha, hb), _mm_unpackhi_ps(ha, hb));
    const __m128 cd = _mm_add_ps(_mm_unpacklo_ps(hc, hd), _mm_unpackhi_ps(hc, hd));
    return _mm_add_ps(_mm_movelh_ps(ab, cd), _mm_movehl_ps(cd, ab));
}

// Four consecutive phases of the interpolator at once, each clipped: per lane the
// arithmetic of phases[p][0] x + dot64(phases[p] + 1, older) and softClip(drive u) / drive
// in the same order, so each lane equals the phase worked out alone. Rows past the
// factor hold zeros and give lanes nobody reads.
[[gnu::always_inline]] inline __m128 clipFour(const float (*rows)[SaturatorOversampler::kBranchTaps], const float* older, float x, float drive)
{
    __m256 sums[4];
    for (int q = 0; q < 4; ++q) {
        const float* a = rows[q] + 1;
        __m256 acc0 = _mm256_setzero_ps();
        __m256 acc1 = _mm256_setzero_ps();
        for (int j = 0; j < 64; j += 16) {
            acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + j), _mm256_loadu_ps(older + j), acc0);
            acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + j + 8), _mm256_loadu_ps(older + j + 8), acc1);
        }
        sums[q] = _mm256_add_ps(acc0, acc1);
    }
    const __m128 first = _mm_setr_ps(rows[0][0], rows[1][0], rows[2][0], rows[3][0]);
    const __m128 u = _mm_fmadd_ps(first, _mm_set1_ps(x), horizontalSums(sums[0], sums[1], sums[2], sums[3]));
    const __m128 d = _mm_set1_ps(drive);
    // softClip lane by lane; a NaN stays NaN through the clamp as it does in std::clamp.
    __m128 v = _mm_mul_ps(d, u);
    v = _mm_min_ps(_mm_set1_ps(3.0f), _mm_max_ps(_mm_set1_ps(-3.0f), v));
    const __m128 v2 = _mm_mul_ps(v, v);
    const __m128 numerator = _mm_mul_ps(_mm_add_ps(v2, _mm_set1_ps(27.0f)), v);
    const __m128 denominator = _mm_fmadd_ps(v2, _mm_set1_ps(9.0f), _mm_set1_ps(27.0f));
    return _mm_div_ps(_mm_div_ps(numerator, denominator), d);
}
#endif

} // namespace

void SaturatorOversampler::design(int32_t requested)
{
    factor = requested >= 8 ? 8 : requested >= 4 ? 4 : requested >= 2 ? 2 : 1;
    std::fill(std::begin(taps), std::end(taps), 0.0f);
    for (auto& row : phases)
        std::fill(std::begin(row), std::end(row), 0.0f);
    tapCount = 64 * factor + 1;

    if (factor > 1) {
        const int n = tapCount;
        const double m = 32.0 * factor; // centre tap
        const double beta = 8.6;
        const double k0 = besselI0(beta);
        const double fc = 0.45 / factor; // cycles per sub-sample
        double prototype[kMaxTaps];
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const double d = i - m;
            const double r = std::max(0.0, 1.0 - (d / m) * (d / m));
            const double window = besselI0(beta * std::sqrt(r)) / k0;
            const double sinc = d == 0.0 ? 2.0 * fc : std::sin(2.0 * std::numbers::pi * fc * d) / (std::numbers::pi * d);
            prototype[i] = sinc * window;
            sum += prototype[i];
        }
        for (int i = 0; i < n; ++i)
            taps[i] = static_cast<float>(prototype[i] / sum);
        for (int p = 0; p < factor; ++p)
            for (int j = 0; j < kBranchTaps && p + j * factor < n; ++j)
                phases[p][j] = static_cast<float>(factor) * taps[p + j * factor];
    }
    clearHistories();
}

void SaturatorOversampler::clearHistories()
{
    std::fill(std::begin(upHistory), std::end(upHistory), 0.0f);
    std::fill(std::begin(downHistory), std::end(downHistory), 0.0f);
    std::fill(std::begin(downMirror), std::end(downMirror), 0.0f);
    upIndex = 0;
}

template <int32_t F>
float SaturatorOversampler::processAt(float x, float drive)
{
    constexpr int32_t m = 32 * F; // the decimation filter's centre tap
    const float* older = upHistory + upIndex; // older[j] = input j + 1 samples ago
    alignas(16) float clipped[kMaxFactor];
#if defined(__AVX2__) && defined(__FMA__)
    // The newest input and this period's first clipped sub-sample are used from
    // registers: reading them back right after storing them would stall the vector loads.
    for (int p = 0; p < F; p += 4)
        _mm_store_ps(clipped + p, clipFour(phases + p, older, x, drive));
#else
    for (int p = 0; p < F; ++p) {
        const float u = phases[p][0] * x + dot64(phases[p] + 1, older);
        clipped[p] = softClip(drive * u) / drive;
    }
#endif

    // s[k]: the sub-sample of age F - 1 + k once this period's F are pushed, so s[0] is
    // this period's first sub-sample; back[j] = s[2m - j] in the mirrored history.
    const int32_t base = (downIndex - F) & (kDownSize - 1);
    const float* s = downHistory + base + F - 1;
    const float* back = downMirror + 2 * kDownSize - base - F - 2 * m;
    const float y = symmetricDot<m>(taps, s, back, clipped[0]);

    upIndex = (upIndex + kUpSize - 1) & (kUpSize - 1);
    upHistory[upIndex] = x;
    upHistory[upIndex + kUpSize] = x;
    // downIndex stays a multiple of the factor, so the period's sub-samples fill the F
    // slots below it, newest lowest, without a wrap; the mirror takes them oldest lowest.
    downIndex = base;
    float* mirror = downMirror + kDownSize - base - F;
#if defined(__AVX2__) && defined(__FMA__)
    if constexpr (F == 2) {
        for (int32_t k : {base, base + kDownSize}) {
            downHistory[k] = clipped[1];
            downHistory[k + 1] = clipped[0];
        }
        for (float* to : {mirror, mirror + kDownSize}) {
            to[0] = clipped[0];
            to[1] = clipped[1];
        }
    } else {
        for (int p = 0; p < F; p += 4) {
            const __m128 period = _mm_load_ps(clipped + p);
            const __m128 reversed = _mm_shuffle_ps(period, period, _MM_SHUFFLE(0, 1, 2, 3));
            _mm_storeu_ps(downHistory + base + F - 4 - p, reversed);
            _mm_storeu_ps(downHistory + base + F - 4 - p + kDownSize, reversed);
            _mm_storeu_ps(mirror + p, period);
            _mm_storeu_ps(mirror + p + kDownSize, period);
        }
    }
#else
    for (int p = 0; p < F; ++p) {
        downHistory[base + F - 1 - p] = clipped[p];
        downHistory[base + F - 1 - p + kDownSize] = clipped[p];
        mirror[p] = clipped[p];
        mirror[p + kDownSize] = clipped[p];
    }
#endif
    return y;
}

float SaturatorOversampler::process(float x, float drive)
{
    if (factor == 8)
        return processAt<8>(x, drive);
    if (factor == 4)
        return processAt<4>(x, drive);
    return processAt<2>(x, drive);
}

} // namespace radiruzadir::vadorudeda::vst3
