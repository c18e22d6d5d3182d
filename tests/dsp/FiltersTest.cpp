// Filters measured: coefficients pinned for the designs shared with the EQ curve
// display, magnitude responses measured with sines against the analytic response of the
// audio-EQ cookbook designs (double precision) for sections, banks and strips, and a
// section gliding from one design to another.

#include "dsp/Biquad.h"
#include "dsp/CoefficientGlide.h"
#include "dsp/DelayLine.h"
#include "dsp/FilterStrip.h"
#include "dsp/FittedDesigns.h"
#include "dsp/PeakingEqBank.h"
#include "dsp/StereoBiquadSeries.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using testsupport::kTwoPi;

namespace {

enum class Kind { LowPass, HighPass, Peaking };

// The cookbook transfer function in double precision, evaluated at freqHz.
std::complex<double> analytic(Kind kind, double fs, double f0, double q, double gainDb, double freqHz)
{
    if ((kind == Kind::LowPass && f0 >= 30000.0) || (kind == Kind::HighPass && f0 <= 0.0))
        return 1.0;
    const double fc = std::max(10.0, std::min(f0, 0.48 * fs));
    const double w0 = kTwoPi * fc / fs;
    const double cw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    double b[3] = {}, a[3] = {};
    switch (kind) {
    case Kind::LowPass:
        b[0] = b[2] = (1 - cw) / 2, b[1] = 1 - cw, a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        break;
    case Kind::HighPass:
        b[0] = b[2] = (1 + cw) / 2, b[1] = -(1 + cw), a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        break;
    case Kind::Peaking: {
        const double A = std::pow(10.0, gainDb / 40.0);
        b[0] = 1 + alpha * A, b[1] = -2 * cw, b[2] = 1 - alpha * A;
        a[0] = 1 + alpha / A, a[1] = -2 * cw, a[2] = 1 - alpha / A;
        break;
    }
    }
    const std::complex<double> z1 = std::polar(1.0, -kTwoPi * freqHz / fs);
    const std::complex<double> z2 = z1 * z1;
    return (b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2);
}

// Steady-state gain in dB of `process` for a sine at freqHz.
double measureGainDb(const std::function<float(float)>& process, double fs, double freqHz)
{
    const size_t settle = static_cast<size_t>(0.4 * fs);
    const size_t length = static_cast<size_t>(0.4 * fs);
    const auto in = testsupport::makeSine(freqHz, fs, settle + length, 0.25);
    std::vector<float> out(in.size());
    for (size_t n = 0; n < in.size(); ++n)
        out[n] = process(in[n]);
    const auto fitIn = testsupport::fitSine(in.data() + settle, length, freqHz, fs);
    const auto fitOut = testsupport::fitSine(out.data() + settle, length, freqHz, fs);
    return testsupport::toDb(fitOut.amplitude / fitIn.amplitude);
}

void expectGainNear(double measuredDb, double expectedDb, const std::string& what)
{
    // Deep in a stop band single-precision state noise dominates: judge it coarsely.
    // (Single-precision coefficients of low-frequency sections add a few hundredths.)
    const double tolerance = expectedDb > -40.0 ? 0.05 : 0.5;
    EXPECT_NEAR(measuredDb, expectedDb, tolerance) << what;
}

const std::array<double, 11> kProbeHz = {20.0, 45.0, 100.0, 250.0, 700.0, 1000.0, 2500.0, 5000.0, 9000.0, 15000.0, 21000.0};

} // namespace

TEST(BiquadDesign, CoefficientsArePinned)
{
    struct Row
    {
        Kind kind;
        double fs;
        float freq, q, gainDb;
        float b0, b1, b2, a1, a2;
    };
    const float q = 0.70710677f;
    const Row rows[] = {
        {Kind::LowPass, 48000.0, 1000.0f, q, 0.0f, 0.003916127f, 0.007832253f, 0.003916127f, -1.815341080f, 0.831005587f},
        {Kind::HighPass, 44100.0, 120.0f, q, 0.0f, 0.987983304f, -1.975966608f, 0.987983304f, -1.975822202f, 0.976111014f},
        {Kind::Peaking, 48000.0, 1000.0f, 0.85f, 6.0f, 1.051309640f, -1.880664052f, 0.845582587f, -1.880664052f, 0.896892228f},
        {Kind::Peaking, 96000.0, 3200.0f, 0.8f, -9.0f, 0.884457213f, -1.605953461f, 0.757374204f, -1.605953461f, 0.641831417f},
        {Kind::Peaking, 48000.0, 60.0f, 0.85f, 12.0f, 1.006886594f, -1.995318244f, 0.988493192f, -1.995318244f, 0.995379786f},
        // Requests beyond 0.48 x fs design at 23040 Hz, below 10 Hz at 10 Hz (a low-pass
        // from 30000 Hz up is a pass-through instead).
        {Kind::HighPass, 48000.0, 100000.0f, q, 0.0f, 0.003621682f, -0.007243363f, 0.003621682f, 1.822694923f, 0.837181649f},
        {Kind::HighPass, 48000.0, 2.0f, q, 0.0f, 0.999074828f, -1.998149655f, 0.999074828f, -1.998148799f, 0.998150511f},
    };
    for (const Row& r : rows) {
        Biquad s;
        switch (r.kind) {
        case Kind::LowPass: designLowPass(s, r.fs, r.freq, r.q); break;
        case Kind::HighPass: designHighPass(s, r.fs, r.freq, r.q); break;
        case Kind::Peaking: designPeaking(s, r.fs, r.freq, r.q, r.gainDb); break;
        }
        const float tolerance = 1e-6f;
        EXPECT_NEAR(s.b0, r.b0, tolerance) << r.freq;
        EXPECT_NEAR(s.b1, r.b1, tolerance) << r.freq;
        EXPECT_NEAR(s.b2, r.b2, tolerance) << r.freq;
        EXPECT_NEAR(s.a1, r.a1, tolerance) << r.freq;
        EXPECT_NEAR(s.a2, r.a2, tolerance) << r.freq;
    }
    // The reference low-pass to seven decimals.
    Biquad lp;
    designLowPass(lp, 48000.0, 1000.0f, q);
    EXPECT_NEAR(lp.b0, 0.0039161f, 6e-8f);
    EXPECT_NEAR(lp.b1, 0.0078322f, 6e-8f);
    EXPECT_NEAR(lp.a1, -1.8153410f, 6e-8f);
    EXPECT_NEAR(lp.a2, 0.8310055f, 6e-8f);
}

TEST(BiquadDesign, MeasuredResponseMatchesTheCookbook)
{
    struct Case
    {
        Kind kind;
        double fs;
        float freq, q, gainDb;
    };
    const Case cases[] = {
        {Kind::LowPass, 48000.0, 1000.0f, 0.70710677f, 0.0f},  {Kind::LowPass, 44100.0, 8000.0f, 2.0f, 0.0f},
        {Kind::HighPass, 48000.0, 150.0f, 0.70710677f, 0.0f},  {Kind::HighPass, 96000.0, 3000.0f, 0.5f, 0.0f},
        {Kind::Peaking, 48000.0, 1000.0f, 0.85f, 6.0f},        {Kind::Peaking, 48000.0, 60.0f, 0.85f, -12.0f},
        {Kind::Peaking, 44100.0, 7000.0f, 0.8f, 9.0f},         {Kind::Peaking, 96000.0, 350.0f, 0.9f, 0.0f},
    };
    for (const Case& c : cases) {
        Biquad s;
        if (c.kind == Kind::LowPass)
            designLowPass(s, c.fs, c.freq, c.q);
        else if (c.kind == Kind::HighPass)
            designHighPass(s, c.fs, c.freq, c.q);
        else
            designPeaking(s, c.fs, c.freq, c.q, c.gainDb);
        std::vector<double> probes(kProbeHz.begin(), kProbeHz.end());
        probes.push_back(c.freq);
        for (const double f : probes) {
            if (f >= 0.47 * c.fs)
                continue;
            s.clear();
            const double measured = measureGainDb([&](float x) { return s.process(x); }, c.fs, f);
            const double expected = testsupport::toDb(std::abs(analytic(c.kind, c.fs, c.freq, c.q, c.gainDb, f)));
            const std::string what = "design " + std::to_string(static_cast<int>(c.kind)) + " at " +
                                     std::to_string(c.freq) + " Hz, probe " + std::to_string(f);
            expectGainNear(measured, expected, what);
            // The section's own gain at the frequency (what the EQ display plots).
            expectGainNear(testsupport::toDb(gainAt(s, f, c.fs)), measured, what + ", gainAt");
        }
    }
}

TEST(BiquadDesign, GainAtIsNotANumberWithoutADenominator)
{
    Biquad s;
    s.a1 = -2.0f;
    s.a2 = 1.0f;   // a double pole at z = 1: no gain at 0 Hz
    EXPECT_TRUE(std::isnan(gainAt(s, 0.0, 48000.0)));
    s.a1 = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(gainAt(s, 1000.0, 48000.0)));
    EXPECT_DOUBLE_EQ(gainAt(Biquad{}, 1000.0, 48000.0), 1.0);
}

// The low-pass designed to sound as at 48 kHz: at 44.1 and 48 kHz it is the cookbook
// design itself; at higher rates (those of a 44.1 or 48 kHz host at 2x to 8x) its two
// sections together have the gain of the 48 kHz design from 100 Hz to 16 kHz within
// 0.55 dB for cutoffs from 10 kHz up and within 1.7 dB down to 2 kHz, where the cookbook
// design at the higher rate is up to 8 dB off.
TEST(BiquadDesign, LowPassSoundsAsAt48kHz)
{
    const float q = 0.70710677f;
    for (const float cutoffHz : {2000.0f, 6000.0f, 10000.0f, 12000.0f, 14500.0f, 20000.0f}) {
        for (const double fs : {44100.0, 48000.0}) {
            Biquad plain, section, warp;
            designLowPass(plain, fs, cutoffHz, q);
            designLowPassAsAt48kHz(section, warp, fs, cutoffHz, q);
            EXPECT_TRUE(section.b0 == plain.b0 && section.b1 == plain.b1 && section.b2 == plain.b2 &&
                        section.a1 == plain.a1 && section.a2 == plain.a2)
                << cutoffHz << " Hz at " << fs;
            EXPECT_TRUE(warp.b0 == 1.0f && warp.b1 == 0.0f && warp.b2 == 0.0f && warp.a1 == 0.0f && warp.a2 == 0.0f);
        }
        Biquad reference;
        designLowPass(reference, 48000.0, cutoffHz, q);
        const double tolerance = cutoffHz >= 10000.0f ? 0.55 : 1.7;
        for (const double fs : {88200.0, 96000.0, 192000.0, 352800.0, 384000.0}) {
            Biquad section, warp;
            designLowPassAsAt48kHz(section, warp, fs, cutoffHz, q);
            double worst = 0.0, worstHz = 0.0;
            for (double f = 100.0; f <= 16000.0; f *= std::exp2(1.0 / 12.0)) {
                const double errorDb = testsupport::toDb(gainAt(section, f, fs) * gainAt(warp, f, fs) /
                                                         gainAt(reference, f, 48000.0));
                if (std::fabs(errorDb) > std::fabs(worst)) {
                    worst = errorDb;
                    worstHz = f;
                }
            }
            EXPECT_LT(std::fabs(worst), tolerance) << cutoffHz << " Hz at " << fs << ": " << worst << " dB at " << worstHz;
        }
    }
}

// A peaking band designed for a rate above 48 kHz keeps to the 48 kHz design's gain from
// 100 Hz to 16 kHz (a band designed anew at that rate lacks the 48 kHz design's squeeze
// towards 24 kHz, which matters most for high centres at full gain); at 48 kHz and below
// it is the plain design.
TEST(BiquadDesign, PeakingSoundsAsAt48kHz)
{
    struct Case
    {
        float centreHz;
        float gainDb;
        double toleranceDb;
    };
    // (A 60 Hz band's single-precision coefficients at 384 kHz alone are 0.2 dB off.)
    const Case cases[] = {{60.0f, 12.0f, 0.25},  {1000.0f, -12.0f, 0.1},  {3500.0f, 12.0f, 0.5},
                          {8000.0f, 12.0f, 0.8},  {8000.0f, -6.0f, 0.4},   {12000.0f, 12.0f, 0.6},
                          {12000.0f, -12.0f, 0.6}, {16000.0f, 12.0f, 0.25}, {20000.0f, -12.0f, 0.1}};
    const float q = 0.8f;
    for (const Case& c : cases) {
        for (const double fs : {44100.0, 48000.0}) {
            Biquad plain, fitted;
            designPeaking(plain, fs, c.centreHz, q, c.gainDb);
            designPeakingAsAt48kHz(fitted, fs, c.centreHz, q, c.gainDb);
            EXPECT_TRUE(fitted.b0 == plain.b0 && fitted.b1 == plain.b1 && fitted.b2 == plain.b2 &&
                        fitted.a1 == plain.a1 && fitted.a2 == plain.a2)
                << c.centreHz << " Hz at " << fs;
        }
        Biquad reference;
        designPeaking(reference, 48000.0, c.centreHz, q, c.gainDb);
        for (const double fs : {88200.0, 96000.0, 192000.0, 384000.0}) {
            Biquad fitted;
            designPeakingAsAt48kHz(fitted, fs, c.centreHz, q, c.gainDb);
            double worst = 0.0, worstHz = 0.0;
            for (double f = 100.0; f <= 16000.0; f *= std::exp2(1.0 / 12.0)) {
                const double errorDb = testsupport::toDb(gainAt(fitted, f, fs) / gainAt(reference, f, 48000.0));
                if (std::fabs(errorDb) > std::fabs(worst)) {
                    worst = errorDb;
                    worstHz = f;
                }
            }
            EXPECT_LT(std::fabs(worst), c.toleranceDb)
                << c.centreHz << " Hz " << c.gainDb << " dB at " << fs << ": " << worst << " dB at " << worstHz;
        }
    }
}

// A tone read between samples by a delay that moves (a fraction of a sample per sample,
// so that each read passes through every place between two samples) loses power near the
// top of the band, more at 48 kHz than at a higher rate. Read at 96, 192 or 384 kHz and
// then through the section designed to take what one such read loses at 48 kHz beyond
// what it loses there, a tone from 4 to 16 kHz keeps the power it keeps at 48 kHz
// within 0.1 dB (at 16 kHz the read at 48 kHz loses 1.4 dB, at 384 kHz almost nothing).
TEST(BiquadDesign, ACubicReadLosesAsAt48kHz)
{
    // The power of a tone read through a delay gliding from 5 ms by 1/512 s per second.
    auto readPowerDb = [](double toneHz, double fs, bool asAt48kHz) {
        DelayLine line;
        line.prepare(fs, 20.0f);
        Biquad section;
        designCubicReadLossAsAt48kHz(section, fs, 1);
        const auto n = static_cast<std::size_t>(0.5 * fs);
        const auto settle = static_cast<std::size_t>(0.05 * fs);
        const std::vector<float> tone = testsupport::makeSine(toneHz, fs, n, 0.5);
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            line.write(tone[i]);
            const double delayMs = 5.0 + 1000.0 * (static_cast<double>(i) / fs) / 512.0;
            float y = line.readCubic(static_cast<float>(delayMs));
            if (asAt48kHz)
                y = section.process(y);
            if (i >= settle)
                sum += static_cast<double>(y) * y;
        }
        return 10.0 * std::log10(sum / static_cast<double>(n - settle));
    };
    for (const double toneHz : {4000.0, 8000.0, 12500.0, 16000.0}) {
        const double at48kHz = readPowerDb(toneHz, 48000.0, false);
        for (const double fs : {96000.0, 192000.0, 384000.0})
            EXPECT_NEAR(readPowerDb(toneHz, fs, true), at48kHz, 0.1) << toneHz << " Hz at " << fs;
    }
    EXPECT_LT(readPowerDb(16000.0, 48000.0, false), readPowerDb(16000.0, 384000.0, false) - 1.0);
}

TEST(BiquadDesign, PassThroughCasesAreExactAndClearTheState)
{
    Biquad s;
    designLowPass(s, 48000.0, 500.0f, 0.70710677f);
    for (int n = 0; n < 100; ++n)
        s.process(0.7f);
    designLowPass(s, 48000.0, 30000.0f, 0.70710677f);
    for (const float x : {0.3f, -0.9f, 1e-3f})
        EXPECT_EQ(s.process(x), x);

    designHighPass(s, 48000.0, 500.0f, 0.70710677f);
    for (int n = 0; n < 100; ++n)
        s.process(0.7f);
    designHighPass(s, 48000.0, 0.0f, 0.70710677f);
    for (const float x : {0.3f, -0.9f, 1e-3f})
        EXPECT_EQ(s.process(x), x);
}

TEST(BiquadDesign, NonFiniteSamplesAndSettingsNeverStickInTheState)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Biquad s, fresh;
    designPeaking(s, 48000.0, 1000.0f, 0.85f, 6.0f);
    designPeaking(fresh, 48000.0, 1000.0f, 0.85f, 6.0f);
    const auto sine = testsupport::makeSine(440.0, 48000.0, 512, 0.5);
    for (const float bad : {nan, inf, -inf}) {
        for (int n = 0; n < 64; ++n)
            s.process(sine[static_cast<size_t>(n)]);
        EXPECT_EQ(s.process(bad), 0.0f);
        fresh.clear();
        for (size_t n = 0; n < sine.size(); ++n) // the section restarts from silence
            EXPECT_EQ(s.process(sine[n]), fresh.process(sine[n]));
    }

    // Unusable settings design a pass-through instead of non-finite coefficients.
    for (const float gain : {nan, inf, 4000.0f, -4000.0f}) {
        designPeaking(s, 48000.0, 1000.0f, 0.85f, gain);
        EXPECT_EQ(s.process(0.25f), 0.25f) << gain;
    }
    designLowPass(s, 48000.0, nan, 0.7f);
    EXPECT_EQ(s.process(0.25f), 0.25f);
    designHighPass(s, 48000.0, 1000.0f, 0.0f);
    EXPECT_EQ(s.process(0.25f), 0.25f);
}

TEST(PeakingEqBank, SixAndFourBandLayoutsMeasureAsTheProductOfTheirBands)
{
    const double fs = 48000.0;
    const float sixGains[6] = {6.0f, -4.0f, 3.0f, -8.0f, 5.0f, -2.0f};
    const float sixFreqs[6] = {60.0f, 350.0f, 750.0f, 1500.0f, 3200.0f, 7000.0f};
    PeakingEqBank six;
    six.prepare(fs, true);
    six.setSixBand(sixGains, sixFreqs);

    const float fourGains[4] = {-5.0f, 4.0f, 7.0f, -3.0f};
    const float fourFreqs[4] = {180.0f, 1200.0f, 4000.0f, 30000.0f}; // the last one clamps to 23040 Hz
    PeakingEqBank four;
    four.prepare(fs, true);
    four.setFourBand(fourGains, fourFreqs);
    EXPECT_FALSE(four.sixBand);
    EXPECT_EQ(four.fourBandFreqs[3], 23040.0f);

    std::vector<double> probes(kProbeHz.begin(), kProbeHz.end());
    probes.insert(probes.end(), {60.0, 350.0, 750.0, 1500.0, 3200.0, 7000.0, 180.0, 1200.0, 4000.0});
    for (const double f : probes) {
        std::complex<double> h6 = 1.0, h4 = 1.0;
        for (int k = 0; k < 6; ++k)
            h6 *= analytic(Kind::Peaking, fs, sixFreqs[k], 0.85, sixGains[k], f);
        for (int k = 0; k < 4; ++k)
            h4 *= analytic(Kind::Peaking, fs, std::min(fourFreqs[k], 23040.0f), 0.8, fourGains[k], f);
        six.clear();
        four.clear();
        expectGainNear(measureGainDb([&](float x) { return six.process(x); }, fs, f), testsupport::toDb(std::abs(h6)),
                       "six-band at " + std::to_string(f));
        expectGainNear(measureGainDb([&](float x) { return four.process(x); }, fs, f), testsupport::toDb(std::abs(h4)),
                       "four-band at " + std::to_string(f));
    }
}

TEST(PeakingEqBank, FlatBandsPassTheInputBitForBitOnceDrained)
{
    testsupport::ScopedFlushToZero ftz;
    const float flat[6] = {};
    const float freqs[6] = {60.0f, 350.0f, 750.0f, 1500.0f, 3200.0f, 7000.0f};
    const float boost[6] = {3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
    PeakingEqBank bank;
    bank.prepare(48000.0, true);
    bank.setSixBand(boost, freqs);
    const auto noise = testsupport::makeSine(997.0, 48000.0, 4800, 0.8);
    for (const float x : noise)
        bank.process(x);
    bank.setSixBand(flat, freqs);
    for (int n = 0; n < 48000; ++n) // drain the states (flush-to-zero brings them to 0)
        bank.process(0.0f);
    for (const float x : noise)
        ASSERT_EQ(bank.process(x), x);
}

TEST(FilterStrip, MeasuresAsHighPassBandsAndLowPassInSeries)
{
    for (const double fs : {44100.0, 96000.0}) {
        FilterStrip strip;
        strip.prepare(fs);
        const float gains[4] = {3.0f, -3.0f, 6.0f, -6.0f};
        strip.set(80.0f, 12000.0f, gains, FilterStrip::kDefaultFreqsHz);
        std::vector<double> probes(kProbeHz.begin(), kProbeHz.end());
        probes.insert(probes.end(), {80.0, 3500.0, 8000.0, 12000.0});
        for (const double f : probes) {
            std::complex<double> h = analytic(Kind::HighPass, fs, 80.0, 0.70710677, 0.0, f);
            // Above 48 kHz the bands are their own fitted sections (measured in
            // PeakingSoundsAsAt48kHz).
            for (int k = 0; k < 4; ++k)
                h *= fs > 48000.0 ? gainAt(strip.bank.bands[k], f, fs)
                                  : analytic(Kind::Peaking, fs, FilterStrip::kDefaultFreqsHz[k], 0.8, gains[k], f);
            // The low-pass's own sections (above 48 kHz they follow the 48 kHz design,
            // measured in LowPassSoundsAsAt48kHz).
            const double lowPass = gainAt(strip.lowPass, f, fs) * gainAt(strip.lowPassWarp, f, fs);
            strip.clear();
            expectGainNear(measureGainDb([&](float x) { return strip.process(x); }, fs, f),
                           testsupport::toDb(std::abs(h) * lowPass), "strip at " + std::to_string(f));
        }
    }
}

TEST(FilterStrip, OpenStripPassesTheInputAndBadSettingsStayFinite)
{
    testsupport::ScopedFlushToZero ftz;
    FilterStrip strip;
    strip.prepare(48000.0);
    const float flat[4] = {};
    strip.set(0.0f, 30000.0f, flat, FilterStrip::kDefaultFreqsHz);
    const auto sine = testsupport::makeSine(1234.0, 48000.0, 2048, 0.9);
    for (const float x : sine)
        ASSERT_EQ(strip.process(x), x);

    // A NaN gain designs that band flat (and counts as a change on every call).
    const float nanGain[4] = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 6.0f, 0.0f};
    const float plain[4] = {0.0f, 0.0f, 6.0f, 0.0f};
    strip.set(100.0f, 9000.0f, nanGain, FilterStrip::kDefaultFreqsHz);
    strip.set(100.0f, 9000.0f, nanGain, FilterStrip::kDefaultFreqsHz);
    FilterStrip reference;
    reference.prepare(48000.0);
    reference.set(100.0f, 9000.0f, plain, FilterStrip::kDefaultFreqsHz);
    strip.clear();
    for (const float x : sine)
        ASSERT_EQ(strip.process(x), reference.process(x));
}

// A stereo series filters each channel as its own chain of Biquads does, also when a
// sample overflows or is not finite in one channel: only that channel's sections restart,
// from the one that broke on, and the other channel plays on undisturbed.
TEST(StereoBiquadSeries, FiltersEachChannelLikeABiquadChain)
{
    constexpr int kSections = 4;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 3e38f;   // finite, but overflows the first section
    StereoBiquadSeries<kSections> series;
    Biquad left[kSections], right[kSections];
    const float freqs[kSections] = {180.0f, 700.0f, 2300.0f, 6000.0f}, gains[kSections] = {9.0f, -6.0f, 4.0f, 12.0f};
    for (int k = 0; k < kSections; ++k) {
        designPeaking(left[k], 48000.0, freqs[k], 1.2f, gains[k]);
        right[k] = left[k];
        series.take(k, left[k]);
    }
    const auto sineL = testsupport::makeSine(330.0, 48000.0, 3000, 0.6);
    const auto sineR = testsupport::makeSine(1234.0, 48000.0, 3000, 0.4);
    float worst = 0.0f;
    for (size_t n = 0; n < sineL.size(); ++n) {
        float xL = sineL[n], xR = sineR[n];
        if (n == 700)
            xL = huge;
        else if (n == 1500)
            xR = inf;
        else if (n == 2200)
            xL = nan, xR = -inf;
        float expectL = xL, expectR = xR;
        for (int k = 0; k < kSections; ++k) {
            expectL = left[k].process(expectL);
            expectR = right[k].process(expectR);
        }
        const __m128 y = series.process(_mm_setr_ps(xL, xR, 0.0f, 0.0f));
        alignas(16) float out[4];
        _mm_store_ps(out, y);
        ASSERT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1])) << n;
        if (n == 700 || n == 1500 || n == 2200) {   // the broken channel gives silence
            EXPECT_EQ(out[0] == 0.0f, expectL == 0.0f) << n;
            EXPECT_EQ(out[1] == 0.0f, expectR == 0.0f) << n;
        }
        worst = std::max({worst, std::fabs(out[0] - expectL), std::fabs(out[1] - expectR)});
        EXPECT_EQ(out[2], 0.0f);
        EXPECT_EQ(out[3], 0.0f);
    }
    // The products may be fused differently where the test builds its chains.
    EXPECT_LT(worst, 1e-5f);
}

// A section moved to a new design over a glide while a 200 Hz tone plays: the output
// stays within what the two designs and the designs between them give the tone (no
// section on the way rings or runs away), and the section ends on the new design
// exactly. Among the cases, bands at 20 and 60 Hz at 384 kHz, whose single-precision
// coefficients lie within a few parts in ten million of the edge of the stable region:
// smoothed in single precision, the coefficients' steps fell below what a float near 1
// resolves and they stopped short at an unstable section (a +12 dB step of a 60 Hz band
// at 384 kHz ran up to full scale).
TEST(CoefficientGlide, MovesASectionToItsNewDesignAndEndsThere)
{
    struct Case
    {
        double fs;
        Kind kind;
        float fromHz, toHz, fromDb, toDb;
    };
    const Case cases[] = {
        {384000.0, Kind::Peaking, 60.0f, 60.0f, 0.0f, 12.0f},   {384000.0, Kind::Peaking, 20.0f, 20.0f, 12.0f, -12.0f},
        {384000.0, Kind::HighPass, 20.0f, 400.0f, 0.0f, 0.0f},  {96000.0, Kind::Peaking, 2000.0f, 20000.0f, 12.0f, 12.0f},
        {96000.0, Kind::LowPass, 20000.0f, 2000.0f, 0.0f, 0.0f}, {48000.0, Kind::Peaking, 150.0f, 300.0f, -12.0f, 12.0f},
    };
    auto design = [](const Case& c, bool to) {
        Biquad s;
        const float hz = to ? c.toHz : c.fromHz, db = to ? c.toDb : c.fromDb;
        switch (c.kind) {
        case Kind::Peaking: designPeakingAsAt48kHz(s, c.fs, hz, 0.85f, db); break;
        case Kind::HighPass: designHighPass(s, c.fs, hz, 0.70710677f); break;
        case Kind::LowPass: designLowPass(s, c.fs, hz, 0.70710677f); break;
        }
        return s;
    };
    for (const Case& c : cases) {
        const Biquad from = design(c, false), to = design(c, true);
        // The largest gain any section between the two designs gives the tone.
        double largestGain = 0.0;
        for (int k = 0; k <= 100; ++k) {
            const float t = static_cast<float>(k) / 100.0f;
            Biquad between = from;
            between.b0 += (to.b0 - from.b0) * t;
            between.b1 += (to.b1 - from.b1) * t;
            between.b2 += (to.b2 - from.b2) * t;
            between.a1 += (to.a1 - from.a1) * t;
            between.a2 += (to.a2 - from.a2) * t;
            largestGain = std::max(largestGain, gainAt(between, 200.0, c.fs));
        }
        Biquad section = from;
        CoefficientGlide glide;
        const auto settle = static_cast<std::size_t>(0.2 * c.fs);
        const auto tone = testsupport::makeSine(200.0, c.fs, 3 * settle, 0.25);
        double peak = 0.0;
        for (std::size_t n = 0; n < tone.size(); ++n) {
            if (n == settle)
                glide.start(section, to, static_cast<int>(0.02 * c.fs));
            if (glide.running())
                glide.step(section);
            const float y = section.process(tone[n]);
            if (n >= settle / 2)
                peak = std::max(peak, std::fabs(static_cast<double>(y)));
        }
        const std::string what = std::to_string(c.fromHz) + " -> " + std::to_string(c.toHz) + " Hz at " +
                                 std::to_string(c.fs);
        EXPECT_LT(peak, 0.25 * largestGain * 1.05) << what;
        EXPECT_FALSE(glide.running()) << what;
        EXPECT_TRUE(section.b0 == to.b0 && section.b1 == to.b1 && section.b2 == to.b2 && section.a1 == to.a1 &&
                    section.a2 == to.a2)
            << what;
    }
}
