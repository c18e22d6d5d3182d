#include "dsp/PeakingEqBank.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void PeakingEqBank::prepare(double rate, bool six)
{
    sampleRate = rate;
    sixBand = six;
    designedValid = false;
    recompute();
    clear();
}

void PeakingEqBank::recompute()
{
    // Above 48 kHz a band's design is a fit: made again only for a band whose frequency,
    // gain or layout changed.
    const int count = sixBand ? 6 : 4;
    const float* freqs = sixBand ? sixBandFreqs : fourBandFreqs;
    const float q = sixBand ? 0.85f : 0.8f;
    for (int k = 0; k < count; ++k) {
        if (designedValid && designedSixBand == sixBand && designedFreqs[k] == freqs[k] &&
            designedGainsDb[k] == gainsDb[k])
            continue;
        designPeakingAsAt48kHz(bands[k], sampleRate, freqs[k], q, gainsDb[k]);
        designedFreqs[k] = freqs[k];
        designedGainsDb[k] = gainsDb[k];
    }
    designedSixBand = sixBand;
    designedValid = true;
    for (int k = 0; k < 6; ++k) {
        const Biquad& b = bands[k];
        bandIsIdentity[k] = b.b0 == 1.0f && b.b1 == b.a1 && b.b2 == b.a2;
    }
    // The states may still ring out: the next sample finds out.
    passThrough = false;
}

void PeakingEqBank::setSixBand(std::span<const float, 6> gains, std::span<const float, 6> freqs)
{
    if (sixBand && std::equal(gains.begin(), gains.end(), gainsDb) &&
        std::equal(freqs.begin(), freqs.end(), sixBandFreqs))
        return;
    std::copy(gains.begin(), gains.end(), gainsDb);
    std::copy(freqs.begin(), freqs.end(), sixBandFreqs);
    sixBand = true;
    recompute();
}

void PeakingEqBank::setFourBand(std::span<const float, 4> gains, std::span<const float, 4> freqs)
{
    const float fmax = static_cast<float>(0.48 * sampleRate);
    float clamped[4];
    for (int k = 0; k < 4; ++k)
        clamped[k] = std::clamp(freqs[k], 20.0f, fmax);
    if (!sixBand && std::equal(gains.begin(), gains.end(), gainsDb) &&
        std::equal(clamped, clamped + 4, fourBandFreqs))
        return;
    std::copy(gains.begin(), gains.end(), gainsDb);
    gainsDb[4] = 0.0f;
    gainsDb[5] = 0.0f;
    std::copy(clamped, clamped + 4, fourBandFreqs);
    sixBand = false;
    recompute();
}

void PeakingEqBank::clear()
{
    for (Biquad& b : bands)
        b.clear();
    passThrough = false;
}

} // namespace radiruzadir::vadorudeda::vst3
