// Dynamics measured: the static curve with its soft knee for each model, attack and
// release times on level steps, sidechain keying, setting limits, non-finite input, and
// the safety limiter's ceiling, timing and recovery.

#include "dsp/Compressor.h"
#include "dsp/DspMath.h"
#include "dsp/SafetyLimiter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;

float fromDb(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

struct Settings
{
    int model = 1;
    float thresholdDb = -20.0f;
    float ratio = 4.0f;
    float attackMs = 5.0f;
    float releaseMs = 100.0f;
};

// Gain in dB applied to a steady stereo level, after settling.
double staticGainDb(const Settings& s, double levelDb)
{
    Compressor c;
    c.prepare(kRate);
    const float x = fromDb(levelDb);
    float l = 0.0f, r = 0.0f;
    for (int n = 0; n < 24000; ++n)
        c.process(x, -x, 0.0f, 0.0f, false, s.model, s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, &l, &r);
    EXPECT_FLOAT_EQ(l, -r);
    return testsupport::toDb(l / x);
}

// The textbook soft-knee curve: no reduction below the knee, a quadratic blend across
// it and (1 - 1/ratio) dB per dB above it.
double kneeCurveDb(double levelDb, double thresholdDb, double ratio, double kneeDb)
{
    const double over = levelDb - thresholdDb;
    const double slope = 1.0 - 1.0 / ratio;
    if (over <= -kneeDb / 2)
        return 0.0;
    if (over >= kneeDb / 2)
        return -slope * over;
    return -slope * (over + kneeDb / 2) * (over + kneeDb / 2) / (2 * kneeDb);
}

// Samples from a level step until the gain reduction has covered 63.2 % of its way.
struct StepTimes
{
    int attack;
    int release;
};

StepTimes stepTimes(int model, float attackMs, float releaseMs)
{
    Compressor c;
    c.prepare(kRate);
    const float quiet = fromDb(-60.0), loud = fromDb(-10.0);
    float l = 0.0f, r = 0.0f;
    auto run = [&](float x) {
        c.process(x, x, 0.0f, 0.0f, false, model, -40.0f, 20.0f, attackMs, releaseMs, &l, &r);
        return testsupport::toDb(l / x);
    };
    for (int n = 0; n < 4800; ++n)
        run(quiet);
    const double full = -0.95 * 30.0; // 30 dB over at ratio 20
    StepTimes t{-1, -1};
    for (int n = 1; n <= 480000 && t.attack < 0; ++n)
        if (run(loud) <= 0.632 * full)
            t.attack = n;
    for (int n = 0; n < 480000; ++n) // settle fully
        run(loud);
    for (int n = 1; n <= 480000 && t.release < 0; ++n)
        if (run(quiet) >= 0.368 * full)
            t.release = n;
    return t;
}

} // namespace

TEST(Compressor, StaticCurveFollowsTheSoftKneeOfEachModel)
{
    const double knees[6] = {0, 6, 3, 2, 10, 8};
    for (int model = 1; model <= 5; ++model) {
        // A low threshold keeps the output clip of models 3 and 5 out of the measurement.
        Settings s;
        s.model = model;
        s.thresholdDb = -40.0f;
        for (const double over : {-20.0, -6.0, -knees[model] / 2 - 0.5, -knees[model] / 4, 0.0, knees[model] / 4,
                                  knees[model] / 2 + 0.5, 6.0, 12.0}) {
            const double level = -40.0 + over;
            EXPECT_NEAR(staticGainDb(s, level), kneeCurveDb(level, -40.0, 4.0, knees[model]), 0.02)
                << "model " << model << ", " << over << " dB over";
        }
    }
    // Ratio 4, threshold -20 dB: 10 dB over gives -7.5 dB; at the threshold, half way
    // into the 6 dB knee, 0.5625 dB.
    Settings clean;
    EXPECT_NEAR(staticGainDb(clean, -10.0), -7.5, 0.01);
    EXPECT_NEAR(staticGainDb(clean, -20.0), -0.5625, 0.01);
    for (const float ratio : {1.0f, 2.0f, 10.0f, 20.0f}) {
        clean.ratio = ratio;
        EXPECT_NEAR(staticGainDb(clean, 0.0), -(1.0 - 1.0 / ratio) * 20.0, 0.02) << ratio;
    }
}

TEST(Compressor, AttackAndReleaseTimesScaleWithSettingsAndModels)
{
    // The detector and the gain are smoothed by the same poles in cascade: on a 30 dB
    // step the reduction covers 63 % of its way in about 1.52 attack time constants and
    // recovers 63 % in about 3.2 release time constants.
    const double attackScale[6] = {0, 1, 0.72, 0.38, 1.8, 1.05};
    const double releaseScale[6] = {0, 1, 0.82, 0.58, 2.2, 1.45};
    for (int model = 1; model <= 5; ++model) {
        for (const float attackMs : {2.0f, 10.0f, 40.0f}) {
            const float releaseMs = attackMs * 10.0f;
            const StepTimes t = stepTimes(model, attackMs, releaseMs);
            const double attackTau = attackMs * attackScale[model] * kRate / 1000.0;
            const double releaseTau = releaseMs * releaseScale[model] * kRate / 1000.0;
            EXPECT_NEAR(t.attack / attackTau, 1.52, 0.04) << "model " << model << " attack " << attackMs;
            EXPECT_NEAR(t.release / releaseTau, 3.17, 0.06) << "model " << model << " release " << releaseMs;
        }
    }
    // Times below and above the ranges act as the limits (0.05..200 and 5..3000 ms).
    const StepTimes fastest = stepTimes(1, 0.0f, 1.0f);
    const StepTimes limits = stepTimes(1, 0.05f, 5.0f);
    EXPECT_EQ(fastest.attack, limits.attack);
    EXPECT_EQ(fastest.release, limits.release);
    EXPECT_EQ(stepTimes(1, 1000.0f, 9000.0f).attack, stepTimes(1, 200.0f, 3000.0f).attack);
}

TEST(Compressor, SidechainKeysTheGainOfTheInputPair)
{
    const auto in = testsupport::makeSine(1000.0, kRate, 48000, fromDb(-30.0));
    const float key = fromDb(-6.0);
    auto measure = [&](bool useSidechain, float keyLevel) {
        Compressor c;
        c.prepare(kRate);
        std::vector<float> outL(in.size()), outR(in.size());
        for (size_t n = 0; n < in.size(); ++n)
            c.process(in[n], 0.5f * in[n], keyLevel, keyLevel, useSidechain, 1, -20.0f, 4.0f, 5.0f, 100.0f, &outL[n],
                      &outR[n]);
        const double gainL = testsupport::toDb(testsupport::rms(outL.data() + 24000, 24000) /
                                               testsupport::rms(in.data() + 24000, 24000));
        const double gainR = testsupport::toDb(testsupport::rms(outR.data() + 24000, 24000) /
                                               (0.5 * testsupport::rms(in.data() + 24000, 24000)));
        EXPECT_NEAR(gainL, gainR, 1e-4); // stereo-linked
        return gainL;
    };
    // The -6 dBFS key pulls the quiet input down by the curve's 10.5 dB...
    EXPECT_NEAR(measure(true, key), -10.5, 0.02);
    // ...while the input alone, below the threshold, is left as it is,
    EXPECT_NEAR(measure(false, key), 0.0, 1e-4);
    // and a silent key leaves even a loud input alone.
    Compressor c;
    c.prepare(kRate);
    float l = 0.0f, r = 0.0f;
    for (int n = 0; n < 4800; ++n)
        c.process(0.9f, 0.9f, 0.0f, 0.0f, true, 1, -20.0f, 4.0f, 5.0f, 100.0f, &l, &r);
    EXPECT_EQ(l, 0.9f);
}

TEST(Compressor, SettingsOutsideTheirRangesActAsTheLimits)
{
    auto outputs = [](int model, float threshold, float ratio) {
        Compressor c;
        c.prepare(kRate);
        std::vector<float> out;
        float l = 0.0f, r = 0.0f;
        const auto in = testsupport::makeSine(300.0, kRate, 4800, 0.9);
        for (const float x : in) {
            c.process(x, x, 0.0f, 0.0f, false, model, threshold, ratio, 1.0f, 50.0f, &l, &r);
            out.push_back(l);
        }
        return out;
    };
    EXPECT_EQ(outputs(7, -20.0f, 4.0f), outputs(5, -20.0f, 4.0f));
    EXPECT_EQ(outputs(0, -20.0f, 4.0f), outputs(1, -20.0f, 4.0f));
    EXPECT_EQ(outputs(1, 6.0f, 4.0f), outputs(1, 0.0f, 4.0f));
    EXPECT_EQ(outputs(1, -90.0f, 40.0f), outputs(1, -60.0f, 20.0f));
    const auto noReduction = outputs(1, -20.0f, 0.5f);
    const auto in = testsupport::makeSine(300.0, kRate, 4800, 0.9);
    EXPECT_EQ(noReduction, in);

    // The output clip of "FET Fast" bounds every sample, with or without reduction.
    for (const float x : {0.5f, 2.0f, 50.0f, -50.0f}) {
        Compressor c;
        c.prepare(kRate);
        float l = 0.0f, r = 0.0f;
        c.process(x, x, 0.0f, 0.0f, false, 3, 0.0f, 1.0f, 1.0f, 50.0f, &l, &r);
        EXPECT_LE(std::fabs(l), 1.0f / 1.035f + 1e-6f) << x;
    }
}

TEST(Compressor, NonFiniteSamplesAndSettingsNeverStickInItsState)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto in = testsupport::makeSine(500.0, kRate, 4800, 0.7);
    for (const bool useSidechain : {false, true}) {
        for (const float bad : {nan, inf, -inf}) {
            Compressor c, reference;
            c.prepare(kRate);
            reference.prepare(kRate);
            float l = 0.0f, r = 0.0f, refL = 0.0f, refR = 0.0f;
            for (size_t n = 0; n < in.size(); ++n) {
                const bool hit = n == 1000;
                const float x = hit ? bad : in[n];
                c.process(x, in[n], x, in[n], useSidechain, 4, -30.0f, 6.0f, 2.0f, 80.0f, &l, &r);
                reference.process(hit ? 0.0f : x, in[n], hit ? 0.0f : x, in[n], useSidechain, 4, -30.0f, 6.0f, 2.0f,
                                  80.0f, &refL, &refR);
                if (!hit) { // the detector heard silence in its place
                    ASSERT_EQ(l, refL) << n;
                }
                ASSERT_EQ(r, refR) << n;
            }
        }
    }
    // Absurdly large samples (their squares overflow) keep the state finite too.
    {
        Compressor c;
        c.prepare(kRate);
        float l = 0.0f, r = 0.0f;
        for (int n = 0; n < 100; ++n)
            c.process(1e30f, -1e30f, 0.0f, 0.0f, false, 2, -20.0f, 4.0f, 1.0f, 50.0f, &l, &r);
        EXPECT_TRUE(std::isfinite(c.envelope));
        EXPECT_TRUE(std::isfinite(c.gainDb));
        EXPECT_TRUE(std::isfinite(l));
    }
    // A NaN setting takes a neutral value and the state stays finite.
    Compressor c;
    c.prepare(kRate);
    float l = 0.0f, r = 0.0f;
    for (const float x : in)
        c.process(x, x, 0.0f, 0.0f, false, 1, nan, nan, nan, nan, &l, &r);
    EXPECT_TRUE(std::isfinite(c.envelope));
    EXPECT_TRUE(std::isfinite(c.gainDb));
    EXPECT_EQ(l, in.back()); // threshold 0 dB, ratio 1: no reduction
}

TEST(SafetyLimiter, HoldsPeaksToTwoWithFastAttackAndSlowRecovery)
{
    const float attack = smootherCoefFromSeconds(kRate, SafetyLimiter::kAttackSeconds);
    const float release = smootherCoefFromSeconds(kRate, SafetyLimiter::kReleaseSeconds);

    // Below the ceiling nothing changes once the gain is 1.
    float gain = 1.0f;
    for (int n = 0; n < 100; ++n) {
        float l = 1.9f, r = -1.2f;
        SafetyLimiter::process(&l, &r, &gain, attack, release);
        ASSERT_EQ(l, 1.9f);
        ASSERT_EQ(r, -1.2f);
    }

    // A peak of 4 drives the gain toward 0.5, 63 % of the way in 1.5 ms.
    int reached = -1;
    for (int n = 1; n <= 4800 && reached < 0; ++n) {
        float l = 4.0f, r = 1.0f;
        SafetyLimiter::process(&l, &r, &gain, attack, release);
        EXPECT_FLOAT_EQ(l, 4.0f * gain);
        if (gain <= 1.0f - 0.632f * 0.5f)
            reached = n;
    }
    EXPECT_NEAR(reached, 0.0015 * kRate, 1.0);
    for (int n = 0; n < 4800; ++n) {
        float l = -4.0f, r = 0.5f;
        SafetyLimiter::process(&l, &r, &gain, attack, release);
    }
    EXPECT_NEAR(gain, 0.5f, 1e-4f);

    // A NaN on either side silences both and zeroes the gain, which then fades back
    // in with the 100 ms release.
    float l = 0.3f, r = std::numeric_limits<float>::quiet_NaN();
    SafetyLimiter::process(&l, &r, &gain, attack, release);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(gain, 0.0f);
    l = std::numeric_limits<float>::infinity();
    r = 0.1f;
    SafetyLimiter::process(&l, &r, &gain, attack, release);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
    int recovered = -1;
    for (int n = 1; n <= 48000 && recovered < 0; ++n) {
        float a = 0.5f, b = 0.5f;
        SafetyLimiter::process(&a, &b, &gain, attack, release);
        if (gain >= 0.632f)
            recovered = n;
    }
    EXPECT_NEAR(recovered, 0.1 * kRate, 2.0);
}
