#pragma once
// A cascade of peaking sections: the six-band layout (Q 0.85) of the mid/side input EQ
// or the four-band layout (Q 0.8) used inside a FilterStrip. Bands at 0 dB are skipped
// once their state has drained.

#include "dsp/Biquad.h"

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

    // What each band was last designed for (its state otherwise kept across a redesign).
    bool designedValid = false;
    bool designedSixBand = true;
    float designedFreqs[6] = {};
    float designedGainsDb[6] = {};

    void prepare(double sampleRate, bool sixBand);
    // Designs every band of the current layout and refreshes bandIsIdentity.
    void recompute();
    // Redesigns only when the layout or a value changed.
    void setSixBand(std::span<const float, 6> gainsDb, std::span<const float, 6> freqsHz);
    // Frequencies are clamped to 20 Hz .. 0.48 x sampleRate; redesigns only on change.
    void setFourBand(std::span<const float, 4> gainsDb, std::span<const float, 4> freqsHz);
    void clear();

    // Every band of the layout is an identity section whose state has drained to zero:
    // the bank passes its input through without looking at the bands.
    bool passThrough = true;

    float process(float x)
    {
        if (passThrough)
            return x;
        const int count = sixBand ? 6 : 4;
        bool drained = true;
        for (int k = 0; k < count; ++k) {
            Biquad& band = bands[k];
            if (!bandIsIdentity[k] || band.s1 != 0.0f || band.s2 != 0.0f)
                x = band.process(x);
            drained = drained && bandIsIdentity[k] && band.s1 == 0.0f && band.s2 == 0.0f;
        }
        passThrough = drained;
        return x;
    }
};

} // namespace radiruzadir::vadorudeda::vst3
