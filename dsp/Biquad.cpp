#include "dsp/Biquad.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kButterworthQ = 0.70710677f;

struct Angle
{
    float cw;
    float alpha;
};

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
    const float n = 1.0f / (1.0f + a.alpha);
    s.b0 = (1.0f - a.cw) * 0.5f * n;
    s.b2 = s.b0;
    s.b1 = (1.0f - a.cw) * n;
    s.a1 = -2.0f * a.cw * n;
    s.a2 = (1.0f - a.alpha) * n;
}

// The rate whose low-pass designs the higher rates follow.
constexpr double kLowPassReferenceRate = 48000.0;
// Where a low-pass designed at the reference rate has its zero.
constexpr double kReferenceZeroHz = 24000.0;
// The fit's frequencies: sixth-octave steps from 100 Hz to 16 kHz.
constexpr int kLowPassFitPoints = 45;
constexpr double kLowPassFitLowestHz = 100.0;
// The fit's search: first a grid of cutoffs and Qs from exp(lowest) to
// exp(lowest + width) times the design's own, then rounds of a 5 x 5 grid around the
// best so far, its span (natural-log units) narrowing by a factor each round.
constexpr int kLowPassFitCoarseSteps = 9;
constexpr double kLowPassFitCoarseLowest = -0.7;
constexpr double kLowPassFitCoarseWidth = 1.8;
constexpr int kLowPassFitRounds = 10;
constexpr double kLowPassFitFirstSpan = 0.25;
constexpr double kLowPassFitNarrowing = 0.6;

// The denominator of a second-order low-pass's squared gain, (1 - W^2)^2 + W^2 / q^2,
// at the prewarped frequency t for the prewarped cutoff tc (W = t / tc).
double lowPassPowerDenominator(double t, double tc, double q)
{
    const double w2 = (t / tc) * (t / tc);
    return (1.0 - w2) * (1.0 - w2) + w2 / (q * q);
}

// The section that gives a higher rate the zero a 48 kHz low-pass has at 24 kHz: zeros
// there, the poles of a Butterworth low-pass at 24 kHz, unity gain at DC.
void designReferenceZero(Biquad& s, double sampleRate)
{
    setLowPass(s, angleOf(sampleRate, static_cast<float>(kReferenceZeroHz), kButterworthQ));
    const double cz = std::cos(2.0 * kPi * kReferenceZeroHz / sampleRate);
    const double g = (1.0 + static_cast<double>(s.a1) + static_cast<double>(s.a2)) / (2.0 - 2.0 * cz);
    s.b0 = static_cast<float>(g);
    s.b1 = static_cast<float>(-2.0 * cz * g);
    s.b2 = s.b0;
}

// The fit's k-th frequency.
double fitHz(int k)
{
    return kLowPassFitLowestHz * std::exp2(k / 6.0);
}

// A squared gain as a quotient, num / den, so that a candidate can be ruled out without
// a division.
struct PowerQuotient
{
    double num;
    double den;
};

// The two frequencies that last ruled out a candidate in a search, the latest first.
// Neighbouring candidates mostly fail where the last ones did, at one edge of the band or
// the other, so they are looked at first.
struct FitLeads
{
    int recent[2] = {0, 0};
};

// The largest ratio, either way round, of powerAt(k) to target[k] over the fit's
// frequencies (at least 1), or infinity once quotientAt(k) (the same power as a quotient)
// alone reaches `bound` at one frequency: a search only keeps a candidate better than its
// best so far, and most candidates are ruled out by the first frequency or two looked at
// (the leads first). A candidate not ruled out gets its ratio from powerAt over every
// frequency, so the order of the look does not change the result.
template <typename QuotientAt, typename PowerAt>
double worstRatioBelow(const QuotientAt& quotientAt, const PowerAt& powerAt, const double* target, double bound,
                       FitLeads& leads)
{
    auto rulesOut = [&](int k) {
        const PowerQuotient p = quotientAt(k);
        const double wanted = p.den * target[k];
        return p.num >= bound * wanted || wanted >= bound * p.num;
    };
    if (rulesOut(leads.recent[0]))
        return std::numeric_limits<double>::infinity();
    if (rulesOut(leads.recent[1])) {
        std::swap(leads.recent[0], leads.recent[1]);
        return std::numeric_limits<double>::infinity();
    }
    for (int k = 0; k < kLowPassFitPoints; ++k)
        if (rulesOut(k)) {
            leads.recent[1] = leads.recent[0];
            leads.recent[0] = k;
            return std::numeric_limits<double>::infinity();
        }
    double worst = 1.0;
    for (int k = 0; k < kLowPassFitPoints; ++k) {
        const double r = powerAt(k) / target[k];
        worst = std::max(worst, std::max(r, 1.0 / r));
    }
    return worst;
}

// The squared gain that `reads` reads between samples at 48 kHz have beyond the same
// reads at this rate (1 for no reads).
double readLossAsAt48kHz(double frequencyHz, double sampleRate, int reads)
{
    if (reads <= 0)
        return 1.0;
    return std::pow(cubicReadPowerGain(frequencyHz, kLowPassReferenceRate) /
                        cubicReadPowerGain(frequencyHz, sampleRate),
                    reads);
}

// `s` becomes the low-pass (cookbook form, at this rate) whose squared gain at the fit's
// frequencies comes closest to 1 / target[k] (the largest ratio either way round), searched
// from the cutoff startHz and Q startQ.
void fitLowPass(Biquad& s, double sampleRate, const double* target, double startHz, double startQ)
{
    double tHere[kLowPassFitPoints];
    for (int k = 0; k < kLowPassFitPoints; ++k)
        tHere[k] = std::tan(kPi * fitHz(k) / sampleRate);
    const double highestHz = 0.48 * sampleRate;
    FitLeads leads;
    auto worstRatio = [&](double cutoffHz, double cutoffQ, double bound) {
        const double tc = std::tan(kPi * cutoffHz / sampleRate);
        const double inverseTc = 1.0 / tc, inverseQ2 = 1.0 / (cutoffQ * cutoffQ);
        auto quotientAt = [&](int k) {
            const double w2 = (tHere[k] * inverseTc) * (tHere[k] * inverseTc);
            return PowerQuotient{(1.0 - w2) * (1.0 - w2) + w2 * inverseQ2, 1.0};
        };
        return worstRatioBelow(quotientAt, [&](int k) { return lowPassPowerDenominator(tHere[k], tc, cutoffQ); },
                               target, bound, leads);
    };
    double bestHz = std::min(startHz, highestHz), bestQ = startQ;
    double best = worstRatio(bestHz, bestQ, std::numeric_limits<double>::infinity());
    auto tryFit = [&](double hz, double fitQ) {
        hz = std::min(hz, highestHz);
        const double ratio = worstRatio(hz, fitQ, best);
        if (ratio < best) {
            best = ratio;
            bestHz = hz;
            bestQ = fitQ;
        }
    };
    double coarse[kLowPassFitCoarseSteps];
    for (int i = 0; i < kLowPassFitCoarseSteps; ++i)
        coarse[i] = std::exp(kLowPassFitCoarseLowest + kLowPassFitCoarseWidth / (kLowPassFitCoarseSteps - 1) * i);
    for (int i = 0; i < kLowPassFitCoarseSteps; ++i)
        for (int j = 0; j < kLowPassFitCoarseSteps; ++j)
            tryFit(startHz * coarse[i], startQ * coarse[j]);
    double span = kLowPassFitFirstSpan;
    for (int round = 0; round < kLowPassFitRounds; ++round, span *= kLowPassFitNarrowing) {
        const double centreHz = bestHz, centreQ = bestQ;
        double step[5];
        for (int i = -2; i <= 2; ++i)
            step[i + 2] = std::exp(span * i / 2.0);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                tryFit(centreHz * step[i], centreQ * step[j]);
    }
    const double w = 2.0 * kPi * bestHz / sampleRate;
    setLowPass(s, {static_cast<float>(std::cos(w)), static_cast<float>(std::sin(w) / (2.0 * bestQ))});
}

// A peaking section's squared gain at the prewarped frequency ratio W = t / tc:
// ((1 - W^2)^2 + (W A / q)^2) / ((1 - W^2)^2 + (W / (A q))^2) for A = 10^(gain / 40).
double peakingPower(double w, double a, double q)
{
    const double d = (1.0 - w * w) * (1.0 - w * w);
    return (d + (w * a / q) * (w * a / q)) / (d + (w / (a * q)) * (w / (a * q)));
}

// The peaking fit's search: rounds of a 3 x 3 x 3 grid of centre, Q and gain around the
// best so far; centre and Q spans in natural-log units, the gain's in dB, all narrowing
// by a factor each round.
constexpr int kPeakingFitRounds = 16;
constexpr double kPeakingFitCentreSpan = 0.1;
constexpr double kPeakingFitQSpan = 0.2;
constexpr double kPeakingFitGainSpanDb = 1.0;
constexpr double kPeakingFitNarrowing = 0.7;

} // namespace

void designPeakingAsAt48kHz(Biquad& s, double sampleRate, float freqHz, float q, float gainDb)
{
    if (!usable(sampleRate, freqHz, q) || !std::isfinite(gainDb) || sampleRate <= kLowPassReferenceRate ||
        gainDb == 0.0f) {
        designPeaking(s, sampleRate, freqHz, q, gainDb);
        return;
    }
    const double f0 = std::max(10.0, std::min(static_cast<double>(freqHz), 0.48 * kLowPassReferenceRate));
    const double t0 = std::tan(kPi * f0 / kLowPassReferenceRate);
    const double aRef = std::pow(10.0, gainDb / 40.0);
    double target[kLowPassFitPoints], tHere[kLowPassFitPoints];
    for (int k = 0; k < kLowPassFitPoints; ++k) {
        target[k] = peakingPower(std::tan(kPi * fitHz(k) / kLowPassReferenceRate) / t0, aRef, q);
        tHere[k] = std::tan(kPi * fitHz(k) / sampleRate);
    }
    // The start: the section whose band edges (where W = 1 / (2q) + sqrt(1 / (4q^2) + 1)
    // and its inverse) lie where the 48 kHz design has them, with the same gain.
    const double edge = 0.5 / q + std::sqrt(0.25 / (q * q) + 1.0);
    const double upper = std::tan(std::atan(edge * t0) * kLowPassReferenceRate / sampleRate);
    const double lower = std::tan(std::atan(t0 / edge) * kLowPassReferenceRate / sampleRate);
    const double edgeRatio = std::sqrt(upper / lower);
    double bestT = std::sqrt(upper * lower), bestQ = 1.0 / (edgeRatio - 1.0 / edgeRatio), bestDb = gainDb;
    FitLeads leads;
    auto worstRatio = [&](double tc, double fitQ, double a, double bound) {
        const double inverseTc = 1.0 / tc, boost = (a / fitQ) * (a / fitQ), cut = 1.0 / ((a * fitQ) * (a * fitQ));
        auto quotientAt = [&](int k) {
            const double w2 = (tHere[k] * inverseTc) * (tHere[k] * inverseTc), d = (1.0 - w2) * (1.0 - w2);
            return PowerQuotient{d + w2 * boost, d + w2 * cut};
        };
        return worstRatioBelow(quotientAt, [&](int k) { return peakingPower(tHere[k] / tc, a, fitQ); }, target,
                               bound, leads);
    };
    double best = worstRatio(bestT, bestQ, std::pow(10.0, bestDb / 40.0), std::numeric_limits<double>::infinity());
    double spanT = kPeakingFitCentreSpan, spanQ = kPeakingFitQSpan, spanDb = kPeakingFitGainSpanDb;
    for (int round = 0; round < kPeakingFitRounds; ++round) {
        const double centreT = bestT, centreQ = bestQ, centreDb = bestDb;
        double ts[3], qs[3], dbs[3], as[3];
        for (int i = -1; i <= 1; ++i) {
            ts[i + 1] = centreT * std::exp(spanT * i);
            qs[i + 1] = centreQ * std::exp(spanQ * i);
            dbs[i + 1] = centreDb + spanDb * i;
            as[i + 1] = std::pow(10.0, dbs[i + 1] / 40.0);
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) {
                    const double ratio = worstRatio(ts[i], qs[j], as[k], best);
                    if (ratio < best) {
                        best = ratio;
                        bestT = ts[i];
                        bestQ = qs[j];
                        bestDb = dbs[k];
                    }
                }
        spanT *= kPeakingFitNarrowing;
        spanQ *= kPeakingFitNarrowing;
        spanDb *= kPeakingFitNarrowing;
    }
    const double hz = std::min(std::atan(bestT) * sampleRate / kPi, 0.48 * sampleRate);
    designPeaking(s, sampleRate, static_cast<float>(hz), static_cast<float>(bestQ), static_cast<float>(bestDb));
}

void designLowPass(Biquad& s, double sampleRate, float freqHz, float q)
{
    if (!usable(sampleRate, freqHz, q) || freqHz >= 30000.0f) {
        s.setIdentity();
        return;
    }
    setLowPass(s, angleOf(sampleRate, freqHz, q));
}

void designLowPassAsAt48kHz(Biquad& s, Biquad& warp, double sampleRate, float freqHz, float q, int cubicReads)
{
    if (!usable(sampleRate, freqHz, q) || freqHz >= 30000.0f || sampleRate <= kLowPassReferenceRate) {
        designLowPass(s, sampleRate, freqHz, q);
        warp.setIdentity();
        return;
    }
    designReferenceZero(warp, sampleRate);
    // Per fit frequency: the squared gain the 48 kHz design's denominator gives, divided
    // by the zero section's squared gain and by the reads' extra loss.
    const double fc = std::max(10.0, std::min(static_cast<double>(freqHz), 0.48 * kLowPassReferenceRate));
    const double tcReference = std::tan(kPi * fc / kLowPassReferenceRate);
    double target[kLowPassFitPoints];
    for (int k = 0; k < kLowPassFitPoints; ++k) {
        const double hz = fitHz(k);
        const double zeroGain = gainAt(warp, hz, sampleRate);
        target[k] = lowPassPowerDenominator(std::tan(kPi * hz / kLowPassReferenceRate), tcReference, q) *
                    zeroGain * zeroGain / readLossAsAt48kHz(hz, sampleRate, cubicReads);
    }
    fitLowPass(s, sampleRate, target, fc, q);
}

void designCubicReadLossAsAt48kHz(Biquad& s, double sampleRate, int cubicReads)
{
    if (!(std::isfinite(sampleRate) && sampleRate > kLowPassReferenceRate) || cubicReads <= 0) {
        s.setIdentity();
        return;
    }
    double target[kLowPassFitPoints];
    for (int k = 0; k < kLowPassFitPoints; ++k)
        target[k] = 1.0 / readLossAsAt48kHz(fitHz(k), sampleRate, cubicReads);
    // The search starts from the Butterworth low-pass with the loss at the highest fit
    // frequency: its squared gain is 1 / (1 + W^4) for W = t / tc.
    constexpr int top = kLowPassFitPoints - 1;
    const double w = std::sqrt(std::sqrt(std::max(target[top] - 1.0, 1e-12)));
    const double startHz = std::atan(std::tan(kPi * fitHz(top) / sampleRate) / w) * sampleRate / kPi;
    fitLowPass(s, sampleRate, target, startHz, kButterworthQ);
}

double cubicReadPowerGain(double frequencyHz, double sampleRate)
{
    // The read's squared gain is a polynomial of degree six in the fraction t, so four
    // Gauss-Legendre points give its mean over 0 <= t < 1 exactly.
    constexpr double kNodes[4] = {0.0694318442029737, 0.3300094782075719, 0.6699905217924281, 0.9305681557970263};
    constexpr double kWeights[4] = {0.1739274225687269, 0.3260725774312731, 0.3260725774312731, 0.1739274225687269};
    const double w = 2.0 * kPi * frequencyHz / sampleRate;
    double mean = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double t = kNodes[i];
        // The weights of the points one before, at, one after and two after the read.
        const double weights[4] = {((-0.5 * t + 1.0) * t - 0.5) * t, (1.5 * t - 2.5) * t * t + 1.0,
                                   ((-1.5 * t + 2.0) * t + 0.5) * t, (0.5 * t - 0.5) * t * t};
        double re = 0.0, im = 0.0;
        for (int k = 0; k < 4; ++k) {
            re += weights[k] * std::cos(w * (k - 1));
            im -= weights[k] * std::sin(w * (k - 1));
        }
        mean += kWeights[i] * (re * re + im * im);
    }
    return mean;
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
