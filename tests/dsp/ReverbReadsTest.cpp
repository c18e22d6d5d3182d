// The building blocks the reverbs are made of, held against the plain DelayLine,
// ControlRateSine and FilterStrip they stand for: fixed taps (alone and summed), the
// eight network lines read and written together, paired writes, eight LFOs stepped at
// once and a stereo pair of strips. Each must give what the plain building block gives,
// also right after a clear, around the wrap of the buffer and in all three read modes.
#include "dsp/ControlRateSine.h"
#include "dsp/DelayLine.h"
#include "dsp/DelayTap.h"
#include "dsp/StereoFilterStrip.h"
#include "dsp/reverb/FdnDelayLines.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;
const float kBlends[] = {0.0f, 0.37f, 1.0f};   // cubic, blended, linear

float signalAt(int n, int channel)
{
    return static_cast<float>(0.6 * std::sin(0.0173 * n + channel) + 0.3 * std::sin(0.71 * n * (1 + channel)));
}

}   // namespace

// Taps alone and in sets read what gain x DelayLine::read reads: before the line holds
// anything, as it fills after a clear, across the buffer's wrap, and for delays below two
// samples (which go through DelayLine::read).
TEST(DelayTaps, ReadWhatTheLineReads)
{
    const float delaysMs[] = {0.01f, 0.03f, 0.5f, 1.0f, 2.7f, 7.77f, 19.0f, 20.8f, 21.0f};
    constexpr int kTaps = sizeof(delaysMs) / sizeof(delaysMs[0]);
    float gains[kTaps];
    for (int j = 0; j < kTaps; ++j)
        gains[j] = 0.2f + 0.1f * static_cast<float>(j) * (j % 2 ? -1.0f : 1.0f);

    for (const bool invalidateOnly : {false, true}) {
        DelayLine line;
        line.prepare(kRate, 21.0f);   // 1016 samples: the longest tap lies at the line's limit
        for (int n = 0; n < 3000; ++n)   // old contents that must not be heard
            line.write(n % 2 ? 1.0f : -1.0f);
        DelayTap taps[kTaps];
        for (int j = 0; j < kTaps; ++j)
            taps[j].set(line, delaysMs[j], gains[j]);
        DelayTapSet<kTaps> set;
        set.set(line, kTaps, delaysMs, gains);
        if (invalidateOnly)
            line.invalidate();
        else
            line.clear();

        for (int n = 0; n < 2500; ++n) {   // fills the line twice over, wrapping twice
            line.write(signalAt(n, 0));
            for (const float blend : kBlends) {
                const TapBlend b = TapBlend::of(blend);
                double expectedSum = 0.0;
                for (int j = 0; j < kTaps; ++j) {
                    const float expected = gains[j] * line.read(delaysMs[j], blend);
                    expectedSum += expected;
                    ASSERT_NEAR(taps[j].read(line, b), expected, 2e-6f)
                        << "tap " << j << ", sample " << n << ", blend " << blend;
                }
                ASSERT_NEAR(DelayTap::horizontalSum(set.sum(line, 0, kTaps, b)), expectedSum, 1e-5)
                    << "sample " << n << ", blend " << blend;
            }
        }
    }
}

// Eight lines written and read together give what eight DelayLines give, for delays that
// move every sample, from the first sample after a clear and across the wrap.
TEST(FdnDelayLines, ReadAndWriteLikeEightDelayLines)
{
    for (const bool invalidateOnly : {false, true}) {
        FdnDelayLines lines;
        lines.prepare(kRate, 10.0f);
        DelayLine plain[8];
        for (DelayLine& line : plain)
            line.prepare(kRate, 10.0f);
        ASSERT_EQ(lines.lineSize, plain[0].size());
        for (int n = 0; n < 1500; ++n) {   // old contents
            lines.write(Float8::all(0.9f));
            for (DelayLine& line : plain)
                line.write(0.9f);
        }
        if (invalidateOnly) {
            lines.invalidate();
            for (DelayLine& line : plain)
                line.invalidate();
        } else {
            lines.clear();
            for (DelayLine& line : plain)
                line.clear();
        }

        float x[8], delay[8];
        for (int n = 0; n < 1600; ++n) {
            for (int i = 0; i < 8; ++i) {
                x[i] = signalAt(n, i);
                // From one sample up to past the line's end, moving by a fraction each sample.
                delay[i] = static_cast<float>(0.021 + 1.5 * i + 4.0 * (1.0 + std::sin(0.003 * n + i)));
            }
            lines.write(Float8::load(x));
            for (int i = 0; i < 8; ++i)
                plain[i].write(x[i]);
            for (const float blend : kBlends) {
                float out[8];
                lines.read(Float8::load(delay), TapBlend::of(blend)).store(out);
                for (int i = 0; i < 8; ++i) {
                    // Below one sample the lines read one sample back.
                    const float ms = std::max(delay[i], static_cast<float>(1000.0 / kRate));
                    ASSERT_NEAR(out[i], plain[i].read(ms, blend), 2e-5f)
                        << "line " << i << ", sample " << n << ", blend " << blend << ", delay " << delay[i];
                }
            }
        }
    }
}

TEST(DelayLine, PairedWritesEqualSingleWrites)
{
    DelayLine a, b, c, d;
    for (DelayLine* line : {&a, &b, &c, &d})
        line->prepare(kRate, 1.0f);
    for (int n = 0; n < 200; ++n) {
        if (n == 77) {
            a.clear();
            b.clear();
            c.clear();
            d.clear();
        }
        DelayLine::writePair(a, b, signalAt(n, 0), signalAt(n, 1));
        c.write(signalAt(n, 0));
        d.write(signalAt(n, 1));
        ASSERT_EQ(a.writeIndex, c.writeIndex);
        ASSERT_EQ(a.written, c.written);
        ASSERT_EQ(b.writeIndex, d.writeIndex);
        ASSERT_EQ(b.written, d.written);
        for (float ms = 0.0f; ms < 1.2f; ms += 0.05f) {
            ASSERT_EQ(a.readCubic(ms), c.readCubic(ms));
            ASSERT_EQ(b.readCubic(ms), d.readCubic(ms));
        }
    }
}

// Eight LFOs stepped at once follow eight ControlRateSines, evaluated every sample and
// every eighth sample alike, also when the mode changes on the way.
TEST(ControlRateSine8, StepsLikeEightControlRateSines)
{
    ControlRateSine8 lanes;
    ControlRateSine single[8];
    float phase[8], step[8], offset[8];
    for (int i = 0; i < 8; ++i) {
        phase[i] = 0.1f * static_cast<float>(i);
        step[i] = static_cast<float>((0.2 + 0.37 * i) / kRate);
        offset[i] = 0.093f * static_cast<float>(i);
    }
    for (int n = 0; n < 20000; ++n) {
        const bool everyEighth = (n / 1000) % 2 == 1;
        for (int i = 0; i < 8; ++i) {
            phase[i] += step[i];
            if (phase[i] >= 1.0f)
                phase[i] -= 1.0f;
        }
        float out[8];
        lanes.next(Float8::load(phase), Float8::load(step), Float8::load(offset), everyEighth).store(out);
        for (int i = 0; i < 8; ++i)
            ASSERT_NEAR(out[i], single[i].next(phase[i], step[i], offset[i], everyEighth), 2e-6f)
                << "lane " << i << ", sample " << n;
    }
}

// A stereo pair of strips filters like two FilterStrips with the same settings: cuts
// alone, with the peaking bands at work, after the bands are set flat again (while they
// ring out), and after a clear.
TEST(StereoFilterStrip, FiltersLikeTwoFilterStrips)
{
    StereoFilterStrip pair;
    FilterStrip left, right;
    pair.prepare(kRate);
    left.prepare(kRate);
    right.prepare(kRate);
    const std::array<float, 4> flat = {0.0f, 0.0f, 0.0f, 0.0f}, shaped = {6.0f, -4.0f, 3.0f, -9.0f};
    struct Step
    {
        float highPass, lowPass;
        const std::array<float, 4>* gains;
        bool clear;
    };
    const Step steps[] = {{90.0f, 14500.0f, &flat, false},
                          {300.0f, 6000.0f, &shaped, false},
                          {300.0f, 6000.0f, &flat, false},
                          {0.0f, 30000.0f, &flat, true}};
    int n = 0;
    for (const Step& step : steps) {
        pair.set(step.highPass, step.lowPass, *step.gains, FilterStrip::kDefaultFreqsHz);
        left.set(step.highPass, step.lowPass, *step.gains, FilterStrip::kDefaultFreqsHz);
        right.set(step.highPass, step.lowPass, *step.gains, FilterStrip::kDefaultFreqsHz);
        if (step.clear) {
            pair.clear();
            left.clear();
            right.clear();
        }
        for (int k = 0; k < 4000; ++k, ++n) {
            float l = signalAt(n, 0), r = signalAt(n, 1);
            const float expectL = left.process(l), expectR = right.process(r);
            pair.process(l, r);
            // Fused multiply-adds round differently, and the poles near 1 of a low cut carry
            // the difference on.
            ASSERT_NEAR(l, expectL, 2e-4f) << "sample " << n;
            ASSERT_NEAR(r, expectR, 2e-4f) << "sample " << n;
        }
    }
}

// While steady (cuts only, nothing gliding), a run of samples through the pair gives what
// as many calls of process give, to the bit, the states after it included: runs of one,
// two and more samples, with a non-finite input in one of them (which restarts the
// sections it reaches), at 48 kHz and at 96 kHz with a high cut near 20 kHz (where the
// low-pass takes a second section).
TEST(StereoFilterStrip, SteadyRunsFilterLikeSampleBySample)
{
    const std::array<float, 4> flat = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const double rate : {48000.0, 96000.0}) {
        StereoFilterStrip byRun, bySample;
        byRun.prepare(rate);
        byRun.set(90.0f, 19000.0f, flat, FilterStrip::kDefaultFreqsHz);
        int n = 0;
        for (; !byRun.steady() && n < 48000; ++n) {
            float l = signalAt(n, 0), r = signalAt(n, 1);
            byRun.process(l, r);
        }
        ASSERT_TRUE(byRun.steady());
        EXPECT_EQ(byRun.lowPassWarped, rate > 48000.0);
        bySample = byRun;
        for (const int length : {1, 2, 7, 32, 3, 32, 17}) {
            float inL[32], inR[32], outL[32], outR[32];
            for (int k = 0; k < length; ++k, ++n) {
                inL[k] = signalAt(n, 0);
                inR[k] = signalAt(n, 1);
            }
            if (length == 3)
                inR[1] = INFINITY;
            byRun.processSteadyRun(inL, inR, outL, outR, length);
            for (int k = 0; k < length; ++k) {
                float l = inL[k], r = inR[k];
                bySample.process(l, r);
                ASSERT_EQ(outL[k], l) << rate << " Hz, run of " << length << ", sample " << k;
                ASSERT_EQ(outR[k], r) << rate << " Hz, run of " << length << ", sample " << k;
            }
        }
        const StereoFilterStrip::SectionStates a = byRun.sectionStates(), b = bySample.sectionStates();
        for (int i = 0; i < 6; ++i)
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ(a.s[i][lane], b.s[i][lane]) << rate << " Hz, state " << i << ", lane " << lane;
    }
}
