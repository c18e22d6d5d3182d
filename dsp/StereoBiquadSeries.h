#pragma once
// Biquad sections in series on a stereo pair, each section with one design for both
// channels, run side by side as two lanes of one vector (left in lane 0, right in lane 1,
// zeros in lanes 2 and 3). Each lane gives what its own chain of Biquads gives: the same
// arithmetic in the same order, and a section whose state turns non-finite restarts from
// silence and passes 0 on.
//
// The test that every new state is finite is made once for the whole series, away from
// the chain of outputs that runs from section to section (per section it would lengthen
// that chain several times over). Should a lane have turned non-finite, the series runs
// again from the states it had, section by section with the test after each.

#include "dsp/Biquad.h"

#include <immintrin.h>

namespace radiruzadir::vadorudeda::vst3 {

template <int Count>
struct StereoBiquadSeries
{
    // One section: its coefficients, each in every lane, and the states of the lanes.
    struct Section
    {
        alignas(16) float b0[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        alignas(16) float b1[4] = {}, b2[4] = {}, a1[4] = {}, a2[4] = {};
        alignas(16) float s1[4] = {}, s2[4] = {};
    };
    Section sections[Count];

    // Section k takes a design's coefficients; its state stays.
    void take(int k, const Biquad& design)
    {
        Section& s = sections[k];
        for (int lane = 0; lane < 4; ++lane) {
            s.b0[lane] = design.b0;
            s.b1[lane] = design.b1;
            s.b2[lane] = design.b2;
            s.a1[lane] = design.a1;
            s.a2[lane] = design.a2;
        }
    }

    void clear()
    {
        for (Section& s : sections)
            for (int lane = 0; lane < 4; ++lane)
                s.s1[lane] = s.s2[lane] = 0.0f;
    }

    __m128 process(__m128 x)
    {
        __m128 n1[Count], n2[Count];
        // n - n is +0 for a finite n and NaN for any other: their bits, or'ed together,
        // stay 0 while every new state is finite.
        __m128 check = _mm_setzero_ps();
        __m128 y = x;
        for (int k = 0; k < Count; ++k) {
            y = step(sections[k], y, n1[k], n2[k]);
            check = _mm_or_ps(check, _mm_or_ps(_mm_sub_ps(n1[k], n1[k]), _mm_sub_ps(n2[k], n2[k])));
        }
        if (_mm_testz_si128(_mm_castps_si128(check), _mm_castps_si128(check))) [[likely]] {
            for (int k = 0; k < Count; ++k) {
                _mm_store_ps(sections[k].s1, n1[k]);
                _mm_store_ps(sections[k].s2, n2[k]);
            }
            return y;
        }
        y = x;
        for (Section& s : sections) {
            __m128 m1, m2;
            y = step(s, y, m1, m2);
            const __m128 finite = _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(m1, m1), _mm_setzero_ps()),
                                             _mm_cmpeq_ps(_mm_sub_ps(m2, m2), _mm_setzero_ps()));
            _mm_store_ps(s.s1, _mm_and_ps(m1, finite));
            _mm_store_ps(s.s2, _mm_and_ps(m2, finite));
            y = _mm_and_ps(y, finite);
        }
        return y;
    }

private:
    // The output for x and the next states: y = b0 x + s1, n1 = b1 x - a1 y + s2 and
    // n2 = b2 x - a2 y, with the products of x fused into the subtractions, as the
    // compiler builds Biquad::process.
    static __m128 step(const Section& s, __m128 x, __m128& n1, __m128& n2)
    {
        const __m128 y = _mm_fmadd_ps(x, _mm_load_ps(s.b0), _mm_load_ps(s.s1));
        n1 = _mm_add_ps(_mm_fmsub_ps(x, _mm_load_ps(s.b1), _mm_mul_ps(_mm_load_ps(s.a1), y)), _mm_load_ps(s.s2));
        n2 = _mm_fmsub_ps(x, _mm_load_ps(s.b2), _mm_mul_ps(_mm_load_ps(s.a2), y));
        return y;
    }
};

} // namespace radiruzadir::vadorudeda::vst3
