// The "Dead Space Mode" drift measured block by block: bounded outputs, new targets at
// the intervals the amount sets, the glide time constants, and the glide back to 0 when
// the mode is off.
#include "dsp/DriftGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using radiruzadir::vadorudeda::vst3::DriftGenerator;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

// Seconds between successive draws of new targets over `seconds` of blocks.
std::vector<double> drawIntervals(DriftGenerator& drift, float amount, double seconds)
{
    std::vector<double> intervals;
    int64_t last = -1;
    const int64_t blocks = static_cast<int64_t>(seconds * kRate / kBlock);
    for (int64_t b = 0; b < blocks; ++b) {
        const int64_t before = drift.countdown;
        drift.update(kBlock, amount, kRate);
        if (drift.countdown > before) { // a draw restarted the countdown
            if (last >= 0)
                intervals.push_back(static_cast<double>((b - last) * kBlock) / kRate);
            last = b;
        }
        for (int i = 0; i < 8; ++i) {
            EXPECT_LE(std::fabs(drift.outputs[i]), 1.0f);
            EXPECT_LE(std::fabs(drift.targets[i]), 1.0f);
        }
    }
    return intervals;
}

} // namespace

TEST(DriftGenerator, NewTargetsComeAtIntervalsSetByTheAmount)
{
    // New targets every 0.55 to 1.5 times (1.85 - 1.35 amount) seconds.
    struct Case
    {
        float amount;
        double base;
    };
    for (const Case c : {Case{1.0f, 0.5}, Case{0.4f, 1.31}, Case{0.016f, 1.8284}}) {
        DriftGenerator drift;
        const auto intervals = drawIntervals(drift, c.amount, 120.0);
        ASSERT_GT(intervals.size(), 30u) << c.amount;
        const auto [shortest, longest] = std::minmax_element(intervals.begin(), intervals.end());
        const double block = kBlock / kRate;
        EXPECT_GE(*shortest, 0.55 * c.base - block) << c.amount;
        EXPECT_LE(*longest, 1.5 * c.base + block) << c.amount;
        // The intervals spread over most of that range.
        EXPECT_LT(*shortest, 0.7 * c.base) << c.amount;
        EXPECT_GT(*longest, 1.3 * c.base) << c.amount;
    }

    // Target magnitudes are pushed towards 1 (|u|^0.42 of a uniform u: mean 1 / 1.42),
    // both signs alike.
    DriftGenerator drift;
    double magnitude = 0.0, sum = 0.0;
    int count = 0;
    for (int draw = 0; draw < 2000; ++draw) {
        drift.countdown = 0;
        drift.update(kBlock, 1.0f, kRate);
        for (float t : drift.targets) {
            magnitude += std::fabs(t);
            sum += t;
            ++count;
        }
    }
    EXPECT_NEAR(magnitude / count, 1.0 / 1.42, 0.02);
    EXPECT_NEAR(sum / count, 0.0, 0.03);
}

TEST(DriftGenerator, OutputsGlideToTheirTargetsAndBackToZeroWhenOff)
{
    // Glide time constants: 0.17 s at amount 1, 0.61 s just above the threshold, never
    // below 0.09 s. Measured as the time the first output takes to cover 1 - 1/e of the
    // way to its first target.
    for (auto [amount, tau] : {std::pair{1.0f, 0.17}, {0.016f, 0.6128}}) {
        DriftGenerator drift;
        drift.update(kBlock, amount, kRate);
        const float target = drift.targets[0];
        const float start = drift.outputs[0];
        int blocks = 1;
        while (std::fabs(drift.outputs[0] - start) < (1.0 - std::exp(-1.0)) * std::fabs(target) && blocks < 100000) {
            drift.update(kBlock, amount, kRate);
            ++blocks;
        }
        EXPECT_NEAR(blocks * kBlock / kRate, tau, 0.01) << amount;
    }

    // Off (or 1.5 % and below): every 64-sample block multiplies the outputs by
    // exp(-64 / 8640) whatever the amount was, and the targets are 0.
    DriftGenerator drift;
    for (int b = 0; b < 20000; ++b)
        drift.update(kBlock, 1.0f, kRate);
    float before[8];
    std::copy(std::begin(drift.outputs), std::end(drift.outputs), before);
    ASSERT_GT(std::fabs(before[0]) + std::fabs(before[5]), 0.1f);
    for (float quiet : {0.0f, 0.015f}) {
        DriftGenerator copy = drift;
        copy.update(kBlock, quiet, kRate);
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(copy.outputs[i], before[i] * std::exp(-64.0 / 8640.0), 1e-6) << i;
            EXPECT_EQ(copy.targets[i], 0.0f);
        }
        EXPECT_EQ(copy.countdown, 0);
        for (int b = 0; b < 3 * 48000 / kBlock; ++b) // three seconds: 16 time constants
            copy.update(kBlock, quiet, kRate);
        for (float out : copy.outputs)
            EXPECT_LT(std::fabs(out), 1e-6f);
    }
}

TEST(DriftGenerator, ResetKeepsTheRandomSequenceGoing)
{
    // Two generators built alike draw the same targets; after a reset the outputs are 0
    // and the next active block draws new targets at once, continuing the sequence.
    DriftGenerator a, b;
    a.update(kBlock, 0.5f, kRate);
    b.update(kBlock, 0.5f, kRate);
    EXPECT_TRUE(std::equal(std::begin(a.targets), std::end(a.targets), std::begin(b.targets)));
    const float first = a.targets[0];
    a.reset();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a.outputs[i] + a.targets[i], 0.0f);
    EXPECT_EQ(a.countdown, 0);
    a.update(kBlock, 0.5f, kRate);
    EXPECT_NE(a.targets[0], first);
    EXPECT_GT(a.countdown, 0);
    // A zero-length block counts as one sample.
    const int64_t countdown = a.countdown;
    a.update(0, 0.5f, kRate);
    EXPECT_EQ(a.countdown, countdown - 1);
}
