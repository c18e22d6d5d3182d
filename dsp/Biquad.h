#pragma once
// One second-order section in transposed direct form II, with the low-pass, high-pass
// and peaking designs of the audio-EQ cookbook. The EQ curve display computes its
// curves from these same designs (see FittedDesigns.h for the designs above 48 kHz).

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
// Pass-through at 0 Hz and below.
void designHighPass(Biquad& section, double sampleRate, float freqHz, float q);
// No pass-through case: a 0 dB band is computed like any other.
void designPeaking(Biquad& section, double sampleRate, float freqHz, float q, float gainDb);
// Band-pass with 0 dB at its centre; Q below 0.15 counts as 0.15.
void designBandPass(Biquad& section, double sampleRate, float freqHz, float q);

// The section's gain at a frequency: the magnitude of
// (b0 + b1 z + b2 z^2) / (1 + a1 z + a2 z^2) at z = exp(-j 2 pi f / sampleRate), the
// complex ratio formed by Smith's division; NaN when the denominator is zero or not
// finite.
double gainAt(const Biquad& section, double frequencyHz, double sampleRate);

} // namespace radiruzadir::vadorudeda::vst3
