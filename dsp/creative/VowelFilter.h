#pragma once
// "Layers Formant Vowel": morphs four formant peaks between two vowel shapes, shape A
// (320, 900, 1900, 3100 Hz) at -1 and shape B (800, 1350, 2600, 3600 Hz) at +1, with
// peaks that grow with |setting|. Retuned every 96 samples by at most 0.035; crossfaded
// with the dry signal by 2 x |setting|.

#include "dsp/creative/FormantFilterControl.h"

namespace radiruzadir::vadorudeda::vst3 {

struct VowelFilter : FormantSectionFilter<VowelFilter, 4>
{
    static constexpr std::int32_t kRetunePeriod = 96;
    static constexpr float kSlew = 0.035f;
    static constexpr float kWetPerUnit = 2.0f;

    void designSections() noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
