#pragma once
// One second-order section in transposed direct form II, with the low-pass, high-pass
// and peaking designs of the audio-EQ cookbook. The EQ curve display computes its
// curves from these same designs.

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

struct Biquad
{
    // Coefficients normalised by a0; the default section is the identity.
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;

    float process(float x)
    {
        const float y = b0 * x + s1;
        const float n1 = b1 * x - a1 * y + s2;
        const float n2 = b2 * x - a2 * y;
        // A non-finite sample (or an overflow) would stay in the recursion for good:
        // the section drops it, restarts from silence and outputs silence.
        if (!std::isfinite(n1) || !std::isfinite(n2)) [[unlikely]] {
            s1 = 0.0f;
            s2 = 0.0f;
            return 0.0f;
        }
        s1 = n1;
        s2 = n2;
        return y;
    }

    void clear()
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    // The identity with its state at rest, as setIdentity leaves it: process then gives
    // passThrough(x) and the state stays at rest.
    bool isIdentity() const
    {
        return b0 == 1.0f && b1 == 0.0f && b2 == 0.0f && a1 == 0.0f && a2 == 0.0f && s1 == 0.0f && s2 == 0.0f;
    }
    // process of the identity at rest: the input plus a zero state (-0 becomes +0), a
    // non-finite input dropped to 0.
    static float passThrough(float x) { return std::isfinite(x) ? x + 0.0f : 0.0f; }

    void setIdentity()
    {
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
        clear();
    }
};

// The designs write b0, b1, b2, a1 and a2 and keep the state, except in their
// pass-through cases, which also clear it. Frequencies are limited to
// 10 Hz .. 0.48 x sampleRate.

// Pass-through at 30000 Hz and above.
void designLowPass(Biquad& section, double sampleRate, float freqHz, float q);
// The low-pass that sounds at this rate as designLowPass sounds at 48 kHz, as two
// sections in series: `section`, then `warp`. At 48 kHz and below they are
// designLowPass itself and the identity. A design at 48 kHz falls faster towards its
// 24 kHz limit than the same design at a higher rate, so above 48 kHz `warp` puts a
// zero at 24 kHz (with unity gain at DC) and `section`'s cutoff and Q are fitted so that
// the pair's gain from 100 Hz to 16 kHz keeps to the 48 kHz design's (within 0.55 dB for
// cutoffs from 10 kHz up, 0.3 dB from 12 kHz as a rule, 1.6 dB at 2 kHz). Pass-through
// at 30000 Hz and above, as designLowPass (both sections become the identity).
// A signal read `cubicReads` times between samples before the low-pass (see
// cubicReadPowerGain) lost more of its top octave to those reads at 48 kHz than it does
// at a higher rate: above 48 kHz the pair then also takes that difference, so that the
// reads and the low-pass together sound as at 48 kHz.
void designLowPassAsAt48kHz(Biquad& section, Biquad& warp, double sampleRate, float freqHz, float q,
                            int cubicReads = 0);
// A low-pass that takes at this rate what `cubicReads` reads between samples lose at
// 48 kHz beyond what they lose here, for a signal that has no low-pass of its own to take
// it: the identity at 48 kHz and below.
void designCubicReadLossAsAt48kHz(Biquad& section, double sampleRate, int cubicReads);
// The power gain of a 4-point Catmull-Rom read between samples at a frequency, averaged
// over where between two samples it reads (a read whose delay moves passes through every
// place alike): 1 at DC; at 48 kHz it falls by 0.12 dB at 8 kHz and 1.4 dB at 16 kHz.
double cubicReadPowerGain(double frequencyHz, double sampleRate);
// Pass-through at 0 Hz and below.
void designHighPass(Biquad& section, double sampleRate, float freqHz, float q);
// No pass-through case: a 0 dB band is computed like any other.
void designPeaking(Biquad& section, double sampleRate, float freqHz, float q, float gainDb);
// The peaking band that sounds at this rate as designPeaking sounds at 48 kHz: at 48 kHz
// and below (and for a 0 dB band) designPeaking itself. Above 48 kHz the 48 kHz design's
// band is squeezed towards 24 kHz and a band designed anew lacks that; the section's
// centre, Q and gain are fitted so that its gain from 100 Hz to 16 kHz keeps to the 48 kHz
// design's (within 0.8 dB at +-12 dB for centres up to 8 kHz, 0.55 dB at 12 kHz, 0.2 dB at
// +-3 dB). A centre above 0.48 x 48 kHz counts as that.
void designPeakingAsAt48kHz(Biquad& section, double sampleRate, float freqHz, float q, float gainDb);
// Band-pass with 0 dB at its centre; Q below 0.15 counts as 0.15.
void designBandPass(Biquad& section, double sampleRate, float freqHz, float q);

// The section's gain at a frequency: the magnitude of
// (b0 + b1 z + b2 z^2) / (1 + a1 z + a2 z^2) at z = exp(-j 2 pi f / sampleRate), the
// complex ratio formed by Smith's division; NaN when the denominator is zero or not
// finite.
double gainAt(const Biquad& section, double frequencyHz, double sampleRate);

} // namespace radiruzadir::vadorudeda::vst3
