#pragma once
// Two FilterStrips with the same settings on a stereo pair (a reverb's output strips):
// the same result as running each channel through its own strip, with the high-pass and
// low-pass sections of both channels run side by side as two lanes of one vector. The
// four-band banks run per channel whenever they are not flat. While the cut sections glide
// to a new design, each sample's coefficients come from the left strip's glides.

#include "dsp/FilterStrip.h"

#include <immintrin.h>

#include <algorithm>
#include <span>

namespace radiruzadir::vadorudeda::vst3 {

struct StereoFilterStrip
{
    FilterStrip left, right;   // the settings, the section designs and the banks
    // The cut sections' coefficients, each twice (left and right lane) and their states.
    struct Section
    {
        alignas(16) float b0[4] = {}, b1[4] = {}, b2[4] = {}, a1[4] = {}, a2[4] = {};
        alignas(16) float s1[4] = {}, s2[4] = {};

        void take(const Biquad& design)
        {
            for (int lane = 0; lane < 4; ++lane) {
                b0[lane] = design.b0;
                b1[lane] = design.b1;
                b2[lane] = design.b2;
                a1[lane] = design.a1;
                a2[lane] = design.a2;
            }
        }
        // One step of both lanes (transposed direct form II). A lane whose state turns
        // non-finite restarts from silence and gives 0, as Biquad::process does.
        __m128 run(__m128 x)
        {
            const __m128 y = _mm_fmadd_ps(_mm_load_ps(b0), x, _mm_load_ps(s1));
            const __m128 n1 = _mm_fnmadd_ps(_mm_load_ps(a1), y, _mm_fmadd_ps(_mm_load_ps(b1), x, _mm_load_ps(s2)));
            const __m128 n2 = _mm_fnmadd_ps(_mm_load_ps(a2), y, _mm_mul_ps(_mm_load_ps(b2), x));
            const __m128 finite = _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(n1, n1), _mm_setzero_ps()),
                                             _mm_cmpeq_ps(_mm_sub_ps(n2, n2), _mm_setzero_ps()));
            // Checked beside the output rather than in its path: y goes on at once while the
            // state is finite.
            if (_mm_movemask_ps(finite) == 0xF) [[likely]] {
                _mm_store_ps(s1, n1);
                _mm_store_ps(s2, n2);
                return y;
            }
            _mm_store_ps(s1, _mm_and_ps(n1, finite));
            _mm_store_ps(s2, _mm_and_ps(n2, finite));
            return _mm_and_ps(y, finite);
        }
        void clear()
        {
            for (int lane = 0; lane < 4; ++lane)
                s1[lane] = s2[lane] = 0.0f;
        }
    };
    Section highPass, lowPass, lowPassWarp;
    bool lowPassWarped = false;

    void prepare(double sampleRate)
    {
        left.prepare(sampleRate);
        right.prepare(sampleRate);
        takeDesigns();
        clear();
    }
    // Both strips; cheap when nothing changed. See FilterStrip::set for glideSamples.
    void set(float highPassHz, float lowPassHz, std::span<const float, 4> gainsDb, std::span<const float, 4> freqsHz,
             int glideSamples = 0)
    {
        left.set(highPassHz, lowPassHz, gainsDb, freqsHz, glideSamples);
        right.set(highPassHz, lowPassHz, gainsDb, freqsHz, glideSamples);
        takeDesigns();
    }
    void clear()
    {
        left.clear();
        right.clear();
        takeDesigns();
        highPass.clear();
        lowPass.clear();
        lowPassWarp.clear();
    }

    // Whether process moves nothing but the cut sections' states: no glide runs and both
    // banks are flat.
    bool steady() const { return !left.gliding && left.bank.passThrough && right.bank.passThrough; }
    // The cut sections' states (what process moves while steady).
    struct SectionStates
    {
        alignas(16) float s[6][4] = {};
    };
    SectionStates sectionStates() const
    {
        SectionStates out;
        const Section* sections[3] = {&highPass, &lowPass, &lowPassWarp};
        for (int k = 0; k < 3; ++k) {
            std::copy(sections[k]->s1, sections[k]->s1 + 4, out.s[2 * k]);
            std::copy(sections[k]->s2, sections[k]->s2 + 4, out.s[2 * k + 1]);
        }
        return out;
    }
    void setSectionStates(const SectionStates& in)
    {
        Section* sections[3] = {&highPass, &lowPass, &lowPassWarp};
        for (int k = 0; k < 3; ++k) {
            std::copy(in.s[2 * k], in.s[2 * k] + 4, sections[k]->s1);
            std::copy(in.s[2 * k + 1], in.s[2 * k + 1] + 4, sections[k]->s2);
        }
    }

    // n samples while steady (see steady), as n calls of process give them: the low-pass
    // steps each sample one behind the high-pass, both in one vector (the high-pass in
    // lanes 0 and 1, the low-pass in lanes 2 and 3), their states held in registers.
    void processSteadyRun(const float* inL, const float* inR, float* outL, float* outR, int n)
    {
        if (n <= 0)
            return;
        if (lowPassWarped || n < 2) {
            for (int k = 0; k < n; ++k) {
                float l = inL[k], r = inR[k];
                process(l, r);
                outL[k] = l;
                outR[k] = r;
            }
            return;
        }
        // The first sample through the high-pass alone.
        __m128 high = highPass.run(_mm_setr_ps(inL[0], inR[0], 0.0f, 0.0f));
        auto pair = [](const float* a, const float* b) {
            return _mm_movelh_ps(_mm_load_ps(a), _mm_load_ps(b));   // lanes 0, 1 of a, then of b
        };
        const __m128 b0 = pair(highPass.b0, lowPass.b0), b1 = pair(highPass.b1, lowPass.b1),
                     b2 = pair(highPass.b2, lowPass.b2), a1 = pair(highPass.a1, lowPass.a1),
                     a2 = pair(highPass.a2, lowPass.a2);
        __m128 s1 = pair(highPass.s1, lowPass.s1), s2 = pair(highPass.s2, lowPass.s2);
        for (int k = 1; k < n; ++k) {
            // Sample k into the high-pass beside sample k - 1's high-pass output into the
            // low-pass.
            const __m128 x = _mm_movelh_ps(_mm_setr_ps(inL[k], inR[k], 0.0f, 0.0f), high);
            __m128 y = _mm_fmadd_ps(b0, x, s1);
            __m128 n1 = _mm_fnmadd_ps(a1, y, _mm_fmadd_ps(b1, x, s2));
            __m128 n2 = _mm_fnmadd_ps(a2, y, _mm_mul_ps(b2, x));
            const __m128 finite = _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(n1, n1), _mm_setzero_ps()),
                                             _mm_cmpeq_ps(_mm_sub_ps(n2, n2), _mm_setzero_ps()));
            if (_mm_movemask_ps(finite) != 0xF) [[unlikely]] {
                n1 = _mm_and_ps(n1, finite);
                n2 = _mm_and_ps(n2, finite);
                y = _mm_and_ps(y, finite);
            }
            s1 = n1;
            s2 = n2;
            outL[k - 1] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, 2));
            outR[k - 1] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, 3));
            high = y;   // lanes 0 and 1: sample k's high-pass output
        }
        alignas(16) float lanes1[4], lanes2[4];
        _mm_store_ps(lanes1, s1);
        _mm_store_ps(lanes2, s2);
        highPass.s1[0] = lanes1[0];
        highPass.s1[1] = lanes1[1];
        highPass.s2[0] = lanes2[0];
        highPass.s2[1] = lanes2[1];
        lowPass.s1[0] = lanes1[2];
        lowPass.s1[1] = lanes1[3];
        lowPass.s2[0] = lanes2[2];
        lowPass.s2[1] = lanes2[3];
        // The last sample through the low-pass alone.
        const __m128 y = lowPass.run(_mm_movelh_ps(high, _mm_setzero_ps()));
        outL[n - 1] = _mm_cvtss_f32(y);
        outR[n - 1] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, 1));
    }

    void process(float& l, float& r)
    {
        if (left.gliding) [[unlikely]] {
            left.stepGlides();
            right.stepGlides();
            takeDesigns();
        }
        __m128 x = highPass.run(_mm_setr_ps(l, r, 0.0f, 0.0f));
        if (!left.bank.passThrough || !right.bank.passThrough) [[unlikely]] {
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, x);
            x = _mm_setr_ps(left.bank.process(lanes[0]), right.bank.process(lanes[1]), 0.0f, 0.0f);
        }
        x = lowPass.run(x);
        if (lowPassWarped)
            x = lowPassWarp.run(x);
        l = _mm_cvtss_f32(x);
        r = _mm_cvtss_f32(_mm_shuffle_ps(x, x, 1));
    }

private:
    void takeDesigns()
    {
        highPass.take(left.highPass);
        lowPass.take(left.lowPass);
        lowPassWarp.take(left.lowPassWarp);
        lowPassWarped = left.lowPassWarped;
    }
};

} // namespace radiruzadir::vadorudeda::vst3
