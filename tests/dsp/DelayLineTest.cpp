// Delay lines measured: fractional-delay accuracy of each read mode on sines, clamping
// of the delay, and that nothing written before a clear is ever heard again.

#include "dsp/DelayLine.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using testsupport::kTwoPi;

namespace {

enum class Mode { Linear, Cubic, Blend };

float readWith(const DelayLine& line, Mode mode, float ms)
{
    switch (mode) {
    case Mode::Linear: return line.readLinear(ms);
    case Mode::Cubic: return line.readCubic(ms);
    case Mode::Blend: return line.readBlend(ms, 0.5f);
    }
    return 0.0f;
}

// Worst deviation of the read from the ideally delayed sine.
double worstDelayError(Mode mode, double fs, double freqHz, double delaySamples)
{
    DelayLine line;
    line.prepare(fs, 50.0f);
    const float ms = static_cast<float>(delaySamples * 1000.0 / fs);
    double worst = 0.0;
    const int start = static_cast<int>(delaySamples) + 4;
    for (int n = 0; n < start + 2000; ++n) {
        line.write(static_cast<float>(std::sin(kTwoPi * freqHz * n / fs)));
        const double ideal = std::sin(kTwoPi * freqHz * (n - delaySamples) / fs);
        if (n >= start)
            worst = std::max(worst, std::fabs(readWith(line, mode, ms) - ideal));
    }
    return worst;
}

} // namespace

TEST(DelayLine, SizeCoversTheLongestDelayWithSpareSamples)
{
    DelayLine line;
    EXPECT_EQ(line.readLinear(1.0f), 0.0f); // unprepared: reads 0, writes ignored
    line.write(1.0f);
    EXPECT_EQ(line.readCubic(0.0f), 0.0f);
    line.prepare(48000.0, 10.0f);
    EXPECT_EQ(line.size(), 488);
    line.prepare(48000.0, 0.1f);
    EXPECT_EQ(line.size(), 16);
    line.prepare(44100.0, 1000.0f);
    EXPECT_EQ(line.size(), 44108);
}

TEST(DelayLine, FractionalReadsDelaySinesAccurately)
{
    // Worst-case error bounds per mode at 1 kHz and 6 kHz (48 kHz), fractional delays;
    // below one sample the cubic read has only three samples to go by.
    struct Case
    {
        Mode mode;
        double freq;
        double bound, subSampleBound;
    };
    const Case cases[] = {
        {Mode::Linear, 1000.0, 2.5e-3, 2.5e-3}, {Mode::Linear, 6000.0, 8e-2, 8e-2},
        {Mode::Cubic, 1000.0, 1e-4, 2e-4},      {Mode::Cubic, 6000.0, 1.2e-2, 3e-2},
        {Mode::Blend, 1000.0, 1.3e-3, 1.3e-3},  {Mode::Blend, 6000.0, 4.5e-2, 5e-2},
    };
    for (const Case& c : cases)
        for (const double delay : {0.3, 0.75, 2.0, 7.25, 10.5, 31.8, 100.37, 2000.999})
            EXPECT_LT(worstDelayError(c.mode, 48000.0, c.freq, delay), delay < 1.0 ? c.subSampleBound : c.bound)
                << "mode " << static_cast<int>(c.mode) << " " << c.freq << " Hz, delay " << delay;

    // Whole-sample delays are exact in every mode.
    for (const Mode mode : {Mode::Linear, Mode::Cubic, Mode::Blend})
        EXPECT_LT(worstDelayError(mode, 48000.0, 3000.0, 48.0), 1e-6);

    // The cubic read is far closer than the linear one; blending lands between them.
    const double lin = worstDelayError(Mode::Linear, 48000.0, 2000.0, 12.5);
    const double cub = worstDelayError(Mode::Cubic, 48000.0, 2000.0, 12.5);
    const double mid = worstDelayError(Mode::Blend, 48000.0, 2000.0, 12.5);
    EXPECT_LT(cub * 10.0, lin);
    EXPECT_LT(mid, lin);
    EXPECT_GT(mid, cub);
}

TEST(DelayLine, DelaysBelowOneSampleNeverReachTheOldestSample)
{
    // The oldest sample in a full line sits in the slot written next; a read between
    // the two newest samples must not pick it up.
    DelayLine line;
    line.prepare(48000.0, 1.0f);
    line.write(1.0f);
    for (int n = 1; n < line.size(); ++n)
        line.write(0.0f);
    for (const float samples : {0.1f, 0.5f, 0.9f}) {
        const float ms = samples / 48.0f;
        EXPECT_EQ(line.readCubic(ms), 0.0f) << samples;
        EXPECT_EQ(line.readBlend(ms, 0.5f), 0.0f) << samples;
        EXPECT_EQ(line.readLinear(ms), 0.0f) << samples;
    }
}

TEST(DelayLine, ReadSelectsTheModeByBlendAndClampsTheDelay)
{
    DelayLine line;
    line.prepare(48000.0, 10.0f);
    for (int n = 0; n < 1000; ++n)
        line.write(static_cast<float>(std::sin(0.37 * n) + 0.3 * std::sin(1.9 * n)));
    const float ms = 0.1234f;
    EXPECT_EQ(line.read(ms, 1.0f), line.readLinear(ms));
    EXPECT_EQ(line.read(ms, 0.0f), line.readCubic(ms));
    EXPECT_EQ(line.read(ms, std::numeric_limits<float>::quiet_NaN()), line.readCubic(ms));
    EXPECT_FLOAT_EQ(line.read(ms, 0.5f), 0.5f * (line.readLinear(ms) + line.readCubic(ms)));

    // Negative delays read the newest sample, too long ones size - 4 samples back.
    line.prepare(48000.0, 1.0f); // 56 samples
    for (int n = 1; n <= 200; ++n)
        line.write(static_cast<float>(n));
    EXPECT_EQ(line.readLinear(-5.0f), 200.0f);
    EXPECT_EQ(line.readCubic(-5.0f), 200.0f);
    EXPECT_EQ(line.readLinear(1000.0f), 200.0f - 52.0f);
    EXPECT_EQ(line.readCubic(1000.0f), 200.0f - 52.0f);
    EXPECT_EQ(line.readLinear(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(line.readCubic(std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(DelayLine, NothingWrittenBeforeAClearIsHeard)
{
    const double fs = 48000.0;
    for (const bool invalidateOnly : {false, true}) {
        DelayLine line, fresh;
        line.prepare(fs, 20.0f);
        fresh.prepare(fs, 20.0f);
        for (int n = 0; n < 5000; ++n) // loud old contents, write position anywhere
            line.write(n % 2 ? 0.9f : -0.9f);
        if (invalidateOnly)
            line.invalidate();
        else
            line.clear();
        // After k new writes every read, at any delay and in any mode, equals that of a
        // line that never held anything: the new signal where it reaches, 0 beyond.
        for (int k = 1; k <= 1100; ++k) {
            const float x = static_cast<float>(0.5 * std::sin(0.05 * k));
            line.write(x);
            fresh.write(x);
            for (double delay = 0.0; delay < 990.0; delay += 3.7) {
                const float ms = static_cast<float>(delay * 1000.0 / fs);
                for (const Mode mode : {Mode::Linear, Mode::Cubic, Mode::Blend})
                    ASSERT_NEAR(readWith(line, mode, ms), readWith(fresh, mode, ms), 1e-6f)
                        << "after " << k << " writes, delay " << delay << (invalidateOnly ? " (invalidate)" : "");
            }
        }
    }
    // Right after a clear every read is 0.
    DelayLine line;
    line.prepare(fs, 10.0f);
    for (int n = 0; n < 1000; ++n)
        line.write(1.0f);
    line.clear();
    for (double ms = -1.0; ms < 12.0; ms += 0.01)
        ASSERT_EQ(line.read(static_cast<float>(ms), 0.3f), 0.0f);
}

// Many cubic reads at once give what the single reads give, in every state of the line
// (all written, partly written after a clear, wrapped) and for every kind of delay
// (within a sample of the newest, beyond the line, negative, non-finite).
TEST(DelayLine, ManyReadsAtOnceMatchSingleReads)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> delays;
    for (int k = 0; k < 61; ++k)
        delays.push_back(0.013f * static_cast<float>(k * k) + 0.001f * static_cast<float>(k % 7));
    for (float special : {0.0f, 0.01f, 0.02f, -3.0f, 1e6f, nan, inf, -inf, 99.9f, 100.0f})
        delays.push_back(special);
    struct State
    {
        const char* name;
        double rate;
        float lengthMs, delayScale;
        int writes;
        bool clear;
    };
    // Long lines at rates whose slots per ms are not exact in single precision too.
    for (const State& st : {State{"prepared", 48000.0, 100.0f, 1.0f, 0, false},
                            State{"partly written", 48000.0, 100.0f, 1.0f, 700, true},
                            State{"wrapped", 48000.0, 100.0f, 1.0f, 13000, false},
                            State{"just cleared", 48000.0, 100.0f, 1.0f, 0, true},
                            State{"12 s at 44.1 kHz", 44100.0, 12000.0f, 250.0f, 600000, false},
                            State{"12 s at 352.8 kHz", 352800.0, 12000.0f, 250.0f, 4300000, false}}) {
        SCOPED_TRACE(st.name);
        DelayLine line;
        line.prepare(st.rate, st.lengthMs);
        if (st.clear)
            line.clear();
        for (int n = 0; n < st.writes; ++n)
            line.write(static_cast<float>(std::sin(0.037 * n) + 0.3 * std::sin(0.71 * n)));
        std::vector<float> scaled(delays);
        for (float& d : scaled)
            d *= st.delayScale;
        std::vector<float> many(scaled.size());
        line.readCubicMany(scaled.data(), many.data(), static_cast<int32_t>(scaled.size()));
        for (std::size_t k = 0; k < scaled.size(); ++k)
            EXPECT_NEAR(many[k], line.readCubic(scaled[k]), 1e-6f) << "delay " << scaled[k] << " ms";
    }
}

// Four cubic reads on each of two lines side by side give the single reads to the bit:
// lines written together (fresh, cleared, partly written after a clear, so that a read's
// points are partly unwritten, wrapped, at 44.1 kHz), a
// pair out of step, and delays of every kind (within two samples of the newest, beyond
// what is written, at the ring's seam, beyond the line, negative, non-finite).
TEST(DelayLine, FourReadsOnEachOfTwoLinesMatchSingleReads)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct State
    {
        const char* name;
        double rate;
        int writes;
        bool clear;
        int extraWritesOnB;
    };
    for (const State& st : {State{"prepared", 48000.0, 0, false, 0}, State{"just cleared", 48000.0, 0, true, 0},
                            State{"five written", 48000.0, 5, true, 0}, State{"partly written", 48000.0, 700, true, 0},
                            State{"wrapped", 48000.0, 13500, false, 0}, State{"44.1 kHz", 44100.0, 30011, false, 0},
                            State{"out of step", 48000.0, 900, true, 3}}) {
        SCOPED_TRACE(st.name);
        DelayLine a, b;
        a.prepare(st.rate, 260.0f);
        b.prepare(st.rate, 260.0f);
        if (st.clear) {
            // What the lines held before the clear must not be heard.
            for (int n = 0; n < 3000; ++n) {
                a.write(0.9f);
                b.write(-0.7f);
            }
            a.clear();
            b.clear();
        }
        for (int n = 0; n < st.writes; ++n) {
            a.write(static_cast<float>(std::sin(0.037 * n) + 0.3 * std::sin(0.71 * n)));
            b.write(static_cast<float>(0.8 * std::sin(0.023 * n) - 0.2 * std::sin(1.3 * n)));
        }
        for (int n = 0; n < st.extraWritesOnB; ++n)
            b.write(0.5f);
        // The seam lies (writes mod size) samples back.
        const float seamMs = static_cast<float>((st.writes % a.size()) * 1000.0 / st.rate);
        std::vector<float> delays = {0.0f, 0.02f, 0.041f, 0.05f, seamMs - 0.01f, seamMs, seamMs + 0.015f,
                                     14.6f, 259.9f, 300.0f, -2.0f, nan, inf, -inf};
        for (int k = 0; k < 120; ++k)
            delays.push_back(0.0173f * static_cast<float>(k * k) + 0.31f);
        for (std::size_t k = 0; k < delays.size(); ++k) {
            float ms[8], out[8];
            for (int j = 0; j < 8; ++j)
                ms[j] = delays[(k + static_cast<std::size_t>(j) * 5) % delays.size()];
            DelayLine::readCubicFourEach(a, b, ms, out);
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ(out[j], (j < 4 ? a : b).readCubic(ms[j])) << "delay " << ms[j] << " ms, lane " << j;
        }
    }
}

TEST(DelayLine, BlockWritesLeaveWhatSampleWritesLeave)
{
    // A 16-slot line (its smallest), from fresh, partly written and wrapped states, by
    // stretches that stop short of the end, reach it, wrap and exceed the whole ring.
    struct Case
    {
        const char* name;
        bool clear;
        int before, count;
    };
    for (const Case& c : {Case{"nothing", false, 5, 0}, Case{"one", true, 0, 1}, Case{"to the end", false, 9, 7},
                          Case{"wrapping", true, 11, 9}, Case{"filling a cleared line", true, 3, 14},
                          Case{"the whole ring", false, 4, 16}, Case{"more than the ring", true, 6, 37}}) {
        SCOPED_TRACE(c.name);
        DelayLine bySample, byBlock;
        for (DelayLine* line : {&bySample, &byBlock}) {
            line->prepare(1000.0, 1.0f);
            ASSERT_EQ(line->size(), 16);
            if (c.clear)
                line->clear();
            for (int k = 0; k < c.before; ++k)
                line->write(static_cast<float>(k + 1));
        }
        std::vector<float> x(static_cast<std::size_t>(c.count));
        for (int k = 0; k < c.count; ++k)
            x[static_cast<std::size_t>(k)] = static_cast<float>(100 + k);
        for (const float v : x)
            bySample.write(v);
        byBlock.writeBlock(x.data(), c.count);
        EXPECT_EQ(byBlock.writeIndex, bySample.writeIndex);
        EXPECT_EQ(byBlock.written, bySample.written);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(byBlock.buffer[static_cast<std::size_t>(k)], bySample.buffer[static_cast<std::size_t>(k)])
                << "slot " << k;
    }
}

// Runs of writes and reads give to the bit what sample-by-sample writes and reads give,
// while the line fills after a clear (the points not yet written read as 0), after an
// invalidation and once it is full: in both read modes, at 48 and 384 kHz, for delays
// sweeping the line, within a sample of the newest and jittering.
TEST(DelayLine, RunsOfWritesAndReadsMatchSampleBySampleToTheBit)
{
    constexpr int kLength = 12000;
    std::vector<float> x(kLength), delays(kLength), ran(kLength), plain(kLength);
    uint32_t seed = 3u;
    const auto noise = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    };
    for (double rate : {48000.0, 384000.0}) {
        for (float blend : {0.0f, 1.0f}) {
            for (int shape = 0; shape < 3; ++shape) {
                for (int i = 0; i < kLength; ++i) {
                    x[i] = noise();
                    const float t = static_cast<float>(i) / kLength;
                    delays[i] = shape == 0   ? 12.0f + 10.0f * std::sin(0.001f * static_cast<float>(i))
                                : shape == 1 ? 29.0f * t
                                             : 3.0f + 0.1f * noise() + 0.2f * std::fabs(std::sin(0.01f * static_cast<float>(i)));
                }
                DelayLine a, b;
                for (DelayLine* l : {&a, &b}) {
                    l->prepare(rate, 30.0f);
                    l->clear();
                }
                for (int start = 0; start < kLength; start += 61) {
                    const int count = std::min(61, kLength - start);
                    if (start == 61 * 100 || start == 61 * 150) {
                        const bool clear = start == 61 * 100;
                        for (DelayLine* l : {&a, &b})
                            clear ? l->clear() : l->invalidate();
                    }
                    a.writeAndReadRun(x.data() + start, delays.data() + start, blend, count, ran.data() + start);
                    for (int i = start; i < start + count; ++i) {
                        b.write(x[i]);
                        plain[i] = b.read(delays[i], blend);
                    }
                }
                int mismatches = 0;
                for (int i = 0; i < kLength; ++i)
                    mismatches += std::memcmp(&ran[i], &plain[i], sizeof(float)) != 0;
                EXPECT_EQ(mismatches, 0) << rate << " Hz, blend " << blend << ", delays " << shape;
            }
        }
    }
}
