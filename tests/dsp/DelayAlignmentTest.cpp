// Alignment and latency delays measured: the delay-alignment record on its own (delays
// read from a ramp, the glide, the limits) and in the engine (both outputs delayed by
// their settings on either path, the alignment variation moving the delays within its
// depth), and the 64-sample latency delay.
#include "EngineFixture.h"

#include "core/ParamIds.h"
#include "dsp/DelayAlignment.h"
#include "dsp/DspEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace enginetest;
using radiruzadir::vadorudeda::vst3::DelayAlignment;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;

// The glide coefficient the engine uses: a one-pole with time constant ms.
float glideCoef(float ms)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (kRate * ms / 1000.0)));
}

// A rising ramp read through a delay gives that delay back exactly (linear reads of a
// straight line are exact): delay in ms = (input - output) / slope.
constexpr float kSlope = 2e-4f;   // per sample; a sawtooth of period 10000 samples keeps |x| <= 1

float ramp(std::size_t i)
{
    return static_cast<float>(i % 10000) * kSlope - 1.0f;
}

double measuredDelayMs(float in, float out, float slope = kSlope)
{
    return (static_cast<double>(in) - out) / slope / kRate * 1000.0;
}

}   // namespace

// Whole and fractional delays, the 120 ms limit, NaN and negative requests, and the
// bit-exact pass-through of an undelayed channel.
TEST(DelayAlignment, DelaysByTheRequestedTime)
{
    struct Case
    {
        float requestMs, expectedMs;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{12.3456f, 12.3456f}, Case{60.0f, 60.0f},
                         Case{120.0f, 120.0f}, Case{250.0f, 120.0f}, Case{-5.0f, 0.0f}, Case{std::nanf(""), 0.0f}}) {
        DelayAlignment a;
        a.prepare(kRate);
        const float coef = glideCoef(4.0f);
        for (std::size_t i = 0; i < 9000; ++i) {
            const float x = ramp(i);
            const float y = a.process(x, c.requestMs, coef);
            if (i == 8000 && c.expectedMs == 0.0f) {
                EXPECT_EQ(y, x) << c.requestMs;
            } else if (i == 8000) {
                EXPECT_NEAR(measuredDelayMs(x, y), c.expectedMs, 2e-3) << c.requestMs;
            }
        }
    }
}

// The first request after a reset is taken at once; later changes glide with the given
// time constant (4 ms normally, 12 ms with safe alignment variation), and a non-finite
// sample enters the line as silence.
TEST(DelayAlignment, FirstRequestJumpsLaterOnesGlide)
{
    // A ramp without wrap: x = i / 10000.
    auto x = [](std::size_t i) { return static_cast<float>(i) * 1e-4f; };
    for (float tau : {4.0f, 12.0f}) {
        DelayAlignment a;
        a.prepare(kRate);
        const float coef = glideCoef(tau);
        std::size_t i = 0;
        for (; i < 6000; ++i) {
            const float y = a.process(x(i), 20.0f, coef);
            if (i == 5000) {
                EXPECT_NEAR(measuredDelayMs(x(i), y, 1e-4f), 20.0, 2e-3);
            }
        }
        const std::size_t change = i;
        const auto atTau = change + static_cast<std::size_t>(tau * 48.0f);
        const auto atFiveTau = change + static_cast<std::size_t>(5.0f * tau * 48.0f);
        for (; i <= atFiveTau; ++i) {
            const float y = a.process(x(i), 100.0f, coef);
            if (i == atTau) {
                EXPECT_NEAR(measuredDelayMs(x(i), y, 1e-4f), 20.0 + 80.0 * (1.0 - std::exp(-1.0)), 0.2) << tau;
            }
            if (i == atFiveTau) {
                EXPECT_NEAR(measuredDelayMs(x(i), y, 1e-4f), 20.0 + 80.0 * (1.0 - std::exp(-5.0)), 0.2) << tau;
            }
        }
    }

    DelayAlignment a;
    a.prepare(kRate);
    a.process(std::nanf(""), 1.0f, 1.0f);
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ(a.process(0.0f, 1.0f, 1.0f), 0.0f);
    a.reset();
    EXPECT_EQ(a.process(0.7f, 1.0f, 1.0f), 0.0f);   // an empty line after reset
}

TEST(DelayAlignment, LatencyDelay64)
{
    DspEngine::LatencyDelay64 d;
    for (int i = 1; i <= 200; ++i)
        EXPECT_EQ(d.process(static_cast<float>(i)), i <= 64 ? 0.0f : static_cast<float>(i - 64));
    d.clear();
    EXPECT_EQ(d.process(1.0f), 0.0f);
}

// "Delay Alignment L" and "R" delay the whole output, on the full chain and on the
// dry-only path alike.
TEST(DelayAlignment, EngineDelaysEachOutput)
{
    Stereo impulse(4096);
    impulse.left[100] = impulse.right[100] = 1.0f;
    for (float wetMix : {0.0f, 40.0f}) {
        // The micro doublers (on by default) off: an open wet bus that stays silent.
        EngineRunner e(paramsWith({{kWetMix, wetMix}, {kDryMix, 100}, {kDelayAlignmentL, 10},
                                   {kDelayAlignmentR, 25.5f}, {kMonoSafe, 0}, {kPhaseGuard, 0}, {kMicroOn, 0}}));
        const Stereo out = e.run(impulse);
        EXPECT_EQ(e.engine->lastBlockWasIdle(), wetMix == 0.0f);
        EXPECT_NEAR(out.left[100 + 480], 1.0f, 1e-6f);
        // 25.5 ms = 1224 samples
        EXPECT_NEAR(out.right[100 + 1224], 1.0f, 1e-6f);
        EXPECT_NEAR(rmsOf(out.left, 0, 580) + rmsOf(out.left, 581), 0.0, 1e-6);
    }
}

// The alignment variation moves each output's delay between "Delay Alignment" and that
// plus "Align Variation Depth", at a rate set by "Align Variation Time Micro", the right
// channel shifted from the left. It runs only while "Motion On".
TEST(DelayAlignment, VariationMovesTheDelayWithinItsDepth)
{
    const std::size_t n = 96000;
    Stereo in(n);
    for (std::size_t i = 0; i < n; ++i)
        in.left[i] = in.right[i] = ramp(i);

    struct Case
    {
        int shape, algorithm;
        float torque;
        double span;   // the least swing of the delay, ms
    };
    for (const Case c : {Case{1, 1, 0.0f, 6.0}, Case{17, 11, 0.0f, 6.0}, Case{20, 44, 0.5f, 0.8},
                         Case{4, 27, 1.0f, 3.0}}) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << ", algorithm " << c.algorithm);
        EngineRunner e(paramsWith({{kWetMix, 0}, {kDryMix, 100}, {kDelayAlignmentL, 5}, {kDelayAlignmentR, 5},
                                   {kMotionOn, 1}, {kAlignVariationOn, 1}, {kAlignVarSafe, 1},
                                   {kAlignVariationDepth, 8}, {kAlignVariationTimeMicro, 400},
                                   {kAlignVariationLfoShape, static_cast<float>(c.shape)},
                                   {kAlignVariationAlgorithm, static_cast<float>(c.algorithm)},
                                   {kAlignVariationTorque, c.torque * 100.0f}, {kAlignVariationShifting, 50},
                                   {kMonoSafe, 0}, {kPhaseGuard, 0}}));
        const Stereo out = e.run(in);
        EXPECT_FALSE(e.engine->lastBlockWasIdle());
        double lowL = 1e9, highL = -1e9, lowR = 1e9, highR = -1e9, apart = 0.0;
        for (std::size_t i = 24000; i < n; ++i) {
            if (i % 10000 < 3000)   // the sawtooth's wrap inside the read window
                continue;
            const double dL = measuredDelayMs(in.left[i], out.left[i]);
            const double dR = measuredDelayMs(in.right[i], out.right[i]);
            lowL = std::min(lowL, dL);
            highL = std::max(highL, dL);
            lowR = std::min(lowR, dR);
            highR = std::max(highR, dR);
            apart = std::max(apart, std::fabs(dL - dR));
        }
        EXPECT_GE(lowL, 5.0 - 1e-3);
        EXPECT_LE(highL, 13.0 + 1e-3);
        EXPECT_GT(highL - lowL, c.span);
        EXPECT_GE(lowR, 5.0 - 1e-3);
        EXPECT_LE(highR, 13.0 + 1e-3);
        EXPECT_GT(apart, c.span / 3.0);
    }

    // Without "Motion On" the variation is off: a steady 5 ms, and the dry-only path.
    EngineRunner still(paramsWith({{kWetMix, 0}, {kDryMix, 100}, {kDelayAlignmentL, 5}, {kMotionOn, 0},
                                   {kAlignVariationOn, 1}, {kAlignVariationDepth, 8}, {kMonoSafe, 0},
                                   {kPhaseGuard, 0}}));
    const Stereo steady = still.run(in);
    for (std::size_t i = 24000; i < n; i += 997) {
        if (i % 10000 >= 3000) {
            EXPECT_NEAR(measuredDelayMs(in.left[i], steady.left[i]), 5.0, 1e-3);
        }
    }
}
