#pragma once
// One channel of a creative module's long recording, read back at fractional positions.
// Row 0 holds the input itself; rows 1 to 3 hold the input through three parallel
// one-pole low-passes (cut-offs at 32 %, 22 % and 12 % of the rate, never below 80 Hz),
// so that a read playing faster than the recording can pick a darker row and alias less.
//
// Positions are given as a delay in samples behind the write position (1 would be the
// newest sample; reads are limited to 2 .. size - 3). They are taken in double precision
// so that a long history keeps its sub-sample resolution, and every index is wrapped.
//
// The history counts how many of its newest slots were written since it was last
// cleared; older slots read as 0. Clearing therefore costs nothing: the engines clear
// their histories, seconds long, whenever they are switched on, on the audio thread.

#include <immintrin.h>

#include "dsp/SampleBuffer.h"

#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

struct ModuleHistory
{
    static constexpr std::int32_t kRows = 4;
    static constexpr std::int32_t kMinSize = 64;
    static constexpr std::int32_t kFetchAhead = 48;   // slots ahead of a moving read to prefetch

    SampleBuffer rows[kRows];
    float lowpassState[3] = {};
    float lowpassCoef[3] = {};
    std::int32_t writeIndex = 0;   // next slot to be written
    std::int32_t size = 0;         // slots per row; 0 before prepare
    std::int32_t written = 0;      // how many of the newest slots were written since the last clear

    // Allocates max(slots, 64) zeros per row. Message thread.
    void prepare(double sampleRate, std::int32_t slots);
    // Nothing counts as written any more (every slot reads as 0) and the low-pass states
    // are zeroed; writing restarts at slot 0.
    void clear() noexcept;
    // Stores one sample in every row; nothing before prepare.
    void write(float x) noexcept
    {
        if (size == 0)
            return;
        const auto i = static_cast<std::size_t>(writeIndex);
        rows[0][i] = x;
        for (int k = 0; k < 3; ++k) {
            lowpassState[k] += (x - lowpassState[k]) * lowpassCoef[k];
            rows[k + 1][i] = lowpassState[k];
        }
        if (++writeIndex >= size)
            writeIndex = 0;
        if (written < size)
            ++written;
    }
    // The sample `delay` slots behind the write position in row clamp(row, 0, 3); 0 while
    // the history holds fewer than 5 slots.
    float readLinear(double delay, std::int32_t row) const noexcept
    {
        std::int32_t index;
        float fraction;
        return locate(delay, index, fraction) ? linearAt(index, fraction, clampRow(row)) : 0.0f;
    }
    // The same read through the cubic polynomial that passes through the four
    // neighbouring samples.
    float readCubic(double delay, std::int32_t row) const noexcept
    {
        std::int32_t index;
        float fraction;
        return locate(delay, index, fraction) ? cubicAt(index, fraction, clampRow(row)) : 0.0f;
    }

    // The same reads at a position given as a slot index (0..size-1) and a fraction
    // (0..1) toward the next newer slot, for readers that keep their own positions; the
    // row must be 0..3 and the history must hold at least 5 slots.
    float linearAt(std::int32_t index, float fraction, std::int32_t row) const noexcept
    {
        const __m128 terms = _mm_mul_ps(tapsAt(index, row), _mm_setr_ps(0.0f, 1.0f - fraction, fraction, 0.0f));
        return sumLanes(terms);
    }
    float cubicAt(std::int32_t index, float fraction, std::int32_t row) const noexcept
    {
        return sumLanes(_mm_mul_ps(tapsAt(index, row), cubicWeights(fraction)));
    }

    // The weights of the four samples of tapsAt for the cubic read at `fraction`: the
    // Lagrange polynomials through -1, 0, 1 and 2 (the polynomial through the four
    // samples, evaluated between the middle two).
    static __m128 cubicWeights(float fraction) noexcept
    {
        const __m128 v = _mm_sub_ps(_mm_set1_ps(fraction), _mm_setr_ps(-1.0f, 0.0f, 1.0f, 2.0f));   // t+1 t t-1 t-2
        const __m128 swapped = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));                       // t t+1 t-2 t-1
        const __m128 pairs = _mm_mul_ps(v, swapped);   // (t+1)t twice, (t-1)(t-2) twice
        const __m128 others = _mm_mul_ps(swapped, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(0, 0, 2, 2)));
        return _mm_mul_ps(others, _mm_setr_ps(-1.0f / 6.0f, 0.5f, -0.5f, 1.0f / 6.0f));
    }

    // The four samples of row `row` (0..3) around slot `index` (0..size-1): index - 1,
    // index, index + 1 and index + 2, each wrapped, and 0 where not written since the
    // last clear; with their interpolation weights, one read.
    __m128 tapsAt(std::int32_t index, std::int32_t row) const noexcept
    {
        const float* r = rows[row].data();
        if (static_cast<std::uint32_t>(index - 1) < static_cast<std::uint32_t>(size - 3)) {   // 1 .. size - 3
            if (written == size)
                return _mm_loadu_ps(r + index - 1);
            const std::int32_t oldest = age(index - 1);   // index + 2 is three younger
            if (oldest < written && oldest >= 3)
                return _mm_loadu_ps(r + index - 1);
        }
        const auto tap = [&](std::int32_t j) {
            j = wrap(j);
            return age(j) < written ? r[j] : 0.0f;
        };
        return _mm_setr_ps(tap(index - 1), tap(index), tap(index + 1), tap(index + 2));
    }

    // How long ago slot `index` (0..size-1) was written: 0 for the newest.
    std::int32_t age(std::int32_t index) const noexcept
    {
        const std::int32_t a = writeIndex - 1 - index;
        return a < 0 ? a + size : a;
    }

    // Asks the processor to fetch the memory of row `row` (0..3) around slot `index`
    // (-size..2 size - 1, wrapped) ahead of a read: readers that move through the history read from many
    // places at once, more than the processor's own prefetching follows.
    void prefetch(std::int32_t index, std::int32_t row) const noexcept
    {
        _mm_prefetch(reinterpret_cast<const char*>(rows[row].data() + wrap(index)), _MM_HINT_T0);
    }

private:
    static float sumLanes(__m128 v) noexcept
    {
        const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));
        return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
    }
    // The slot index and fraction of a delay clamped to 2 .. size - 3 (NaN reads 2);
    // false while the history holds fewer than 5 slots.
    bool locate(double delay, std::int32_t& index, float& fraction) const noexcept
    {
        if (size < 5)
            return false;
        const double last = static_cast<double>(size - 3);
        const double d = delay > 2.0 ? (delay < last ? delay : last) : 2.0;
        double p = static_cast<double>(writeIndex) - d;   // above -size
        if (p < 0.0)
            p += size;
        index = static_cast<std::int32_t>(p);   // p is not negative: truncation is the floor
        fraction = static_cast<float>(p - index);
        return true;
    }
    static std::int32_t clampRow(std::int32_t row) noexcept { return row < 0 ? 0 : (row >= kRows ? kRows - 1 : row); }
    std::int32_t wrap(std::int32_t index) const noexcept
    {
        return index < 0 ? index + size : (index >= size ? index - size : index);
    }
};

}   // namespace radiruzadir::vadorudeda::vst3
