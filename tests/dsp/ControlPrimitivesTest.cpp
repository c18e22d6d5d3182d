// Control primitives measured: envelope timing, switch fades, LFO accuracy, random
// sequence, soft clip curve and block measures.

#include "dsp/BlockUtils.h"
#include "dsp/ControlRateSine.h"
#include "dsp/DspMath.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/FastSine.h"
#include "dsp/StageSwitch.h"
#include "dsp/PhaseJump.h"
#include "dsp/SoftClip.h"
#include "dsp/XorShift32.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <bit>
#include <limits>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using testsupport::kTwoPi;

namespace {

// Samples until a one-pole response crosses `fraction` of its way.
int samplesToReach(EnvelopeFollower& env, float input, float from, float fraction, int limit)
{
    const float goal = from + (input - from) * fraction;
    for (int n = 1; n <= limit; ++n) {
        const float y = env.process(input);
        if ((input > from && y >= goal) || (input < from && y <= goal))
            return n;
    }
    return -1;
}

} // namespace

TEST(EnvelopeFollower, AttackAndReleaseTimeConstantsMatchTheirSettings)
{
    struct Case
    {
        double rate;
        float attackMs, releaseMs;
    };
    for (const Case c : {Case{48000.0, 1.0f, 50.0f}, Case{48000.0, 10.0f, 200.0f}, Case{96000.0, 5.0f, 120.0f},
                         Case{44100.0, 0.5f, 1000.0f}}) {
        EnvelopeFollower env;
        env.prepare(c.rate, c.attackMs, c.releaseMs);
        // A step from 0 to 1 reaches 1 - 1/e after the attack time...
        const int attack = samplesToReach(env, 1.0f, 0.0f, 1.0f - std::exp(-1.0f), 1 << 20);
        // (Single-precision poles hold the time constant to a few parts in a thousand.)
        const double attackSamples = c.attackMs * 0.001 * c.rate;
        EXPECT_NEAR(attack, attackSamples, 1.0 + 0.004 * attackSamples) << c.rate << " " << c.attackMs;
        for (int n = 0; n < 20 * c.attackMs * 0.001 * c.rate + 100; ++n)
            env.process(-1.0f); // rectified: a negative input holds the level
        EXPECT_NEAR(env.state, 1.0f, 1e-4f);
        // ...and falls back to 1/e after the release time.
        const int release = samplesToReach(env, 0.0f, 1.0f, 1.0f - std::exp(-1.0f), 1 << 20);
        const double releaseSamples = c.releaseMs * 0.001 * c.rate;
        EXPECT_NEAR(release, releaseSamples, 1.0 + 0.004 * releaseSamples) << c.rate << " " << c.releaseMs;
    }
}

TEST(EnvelopeFollower, NonFiniteInputDoesNotStickInTheEnvelope)
{
    EnvelopeFollower env;
    env.prepare(48000.0, 1.0f, 10.0f);
    for (int n = 0; n < 1000; ++n)
        env.process(0.5f);
    env.process(std::numeric_limits<float>::quiet_NaN());
    env.process(std::numeric_limits<float>::infinity());
    for (int n = 0; n < 1000; ++n)
        env.process(0.5f);
    EXPECT_NEAR(env.state, 0.5f, 1e-3f);
}

TEST(FastSine, TracksTheSineWithinOneThousandth)
{
    double worst = 0.0;
    for (int i = -40000; i <= 40000; ++i) {
        const float x = static_cast<float>(i) / 10000.0f; // four periods either side of 0
        worst = std::max(worst, std::fabs(fastSin(x) - std::sin(kTwoPi * x)));
        worst = std::max(worst, std::fabs(fastCos(x) - std::cos(kTwoPi * x)));
    }
    EXPECT_LT(worst, 0.0011);
    EXPECT_EQ(fastSin(0.25f), 1.0f);
    EXPECT_EQ(fastSin(-0.75f), 1.0f);
    EXPECT_EQ(fastSin(0.75f), -1.0f);
    EXPECT_EQ(fastCos(0.0f), 1.0f);
    EXPECT_EQ(fastSin(0.0f), 0.0f);
    EXPECT_NEAR(fastSin(0.125f), 0.70710678f, 0.001f);

    // The floor-free cosine of a phase in [0, 1) is the same parabola.
    float apart = 0.0f;
    for (int i = 0; i < 100000; ++i) {
        const float x = static_cast<float>(i) / 100000.0f;
        apart = std::max(apart, std::fabs(fastCosOfPhase(x) - fastCos(x)));
    }
    EXPECT_LT(apart, 1e-6f);
    EXPECT_EQ(fastCosOfPhase(0.0f), 1.0f);
    EXPECT_EQ(fastCosOfPhase(0.5f), -1.0f);
}

TEST(ControlRateSine, FollowsTheLfoFrequencyAndPhaseInBothModes)
{
    const double rate = 48000.0;
    for (const double lfoHz : {0.3, 2.0, 11.0}) {
        for (const bool everyEighth : {false, true}) {
            ControlRateSine lfo;
            const float step = static_cast<float>(lfoHz / rate);
            const float offset = 0.13f;
            float phase = 0.0f;
            std::vector<float> out(48000);
            double worst = 0.0;
            for (size_t n = 0; n < out.size(); ++n) {
                out[n] = lfo.next(phase, step, offset, everyEighth);
                worst = std::max(worst, std::fabs(out[n] - std::sin(kTwoPi * (phase + offset))));
                phase += step;
                if (phase >= 1.0f)
                    phase -= 1.0f;
            }
            EXPECT_LT(worst, 0.0015) << lfoHz << " Hz, every eighth " << everyEighth;
            const auto fit = testsupport::fitSine(out.data(), out.size(), lfoHz, rate);
            if (lfoHz >= 2.0) { // enough periods in one second for a clean fit
                EXPECT_NEAR(fit.amplitude, 1.0, 0.01) << lfoHz;
            }
        }
    }
}

TEST(StageSwitch, RampFadeAndHoldLengthsFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int fade, hold;
    };
    // 8 ms fade and 2 ms hold, as the engine's switches.
    for (const Case c : {Case{48000.0, 384, 96}, Case{44100.0, 353, 88}, Case{96000.0, 768, 192},
                         Case{8000.0, 64, 16}}) {
        StageSwitch<RampFade> sw;
        sw.fade.init(c.rate, 8.0f, 2.0f);
        EXPECT_EQ(sw.process(0.0f), sw.Off); // first call snaps to the target
        EXPECT_EQ(sw.gain(), 0.0f);
        EXPECT_FALSE(sw.isActive());

        // Switching on: muted for the hold (the start reported once), then a linear ramp.
        int muted = 0;
        int activations = 0;
        activations += sw.process(1.0f) == sw.Starts;
        float g = sw.gain();
        while (g == 0.0f && muted < 100000) {
            ++muted;
            activations += sw.process(1.0f) == sw.Starts;
            g = sw.gain();
        }
        EXPECT_EQ(muted, c.hold);
        EXPECT_EQ(activations, 1);
        int ramp = 1;
        float previous = g;
        while (g < 1.0f && ramp < 100000) {
            sw.process(1.0f);
            g = sw.gain();
            EXPECT_GT(g, previous);
            previous = g;
            ++ramp;
        }
        EXPECT_EQ(ramp, c.fade);
        EXPECT_EQ(g, 1.0f);
        EXPECT_TRUE(sw.isActive());

        // Switching off: a ramp of the same length ending exactly at 0, then inactive.
        int down = 0;
        do {
            sw.process(0.0f);
            g = sw.gain();
            ++down;
            if (down < c.fade) {
                EXPECT_TRUE(sw.isActive());
            }
        } while (g > 0.0f && down < 100000);
        EXPECT_EQ(down, c.fade);
        EXPECT_FALSE(sw.isActive());
        EXPECT_EQ(sw.process(0.0f), sw.Off);
        EXPECT_EQ(sw.gain(), 0.0f);
    }
}

// A glide switch at the engine's 8 ms: the gain's time constant follows the rate; a stage
// that starts after a sample without running is reported once, and its restart holds the
// gain at exactly 0 for the samples asked, counting the starting one; stopping lets the
// gain glide below the floor, where the stage no longer runs.
TEST(StageSwitch, GlideFadeGlidesHoldsAfterAStartAndStopsBelowTheFloor)
{
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        const float coef = smootherCoefFromSeconds(rate, 0.008);
        const double timeConstant = 0.008 * rate;
        const int hold = 300;
        StageSwitch<GlideFade> sw;
        sw.fade.coef = coef;
        EXPECT_EQ(sw.process(0.0f), sw.Off);

        // Switched on after a sample without running: one start, then the hold, then the glide.
        int starts = 0;
        int muted = 0;
        int toTimeConstant = 0;
        for (int n = 0; n < hold + 10 * static_cast<int>(timeConstant); ++n) {
            const auto run = sw.process(0.6f);
            ASSERT_NE(run, sw.Off);
            if (run == sw.Starts) {
                ++starts;
                sw.holdFor(hold);
            }
            if (sw.gain() == 0.0f)
                ++muted;
            else if (toTimeConstant == 0 && sw.gain() >= 0.6f * (1.0f - std::exp(-1.0f)))
                toTimeConstant = n + 1 - muted;
        }
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(muted, hold);
        EXPECT_NEAR(toTimeConstant, timeConstant, 2.0);
        EXPECT_NEAR(sw.gain(), 0.6f, 1e-4f);

        // Switched off: it runs while the gain glides down, then stops below the floor,
        // and the next start is reported again.
        int running = 0;
        while (sw.process(0.0f) != sw.Off && running < 100000)
            ++running;
        EXPECT_LE(sw.gain(), GlideFade::kRunFloor);
        EXPECT_NEAR(running, timeConstant * std::log(0.6f / GlideFade::kRunFloor), 2.0);
        EXPECT_EQ(sw.process(0.6f), sw.Starts);
    }
}

TEST(StageSwitch, RampTargetChangesDuringHoldAndRampAndNonFiniteTargets)
{
    StageSwitch<RampFade> sw;
    sw.fade.init(48000.0, 8.0f, 2.0f);
    sw.process(0.0f);
    EXPECT_EQ(sw.process(1.0f), sw.Starts);
    EXPECT_TRUE(sw.isActive());
    // Off again during the hold: inactive at once.
    EXPECT_EQ(sw.process(0.0f), sw.Off);
    EXPECT_EQ(sw.gain(), 0.0f);
    EXPECT_FALSE(sw.isActive());

    // A new target during a ramp restarts the ramp from the gain reached.
    sw.reset();
    sw.process(1.0f);
    EXPECT_EQ(sw.gain(), 1.0f); // after reset the first call jumps
    for (int n = 0; n < 192; ++n)
        sw.process(0.0f);
    EXPECT_NEAR(sw.gain(), 0.5f, 1e-5f); // half way down
    sw.process(0.8f);
    float g = sw.gain();
    EXPECT_NEAR(g, 0.5f + 0.3f / 384.0f, 1e-5f);
    int steps = 1;
    while (g != 0.8f && steps < 1000) {
        sw.process(0.8f);
        const float next = sw.gain();
        EXPECT_GT(next, g);
        g = next;
        ++steps;
    }
    EXPECT_EQ(steps, 384);

    // Its owner lengthens the hold of a starting stage to the lines' longest read (1000
    // samples: 1000 more muted after the starting one, the ramp starting after them); a
    // hold asked for later changes nothing.
    sw.reset();
    sw.process(0.0f);
    ASSERT_EQ(sw.process(1.0f), sw.Starts);
    EXPECT_EQ(sw.gain(), 0.0f);
    sw.holdFor(1000);
    int muted = 1;
    while ((sw.process(1.0f), sw.gain()) == 0.0f && muted < 100000)
        ++muted;
    EXPECT_EQ(muted, 1001);
    sw.holdFor(1000);
    sw.process(1.0f);
    EXPECT_GT(sw.gain(), 0.0f);

    // NaN and infinity count as 0; targets above 1 as 1.
    sw.reset();
    EXPECT_EQ(sw.process(std::numeric_limits<float>::quiet_NaN()), sw.Off);
    EXPECT_FALSE(sw.isActive());
    sw.reset();
    sw.process(std::numeric_limits<float>::infinity());
    EXPECT_EQ(sw.gain(), 0.0f);
    sw.reset();
    sw.process(7.0f);
    EXPECT_EQ(sw.gain(), 1.0f);
}

TEST(XorShift32, ProducesTheXorshiftSequenceAndUniformFloats)
{
    XorShift32 rng{1u};
    // Marsaglia's xorshift32 (13, 17, 5) from seed 1.
    const uint32_t expected[] = {270369u, 67634689u, 2647435461u, 307599695u, 2398689233u};
    for (const uint32_t e : expected)
        EXPECT_EQ(rng.next(), e);

    XorShift32 floats{0x12345678u};
    double sum = 0.0, sumSquares = 0.0;
    float lo = 1.0f, hi = -1.0f;
    const int count = 200000;
    for (int n = 0; n < count; ++n) {
        const float v = floats.nextFloat();
        sum += v;
        sumSquares += static_cast<double>(v) * v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, -0.999f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_NEAR(sum / count, 0.0, 0.01);
    EXPECT_NEAR(sumSquares / count, 1.0 / 3.0, 0.01); // variance of uniform -1..1
    EXPECT_NE(floats.state, 0u);
}

TEST(SoftClip, CurveIsBoundedSmoothAndUnitySlopeAtZero)
{
    EXPECT_EQ(softClip(3.0f), 1.0f);
    EXPECT_EQ(softClip(10.0f), 1.0f);
    EXPECT_EQ(softClip(-4.0f), -1.0f);
    EXPECT_NEAR(softClip(0.5f), 0.4658120f, 5e-8f);
    EXPECT_NEAR(softClip(1e-3f) / 1e-3f, 1.0f, 1e-6f);
    // Monotonic and bounded by 1 (to within single-precision rounding).
    float previous = -1.0f;
    for (int i = -3000; i <= 3000; ++i) {
        const float y = softClip(static_cast<float>(i) / 1000.0f);
        EXPECT_GE(y, previous - 3e-7f);
        EXPECT_LE(std::fabs(y), 1.0f + 3e-7f);
        previous = y;
    }

    float block[4] = {0.5f, -10.0f, 0.0f, 2.0f};
    softClipBlock(block, 4, 2.0f);
    EXPECT_FLOAT_EQ(block[0], softClip(1.0f) / 2.0f);
    EXPECT_FLOAT_EQ(block[1], -0.5f);
    EXPECT_EQ(block[2], 0.0f);
    float nanDrive[1] = {0.5f};
    softClipBlock(nanDrive, 1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nanDrive[0])); // NaN x sample, divided by the 0.001 floor
    float tiny[1] = {100.0f};
    softClipBlock(tiny, 1, 0.0f);
    EXPECT_EQ(tiny[0], 0.0f);
    softClipBlock(nullptr, 4, 1.0f); // nothing happens

    // A block taken eight at a time gives softClip's own bits for every sample, past
    // both clip points, at 0, and for infinities and a NaN.
    std::vector<float> many(37);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = 0.37f * static_cast<float>(i) - 6.0f;
    many[4] = std::numeric_limits<float>::infinity();
    many[9] = -std::numeric_limits<float>::infinity();
    many[13] = std::numeric_limits<float>::quiet_NaN();
    many[20] = 0.0f;
    const std::vector<float> before = many;
    softClipBlock(many.data(), static_cast<int32_t>(many.size()), 1.08f);
    for (std::size_t i = 0; i < many.size(); ++i) {
        const float expected = softClip(1.08f * before[i]) / 1.08f;
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(many[i])) << i;
        else
            EXPECT_EQ(std::bit_cast<uint32_t>(many[i]), std::bit_cast<uint32_t>(expected)) << i;
    }
}

TEST(BlockMeasures, RmsAndPeakOfKnownSignals)
{
    for (const int count : {1, 7, 8, 9, 480, 4801}) {
        const auto sine = testsupport::makeSine(1000.0, 48000.0, static_cast<size_t>(count), 0.5);
        EXPECT_NEAR(blockRms(sine.data(), count), testsupport::rms(sine.data(), sine.size()), 1e-6) << count;
    }
    const auto sine = testsupport::makeSine(750.0, 48000.0, 4800, 0.8);
    EXPECT_NEAR(blockRms(sine.data(), 4800), 0.8 / std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(blockPeak(sine.data(), 4800), 0.8, 1e-4);
    const float pair[2] = {-2.0f, 1.0f};
    EXPECT_EQ(blockPeak(pair, 2), 2.0f);
    std::vector<float> spike(37, 0.1f);
    spike[36] = -3.0f; // in the tail after the vector part
    EXPECT_EQ(blockPeak(spike.data(), 37), 3.0f);
    EXPECT_EQ(blockRms(pair, 0), 0.0f);
    EXPECT_EQ(blockRms(nullptr, 10), 0.0f);
    EXPECT_EQ(blockPeak(nullptr, 10), 0.0f);

    float dst[3] = {};
    copyBlock(pair, dst, 2);
    EXPECT_EQ(dst[0], -2.0f);
    EXPECT_EQ(dst[1], 1.0f);
    copyBlock(nullptr, dst, 2);
    EXPECT_EQ(dst[0], -2.0f);
}

TEST(Decibels, ConversionAndSmootherPole)
{
    EXPECT_NEAR(dbToGain(-6.0206f), 0.5f, 1e-5f);
    EXPECT_NEAR(dbToGain(20.0f), 10.0f, 1e-5f);
    EXPECT_EQ(dbToGain(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(lerp(2.0f, 4.0f, 0.25f), 2.5f);
    // A time shorter than one sample gives the pole of one sample.
    EXPECT_FLOAT_EQ(smootherPoleFromMs(48000.0, 0.001f), std::exp(-1.0f));
}

// A phase moved on by many samples at once lands on the very value that stepping it
// sample by sample gives: slow and fast rates, increments that round alike in every
// binade and ones exactly halfway between two spacings, an increment too small to move
// the phase, and a phase falling through zero that wraps by floor.
TEST(PhaseJump, EqualsStepping)
{
    const struct
    {
        float phase, increment;
        std::int64_t count;
        bool floorWrap;
    } cases[] = {
        {0.0f, 0.025f / 48000.0f, 1000000, false},
        {0.3f, 5.0f / 48000.0f, 500000, false},
        {0.9999f, 0.37f, 1000, false},
        {0.5f, std::ldexp(3.0f, -25), 200000, false},   // halfway between spacings above 0.5
        {0.75f, std::ldexp(1.0f, -26), 1000, false},    // below half a spacing: stays put
        {0.1f, -(1.4f + 0.025f) / 96000.0f, 700000, true},
        {0.6f, 0.2f / 44100.0f, 3000000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.increment);
        const auto step = [&c](float& p) {
            p += c.increment;
            if (c.floorWrap)
                p -= std::floor(p);
            else if (p >= 1.0f)
                p -= 1.0f;
        };
        float stepped = c.phase;
        for (std::int64_t i = 0; i < c.count; ++i)
            step(stepped);
        float jumped = c.phase;
        // In pieces, as silent blocks take it.
        for (std::int64_t left = c.count; left > 0; left -= std::min<std::int64_t>(left, 4096))
            jumpPhase(jumped, c.increment, std::min<std::int64_t>(left, 4096), step);
        EXPECT_EQ(jumped, stepped);
    }
}
