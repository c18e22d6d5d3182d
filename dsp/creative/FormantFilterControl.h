#pragma once
// What the three formant filters that colour the Forge layers share: a setting
// (`target`) that the rack writes, a slewed copy of it (`current`) that moves only once
// per retune period and by at most a fixed step, the dry/filtered crossfade (`wet`) that
// grows with the setting's magnitude, and a series of peaking sections per channel
// designed from `current`. A setting of zero passes the signal exactly and changes never
// click. While `wet` is zero the sections are not run; they restart from silence when it
// grows again.

#include "dsp/Biquad.h"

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

// A formant filter of `Filter::kSections` peaking sections in series per channel. The
// filter supplies its retune period, slew step and crossfade law (kRetunePeriod, kSlew,
// kWetPerUnit) and designs the left sections from `current` (designLeft); the right
// sections share that design and keep their own state.
template <class Filter, int Sections>
struct FormantSectionFilter : FormantFilterControl
{
    Biquad sectionsL[Sections];
    Biquad sectionsR[Sections];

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

    // One stereo sample, in place.
    void process(float* left, float* right) noexcept
    {
        if (stepControl(Filter::kRetunePeriod, Filter::kSlew, Filter::kWetPerUnit)) {
            design();
            if (wet <= 0.0f)
                clearSections();
        }
        if (wet <= 0.0f)
            return;
        float l = *left, r = *right;
        for (int k = 0; k < Sections; ++k) {
            l = sectionsL[k].process(l);
            r = sectionsR[k].process(r);
        }
        *left += (l - *left) * wet;
        *right += (r - *right) * wet;
    }

private:
    void design() noexcept
    {
        static_cast<Filter*>(this)->designLeft();
        for (int k = 0; k < Sections; ++k) {
            Biquad& to = sectionsR[k];
            const Biquad& from = sectionsL[k];
            to.b0 = from.b0;
            to.b1 = from.b1;
            to.b2 = from.b2;
            to.a1 = from.a1;
            to.a2 = from.a2;
        }
    }

    void clearSections() noexcept
    {
        for (int k = 0; k < Sections; ++k) {
            sectionsL[k].clear();
            sectionsR[k].clear();
        }
    }
};

}   // namespace radiruzadir::vadorudeda::vst3
