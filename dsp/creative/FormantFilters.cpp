// The section designs of the three formant filters.
#include "FormantShifter.h"
#include "ThroatFilter.h"
#include "VowelFilter.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {
// Natural centres and gains of the five formants that FormantShifter moves. Each formant is cut at
// its centre and boosted by the same dB at its shifted frequency.
constexpr float kFormantHz[FormantShifter::kFormants] = {350.0f, 700.0f, 1250.0f, 2350.0f, 3400.0f};
constexpr float kFormantDb[FormantShifter::kFormants] = {4.5f, 5.5f, 5.0f, 4.0f, 3.0f};
// VowelFilter's four peak frequencies at the two ends of its setting: kVowelA at -1 (t = 0) and
// kVowelB at +1 (t = 1).
constexpr float kVowelA[4] = {320.0f, 900.0f, 1900.0f, 3100.0f};
constexpr float kVowelB[4] = {800.0f, 1350.0f, 2600.0f, 3600.0f};
}   // namespace

void FormantShifter::designSections() noexcept
{
    const float fs = static_cast<float>(sampleRate);
    // Semitones to a frequency ratio. A setting of 12 gives 2, so 3400 Hz would move to 6800 Hz;
    // the boost is capped at 0.42 x rate (20160 Hz at 48 kHz) and floored at 75 Hz.
    const float ratio = std::exp2(current / 12.0f);
    for (int k = 0; k < kFormants; ++k) {
        designPeaking(designs[2 * k], sampleRate, std::min(kFormantHz[k], 0.4f * fs), 0.85f, -kFormantDb[k]);
        designPeaking(designs[2 * k + 1], sampleRate, std::max(75.0f, std::min(kFormantHz[k] * ratio, 0.42f * fs)),
                      0.9f, kFormantDb[k]);
    }
}

void ThroatFilter::designSections() noexcept
{
    const float b = current;
    const float top = 0.38f * static_cast<float>(sampleRate);
    // Example b = 1: peaks at 345, 480 and 2120 Hz with gains of 3.8, -2.6 and 2 dB and Q 1.25. At
    // b = 0 every gain is 0 dB.
    const float frequency[3] = {std::max(90.0f, std::min(230.0f + 115.0f * b, top)),
                                std::max(130.0f, std::min(720.0f - 240.0f * b, top)),
                                std::max(280.0f, std::min(1820.0f + 300.0f * b, top))};
    const float gainDb[3] = {3.8f * b, -2.6f * b, 2.0f * b};
    const float q = 0.8f + 0.45f * std::fabs(b);
    for (int k = 0; k < 3; ++k)
        designPeaking(designs[k], sampleRate, frequency[k], q, gainDb[k]);
}

void VowelFilter::designSections() noexcept
{
    const float a = current;
    const float t = (a + 1.0f) * 0.5f;
    const float top = 0.4f * static_cast<float>(sampleRate);
    for (int k = 0; k < 4; ++k) {
        const float frequency = std::max(70.0f, std::min(kVowelA[k] + t * (kVowelB[k] - kVowelA[k]), top));
        designPeaking(designs[k], sampleRate, frequency, k == 0 ? 0.7f : 1.15f,
                      std::fabs(a) * (k < 3 ? 3.8f : -2.0f));
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
