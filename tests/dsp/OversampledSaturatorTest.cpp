// Saturator measured: aliasing of a high sine and the harmonics of a low one at each
// factor, delay (impulse peak and phase), pass band and DC level, factor switching and
// non-finite input.

#include "dsp/OversampledSaturator.h"
#include "dsp/SoftClip.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;
constexpr size_t kFftSize = 16384;
constexpr size_t kSettle = 4096;

std::vector<float> saturate(int factor, const std::vector<float>& in, float drive = 1.08f)
{
    OversampledSaturator sat;
    sat.prepare();
    sat.setFactor(factor);
    std::vector<float> out(in.size());
    for (size_t n = 0; n < in.size(); ++n)
        out[n] = sat.process(in[n], drive);
    return out;
}

struct Spectrum
{
    std::vector<double> amp;
    double power(size_t bin) const { return testsupport::bandPower(amp, bin - 4, bin + 5); } // window main lobe
};

// A sine on bin `bin` of the analysis, saturated, analysed after settling.
Spectrum analyse(int factor, size_t bin, double amplitude)
{
    const double freq = static_cast<double>(bin) * kRate / kFftSize;
    const auto out = saturate(factor, testsupport::makeSine(freq, kRate, kSettle + kFftSize, amplitude));
    return {testsupport::amplitudeSpectrum(out.data() + kSettle, kFftSize)};
}

} // namespace

TEST(OversampledSaturator, OversamplingRemovesTheAliasesOfAHighSine)
{
    // 8792 Hz driven hard: the clipper is odd, so every odd harmonic lies above 24 kHz
    // and anything in the output besides the fundamental is aliasing.
    const size_t bin = 3001;
    const size_t audioTop = static_cast<size_t>(20000.0 / kRate * kFftSize);
    double aliasDb[4], audioAliasDb[4];
    const int factors[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i) {
        const Spectrum s = analyse(factors[i], bin, 2.5);
        const double fundamental = s.power(bin);
        aliasDb[i] = 10.0 * std::log10((testsupport::bandPower(s.amp, 5, s.amp.size()) - fundamental) / fundamental);
        audioAliasDb[i] = 10.0 * std::log10((testsupport::bandPower(s.amp, 5, audioTop) - fundamental) / fundamental);
    }
    EXPECT_GT(aliasDb[0], -20.0); // plainly audible at 1x
    EXPECT_LT(aliasDb[1], -40.0);
    EXPECT_LT(aliasDb[2], -95.0);
    EXPECT_LT(aliasDb[3], -100.0);
    EXPECT_LT(audioAliasDb[3], -125.0);
    EXPECT_LT(aliasDb[1], aliasDb[0] - 20.0);
    EXPECT_LT(aliasDb[2], aliasDb[1] - 40.0);
    EXPECT_LT(audioAliasDb[3], audioAliasDb[2] - 15.0);
}

TEST(OversampledSaturator, EveryFactorKeepsTheHarmonicsOfTheClipper)
{
    // 999 Hz driven into the knee: odd harmonics, the same at every factor.
    const size_t bin = 341;
    const Spectrum direct = analyse(1, bin, 1.5);
    const double h1 = std::sqrt(direct.power(bin));
    const double h3Db = 10.0 * std::log10(direct.power(3 * bin)) - testsupport::toDb(h1);
    EXPECT_GT(h3Db, -20.0); // clearly saturating
    EXPECT_LT(10.0 * std::log10(direct.power(2 * bin)) - testsupport::toDb(h1), -120.0); // no even harmonics
    for (const int factor : {2, 4, 8}) {
        const Spectrum s = analyse(factor, bin, 1.5);
        for (const size_t h : {1u, 3u, 5u, 7u})
            EXPECT_NEAR(10.0 * std::log10(s.power(h * bin)), 10.0 * std::log10(direct.power(h * bin)), 0.05)
                << "factor " << factor << " harmonic " << h;
    }
}

TEST(OversampledSaturator, DelayIsExactly64SamplesAboveFactorOne)
{
    for (const int factor : {1, 2, 4, 8}) {
        const int expectedDelay = factor < 2 ? 0 : 64;
        OversampledSaturator sat;
        sat.prepare();
        sat.setFactor(factor);
        EXPECT_EQ(sat.latency(), expectedDelay);

        // A small impulse: the response peaks at the delay and is symmetric around it.
        std::vector<float> response(256);
        for (size_t n = 0; n < response.size(); ++n)
            response[n] = sat.process(n == 0 ? 0.01f : 0.0f, 1.08f);
        size_t peak = 0;
        for (size_t n = 0; n < response.size(); ++n)
            if (std::fabs(response[n]) > std::fabs(response[peak]))
                peak = n;
        EXPECT_EQ(static_cast<int>(peak), expectedDelay) << "factor " << factor;
        for (int k = 1; k < 60 && expectedDelay > 0; ++k)
            EXPECT_NEAR(response[static_cast<size_t>(64 - k)], response[static_cast<size_t>(64 + k)], 1e-7f) << k;

        // Low-level sines across the band come out delayed by exactly that much.
        for (const double f : {200.0, 3000.0, 11000.0, 18000.0}) {
            const auto in = testsupport::makeSine(f, kRate, 12000, 0.01);
            const auto out = saturate(factor, in);
            const auto a = testsupport::fitSine(in.data() + 2000, 8000, f, kRate);
            const auto b = testsupport::fitSine(out.data() + 2000 + expectedDelay, 8000, f, kRate);
            EXPECT_NEAR(testsupport::wrapPhase(b.phase - a.phase), 0.0, 1e-3) << factor << " at " << f;
            EXPECT_NEAR(testsupport::toDb(b.amplitude / a.amplitude), 0.0, 0.01) << factor << " at " << f;
        }
    }
}

TEST(OversampledSaturator, PassBandReachesTwentyKilohertzAndDcIsUnity)
{
    for (const int factor : {2, 4, 8}) {
        const auto in = testsupport::makeSine(20000.0, kRate, 12000, 0.01);
        const auto out = saturate(factor, in);
        const auto a = testsupport::fitSine(in.data() + 2000, 8000, 20000.0, kRate);
        const auto b = testsupport::fitSine(out.data() + 2064, 8000, 20000.0, kRate);
        EXPECT_NEAR(testsupport::toDb(b.amplitude / a.amplitude), 0.0, 0.2) << factor;

        const auto dc = saturate(factor, std::vector<float>(2000, 0.1f));
        EXPECT_NEAR(dc.back(), softClip(0.108f) / 1.08f, 1e-5f) << factor;
    }
    // At factor 1 the curve is applied directly, without delay.
    const auto direct = saturate(1, {3.0f / 1.08f, 0.5f, -10.0f});
    EXPECT_FLOAT_EQ(direct[0], 1.0f / 1.08f);
    EXPECT_FLOAT_EQ(direct[1], softClip(0.54f) / 1.08f);
    EXPECT_FLOAT_EQ(direct[2], -1.0f / 1.08f);
}

TEST(OversampledSaturator, FactorRequestsMapOntoStagesAndOnlyChangesClear)
{
    struct Case
    {
        int request, factor;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 4}, Case{5, 4}, Case{8, 8}, Case{100, 8},
                         Case{-7, 1}}) {
        OversampledSaturator sat;
        sat.prepare();
        sat.setFactor(c.request);
        EXPECT_EQ(sat.factor, c.factor) << c.request;
    }

    // A request that maps onto the factor in use changes nothing: the output runs on
    // exactly as without it.
    const auto in = testsupport::makeSine(440.0, kRate, 2000, 0.8);
    OversampledSaturator a, b;
    a.prepare();
    b.prepare();
    a.setFactor(4);
    b.setFactor(4);
    for (size_t n = 0; n < in.size(); ++n) {
        if (n == 1000)
            b.setFactor(5);
        ASSERT_EQ(a.process(in[n], 1.08f), b.process(in[n], 1.08f)) << n;
    }
    // A real change clears the histories: silence in, silence out at once.
    b.setFactor(2);
    for (int n = 0; n < 200; ++n)
        ASSERT_EQ(b.process(0.0f, 1.08f), 0.0f);
}

TEST(OversampledSaturator, NonFiniteInputIsSilenceAndOutputStaysBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const int factor : {1, 2, 8}) {
        auto in = testsupport::makeSine(1000.0, kRate, 1000, 0.5);
        auto clean = in;
        in[300] = nan;
        in[301] = inf;
        in[302] = -inf;
        clean[300] = clean[301] = clean[302] = 0.0f;
        const auto out = saturate(factor, in);
        const auto expected = saturate(factor, clean);
        for (size_t n = 0; n < out.size(); ++n)
            ASSERT_EQ(out[n], expected[n]) << factor << " at " << n;
        // A non-finite drive acts as 1.08.
        const auto nanDrive = saturate(factor, clean, nan);
        EXPECT_EQ(nanDrive, expected);
    }
    // However hard it is driven, the clipped sub-samples are bounded by 1 / drive; only
    // the ringing of the decimation filter (a band-limited square wave) can exceed it.
    for (const int factor : {1, 2, 4, 8}) {
        const auto out = saturate(factor, testsupport::makeSine(15000.0, kRate, 4000, 100.0));
        for (const float y : out)
            ASSERT_LT(std::fabs(y), factor == 1 ? 1.0f / 1.08f + 1e-6f : 2.0f) << factor;
    }
}
