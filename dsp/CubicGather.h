#pragma once
// Eight 4-point Catmull-Rom reads of a ring buffer at once (AVX2): for stages that read
// one long recording at many places per sample (the grains and voices of the creative
// engines) or many lines at once (the reverbs' feedback networks, which use the loads
// and the spline). Positions are given as delays behind the newest sample in double
// precision, so that a long buffer keeps its sub-sample resolution; each result equals
// the scalar read of the same position (DelayLine, TimeScatterHistory).
//
// A slot counts as written when it lies fewer than `written` slots behind the newest;
// unwritten slots read as 0, as in the scalar reads.

#include <immintrin.h>

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3::cubicgather {

// The slot at or before each position and the fraction toward the next slot.
struct Positions
{
    __m256i slot;   // 0..size-1
    __m256 fraction;
};

// Positions of eight delays (d0: lanes 0..3, d1: lanes 4..7), each already limited to
// 0..size - 4 slots: writeIndex - 1 - delay, wrapped into the ring.
inline Positions locate(__m256d d0, __m256d d1, std::int32_t writeIndex, std::int32_t size) noexcept
{
    const __m256d newest = _mm256_set1_pd(static_cast<double>(writeIndex - 1));
    const __m256d p0 = _mm256_sub_pd(newest, d0);
    const __m256d p1 = _mm256_sub_pd(newest, d1);
    const __m256d f0 = _mm256_floor_pd(p0);
    const __m256d f1 = _mm256_floor_pd(p1);
    const __m128 t0 = _mm256_cvtpd_ps(_mm256_sub_pd(p0, f0));
    const __m128 t1 = _mm256_cvtpd_ps(_mm256_sub_pd(p1, f1));
    // The slot, wrapped in whole numbers (the fraction does not change).
    __m256i slot = _mm256_set_m128i(_mm256_cvttpd_epi32(f1), _mm256_cvttpd_epi32(f0));
    slot = _mm256_add_epi32(slot, _mm256_and_si256(_mm256_srai_epi32(slot, 31), _mm256_set1_epi32(size)));
    return {slot, _mm256_set_m128(t1, t0)};
}

// Four neighbouring samples of eight reads: lane i of ym1, y0, y1, y2 are four samples
// in a row of read i.
struct FourPoints
{
    __m256 ym1, y0, y1, y2;
};

// The four samples from base + first[i] on, for the eight lanes: eight unaligned loads,
// turned into four vectors (lanes 0..3 in the low half, 4..7 in the high half). Lanes
// 0..3 may read one buffer (lowBase) and lanes 4..7 another (highBase).
inline FourPoints loadFourPoints(const float* lowBase, const float* highBase, const std::int32_t* first) noexcept
{
    auto pair = [&](int i) {
        return _mm256_set_m128(_mm_loadu_ps(highBase + first[i + 4]), _mm_loadu_ps(lowBase + first[i]));
    };
    const __m256 p0 = pair(0), p1 = pair(1), p2 = pair(2), p3 = pair(3);
    const __m256 lo01 = _mm256_unpacklo_ps(p0, p1), hi01 = _mm256_unpackhi_ps(p0, p1);
    const __m256 lo23 = _mm256_unpacklo_ps(p2, p3), hi23 = _mm256_unpackhi_ps(p2, p3);
    return {_mm256_shuffle_ps(lo01, lo23, 0x44), _mm256_shuffle_ps(lo01, lo23, 0xEE),
            _mm256_shuffle_ps(hi01, hi23, 0x44), _mm256_shuffle_ps(hi01, hi23, 0xEE)};
}

inline FourPoints loadFourPoints(const float* base, const std::int32_t* first) noexcept
{
    return loadFourPoints(base, base, first);
}

// The Catmull-Rom spline through ym1, y0, y1, y2 at fraction t between y0 and y1:
// c3 = 1.5 y0 - 0.5 ym1 - 1.5 y1 + 0.5 y2, c2 = ym1 - 2.5 y0 + 2 y1 - 0.5 y2,
// c1 = 0.5 y1 - 0.5 ym1; ((c3 t + c2) t + c1) t + y0.
inline __m256 catmullRom(const FourPoints& y, __m256 t) noexcept
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 c3 = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(1.5f), _mm256_sub_ps(y.y0, y.y1)),
                                    _mm256_mul_ps(half, _mm256_sub_ps(y.y2, y.ym1)));
    const __m256 c2 = _mm256_sub_ps(_mm256_add_ps(y.ym1, _mm256_add_ps(y.y1, y.y1)),
                                    _mm256_fmadd_ps(_mm256_set1_ps(2.5f), y.y0, _mm256_mul_ps(half, y.y2)));
    const __m256 c1 = _mm256_mul_ps(half, _mm256_sub_ps(y.y1, y.ym1));
    return _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(c3, t, c2), t, c1), t, y.y0);
}

// Zero where the slot slot + offset was not written: it lies `written` or more slots
// behind the newest.
inline __m256 keepWritten(__m256 y, __m256i slot, int offset, std::int32_t writeIndex, std::int32_t written,
                          std::int32_t size) noexcept
{
    __m256i age = _mm256_sub_epi32(_mm256_set1_epi32(writeIndex - 1 - offset), slot);
    age = _mm256_add_epi32(age, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), age),
                                                 _mm256_set1_epi32(size)));
    return _mm256_and_ps(y, _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(written), age)));
}

// Eight reads of one ring (each lane in its own row of `base`, which starts at
// rowStart = row x size), or of two rings written in step, lanes 0..3 from lowBase and
// 4..7 from highBase. Lanes whose points cross the ring's seam (slot 0 or the last two
// slots) are left to the caller's scalar read: their bits are set in `seam`.
inline __m256 read(const float* lowBase, const float* highBase, __m256i rowStart, const Positions& at,
                   std::int32_t writeIndex, std::int32_t written, std::int32_t size, int& seam) noexcept
{
    const __m256i first = _mm256_sub_epi32(at.slot, _mm256_set1_epi32(1));   // the slot of ym1
    const __m256i crosses = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), first),
                                            _mm256_cmpgt_epi32(at.slot, _mm256_set1_epi32(size - 3)));
    seam = _mm256_movemask_ps(_mm256_castsi256_ps(crosses));
    alignas(32) std::int32_t start[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(start),
                       _mm256_add_epi32(rowStart, _mm256_andnot_si256(crosses, first)));
    // The eight starts are read back from memory: taken out of the vector one by one they
    // would queue on the same execution port as the loads' shuffles.
    asm("" : : "r"(start) : "memory");
    FourPoints y = loadFourPoints(lowBase, highBase, start);
    if (written < size) {
        // Every lane's oldest point (ym1) at least 3 and fewer than `written` slots behind
        // the newest: all four points of every lane are written, and the masks would keep
        // them all.
        __m256i oldestAge = _mm256_sub_epi32(_mm256_set1_epi32(writeIndex), at.slot);
        oldestAge =
            _mm256_add_epi32(oldestAge, _mm256_and_si256(_mm256_srai_epi32(oldestAge, 31), _mm256_set1_epi32(size)));
        const __m256i allWritten = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(written), oldestAge),
                                                    _mm256_cmpgt_epi32(oldestAge, _mm256_set1_epi32(2)));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(allWritten)) != 0xFF) {
            y.ym1 = keepWritten(y.ym1, at.slot, -1, writeIndex, written, size);
            y.y0 = keepWritten(y.y0, at.slot, 0, writeIndex, written, size);
            y.y1 = keepWritten(y.y1, at.slot, 1, writeIndex, written, size);
            y.y2 = keepWritten(y.y2, at.slot, 2, writeIndex, written, size);
        }
    }
    return catmullRom(y, at.fraction);
}

inline __m256 read(const float* base, __m256i rowStart, const Positions& at, std::int32_t writeIndex,
                   std::int32_t written, std::int32_t size, int& seam) noexcept
{
    return read(base, base, rowStart, at, writeIndex, written, size, seam);
}

}   // namespace radiruzadir::vadorudeda::vst3::cubicgather
