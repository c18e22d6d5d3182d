/*
 * Designs biquad sections (low-pass, high-pass, peaking, band-pass) and measures a section's gain
 * at a frequency. Each design checks its inputs with usable and either resets the section to the
 * identity or builds an Angle from angleOf. It then writes five coefficients already divided by
 * a0. Only the peaking design, whose gain factor can overflow, also goes through keepFinite.
 */
#include "dsp/Biquad.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

struct Angle
{
    float cw;
    float alpha;
};

// Clamps the frequency into 10 Hz .. 0.48 x sampleRate, so an infinite frequency still gives a
// finite angle. Example: 1000 Hz at 48000 Hz with Q 0.7071 gives w ≈ 0.1309, cw ≈ 0.9914 and alpha
// ≈ 0.0923.
Angle angleOf(double sampleRate, float freqHz, float q)
{
    const float fmax = static_cast<float>(0.48 * sampleRate);
    const float fc = std::max(10.0f, std::min(freqHz, fmax));
    const float w = fc * 6.2831855f / static_cast<float>(sampleRate);
    return {std::cos(w), std::sin(w) / (2.0f * q)};
}

// A design fed a non-finite value or a Q that is not positive would produce
// non-finite or unstable coefficients; such a section passes its input through.
bool usable(double sampleRate, float freqHz, float q)
{
    return std::isfinite(sampleRate) && sampleRate > 0.0 && std::isfinite(q) && q > 0.0f &&
           !std::isnan(freqHz);
}

// Extreme gains can still overflow; such a section also falls back to pass-through.
void keepFinite(Biquad& s)
{
    if (!std::isfinite(s.b0) || !std::isfinite(s.b1) || !std::isfinite(s.b2) ||
        !std::isfinite(s.a1) || !std::isfinite(s.a2))
        s.setIdentity();
}

void setLowPass(Biquad& s, Angle a)
{
    // n is 1 / a0 with a0 = 1 + alpha; every coefficient is scaled by it so that the section's
    // implied a0 is 1.
    const float n = 1.0f / (1.0f + a.alpha);
    s.b0 = (1.0f - a.cw) * 0.5f * n;
    s.b2 = s.b0;
    s.b1 = (1.0f - a.cw) * n;
    s.a1 = -2.0f * a.cw * n;
    s.a2 = (1.0f - a.alpha) * n;
}

} // namespace

void designLowPass(Biquad& s, double sampleRate, float freqHz, float q)
{
    if (!usable(sampleRate, freqHz, q) || freqHz >= 30000.0f) {
        s.setIdentity();
        return;
    }
    setLowPass(s, angleOf(sampleRate, freqHz, q));
}

void designHighPass(Biquad& s, double sampleRate, float freqHz, float q)
{
    if (!usable(sampleRate, freqHz, q) || freqHz <= 0.0f) {
        s.setIdentity();
        return;
    }
    const Angle a = angleOf(sampleRate, freqHz, q);
    const float n = 1.0f / (1.0f + a.alpha);
    s.b0 = (1.0f + a.cw) * 0.5f * n;
    s.b2 = s.b0;
    s.b1 = -(1.0f + a.cw) * n;
    s.a1 = -2.0f * a.cw * n;
    s.a2 = (1.0f - a.alpha) * n;
}

void designPeaking(Biquad& s, double sampleRate, float freqHz, float q, float gainDb)
{
    if (!usable(sampleRate, freqHz, q) || !std::isfinite(gainDb)) {
        s.setIdentity();
        return;
    }
    const Angle a = angleOf(sampleRate, freqHz, q);
    // A is 10^(gainDb/40), the square root of the linear gain: 6 dB gives A ≈ 1.41. At 0 dB A is
    // 1, so the numerator equals the denominator and the band passes unchanged.
    const float A = std::pow(10.0f, gainDb / 40.0f);
    const float n = 1.0f / (1.0f + a.alpha / A);
    s.b0 = (1.0f + a.alpha * A) * n;
    s.b1 = -2.0f * a.cw * n;
    s.a1 = s.b1;
    s.b2 = (1.0f - a.alpha * A) * n;
    s.a2 = (1.0f - a.alpha / A) * n;
    keepFinite(s);
}

double gainAt(const Biquad& section, double frequencyHz, double sampleRate)
{
    const double w = -2.0 * 3.14159265358979323846 * frequencyHz / sampleRate;
    const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2.0 * w), s2 = std::sin(2.0 * w);
    const double numRe = section.b0 + section.b1 * c1 + section.b2 * c2;
    const double numIm = section.b1 * s1 + section.b2 * s2;
    const double denRe = 1.0 + section.a1 * c1 + section.a2 * c2;
    const double denIm = section.a1 * s1 + section.a2 * s2;
    if (!std::isfinite(denRe) || !std::isfinite(denIm) || (denRe == 0.0 && denIm == 0.0))
        return std::nan("");
    double re = 0.0, im = 0.0;
    // Divides by the larger of denRe and denIm, so the ratio r stays within -1..1 and neither part
    // of the denominator is squared.
    if (std::fabs(denRe) >= std::fabs(denIm)) {
        const double r = denIm / denRe, t = denRe + denIm * r;
        re = (numRe + numIm * r) / t;
        im = (numIm - numRe * r) / t;
    } else {
        const double r = denRe / denIm, t = denRe * r + denIm;
        re = (numRe * r + numIm) / t;
        im = (numIm * r - numRe) / t;
    }
    return std::hypot(re, im);
}

void designBandPass(Biquad& s, double sampleRate, float freqHz, float q)
{
    // Raising Q first turns a zero or negative Q into 0.15 instead of a pass-through.
    q = std::max(q, 0.15f);
    if (!usable(sampleRate, freqHz, q)) {
        s.setIdentity();
        return;
    }
    const Angle a = angleOf(sampleRate, freqHz, q);
    const float n = 1.0f / (1.0f + a.alpha);
    s.b0 = a.alpha * n;
    s.b1 = 0.0f;
    s.b2 = -a.alpha * n;
    s.a1 = -2.0f * a.cw * n;
    s.a2 = (1.0f - a.alpha) * n;
}

} // namespace radiruzadir::vadorudeda::vst3
