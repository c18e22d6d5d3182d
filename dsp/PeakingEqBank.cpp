/*
 * Keeps a bank of peaking biquads in step with its settings, so that process can skip every band
 * with nothing to do. The setters store gains and frequencies and call recompute, which redesigns
 * only the bands that changed, either at once or through a glide. Each band then gets a flag
 * saying whether it is an identity section. Its run mask includes a band while it is not an
 * identity or still holds state. stepGlides and clear keep the flags and the mask current.
 */
#include "dsp/PeakingEqBank.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

bool isIdentityBand(const Biquad& b)
{
    // An equal numerator and denominator give a transfer function of exactly 1, as a 0 dB peaking
    // design does.
    return b.b0 == 1.0f && b.b1 == b.a1 && b.b2 == b.a2;
}

} // namespace

void PeakingEqBank::prepare(double rate, bool six)
{
    sampleRate = rate;
    sixBand = six;
    // A null table means the bands are designed with designPeaking at the true rate.
    sixBandDesigns = rate > 48000.0 ? &peakingAsAt48kHz(rate, kSixBandQ) : nullptr;
    fourBandDesigns = rate > 48000.0 ? &peakingAsAt48kHz(rate, kFourBandQ) : nullptr;
    for (CoefficientGlide& glide : glides)
        glide = CoefficientGlide{};
    gliding = false;
    designedValid = false;
    recompute();
    clear();
}

void PeakingEqBank::recompute(int glideSamples)
{
    // Above 48 kHz a band's design comes from the rate's table: made again only for a band
    // whose frequency, gain or layout changed.
    const int count = sixBand ? 6 : 4;
    const float* freqs = sixBand ? sixBandFreqs : fourBandFreqs;
    const float q = sixBand ? kSixBandQ : kFourBandQ;
    const PeakingAsAt48kHz* designs = sixBand ? sixBandDesigns : fourBandDesigns;
    for (int k = 0; k < count; ++k) {
        // A layout switch makes designedSixBand differ, so every band of the new layout is
        // redesigned.
        if (designedValid && designedSixBand == sixBand && designedFreqs[k] == freqs[k] &&
            designedGainsDb[k] == gainsDb[k])
            continue;
        if (glideSamples <= 0) {
            // Ending a running glide first keeps it from later overwriting the design made here.
            glides[k].stop(bands[k]);
            if (designs)
                designs->design(bands[k], freqs[k], gainsDb[k]);
            else
                designPeaking(bands[k], sampleRate, freqs[k], q, gainsDb[k]);
        } else {
            Biquad design;
            if (designs)
                designs->design(design, freqs[k], gainsDb[k]);
            else
                designPeaking(design, sampleRate, freqs[k], q, gainsDb[k]);
            glides[k].moveTo(bands[k], design, glideSamples);
        }
        designedFreqs[k] = freqs[k];
        designedGainsDb[k] = gainsDb[k];
    }
    designedSixBand = sixBand;
    designedValid = true;
    gliding = false;
    // All six bands are checked, not just those of the layout, so that a glide left in bands 4 and
    // 5 still counts as gliding.
    for (int k = 0; k < 6; ++k) {
        bandIsIdentity[k] = !glides[k].running() && isIdentityBand(bands[k]);
        gliding = gliding || glides[k].running();
    }
    // The states may still ring out: the next sample finds out.
    passThrough = false;
    refreshRunMask();
}

void PeakingEqBank::refreshRunMask()
{
    runMask = 0;
    for (int k = 0; k < (sixBand ? 6 : 4); ++k)
        if (!bandIsIdentity[k] || bands[k].s1 != 0.0f || bands[k].s2 != 0.0f)
            runMask |= 1u << k;
}

void PeakingEqBank::stepGlides()
{
    gliding = false;
    for (int k = 0; k < 6; ++k) {
        if (!glides[k].running())
            continue;
        glides[k].step(bands[k]);
        if (glides[k].running())
            gliding = true;
        else
            bandIsIdentity[k] = isIdentityBand(bands[k]);
    }
    refreshRunMask();
}

void PeakingEqBank::setSixBand(std::span<const float, 6> gains, std::span<const float, 6> freqs, int glideSamples)
{
    if (sixBand && std::equal(gains.begin(), gains.end(), gainsDb) &&
        std::equal(freqs.begin(), freqs.end(), sixBandFreqs))
        return;
    std::copy(gains.begin(), gains.end(), gainsDb);
    std::copy(freqs.begin(), freqs.end(), sixBandFreqs);
    sixBand = true;
    recompute(glideSamples);
}

void PeakingEqBank::setFourBand(std::span<const float, 4> gains, std::span<const float, 4> freqs,
                                int glideSamples)
{
    // At 44.1 kHz the upper limit is 21168 Hz, so a 22000 Hz request is stored as 21168.
    const float fmax = static_cast<float>(0.48 * sampleRate);
    float clamped[4];
    for (int k = 0; k < 4; ++k)
        clamped[k] = std::clamp(freqs[k], 20.0f, fmax);
    if (!sixBand && std::equal(gains.begin(), gains.end(), gainsDb) &&
        std::equal(clamped, clamped + 4, fourBandFreqs))
        return;
    std::copy(gains.begin(), gains.end(), gainsDb);
    // The bands outside the four-band layout are set to 0 dB.
    gainsDb[4] = 0.0f;
    gainsDb[5] = 0.0f;
    std::copy(clamped, clamped + 4, fourBandFreqs);
    sixBand = false;
    recompute(glideSamples);
}

void PeakingEqBank::clear()
{
    for (int k = 0; k < 6; ++k)
        if (glides[k].running()) {
            glides[k].stop(bands[k]);
            bandIsIdentity[k] = isIdentityBand(bands[k]);
        }
    gliding = false;
    // Once the states are zero, only bands that are not identities remain in the run mask.
    for (Biquad& b : bands)
        b.clear();
    passThrough = false;
    refreshRunMask();
}

} // namespace radiruzadir::vadorudeda::vst3
