#pragma once
// What the three formant filters that colour the Forge layers share: a setting
// (`target`) that the rack writes, a slewed copy of it (`current`) that moves only once
// per retune period and by at most a fixed step, the dry/filtered crossfade (`wet`) that
// grows with the setting's magnitude, and a series of peaking sections per channel
// designed from `current`. A setting of zero passes the signal exactly and changes never
// click. While `wet` is zero the sections are not run; they restart from silence when it
// grows again.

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
        wet = 0.0f;
        retuneCountdown = 0;
        design();
        clearSections();
    }

    // One stereo sample: left in lane 0, right in lane 1, zeros in lanes 2 and 3.
    __m128 process(__m128 x) noexcept
    {
        if (stepControl(Filter::kRetunePeriod, Filter::kSlew, Filter::kWetPerUnit)) {
            design();
            if (wet <= 0.0f)
                clearSections();
        }
        if (wet <= 0.0f)
            return x;
        const __m128 y = sections.process(x);
        return _mm_fmadd_ps(_mm_sub_ps(y, x), _mm_set1_ps(wet), x);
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
};

}   // namespace radiruzadir::vadorudeda::vst3
