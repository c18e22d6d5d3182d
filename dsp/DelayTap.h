#pragma once
// Reads of a DelayLine at fixed delays, each scaled by a fixed gain. The interpolation
// weights of the cubic and of the linear read are worked out once, when the delay is
// set, so that a read costs one four-sample dot product instead of the position search
// and the polynomial of DelayLine::read. The result equals
// gain x line.read(delayMs, blend) within rounding, old contents included: a slot not
// written since the line was last cleared reads as 0.
//
// The weights depend on the line's rate and size: set the taps again after the line was
// prepared.

#include "dsp/DelayLine.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace radiruzadir::vadorudeda::vst3 {

// How the reads of one sample blend their cubic and linear results (DelayLine::read's
// rule: above 0.9999 linear, below 0.0001 or NaN cubic, else the blend).
struct TapBlend
{
    enum Mode : std::uint8_t { Cubic = 0, Linear = 1, Blended = 2 };
    Mode mode = Cubic;
    float blend = 0.0f;

    static TapBlend of(float blend)
    {
        if (blend > 0.9999f)
            return {Linear, blend};
        if (!(blend >= 0.0001f))
            return {Cubic, blend};
        return {Blended, blend};
    }
};

struct DelayTap
{
    // A tap below two samples of delay reads through DelayLine::read.
    static constexpr std::int32_t kNotDirect = std::numeric_limits<std::int32_t>::max();

    float delayMs = 0.0f;
    float gain = 0.0f;
    // The four samples ym1, y0, y1, y2 lie `back`, back - 1, back - 2 and back - 3 slots
    // before the write position; all four are heard once `back` slots were written.
    std::int32_t back = kNotDirect;
    // gain x the Catmull-Rom weights (TapBlend::Cubic) and gain x (0, 1 - t, t, 0)
    // (TapBlend::Linear) of ym1, y0, y1, y2.
    alignas(16) float weight[2][4] = {};

    void set(const DelayLine& line, float ms, float g)
    {
        delayMs = ms;
        gain = g;
        back = kNotDirect;
        const std::int32_t n = line.size();
        if (n == 0 || !std::isfinite(ms))
            return;
        double d = static_cast<double>(ms) * line.sampleRate * 0.001;
        const double maxD = static_cast<double>(n - 4);
        d = d < 0.0 ? 0.0 : (d > maxD ? maxD : d);
        if (d < 2.0)
            return;
        // Read between the sample floor(d) writes old (y1) and the one before it (y0),
        // at t = 1 - frac(d) from y0; a whole delay gives t = 1, which is y1 itself.
        const double whole = std::floor(d);
        const float t = static_cast<float>(1.0 - (d - whole));
        back = static_cast<std::int32_t>(whole) + 3;
        float* cubic = weight[TapBlend::Cubic];
        float* linear = weight[TapBlend::Linear];
        cubic[0] = g * (((-0.5f * t + 1.0f) * t - 0.5f) * t);
        cubic[1] = g * ((1.5f * t - 2.5f) * t * t + 1.0f);
        cubic[2] = g * (((-1.5f * t + 2.0f) * t + 0.5f) * t);
        cubic[3] = g * ((0.5f * t - 0.5f) * t * t);
        linear[0] = 0.0f;
        linear[1] = g * (1.0f - t);
        linear[2] = g * t;
        linear[3] = 0.0f;
    }

    // The four weighted samples of this read; their sum is the read.
    [[gnu::always_inline]] __m128 lanes(const DelayLine& line, TapBlend b) const
    {
        if (line.written < back) [[unlikely]] {
            if (back == kNotDirect || !line.zeroedLazily)
                return _mm_set_ss(gain * line.read(delayMs, b.blend));
            return _mm_mul_ps(heard(four(line), back, line.written), weights(b));
        }
        return _mm_mul_ps(four(line), weights(b));
    }

    // The four samples ym1, y0, y1, y2 as the line holds them.
    [[gnu::always_inline]] __m128 four(const DelayLine& line) const
    {
        const std::int32_t start = line.writeIndex - back;
        const float* p = line.buffer.data();
        // At least two samples back, so a read that does not wrap never reaches the
        // write position.
        return start >= 0 ? _mm_loadu_ps(p + start) : wrappedFour(p, start + line.size(), line.size());
    }

    // Those of the four samples of a tap `back` slots back that were not written among
    // the `written` most recent slots, as zeros.
    [[gnu::always_inline]] static __m128 heard(__m128 y, std::int32_t back, std::int32_t written)
    {
        const __m128i age = _mm_setr_epi32(back - 1, back - 2, back - 3, back - 4);
        return _mm_and_ps(y, _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(written), age)));
    }

    [[gnu::always_inline]] float read(const DelayLine& line, TapBlend b) const
    {
        return horizontalSum(lanes(line, b));
    }

    // Eight reads of consecutive samples in Cubic or Linear mode, each as read gives it
    // (to the bit) where the line holds the four samples: those of the k-th start at
    // p + k.
    [[gnu::always_inline]] __m256 readsOfEight(const float* p, TapBlend::Mode mode) const
    {
        const float* w = weight[mode];
        const __m256 m0 = roundedProduct(_mm256_loadu_ps(p), _mm256_broadcast_ss(w));
        const __m256 m1 = roundedProduct(_mm256_loadu_ps(p + 1), _mm256_broadcast_ss(w + 1));
        const __m256 m2 = roundedProduct(_mm256_loadu_ps(p + 2), _mm256_broadcast_ss(w + 2));
        const __m256 m3 = roundedProduct(_mm256_loadu_ps(p + 3), _mm256_broadcast_ss(w + 3));
        return _mm256_add_ps(_mm256_add_ps(m0, m2), _mm256_add_ps(m1, m3));
    }

    // A product rounded on its own: the compiler may not fuse it into the sum it feeds.
    [[gnu::always_inline]] static __m256 roundedProduct(__m256 a, __m256 b)
    {
        __m256 p = _mm256_mul_ps(a, b);
        asm("" : "+x"(p));
        return p;
    }

    [[gnu::always_inline]] __m128 weights(TapBlend b) const
    {
        if (b.mode != TapBlend::Blended) [[likely]]
            return _mm_load_ps(weight[b.mode]);
        const __m128 c = _mm_load_ps(weight[TapBlend::Cubic]);
        return _mm_fmadd_ps(_mm_sub_ps(_mm_load_ps(weight[TapBlend::Linear]), c), _mm_set1_ps(b.blend), c);
    }

    static __m128 wrappedFour(const float* p, std::int32_t start, std::int32_t n)
    {
        const std::int32_t i1 = start + 1 < n ? start + 1 : start + 1 - n;
        const std::int32_t i2 = start + 2 < n ? start + 2 : start + 2 - n;
        const std::int32_t i3 = start + 3 < n ? start + 3 : start + 3 - n;
        return _mm_setr_ps(p[start], p[i1], p[i2], p[i3]);
    }

    static float horizontalSum(__m128 v)
    {
        const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));
        return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
    }
};

// Up to N taps on one line whose reads are summed (early reflections). While every tap
// can be read directly, the sum runs without the checks of each DelayTap::lanes.
template <int N>
struct DelayTapSet
{
    DelayTap taps[N];
    std::int32_t longestBack = DelayTap::kNotDirect;   // the largest `back` of the taps set

    // Taps 0 .. count - 1 at ms[j] with gains[j].
    void set(const DelayLine& line, int count, const float* ms, const float* gains)
    {
        longestBack = 0;
        for (int j = 0; j < count; ++j) {
            taps[j].set(line, ms[j], gains[j]);
            longestBack = taps[j].back > longestBack ? taps[j].back : longestBack;
        }
    }

    // The sum of the reads of taps from .. to - 1 (all set), as four lanes.
    [[gnu::always_inline]] __m128 sum(const DelayLine& line, int from, int to, TapBlend b) const
    {
        __m128 acc = _mm_setzero_ps();
        const std::int32_t w = line.writeIndex;
        // Slow: a tap reads through DelayLine::read, reads samples not yet written, or
        // wraps around the end of the buffer.
        if (line.written < longestBack || w < longestBack) [[unlikely]] {
            if (line.zeroedLazily && w >= longestBack)
                return unwrittenAsZeros(line, from, to, b);
            for (int j = from; j < to; ++j)
                acc = _mm_add_ps(acc, taps[j].lanes(line, b));
            return acc;
        }
        const float* newest = line.buffer.data() + w;
        if (b.mode != TapBlend::Blended) [[likely]] {
            for (int j = from; j < to; ++j)
                acc = _mm_fmadd_ps(_mm_loadu_ps(newest - taps[j].back), _mm_load_ps(taps[j].weight[b.mode]), acc);
        } else {
            for (int j = from; j < to; ++j)
                acc = _mm_fmadd_ps(_mm_loadu_ps(newest - taps[j].back), taps[j].weights(b), acc);
        }
        return acc;
    }

private:
    // The sum of a line zeroed lazily, whose taps do not wrap: the slots not written
    // since as zeros, in the arithmetic of the sum over written slots.
    __m128 unwrittenAsZeros(const DelayLine& line, int from, int to, TapBlend b) const
    {
        __m128 acc = _mm_setzero_ps();
        const float* newest = line.buffer.data() + line.writeIndex;
        for (int j = from; j < to; ++j) {
            const __m128 y = DelayTap::heard(_mm_loadu_ps(newest - taps[j].back), taps[j].back, line.written);
            acc = _mm_fmadd_ps(y, taps[j].weights(b), acc);
        }
        return acc;
    }
};

} // namespace radiruzadir::vadorudeda::vst3
