// The creative modules' recording (fractional reads, row choice, bounds) and their shared
// small functions.
#include "dsp/creative/ModuleFunctions.h"
#include "dsp/creative/ModuleHistory.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

// A history whose slot written n samples ago holds f(age).
template <typename F>
ModuleHistory historyOf(std::int32_t slots, std::int32_t written, F f)
{
    ModuleHistory h;
    h.prepare(48000.0, slots);
    for (std::int32_t n = written; n >= 1; --n)
        h.write(static_cast<float>(f(static_cast<double>(n))));
    return h;
}

}   // namespace

// Reads at fractional positions: the linear read is exact on a ramp, the cubic read on a
// cubic polynomial, also where the read straddles the wrap of the ring.
TEST(ModuleHistory, FractionalReadsAreExactOnPolynomials)
{
    const auto ramp = [](double age) { return 0.25 * age - 3.0; };
    const auto cubic = [](double age) { return 1e-3 * age * age * age - 0.02 * age * age + 0.5 * age; };
    // 64 slots after 100 writes: the write position sits at 36, so delays near 36 read
    // across the end of the ring.
    const ModuleHistory lin = historyOf(64, 100, ramp);
    const ModuleHistory cub = historyOf(64, 100, cubic);
    for (double delay : {2.0, 2.5, 7.25, 35.6, 36.0, 36.3, 50.75, 61.0}) {
        SCOPED_TRACE(delay);
        EXPECT_NEAR(lin.readLinear(delay, 0), ramp(delay), 1e-4);
        EXPECT_NEAR(cub.readCubic(delay, 0), cubic(delay), 2e-3);
    }
}

TEST(ModuleHistory, BoundsAndClamps)
{
    ModuleHistory unprepared;
    EXPECT_EQ(unprepared.readCubic(10.0, 0), 0.0f);
    unprepared.write(1.0f);   // ignored before prepare

    ModuleHistory h;
    h.prepare(48000.0, 10);
    EXPECT_EQ(h.size, 64);   // at least 64 slots
    EXPECT_EQ(h.readLinear(20.0, 0), 0.0f);   // nothing written yet
    for (int n = 1; n <= 64; ++n)
        h.write(static_cast<float>(n));   // slot written `age` samples ago holds 65 - age
    EXPECT_EQ(h.readLinear(0.0, 0), 63.0f);   // delays below 2 read 2 back
    EXPECT_EQ(h.readLinear(std::numeric_limits<double>::quiet_NaN(), 0), 63.0f);
    EXPECT_EQ(h.readCubic(1e9, 0), 4.0f);    // beyond size - 3 reads size - 3 back
    EXPECT_EQ(h.readLinear(-5.0, 0), 63.0f);
    // Row indices are clamped: -1 reads the input row, 7 the darkest row.
    EXPECT_EQ(h.readLinear(10.0, -1), h.readLinear(10.0, 0));
    EXPECT_EQ(h.readLinear(10.0, 7), h.readLinear(10.0, 3));
    h.clear();
    EXPECT_EQ(h.writeIndex, 0);
    EXPECT_EQ(h.readCubic(10.0, 3), 0.0f);
}

// Clearing costs nothing and hides everything written before it: after a clear and five
// new samples, reads within them give them back, reads beyond them give silence, and a
// read that straddles the border takes silence for the unwritten neighbours.
TEST(ModuleHistory, ClearedSlotsReadAsSilence)
{
    ModuleHistory h;
    h.prepare(48000.0, 200);
    for (int n = 0; n < 300; ++n)
        h.write(1.0f);   // old material, all over the ring
    h.clear();
    EXPECT_EQ(h.readCubic(100.0, 0), 0.0f);
    for (int n = 0; n < 5; ++n)
        h.write(2.0f);
    EXPECT_EQ(h.readLinear(5.0, 0), 2.0f);   // the oldest new sample
    EXPECT_EQ(h.readLinear(5.5, 0), 1.0f);   // halfway to the silence beyond it
    // Cubic at 4.5 back: weights -1/16, 9/16, 9/16, -1/16 on silence and three new samples.
    EXPECT_NEAR(h.readCubic(4.5, 0), 2.125f, 1e-6f);
    for (int row : {0, 2}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(h.readLinear(6.0, row), 0.0f);
        EXPECT_EQ(h.readCubic(7.0, row), 0.0f);
        EXPECT_EQ(h.readCubic(150.0, row), 0.0f);
    }
    // Once the ring is written round, every slot is new.
    for (int n = 0; n < 200; ++n)
        h.write(3.0f);
    EXPECT_EQ(h.readCubic(150.0, 0), 3.0f);
}

// Rows 1 to 3 are ever darker: a tone at a quarter of the rate loses more in each row,
// a low tone passes every row nearly unchanged.
TEST(ModuleHistory, DarkerRowsAttenuateHighFrequencies)
{
    const double rate = 48000.0;
    const std::int32_t n = 4096;
    for (double freq : {200.0, 12000.0}) {
        const auto tone = testsupport::makeSine(freq, rate, n);
        ModuleHistory h;
        h.prepare(rate, n);
        for (float x : tone)
            h.write(x);
        double previous = 2.0;
        for (std::int32_t row = 0; row < 4; ++row) {
            std::vector<float> out(2048);
            for (std::int32_t i = 0; i < 2048; ++i)
                out[static_cast<size_t>(i)] = h.readLinear(2050.0 - i, row);
            const double gain = testsupport::rms(out.data(), out.size()) * std::sqrt(2.0);
            SCOPED_TRACE(testing::Message() << freq << " Hz, row " << row);
            if (freq < 1000.0) {
                EXPECT_NEAR(gain, 1.0, 0.03);
            } else {
                EXPECT_LT(gain, previous * (row == 0 ? 1.0 : 0.9));
                previous = gain;
            }
        }
        if (freq > 1000.0) {
            EXPECT_LT(previous, 0.5);
        }   // the darkest row (12 % of the rate) keeps less than half
    }
}

TEST(ModuleFunctions, RandomSourceSoftLimitRowsAndDcBlock)
{
    // randomUnit stays within 0..1 (never 1) and its state never stays at 0.
    XorShift32 rng{0u};
    EXPECT_EQ(randomUnit(rng), 0.0f);
    EXPECT_EQ(rng.state, 1u);
    double lowest = 1.0, highest = 0.0;
    for (int i = 0; i < 100000; ++i) {
        const float u = randomUnit(rng);
        lowest = std::min<double>(lowest, u);
        highest = std::max<double>(highest, u);
        ASSERT_NE(rng.state, 0u);
    }
    EXPECT_GE(lowest, 0.0);
    EXPECT_LT(highest, 1.0);
    EXPECT_GT(highest, 0.999);
    EXPECT_LT(lowest, 0.001);

    const struct { float x, y; } limits[] = {{0.9f, 0.9f}, {-1.0f, -1.0f}, {3.0f, 1.6666667f}, {-1.5f, -1.3333333f},
                                             {1e30f, 2.0f}};
    for (const auto& c : limits)
        EXPECT_FLOAT_EQ(softLimit(c.x), c.y) << c.x;

    const struct { float ratio; std::int32_t row; } rows[] = {
        {0.5f, 0}, {1.05f, 0}, {1.06f, 1}, {1.45f, 1}, {2.2f, 2}, {2.21f, 3}, {8.0f, 3}};
    for (const auto& c : rows)
        EXPECT_EQ(pitchRow(c.ratio), c.row) << c.ratio;

    EXPECT_NEAR(smootherCoefFromMs(48000.0, 10.0f), 1.0 - std::exp(-1.0 / 480.0), 1e-7);
    EXPECT_NEAR(smootherCoefFromMs(48000.0, 0.0f), 1.0 - std::exp(-1.0), 1e-7);   // at least one sample

    // The DC blocker removes an offset and passes a mid-band tone.
    DcBlocker blocker{kFeedbackDcPole};
    const auto tone = testsupport::makeSine(1000.0, 48000.0, 48000);
    std::vector<float> out(tone.size());
    for (size_t i = 0; i < tone.size(); ++i)
        out[i] = blocker.process(tone[i] + 0.5f);
    double mean = 0.0;
    for (size_t i = 24000; i < out.size(); ++i)
        mean += out[i];
    EXPECT_NEAR(mean / 24000.0, 0.0, 1e-3);
    EXPECT_NEAR(testsupport::rms(out.data() + 24000, 24000) * std::sqrt(2.0), 1.0, 0.01);
}
