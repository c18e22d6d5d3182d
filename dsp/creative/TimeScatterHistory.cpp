/*
 * Prepares, clears and reads the history: one read at a time, groups of eight through vector
 * gathers, and left and right groups taken together. prepare sizes the rows, works out the
 * cascade's four coefficients and clears. clear resets only the filters, the write position and
 * the count; old samples stay in the rows, and every read masks them by their age. read serves
 * single reads and is also the fallback for each gathered lane whose four points lie across the
 * ring's seam.
 */
#include "TimeScatterHistory.h"

#include "dsp/CubicGather.h"
#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace radiruzadir::vadorudeda::vst3 {

void TimeScatterHistory::prepare(double sampleRate, std::int32_t slots)
{
    size = std::max(slots, kMinSize);
    data = SampleBuffer(static_cast<std::size_t>(size) * kRows);
    // Each cutoff is limited to 0.45 of the rate: at 8000 Hz the first three become 3600 Hz and
    // the last stays at 3400 Hz.
    constexpr double cutoffs[kRows] = {20000.0, 11800.0, 6500.0, 3400.0};
    for (int k = 0; k < kRows; ++k)
        coef[k] = lowPassCoefFromHz(sampleRate, std::min(0.45 * sampleRate, cutoffs[k]));
    clear();
}

void TimeScatterHistory::clear() noexcept
{
    std::fill(std::begin(state), std::end(state), 0.0f);
    writeIndex = 0;
    filled = 0;
}

float TimeScatterHistory::read(double delay, std::int32_t row) const noexcept
{
    if (size < 8)
        return 0.0f;
    // With d at least 2 the point i + 2 never passes the newest sample; with d at most size - 5
    // the oldest point, i - 1, never wraps round onto the newest.
    const double d = std::max(std::min(delay, static_cast<double>(size - 5)), 2.0);
    // The newest sample sits at writeIndex - 1; a negative position wraps round the ring. With
    // writeIndex 3, d 10.5 and size 64: p = -8.5 + 64 = 55.5, so i = 55 and t = 0.5.
    double p = static_cast<double>(writeIndex - 1) - d;
    if (p < 0.0)
        p += size;
    auto i = static_cast<std::int32_t>(p);
    const auto t = static_cast<float>(p - i);
    if (i >= size)   // p rounded up onto size
        i -= size;
    // The spline's neighbours wrap at both ends of the row.
    const std::int32_t im1 = i == 0 ? size - 1 : i - 1;
    const std::int32_t i1 = i + 1 >= size ? i + 1 - size : i + 1;
    const std::int32_t i2 = i + 2 >= size ? i + 2 - size : i + 2;
    const float* r = this->row(std::clamp(row, 0, kRows - 1));
    float ym1, y0, y1, y2;
    if (d + 2.0 <= static_cast<double>(filled)) {
        // The oldest of the four points lies less than d + 2 slots back: all written.
        ym1 = r[im1];
        y0 = r[i];
        y1 = r[i1];
        y2 = r[i2];
    } else {
        auto at = [&](std::int32_t j) {
            // Slots below the write position were written on this lap; the others come from the
            // lap before. With writeIndex 5, filled 5 and size 64, slot 60 has age 8 and reads as
            // 0.
            const std::int32_t age = j < writeIndex ? writeIndex - 1 - j : writeIndex + size - 1 - j;
            return age < filled ? r[j] : 0.0f;
        };
        ym1 = at(im1);
        y0 = at(i);
        y1 = at(i1);
        y2 = at(i2);
    }
    // Catmull-Rom coefficients: t = 0 gives y0 and t = 1 gives y1.
    const float c3 = 1.5f * y0 - 0.5f * ym1 - 1.5f * y1 + 0.5f * y2;
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c1 = 0.5f * y1 - 0.5f * ym1;
    return ((c3 * t + c2) * t + c1) * t + y0;
}

namespace {

// Eight reads of readMany (delays and rows from k on) into out; the lanes across the
// ring's seam read one by one.
[[gnu::always_inline]] inline void readGroup(const TimeScatterHistory& h, const double* delays,
                                             const std::int32_t* rows, float* out) noexcept
{
    const std::int32_t size = h.size;
    const __m256d nearest = _mm256_set1_pd(2.0);
    const __m256d farthest = _mm256_set1_pd(static_cast<double>(size - 5));
    const __m256i lastRow = _mm256_set1_epi32(TimeScatterHistory::kRows - 1);
    auto limited = [&](const double* d) { return _mm256_max_pd(_mm256_min_pd(_mm256_loadu_pd(d), farthest), nearest); };
    const cubicgather::Positions at =
        cubicgather::locate(limited(delays), limited(delays + 4), h.writeIndex, size);
    // Rows are limited to 0..3 and multiplied by size to give each lane's row offset in data.
    const __m256i r = _mm256_max_epi32(
        _mm256_min_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows)), lastRow), _mm256_setzero_si256());
    int seam = 0;
    _mm256_storeu_ps(out, cubicgather::read(h.data.data(), _mm256_mullo_epi32(r, _mm256_set1_epi32(size)), at,
                                            h.writeIndex, h.filled, size, seam));
    // Each pass takes the lowest set bit of seam, the lane whose points cross the seam, reads it
    // one by one and clears the bit.
    for (; seam != 0; seam &= seam - 1) {
        const int j = __builtin_ctz(static_cast<unsigned>(seam));
        out[j] = h.read(delays[j], rows[j]);
    }
}

}   // namespace

void TimeScatterHistory::readMany(const double* delays, const std::int32_t* rows, float* out,
                                  std::int32_t count) const noexcept
{
    std::int32_t k = 0;
    // The gathered path needs at least 8 slots; smaller histories and the reads left after the
    // groups of eight go through read.
    if (size >= 8)
        for (; k + 8 <= count; k += 8)
            readGroup(*this, delays + k, rows + k, out + k);
    for (; k < count; ++k)
        out[k] = read(delays[k], rows[k]);
}

void TimeScatterHistory::readManyPair(const TimeScatterHistory& left, const TimeScatterHistory& right,
                                      const double* delaysL, const double* delaysR, const std::int32_t* rows,
                                      float* outL, float* outR, std::int32_t count) noexcept
{
    // count rounded down to a multiple of eight: 12 reads give one group of eight and 4 left over.
    const std::int32_t whole = count & ~7;
    const std::int32_t size = left.size;
    // One loop over both channels needs the same size, write position and count, as writePair
    // keeps them.
    const bool inStep = size >= 8 && right.size == size && right.writeIndex == left.writeIndex &&
                        right.filled == left.filled;
    if (inStep) {   // the groups of both channels in one loop
        for (std::int32_t k = 0; k < whole; k += 8) {
            readGroup(left, delaysL + k, rows + k, outL + k);
            readGroup(right, delaysR + k, rows + k, outR + k);
        }
    } else {
        left.readMany(delaysL, rows, outL, whole);
        right.readMany(delaysR, rows, outR, whole);
    }
    std::int32_t k = whole;
    // Four reads of each channel left over fill one group of eight: lanes 0 to 3 read left, 4 to 7
    // read right, with the rows repeated in both halves.
    if (count - k == 4 && inStep) {
        const __m256d nearest = _mm256_set1_pd(2.0);
        const __m256d farthest = _mm256_set1_pd(static_cast<double>(size - 5));
        auto limited = [&](const double* d) { return _mm256_max_pd(_mm256_min_pd(_mm256_loadu_pd(d), farthest), nearest); };
        const cubicgather::Positions at =
            cubicgather::locate(limited(delaysL + k), limited(delaysR + k), left.writeIndex, size);
        const __m128i r4 = _mm_max_epi32(_mm_min_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + k)),
                                                       _mm_set1_epi32(kRows - 1)),
                                         _mm_setzero_si128());
        const __m256i r = _mm256_set_m128i(r4, r4);
        int seam = 0;
        alignas(32) float out[8];
        _mm256_store_ps(out, cubicgather::read(left.data.data(), right.data.data(),
                                               _mm256_mullo_epi32(r, _mm256_set1_epi32(size)), at, left.writeIndex,
                                               left.filled, size, seam));
        for (; seam != 0; seam &= seam - 1) {
            const int j = __builtin_ctz(static_cast<unsigned>(seam));
            // Lanes 4 to 7 belong to the right channel and map back to its reads j - 4.
            out[j] = j < 4 ? left.read(delaysL[k + j], rows[k + j]) : right.read(delaysR[k + j - 4], rows[k + j - 4]);
        }
        for (int j = 0; j < 4; ++j) {
            outL[k + j] = out[j];
            outR[k + j] = out[4 + j];
        }
        return;
    }
    for (; k < count; ++k) {
        outL[k] = left.read(delaysL[k], rows[k]);
        outR[k] = right.read(delaysR[k], rows[k]);
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
