#pragma once
// "Layers Formant Throat": tilts three low formant bands (around 230, 720 and 1820 Hz)
// to suggest a wider (positive) or narrower (negative) throat. Setting -1..1, retuned
// every 96 samples by at most 0.035; crossfaded with the dry signal by 2.2 x |setting|.

#include "dsp/creative/FormantFilterControl.h"

namespace radiruzadir::vadorudeda::vst3 {

struct ThroatFilter : FormantSectionFilter<ThroatFilter, 3>
{
    static constexpr std::int32_t kRetunePeriod = 96;
    static constexpr float kSlew = 0.035f;
    static constexpr float kWetPerUnit = 2.2f;

    void designSections() noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
