#pragma once
// "Layers Formant": moves five vocal formants (350, 700, 1250, 2350 and 3400 Hz) up or
// down by up to 12 semitones, by cutting each at its natural frequency and boosting it at
// the shifted one (per channel: cut 1, boost 1, cut 2, boost 2, .. cut 5, boost 5).
// Retuned every 128 samples by at most 0.28 semitone; crossfaded with the dry signal by
// 0.25 x |setting|.

#include "dsp/creative/FormantFilterControl.h"

namespace radiruzadir::vadorudeda::vst3 {

struct FormantShifter : FormantSectionFilter<FormantShifter, 10>
{
    static constexpr int kFormants = 5;
    static constexpr std::int32_t kRetunePeriod = 128;
    static constexpr float kSlew = 0.28f;
    static constexpr float kWetPerUnit = 0.25f;

    // Section 2k cuts formant k, section 2k + 1 boosts it at the shifted frequency.
    void designSections() noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
