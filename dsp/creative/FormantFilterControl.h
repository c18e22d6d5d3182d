#pragma once
// What the three formant filters that colour the Forge layers share: a setting
// (`target`) that the rack writes, a slewed copy of it (`current`) that moves only once
// per retune period and by at most a fixed step, the dry/filtered crossfade (`wet`) that
// grows with the setting's magnitude, and a series of peaking sections per channel
// designed from `current`. A setting of zero passes the signal exactly and changes never
// click. While `wet` is zero the sections are not run; they restart from silence when it
// grows again.
//
// Once a filter has reached its setting after a reset, it reaches each new design and
// crossfade over the retune period, its coefficients and crossfade moving on straight
// lines sample by sample (between two stable designs, as the stable denominators form a
// triangle): replaced at once, they would step the output at every period while the
// setting moves. Its way in from the neutral setting after a reset, under the layers'
// own fade-in, takes each step at once.

#include "dsp/Biquad.h"
#include "dsp/StereoBiquadSeries.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct FormantFilterControl
{
    double sampleRate = 48000.0;   // at least 8000; set by the owner before prepare
    float target = 0.0f;           // the setting
    float current = 0.0f;          // the slewed setting the sections are designed for
    float wet = 0.0f;              // 0..1
    std::int32_t retuneCountdown = 0;

    // One sample of control. Every `period` samples `current` moves toward the target by
    // at most `slew` and `wet` becomes clamp(wetPerUnit x |current|, 0, 1). Returns true
    // when `current` changed, i.e. the sections need a new design.
    bool stepControl(std::int32_t period, float slew, float wetPerUnit) noexcept
    {
        if (--retuneCountdown > 0)
            return false;
        retuneCountdown = period;
        const float goal = std::isfinite(target) ? target : 0.0f;
        const float next = current + std::clamp(goal - current, -slew, slew);
        wet = std::clamp(wetPerUnit * std::fabs(next), 0.0f, 1.0f);
        if (next == current)
            return false;
        current = next;
        return true;
    }
};

// A formant filter of `Sections` peaking sections in series, both channels side by side.
// The filter supplies its retune period, slew step and crossfade law (kRetunePeriod,
// kSlew, kWetPerUnit) and designs its sections from `current` into `designs`
// (designSections); both channels run that design, each with its own state.
template <class Filter, int Sections>
struct FormantSectionFilter : FormantFilterControl
{
    Biquad designs[Sections];
    StereoBiquadSeries<Sections> sections;
    bool reached = false;              // the setting was reached since the last reset
    std::int32_t rampRemaining = 0;    // samples to the design aimed at; 0: at rest
    float mixWet = 0.0f;               // the crossfade applied: `wet`, or on its way there
    float mixWetFrom = 0.0f;           // ... where its way started
    // b0, b1, b2, a1, a2 of each section where the ramp to the design started.
    float rampFrom[Sections][5] = {};

    // Clears everything, the target included, and designs the neutral setting.
    void prepare() noexcept
    {
        target = 0.0f;
        reset();
    }

    // Clears the section states and the slewed setting; the target stays, so the filter
    // glides back to it.
    void reset() noexcept
    {
        current = 0.0f;
        wet = mixWet = 0.0f;
        retuneCountdown = 0;
        reached = false;
        rampRemaining = 0;
        design();
        clearSections();
    }

    // One stereo sample: left in lane 0, right in lane 1, zeros in lanes 2 and 3.
    __m128 process(__m128 x) noexcept
    {
        if (stepControl(Filter::kRetunePeriod, Filter::kSlew, Filter::kWetPerUnit)) {
            if (reached) {
                startRamp();
            } else {
                design();
                if (wet <= 0.0f)
                    clearSections();
            }
        }
        if (rampRemaining > 0) {
            stepRamp();
        } else if (!reached) {
            mixWet = wet;
            reached = current == (std::isfinite(target) ? target : 0.0f);
        }
        if (mixWet <= 0.0f && rampRemaining == 0)
            return x;
        const __m128 y = sections.process(x);
        return _mm_fmadd_ps(_mm_sub_ps(y, x), _mm_set1_ps(mixWet), x);
    }

    // One stereo sample, in place.
    void process(float* left, float* right) noexcept
    {
        const __m128 y = process(_mm_setr_ps(*left, *right, 0.0f, 0.0f));
        *left = _mm_cvtss_f32(y);
        *right = _mm_cvtss_f32(_mm_movehdup_ps(y));
    }

private:
    void design() noexcept
    {
        static_cast<Filter*>(this)->designSections();
        for (int k = 0; k < Sections; ++k)
            sections.take(k, designs[k]);
    }

    void clearSections() noexcept { sections.clear(); }

    // Sets the coefficients and the crossfade off towards the new design and `wet`, to be
    // there in one retune period; sections that were not run start from silence.
    void startRamp() noexcept
    {
        static_cast<Filter*>(this)->designSections();
        for (int k = 0; k < Sections; ++k) {
            const auto& from = sections.sections[k];
            const float now[5] = {from.b0[0], from.b1[0], from.b2[0], from.a1[0], from.a2[0]};
            for (int c = 0; c < 5; ++c)
                rampFrom[k][c] = now[c];
        }
        if (mixWet <= 0.0f)
            clearSections();
        mixWetFrom = mixWet;
        rampRemaining = Filter::kRetunePeriod;
    }

    // One sample along the ramp; its last takes the design and `wet` exactly.
    void stepRamp() noexcept
    {
        if (--rampRemaining == 0) {
            for (int k = 0; k < Sections; ++k)
                sections.take(k, designs[k]);
            mixWet = wet;
            if (wet <= 0.0f)
                clearSections();
            return;
        }
        // Each coefficient at its share of the way, worked out from the ends rather than
        // added up step by step: a sum of steps drifts from the line by its rounding and
        // would land off the design, which the last sample would then take at once.
        const float t = 1.0f - static_cast<float>(rampRemaining) / static_cast<float>(Filter::kRetunePeriod);
        for (int k = 0; k < Sections; ++k) {
            auto& section = sections.sections[k];
            const Biquad& to = designs[k];
            const float target[5] = {to.b0, to.b1, to.b2, to.a1, to.a2};
            float* coefficients[5] = {section.b0, section.b1, section.b2, section.a1, section.a2};
            for (int c = 0; c < 5; ++c)
                _mm_store_ps(coefficients[c], _mm_set1_ps(rampFrom[k][c] + (target[c] - rampFrom[k][c]) * t));
        }
        mixWet = mixWetFrom + (wet - mixWetFrom) * t;
    }
};

}   // namespace radiruzadir::vadorudeda::vst3
