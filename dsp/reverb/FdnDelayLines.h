#pragma once
// The eight delay lines of a feedback delay network: one length, written together and
// read together at eight delays that may move every sample. They behave like eight
// DelayLines that are prepared, cleared and written alike (a slot not written since the
// last clear reads as 0; reads blend cubic and linear by DelayLine::read's rule), except
// that the delay is turned into samples in single precision and that delays below one
// sample read one sample back. All eight live in one buffer, each line followed by a
// copy of its first three slots, so that the four samples of a cubic read always lie
// side by side and the eight reads are made at once.

#include "dsp/CubicGather.h"
#include "dsp/DelayTap.h"
#include "dsp/Float8.h"
#include "dsp/SampleBuffer.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

struct FdnDelayLines
{
    static constexpr int kLines = 8;

    double sampleRate = 48000.0;
    float samplesPerMs = 48.0f;
    SampleBuffer buffer;           // sized once in prepare
    std::int32_t lineSize = 0;     // slots of each line
    std::int32_t stride = 0;       // from one line's first slot to the next line's
    std::int32_t writeIndex = 0;   // slot of the next sample, the same in every line
    std::int32_t written = 0;      // slots written since the last clear, the same in every line
    alignas(32) std::int32_t lineStart[kLines] = {};   // i x stride
    float longestDelay = 0.0f;     // lineSize - 4 samples: the longest read

    // Each line gets the length of a DelayLine prepared with these values.
    void prepare(double sampleRate, float maxDelayMs);
    // Nothing counts as written any more; the write position restarts at 0.
    void clear()
    {
        writeIndex = 0;
        written = 0;
    }
    // Nothing counts as written any more; the write position stays.
    void invalidate() { written = 0; }
    // Every read gives from now on, to the bit, what it would give had every slot been
    // written with 0, without a slot being written: reads take the slots not written
    // since as zeros in the arithmetic of written ones, so this is invalidate().
    void zeroLazily() { written = 0; }

    // One sample into each line (callers pass finite values); ignored before prepare.
    void write(Float8 x)
    {
        if (lineSize == 0)
            return;
        writeAt(x, writeIndex);
        written += written < lineSize ? 1 : 0;
        writeIndex = next(writeIndex);
    }

    // The slots of a write at `at`, with the write position and count left to the caller
    // (a run of writes whose reads go through readAt: see moveOn).
    void writeAt(Float8 x, std::int32_t at)
    {
        float* const slot = buffer.data() + at;
        storeLanes(slot, x.v);
        if (at < 3) [[unlikely]]
            storeLanes(slot + lineSize, x.v);
    }
    // The write position after one at `at`.
    std::int32_t next(std::int32_t at) const { return at + 1 < lineSize ? at + 1 : 0; }
    // After n writeAt calls from the write position on: where n writes leave the
    // position and the count.
    void moveOn(std::int32_t n)
    {
        written = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(written) + n, lineSize));
        writeIndex = static_cast<std::int32_t>((static_cast<std::int64_t>(writeIndex) + n) % lineSize);
    }

    // Line i read at delayMs[i], for all eight lines; all 0 before prepare.
    Float8 read(Float8 delayMs, TapBlend blend) const { return readAt(delayMs, blend, writeIndex); }
    // The same read as it is made when the write position has come to `at` (the reads of
    // samples to come, as far as the lines already hold what they reach).
    Float8 readAt(Float8 delayMs, TapBlend blend, std::int32_t at) const;
    // The reads of `count` samples in a row, sample k read with the write position at
    // `at` + k (wrapped) and delays delayMs[k], each as readAt gives it. While the lines
    // are full, a line's reads of eight samples whose whole delays agree lie in a row of
    // the line: they are loaded as four vectors over the eight samples instead of being
    // gathered sample by sample.
    void readRun(const float (*delayMs)[kLines], int count, TapBlend blend, std::int32_t at,
                 float (*out)[kLines]) const;

private:
    // Lane i of v into slot[i x stride]. The lanes are stored once and read back one by
    // one: taken out of the register they would queue on the port of the reads' shuffles.
    [[gnu::always_inline]] void storeLanes(float* slot, __m256 v) const
    {
        alignas(32) float lanes[kLines];
        _mm256_store_ps(lanes, v);
        asm("" : : "r"(lanes) : "memory");
        const std::ptrdiff_t s = stride;
        for (int i = 0; i < kLines; ++i)
            slot[i * s] = lanes[i];
    }
};

inline Float8 FdnDelayLines::readAt(Float8 delayMs, TapBlend blend, std::int32_t at) const
{
    if (lineSize == 0)
        return Float8::all(0.0f);
    // Whole samples D and t = 1 - frac: the read lies between the sample D writes old
    // (y1) and the one before it (y0), the four samples from ym1 (D + 2 old) to y2.
    const __m256 d = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(delayMs.v, _mm256_set1_ps(samplesPerMs)),
                                                 _mm256_set1_ps(1.0f)),
                                   _mm256_set1_ps(longestDelay));
    const __m256i whole = _mm256_cvttps_epi32(d);
    const __m256 t = _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_sub_ps(d, _mm256_cvtepi32_ps(whole)));

    const __m256i size = _mm256_set1_epi32(lineSize);
    __m256i start = _mm256_sub_epi32(_mm256_set1_epi32(at - 3), whole);
    start = _mm256_add_epi32(start, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), start), size));
    alignas(32) std::int32_t first[kLines];
    _mm256_store_si256(reinterpret_cast<__m256i*>(first),
                       _mm256_add_epi32(start, _mm256_load_si256(reinterpret_cast<const __m256i*>(lineStart))));
    // The eight starts are read back from memory: taken out of the vector one by one they
    // would queue on the same execution port as the loads' shuffles.
    asm("" : : "r"(first) : "memory");

    // The four samples of each line side by side, turned into four vectors of eight lines.
    cubicgather::FourPoints y = cubicgather::loadFourPoints(buffer.data(), first);
    const __m256i one = _mm256_set1_epi32(1);

    if (written < lineSize) {
        // A sample k writes old is heard only when k < written.
        const __m256i count = _mm256_set1_epi32(written);
        auto heard = [&](__m256 sample, __m256i age) {
            return _mm256_and_ps(sample, _mm256_castsi256_ps(_mm256_cmpgt_epi32(count, age)));
        };
        y.ym1 = heard(y.ym1, _mm256_add_epi32(whole, _mm256_set1_epi32(2)));
        y.y0 = heard(y.y0, _mm256_add_epi32(whole, one));
        y.y1 = heard(y.y1, whole);
        y.y2 = heard(y.y2, _mm256_sub_epi32(whole, one));
    }

    const __m256 linear = _mm256_fmadd_ps(t, _mm256_sub_ps(y.y1, y.y0), y.y0);
    if (blend.mode == TapBlend::Linear)
        return {linear};
    const __m256 cubic = cubicgather::catmullRom(y, t);
    if (blend.mode == TapBlend::Cubic)
        return {cubic};
    return {_mm256_fmadd_ps(_mm256_sub_ps(linear, cubic), _mm256_set1_ps(blend.blend), cubic)};
}

namespace fdn {

// Eight vectors of eight turned into eight vectors of eight (row k, lane i to row i, lane k).
[[gnu::always_inline]] inline void transpose8(__m256 (&r)[8])
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

}   // namespace fdn

inline void FdnDelayLines::readRun(const float (*delayMs)[kLines], int count, TapBlend blend, std::int32_t at,
                                   float (*out)[kLines]) const
{
    auto wrapped = [this](std::int32_t x) { return x >= lineSize ? x - lineSize : x; };
    auto one = [&](int k) { readAt(Float8::load(delayMs[k]), blend, wrapped(at + k)).store(out[k]); };
    const bool rows = lineSize > 0 && written >= lineSize && blend.mode != TapBlend::Blended;
    int g = 0;
    for (; g + 8 <= count; g += 8) {
        bool inRows = rows;
        __m256 r[8];
        if (inRows) {
            // Whole samples and fractions as readAt makes them, each line's over the eight.
            __m256 d[8];
            for (int k = 0; k < 8; ++k)
                d[k] = _mm256_min_ps(
                    _mm256_max_ps(_mm256_mul_ps(_mm256_load_ps(delayMs[g + k]), _mm256_set1_ps(samplesPerMs)),
                                  _mm256_set1_ps(1.0f)),
                    _mm256_set1_ps(longestDelay));
            fdn::transpose8(d);
            const std::int32_t first = wrapped(at + g), last = wrapped(at + g + 7);
            for (int i = 0; i < kLines && inRows; ++i) {
                const __m256i whole = _mm256_cvttps_epi32(d[i]);
                const std::int32_t w = _mm256_cvtsi256_si32(whole);
                std::int32_t start = first - 3 - w, end = last - 3 - w;
                start += start < 0 ? lineSize : 0;
                end += end < 0 ? lineSize : 0;
                if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(whole, _mm256_set1_epi32(w)))) !=
                        0xFF ||
                    end != start + 7) {
                    inRows = false;
                    break;
                }
                const __m256 t = _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_sub_ps(d[i], _mm256_cvtepi32_ps(whole)));
                const float* p = buffer.data() + lineStart[i] + start;
                const cubicgather::FourPoints y{_mm256_loadu_ps(p), _mm256_loadu_ps(p + 1), _mm256_loadu_ps(p + 2),
                                                _mm256_loadu_ps(p + 3)};
                r[i] = blend.mode == TapBlend::Linear ? _mm256_fmadd_ps(t, _mm256_sub_ps(y.y1, y.y0), y.y0)
                                                      : cubicgather::catmullRom(y, t);
            }
        }
        if (!inRows) {
            for (int k = g; k < g + 8; ++k)
                one(k);
            continue;
        }
        fdn::transpose8(r);
        for (int k = 0; k < 8; ++k)
            _mm256_store_ps(out[g + k], r[k]);
    }
    for (; g < count; ++g)
        one(g);
}

} // namespace radiruzadir::vadorudeda::vst3
