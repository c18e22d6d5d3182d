#pragma once
// A cascade of peaking sections: the six-band layout (Q 0.85) of the mid/side input EQ
// or the four-band layout (Q 0.8) used inside a FilterStrip. Bands at 0 dB are skipped
// once their state has drained. Above 48 kHz each band sounds as at 48 kHz
// (PeakingAsAt48kHz). A band redesigned while the bank sounds moves to its new design
// over a glide (CoefficientGlide) instead of at once.

#include "dsp/Biquad.h"
#include "dsp/CoefficientGlide.h"
#include "dsp/FittedDesigns.h"

#include <bit>
#include <span>

namespace radiruzadir::vadorudeda::vst3 {

struct PeakingEqBank
{
    double sampleRate = 48000.0;
    bool sixBand = true;
    Biquad bands[6];
    bool bandIsIdentity[6] = {true, true, true, true, true, true};
    float gainsDb[6] = {};
    float sixBandFreqs[6] = {60.0f, 350.0f, 750.0f, 1500.0f, 3200.0f, 7000.0f};
    float fourBandFreqs[4] = {250.0f, 1000.0f, 3500.0f, 8000.0f};
    // The bands' glides; `gliding` while one of them runs.
    CoefficientGlide glides[6];
    bool gliding = false;
    // The rate's designs of each layout (taken in prepare above 48 kHz; null:
    // designPeaking).
    const PeakingAsAt48kHz* sixBandDesigns = nullptr;
    const PeakingAsAt48kHz* fourBandDesigns = nullptr;

    static constexpr float kSixBandQ = 0.85f;
    static constexpr float kFourBandQ = 0.8f;

    // What each band was last designed for (its state otherwise kept across a redesign).
    bool designedValid = false;
    bool designedSixBand = true;
    float designedFreqs[6] = {};
    float designedGainsDb[6] = {};

    // Off the audio thread (the first bank at a rate above 48 kHz makes its tables).
    void prepare(double sampleRate, bool sixBand);
    // Designs every band of the current layout whose frequency or gain changed, moving it
    // there over glideSamples samples (at once for 0), and refreshes bandIsIdentity.
    void recompute(int glideSamples = 0);
    // Redesigns only when the layout or a value changed.
    void setSixBand(std::span<const float, 6> gainsDb, std::span<const float, 6> freqsHz, int glideSamples = 0);
    // Frequencies are clamped to 20 Hz .. 0.48 x sampleRate; redesigns only on change.
    void setFourBand(std::span<const float, 4> gainsDb, std::span<const float, 4> freqsHz, int glideSamples = 0);
    // The states back to silence; a running glide ends at its design.
    void clear();
    // One sample's step of the running glides.
    void stepGlides();

    // Every band of the layout is an identity section whose state has drained to zero:
    // the bank passes its input through without looking at the bands.
    bool passThrough = true;
    // Bit k: band k of the layout is not an identity section at rest, so process runs it.
    // A band outside the mask stays at rest until a redesign, a glide or a clear, which
    // work the mask out again.
    unsigned runMask = 0;

    float process(float x)
    {
        if (passThrough)
            return x;
        if (gliding) [[unlikely]]
            stepGlides();
        unsigned next = 0;
        for (unsigned m = runMask; m != 0; m &= m - 1) {
            const int k = std::countr_zero(m);
            Biquad& band = bands[k];
            x = band.process(x);
            if (!bandIsIdentity[k] || band.s1 != 0.0f || band.s2 != 0.0f)
                next |= 1u << k;
        }
        runMask = next;
        passThrough = next == 0;
        return x;
    }

private:
    void refreshRunMask();
};

} // namespace radiruzadir::vadorudeda::vst3
