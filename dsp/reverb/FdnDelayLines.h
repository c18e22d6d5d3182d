#pragma once
// The eight delay lines of a feedback delay network: one length, written together and
// read together at eight delays that may move every sample. They behave like eight
// DelayLines that are prepared, cleared and written alike (a slot not written since the
// last clear reads as 0; reads blend cubic and linear by DelayLine::read's rule), except
// that the delay is turned into samples in single precision and that delays below one
// sample read one sample back. All eight live in one buffer, each line followed by a
// copy of its first three slots, so that the four samples of a cubic read always lie
// side by side and the eight reads are made at once.

#include "dsp/DelayTap.h"
#include "dsp/Float8.h"

#include <immintrin.h>

#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

struct FdnDelayLines
{
    static constexpr int kLines = 8;

    double sampleRate = 48000.0;
    float samplesPerMs = 48.0f;
    std::vector<float> buffer;     // sized once in prepare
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

    // One sample into each line (callers pass finite values); ignored before prepare.
    void write(Float8 x)
    {
        if (lineSize == 0)
            return;
        alignas(32) float v[kLines];
        x.store(v);
        float* line = buffer.data() + writeIndex;
        for (int i = 0; i < kLines; ++i)
            line[lineStart[i]] = v[i];
        if (writeIndex < 3)
            for (int i = 0; i < kLines; ++i)
                line[lineStart[i] + lineSize] = v[i];
        if (written < lineSize)
            ++written;
        if (++writeIndex >= lineSize)
            writeIndex = 0;
    }

    // Line i read at delayMs[i], for all eight lines; all 0 before prepare.
    Float8 read(Float8 delayMs, TapBlend blend) const;
};

inline Float8 FdnDelayLines::read(Float8 delayMs, TapBlend blend) const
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
    __m256i start = _mm256_sub_epi32(_mm256_set1_epi32(writeIndex - 3), whole);
    start = _mm256_add_epi32(start, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), start), size));
    alignas(32) std::int32_t first[kLines];
    _mm256_store_si256(reinterpret_cast<__m256i*>(first),
                       _mm256_add_epi32(start, _mm256_load_si256(reinterpret_cast<const __m256i*>(lineStart))));

    // The four samples of each line side by side, turned into four vectors of eight
    // lines (lines 0..3 in the low half, 4..7 in the high half).
    const float* base = buffer.data();
    auto pair = [&](int i) {
        return _mm256_set_m128(_mm_loadu_ps(base + first[i + 4]), _mm_loadu_ps(base + first[i]));
    };
    const __m256 p0 = pair(0), p1 = pair(1), p2 = pair(2), p3 = pair(3);
    const __m256 lo01 = _mm256_unpacklo_ps(p0, p1), hi01 = _mm256_unpackhi_ps(p0, p1);
    const __m256 lo23 = _mm256_unpacklo_ps(p2, p3), hi23 = _mm256_unpackhi_ps(p2, p3);
    __m256 ym1 = _mm256_shuffle_ps(lo01, lo23, 0x44);
    __m256 y0 = _mm256_shuffle_ps(lo01, lo23, 0xEE);
    __m256 y1 = _mm256_shuffle_ps(hi01, hi23, 0x44);
    __m256 y2 = _mm256_shuffle_ps(hi01, hi23, 0xEE);
    const __m256i one = _mm256_set1_epi32(1);

    if (written < lineSize) {
        // A sample k writes old is heard only when k < written.
        const __m256i count = _mm256_set1_epi32(written);
        auto heard = [&](__m256 y, __m256i age) {
            return _mm256_and_ps(y, _mm256_castsi256_ps(_mm256_cmpgt_epi32(count, age)));
        };
        ym1 = heard(ym1, _mm256_add_epi32(whole, _mm256_set1_epi32(2)));
        y0 = heard(y0, _mm256_add_epi32(whole, one));
        y1 = heard(y1, whole);
        y2 = heard(y2, _mm256_sub_epi32(whole, one));
    }

    const __m256 linear = _mm256_fmadd_ps(t, _mm256_sub_ps(y1, y0), y0);
    if (blend.mode == TapBlend::Linear)
        return {linear};
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 onePointFive = _mm256_set1_ps(1.5f);
    // c3 = 1.5 y0 - 0.5 ym1 - 1.5 y1 + 0.5 y2, c2 = ym1 - 2.5 y0 + 2 y1 - 0.5 y2,
    // c1 = 0.5 y1 - 0.5 ym1; ((c3 t + c2) t + c1) t + y0.
    const __m256 c3 = _mm256_add_ps(_mm256_mul_ps(onePointFive, _mm256_sub_ps(y0, y1)),
                                    _mm256_mul_ps(half, _mm256_sub_ps(y2, ym1)));
    const __m256 c2 = _mm256_sub_ps(_mm256_add_ps(ym1, _mm256_add_ps(y1, y1)),
                                    _mm256_fmadd_ps(_mm256_set1_ps(2.5f), y0, _mm256_mul_ps(half, y2)));
    const __m256 c1 = _mm256_mul_ps(half, _mm256_sub_ps(y1, ym1));
    const __m256 cubic = _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(c3, t, c2), t, c1), t, y0);
    if (blend.mode == TapBlend::Cubic)
        return {cubic};
    return {_mm256_fmadd_ps(_mm256_sub_ps(linear, cubic), _mm256_set1_ps(blend.blend), cubic)};
}

} // namespace radiruzadir::vadorudeda::vst3
