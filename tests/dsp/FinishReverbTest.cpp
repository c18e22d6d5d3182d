// The finish reverb measured from its impulse responses: decay time against the size law
// of every algorithm, the pre-delay, stereo decorrelation and width, a constant offset
// settling instead of piling up, no runaway at the largest size, silence once the tail
// has ended, and non-finite input.
#include "dsp/reverb/FinishReverb.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using testsupport::bandPassed;
using testsupport::decayTime;
using testsupport::rmsOf;
using testsupport::samplesIn;

namespace {

constexpr double kRate = 48000.0;

// The plug-in's default settings (percentages as fractions).
struct Settings
{
    float size = 0.72f, width = 0.92f, predelayMs = 28.0f, bandwidth = 0.82f, damping = 0.48f, modulation = 0.18f;
    int algorithm = 3;
};

std::unique_ptr<FinishReverb> made(const Settings& s)
{
    auto r = std::make_unique<FinishReverb>();
    r->prepare(kRate);
    r->configure(s.size, s.width, s.predelayMs, s.bandwidth, s.damping, s.modulation, s.algorithm);
    r->reset();
    return r;
}

struct Stereo
{
    std::vector<float> left, right;
};

template <typename Input>
Stereo run(FinishReverb& r, size_t count, Input input)
{
    testsupport::ScopedFlushToZero ftz;
    Stereo out{std::vector<float>(count), std::vector<float>(count)};
    for (size_t n = 0; n < count; ++n) {
        const float x = input(n);
        r.process(x, x, &out.left[n], &out.right[n]);
    }
    return out;
}

Stereo impulseResponse(const Settings& s, double seconds)
{
    auto r = made(s);
    return run(*r, static_cast<size_t>(seconds * kRate), [](size_t n) { return n == 0 ? 1.0f : 0.0f; });
}

}   // namespace

// The tail falls by 60 dB in size^p x t + u seconds of its algorithm (with the least
// damping, measured below 1 kHz).
TEST(FinishReverb, DecayTimeFollowsTheSizeLawOfEveryAlgorithm)
{
    for (int algorithm = 1; algorithm <= kFinishReverbAlgorithmCount; ++algorithm) {
        for (const float size : {0.0f, 0.3f}) {
            Settings s;
            s.algorithm = algorithm;
            s.size = size;
            s.damping = 0.0f;
            const double expected = FinishReverb::decaySeconds(size, algorithm);
            const Stereo ir = impulseResponse(s, expected + 0.5);
            const double measured = 0.5 * (decayTime(bandPassed(ir.left, kRate, 100.0, 1000.0), kRate) +
                                           decayTime(bandPassed(ir.right, kRate, 100.0, 1000.0), kRate));
            RecordProperty("rt60_" + std::to_string(algorithm) + "_" + std::to_string(size), std::to_string(measured));
            EXPECT_NEAR(measured / expected, 1.0, 0.03)
                << kFinishReverbAlgorithms[algorithm - 1].name << ", size " << size << ": " << measured << " s";
        }
    }
    // The law itself at its ends.
    EXPECT_FLOAT_EQ(FinishReverb::decaySeconds(0.0f, 5), 3.2f);
    EXPECT_FLOAT_EQ(FinishReverb::decaySeconds(1.0f, 5), 18.7f);
}

// The pre-delay shifts the response to the left input by the time set (capped at 250 ms)
// and the response to the right input by 0.6 % more at full width.
TEST(FinishReverb, PreDelayShiftsTheResponse)
{
    // Onset of the response to an impulse on one input.
    auto onset = [](const Settings& s, bool rightInput) {
        auto r = made(s);
        testsupport::ScopedFlushToZero ftz;
        for (size_t n = 0; n < static_cast<size_t>(0.85 * kRate); ++n) {
            const float x = n == 0 ? 1.0f : 0.0f;
            float l, rr;
            r->process(rightInput ? 0.0f : x, rightInput ? x : 0.0f, &l, &rr);
            if (std::fabs(l) > 1e-3f)
                return static_cast<double>(n);
        }
        return -1.0;
    };
    Settings s;
    s.width = 1.0f;
    s.predelayMs = 0.0f;
    const double leftAt = onset(s, false), rightAt = onset(s, true);
    for (const float ms : {10.0f, 100.0f, 250.0f, 300.0f}) {
        s.predelayMs = ms;
        const double expected = std::min(ms, 250.0f) * kRate / 1000.0;
        EXPECT_NEAR(onset(s, false) - leftAt, expected, 1.0) << ms << " ms";
        EXPECT_NEAR(onset(s, true) - rightAt, expected * 1.006, 1.0) << ms << " ms";
    }
}

// The tail's channels are far from copies of each other at the natural width (0.5);
// width 0 makes them identical.
TEST(FinishReverb, ChannelsAreDecorrelatedAndWidthZeroIsMono)
{
    for (int algorithm = 1; algorithm <= kFinishReverbAlgorithmCount; ++algorithm) {
        SCOPED_TRACE(kFinishReverbAlgorithms[algorithm - 1].name);
        Settings s;
        s.algorithm = algorithm;
        s.width = 0.5f;
        const Stereo natural = impulseResponse(s, 0.6);
        EXPECT_LT(testsupport::peakCorrelation(natural.left, natural.right, 4800, 240), 0.5);
        s.width = 0.0f;
        const Stereo narrow = impulseResponse(s, 0.6);
        EXPECT_EQ(narrow.left, narrow.right);
    }
}

// A constant offset at the input leaves no offset in the output, at the longest decays
// too: it neither piles up in the lines nor lingers in them.
TEST(FinishReverb, DcOffsetSettles)
{
    for (int algorithm : {1, 3, 6}) {
        SCOPED_TRACE(kFinishReverbAlgorithms[algorithm - 1].name);
        Settings s;
        s.algorithm = algorithm;
        s.size = 1.0f;
        auto r = made(s);
        const Stereo out = run(*r, static_cast<size_t>(30.0 * kRate), [](size_t) { return 0.25f; });
        auto meanOf = [&](double from, double to) {
            double sum = 0.0;
            for (size_t n = static_cast<size_t>(from * kRate); n < static_cast<size_t>(to * kRate); ++n)
                sum += out.left[n];
            return sum / ((to - from) * kRate);
        };
        EXPECT_LT(std::fabs(meanOf(24.0, 26.0)), 1e-5);
        EXPECT_LT(std::fabs(meanOf(28.0, 30.0)), 1e-5);
    }
}

// At the largest size, no damping, full bandwidth and modulation, loud noise leaves the
// network bounded, and once the input stops the tail only ever gets quieter.
TEST(FinishReverb, NoRunawayAtTheLargestSize)
{
    for (int algorithm = 1; algorithm <= kFinishReverbAlgorithmCount; ++algorithm) {
        SCOPED_TRACE(kFinishReverbAlgorithms[algorithm - 1].name);
        Settings s;
        s.algorithm = algorithm;
        s.size = s.bandwidth = s.modulation = s.width = 1.0f;
        s.damping = 0.0f;
        auto r = made(s);
        std::mt19937 rng(static_cast<unsigned>(algorithm));
        std::uniform_real_distribution<float> noise(-8.0f, 8.0f);
        const size_t loud = static_cast<size_t>(0.5 * kRate);
        const Stereo out =
            run(*r, static_cast<size_t>(3.0 * kRate), [&](size_t n) { return n < loud ? noise(rng) : 0.0f; });
        for (const auto* channel : {&out.left, &out.right})
            for (const float v : *channel) {
                ASSERT_TRUE(std::isfinite(v));
                ASSERT_LT(std::fabs(v), 8.0f);
            }
        const auto at = [](double seconds) { return samplesIn(seconds, kRate); };
        double previous = rmsOf(out.left, at(1.0), at(1.5)) + rmsOf(out.right, at(1.0), at(1.5));
        for (double t = 1.5; t < 3.0; t += 0.5) {
            const double now = rmsOf(out.left, at(t), at(t + 0.5)) + rmsOf(out.right, at(t), at(t + 0.5));
            EXPECT_LT(now, previous) << t << " s";
            previous = now;
        }
    }
}

// Once the tail has died away the output is exactly 0.
TEST(FinishReverb, SilentOnceTheTailHasEnded)
{
    Settings s;
    s.algorithm = 6;   // 1.8 s at size 0
    s.size = 0.0f;
    const Stereo out = impulseResponse(s, 26.0);
    for (size_t n = static_cast<size_t>(25.0 * kRate); n < out.left.size(); ++n) {
        ASSERT_EQ(out.left[n], 0.0f) << n;
        ASSERT_EQ(out.right[n], 0.0f) << n;
    }
}

// A non-finite input sample counts as silence, and the reverb goes on sounding.
TEST(FinishReverb, NonFiniteInputIsSilence)
{
    Settings s;
    auto withBad = made(s), withZero = made(s);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    auto signal = [](size_t n) { return static_cast<float>(0.5 * std::sin(0.03 * static_cast<double>(n))); };
    const Stereo a = run(*withBad, 24000, [&](size_t n) { return n % 997 == 5 ? bad[n % 3] : signal(n); });
    const Stereo b = run(*withZero, 24000, [&](size_t n) { return n % 997 == 5 ? 0.0f : signal(n); });
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_GT(testsupport::rms(a.left.data() + 12000, 12000), 0.01);
}
