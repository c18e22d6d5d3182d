// Pitch shifter measured: output pitch over plus or minus two octaves in both read
// modes, level, exact pass-through at zero pitch, clamping and retune deferral.

#include "dsp/DelayPitchShifter.h"
#include "dsp/FastSine.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;

std::vector<float> shift(DelayPitchShifter& ps, const std::vector<float>& in)
{
    std::vector<float> out(in.size());
    for (size_t n = 0; n < in.size(); ++n)
        out[n] = ps.process(in[n]);
    return out;
}

// White noise in -1..1 from a linear congruential sequence.
std::vector<float> whiteNoise(std::size_t n, uint32_t seed)
{
    std::vector<float> noise(n);
    for (float& x : noise) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return noise;
}

// Pitch of the steady second half of one second of output.
double measuredPitch(const std::vector<float>& out)
{
    const size_t half = out.size() / 2;
    return testsupport::peakFrequency(out.data() + half, out.size() - half, kRate);
}

} // namespace

TEST(DelayPitchShifter, ShiftsASineByTheRequestedInterval)
{
    // A whole number of input periods per half window makes each tap's wrap
    // phase-continuous and the two taps coherent, so the output is a clean sine at
    // exactly the shifted pitch.
    struct Window
    {
        float ms;
        double inputHz;
    };
    for (const Window w : {Window{8.0f, 1000.0}, Window{10.0f, 600.0}, Window{18.0f, 1000.0}}) {
        for (const bool linear : {false, true}) {
            for (const int semitones : {-24, -19, -12, -7, -3, -1, 1, 2, 5, 12, 19, 24}) {
                DelayPitchShifter ps;
                ps.prepare(kRate, w.ms);
                ps.setLinearInterpolation(linear);
                ps.reset();
                ps.setPitch(100.0f * static_cast<float>(semitones));
                const auto in = testsupport::makeSine(w.inputHz, kRate, 48000, 0.5);
                const auto out = shift(ps, in);
                const double expected = w.inputHz * std::exp2(semitones / 12.0);
                EXPECT_NEAR(testsupport::centsBetween(measuredPitch(out), expected), 0.0, 0.5)
                    << semitones << " semitones, window " << w.ms << (linear ? " linear" : " cubic");
                // The level is kept.
                EXPECT_NEAR(testsupport::toDb(testsupport::rms(out.data() + 24000, 24000) /
                                              testsupport::rms(in.data() + 24000, 24000)),
                            0.0, 0.5)
                    << semitones;
            }
        }
    }
}

TEST(DelayPitchShifter, AnyInputLandsWithinOneWrapRateOfTheShiftedPitch)
{
    // Otherwise the output repeats every half wrap period (two taps, half a window
    // apart), which splits it into lines twice the wrap rate |ratio - 1| / window apart
    // around the shifted pitch; the strongest is the nearest one.
    for (const double inputHz : {220.0, 333.0, 1234.5}) {
        for (const int semitones : {-24, -12, -5, 3, 12, 24}) {
            DelayPitchShifter ps;
            ps.prepare(kRate, 8.0f);
            ps.setPitch(100.0f * static_cast<float>(semitones));
            const auto out = shift(ps, testsupport::makeSine(inputHz, kRate, 48000, 0.5));
            const double ratio = std::exp2(semitones / 12.0);
            const double wrapHz = std::fabs(ratio - 1.0) / 0.008;
            EXPECT_LE(std::fabs(measuredPitch(out) - inputHz * ratio), wrapHz + 1.0)
                << inputHz << " Hz, " << semitones << " semitones";
        }
    }
}

TEST(DelayPitchShifter, ZeroPitchPassesTheInputBitForBit)
{
    DelayPitchShifter ps;
    ps.prepare(kRate, 8.0f);
    const std::vector<float> noise = whiteNoise(9600, 12345u);
    // Straight after prepare and reset.
    for (const float x : noise) {
        const float y = ps.process(x);
        ASSERT_EQ(std::memcmp(&x, &y, sizeof(float)), 0);
    }

    // After a shift and a return to zero, once the 20 ms crossfade to dry has ended.
    ps.setPitch(700.0f);
    const auto shifted = shift(ps, noise);
    EXPECT_GT(testsupport::rms(shifted.data(), shifted.size()), 0.1);
    double difference = 0.0;
    for (size_t n = 0; n < noise.size(); ++n)
        difference += std::fabs(shifted[n] - noise[n]);
    EXPECT_GT(difference / noise.size(), 0.1); // it was shifting
    ps.setPitch(0.0f);
    for (int n = 0; n < 9600; ++n) // 200 ms: ten crossfade time constants
        ps.process(noise[static_cast<size_t>(n)]);
    for (const float x : noise) {
        const float y = ps.process(x);
        ASSERT_EQ(std::memcmp(&x, &y, sizeof(float)), 0);
    }
}

// A shifter that was shifting and is reset to zero pitch plays exactly as a new one:
// first the input itself, then, given a pitch, the same shifted output (a plain reset
// keeps the pitch in force and starts shifted at once).
TEST(DelayPitchShifter, ResetToZeroPitchStartsAsANewShifter)
{
    const std::vector<float> noise = whiteNoise(4800, 777u);
    DelayPitchShifter used, fresh;
    used.prepare(kRate, 8.0f);
    fresh.prepare(kRate, 8.0f);
    used.setPitch(700.0f);
    shift(used, noise);
    used.resetToZeroPitch();
    EXPECT_EQ(shift(used, noise), shift(fresh, noise));
    used.setPitch(-500.0f);
    fresh.setPitch(-500.0f);
    EXPECT_EQ(shift(used, noise), shift(fresh, noise));

    DelayPitchShifter kept;
    kept.prepare(kRate, 8.0f);
    kept.setPitch(-500.0f);
    shift(kept, noise);
    kept.reset();
    fresh.resetToZeroPitch();
    fresh.setPitch(-500.0f);
    EXPECT_NE(shift(kept, noise), shift(fresh, noise));
}

TEST(DelayPitchShifter, PitchAndWindowAreClampedAndNonFiniteInputIsSilence)
{
    DelayPitchShifter ps;
    ps.prepare(kRate, 34.0f);
    EXPECT_EQ(ps.setWindow(200.0f), 34.0f);
    EXPECT_EQ(ps.setWindow(0.1f), 0.45f);
    EXPECT_EQ(ps.setWindow(std::numeric_limits<float>::quiet_NaN()), 0.45f);

    // Beyond two octaves the shift stops at two octaves.
    for (const float cents : {3000.0f, -3000.0f}) {
        DelayPitchShifter clamped;
        clamped.prepare(kRate, 8.0f);
        clamped.setPitch(cents);
        const auto out = shift(clamped, testsupport::makeSine(1000.0, kRate, 48000, 0.5));
        EXPECT_NEAR(testsupport::centsBetween(measuredPitch(out), 1000.0 * (cents > 0 ? 4.0 : 0.25)), 0.0, 0.5);
    }

    // NaN and infinite samples are written as silence: the output recovers at once.
    DelayPitchShifter bad;
    bad.prepare(kRate, 8.0f);
    bad.setPitch(500.0f);
    auto in = testsupport::makeSine(1000.0, kRate, 9600, 0.5);
    in[3000] = std::numeric_limits<float>::quiet_NaN();
    in[3001] = std::numeric_limits<float>::infinity();
    const auto out = shift(bad, in);
    for (size_t n = 3002; n < out.size(); ++n)
        ASSERT_TRUE(std::isfinite(out[n])) << n;
    EXPECT_GT(testsupport::rms(out.data() + 6000, 3600), 0.3);
}

TEST(DelayPitchShifter, SmallRetunesWaitForTheGuardInLinearModeOnly)
{
    DelayPitchShifter ps;
    ps.prepare(kRate, 8.0f);
    ps.setLinearInterpolation(true);
    ps.setPitch(100.0f);
    ps.process(0.0f);
    ps.setPitch(100.3f); // within 8 samples of the retune: deferred
    EXPECT_EQ(ps.cents, 100.0f);
    int waited = 0;
    while (ps.cents != 100.3f && waited < 100) {
        ps.process(0.0f);
        ++waited;
    }
    EXPECT_EQ(waited, 7); // the guard's remaining samples
    ps.setPitch(100.3f);  // unchanged: drops nothing, applies nothing
    EXPECT_FALSE(ps.pending);

    DelayPitchShifter cubic;
    cubic.prepare(kRate, 8.0f);
    cubic.setPitch(100.0f);
    cubic.process(0.0f);
    cubic.setPitch(100.3f);
    EXPECT_EQ(cubic.cents, 100.3f); // cubic mode applies it at once
}

// A stereo pair run together gives what each shifter gives on its own, through pitch,
// window and read-mode changes, a reset of both, and a pair whose settings differ.
TEST(DelayPitchShifter, PairMatchesTwoShiftersRunAlone)
{
    DelayPitchShifter pairL, pairR, aloneL, aloneR;
    for (DelayPitchShifter* s : {&pairL, &pairR, &aloneL, &aloneR})
        s->prepare(kRate, 30.0f);
    const auto left = testsupport::makeSine(220.0, kRate, 24000, 0.5);
    const auto right = testsupport::makeSine(331.0, kRate, 24000, 0.4);
    float largest = 0.0f;
    for (size_t n = 0; n < left.size(); ++n) {
        if (n % 4000 == 0) {
            const int step = static_cast<int>(n / 4000);
            const float cents = step == 3 ? 0.0f : 350.0f * static_cast<float>(step) - 700.0f;
            const bool linear = step == 2;
            const float window = 10.0f + 3.0f * static_cast<float>(step);
            for (DelayPitchShifter* s : {&pairL, &pairR, &aloneL, &aloneR}) {
                s->setPitch(cents);
                s->setWindow(window);
                s->setLinearInterpolation(linear);
                if (step == 4)
                    s->reset();
            }
            if (step == 5) {   // the two sides set apart: the pair runs one by one
                pairR.setPitch(200.0f);
                aloneR.setPitch(200.0f);
            }
        }
        float l = left[n], r = right[n];
        DelayPitchShifter::processPair(pairL, pairR, l, r);
        const float expectedL = aloneL.process(left[n]);
        const float expectedR = aloneR.process(right[n]);
        largest = std::max({largest, std::fabs(l - expectedL), std::fabs(r - expectedR)});
    }
    EXPECT_LT(largest, 1e-6f);
}

// A linked pair, set through its left shifter alone, gives to the bit what two shifters
// set alike give on their own, through pitch, window and read-mode changes (a small retune
// deferred in linear mode among them) and a reset of both.
TEST(DelayPitchShifter, LinkedPairMatchesTwoShiftersSetAlike)
{
    DelayPitchShifter linkedL, linkedR, aloneL, aloneR;
    for (DelayPitchShifter* s : {&linkedL, &linkedR, &aloneL, &aloneR})
        s->prepare(kRate, 30.0f);
    const auto left = testsupport::makeSine(220.0, kRate, 24000, 0.5);
    const auto right = testsupport::makeSine(331.0, kRate, 24000, 0.4);
    int differing = 0;
    for (size_t n = 0; n < left.size(); ++n) {
        const int step = static_cast<int>(n / 4000);
        // A pitch that moves a little every sample, on top of a step every 4000 samples.
        const float cents = (step == 3 ? 0.0f : 350.0f * static_cast<float>(step) - 700.0f) +
                            0.2f * static_cast<float>(n % 16);
        const bool linear = step == 2;
        const float window = 10.0f + 3.0f * static_cast<float>(step);
        for (DelayPitchShifter* s : {&linkedL, &aloneL, &aloneR}) {
            s->setPitch(cents);
            s->setWindow(window);
        }
        for (DelayPitchShifter* s : {&linkedL, &linkedR, &aloneL, &aloneR}) {
            s->setLinearInterpolation(linear);
            if (n == 16000)
                s->reset();
        }
        float l = left[n], r = right[n];
        DelayPitchShifter::processLinked(linkedL, linkedR, l, r);
        differing += l != aloneL.process(left[n]) || r != aloneR.process(right[n]) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
}

namespace {

// The shifter's per-sample algorithm written out plainly: every smoother stepped and both
// taps read through DelayLine::read on every sample. The shifter skips the work that
// cannot change its output (converged smoothers, a settled read mode) and reads its taps
// with vector arithmetic; it must give this output within single-precision rounding.
struct PlainShifter
{
    double rate = kRate;
    float interpolationTarget = 0.0f, interpolation = 0.0f, dryMix = 1.0f, ratio = 1.0f, windowMs = 8.0f;
    float cents = 0.0f, ratioTarget = 1.0f, pendingCents = 0.0f, phase = 0.0f, windowTargetMs = 8.0f;
    float windowMaxMs = 8.0f, slowCoef = 0.0f, ratioCoef = 0.0f, windowCoef = 0.0f;
    int retuneGuard = 0;
    bool pending = false;
    DelayLine line;

    static float coef(double fs, double seconds) { return static_cast<float>(1.0 - std::exp(-1.0 / (fs * seconds))); }
    static float hann(float p) { return 0.5f - 0.5f * fastCos(p); }

    void prepare(float ms)
    {
        slowCoef = coef(rate, 0.020);
        ratioCoef = coef(rate, 0.008);
        windowCoef = coef(rate, 0.014);
        windowMaxMs = windowTargetMs = ms;
        line.prepare(rate, ms + 4.0f);
        reset();
    }
    void reset()
    {
        if (pending) {
            cents = pendingCents;
            ratioTarget = std::exp2(cents / 1200.0f);
            pending = false;
        }
        interpolation = interpolationTarget;
        ratio = ratioTarget;
        retuneGuard = 0;
        phase = 0.0f;
        dryMix = std::fabs(cents) < 0.01f ? 1.0f : 0.0f;
        windowMs = windowTargetMs;
        line.clear();
    }
    void apply(float c)
    {
        cents = c;
        pending = false;
        ratioTarget = std::exp2(c / 1200.0f);
        retuneGuard = 8;
    }
    void setPitch(float requested)
    {
        const float c = std::clamp(requested, -2400.0f, 2400.0f);
        const float delta = std::fabs(c - cents);
        if (!(delta > 0.00001f)) {
            pending = false;
            return;
        }
        if (interpolationTarget > 0.5f && retuneGuard > 0 && delta < 0.5f) {
            pendingCents = c;
            pending = true;
            return;
        }
        apply(c);
    }
    void setWindow(float ms) { windowTargetMs = std::max(0.45f, std::min(ms, windowMaxMs)); }
    float process(float x)
    {
        if (retuneGuard > 0)
            --retuneGuard;
        if (pending && (retuneGuard == 0 || interpolationTarget < 0.5f))
            apply(pendingCents);
        line.write(std::isfinite(x) ? x : 0.0f);
        ratio += (ratioTarget - ratio) * ratioCoef;
        windowMs += (windowTargetMs - windowMs) * windowCoef;
        interpolation += (interpolationTarget - interpolation) * slowCoef;
        if (std::fabs(interpolationTarget - interpolation) < 0.001f)
            interpolation = interpolationTarget;
        dryMix += ((std::fabs(cents) < 0.01f ? 1.0f : 0.0f) - dryMix) * slowCoef;
        if (dryMix >= 0.9995f)
            return x;
        const float windowSamples = static_cast<float>(rate * windowMs * 0.001);
        phase += (ratio - 1.0f) / std::max(1.0f, windowSamples);
        if (phase >= 1.0f)
            phase -= 1.0f;
        else if (phase < 0.0f)
            phase += 1.0f;
        float phase2 = phase + 0.5f;
        if (phase2 >= 1.0f)
            phase2 -= 1.0f;
        const float tapA = line.read((1.0f - phase) * windowMs, interpolation);
        const float tapB = line.read((1.0f - phase2) * windowMs, interpolation);
        const float wA = hann(phase);
        const float wB = hann(phase2);
        const float wet = (wA * tapA + wB * tapB) / std::max(wA + wB, 0.25f);
        if (dryMix <= 0.0005f)
            return wet;
        return wet + (x - wet) * dryMix;
    }
};

} // namespace

TEST(DelayPitchShifter, SkippingSettledWorkKeepsTheOutputOfThePlainAlgorithm)
{
    // Each scenario drives both with the same calls: steady shifts, a pitch that moves
    // every sample (voice drift), window and read-mode changes, a return to zero pitch, a
    // reset and non-finite input, on noise with a loud sine. The changes come while the
    // shifter is settled, so each one has to end its short path.
    struct Scenario
    {
        const char* name;
        float windowMs;
        bool linear;
        float cents;
    };
    const Scenario scenarios[] = {
        {"cubic +7", 18.0f, false, 700.0f},   {"cubic -12", 8.0f, false, -1200.0f},
        {"linear +7", 18.0f, true, 700.0f},   {"linear +24", 9.0f, true, 2400.0f},
        {"cubic -24", 18.0f, false, -2400.0f}, {"small", 18.0f, false, 3.7f},
        {"short window", 0.6f, false, -40.0f}, {"short linear", 0.7f, true, 60.0f},
    };
    const int length = 150000;
    std::vector<float> in = whiteNoise(length, 0x1234567u);
    for (int n = 0; n < length; ++n)
        in[n] = 0.3f * in[n] + 0.6f * static_cast<float>(std::sin(0.21 * n));
    in[50000] = std::numeric_limits<float>::quiet_NaN();
    in[50001] = -std::numeric_limits<float>::infinity();

    for (const Scenario& s : scenarios) {
        DelayPitchShifter fast;
        PlainShifter plain;
        fast.prepare(kRate, s.windowMs);
        plain.prepare(std::clamp(s.windowMs, 0.45f, 80.0f));
        fast.setLinearInterpolation(s.linear);
        plain.interpolationTarget = s.linear ? 1.0f : 0.0f;
        fast.reset();
        plain.reset();
        float worst = 0.0f;
        int worstAt = -1;
        for (int n = 0; n < length; ++n) {
            if (n == 20000 || n == 62000 || n == 100000 || n == 140000) {
                EXPECT_TRUE(fast.settled) << s.name << " at " << n;
            }
            float pitch = s.cents;
            if (n >= 30000 && n < 40000) // drifting, a new pitch every sample
                pitch = s.cents + 12.0f * static_cast<float>(std::sin(n * 0.0007));
            if (n >= 40000 && n < 45000)
                pitch = 0.0f; // to dry and back
            fast.setPitch(pitch);
            plain.setPitch(pitch);
            if (n == 20000 || n == 100000) {
                const float w = n == 20000 ? s.windowMs * 0.5f : s.windowMs;
                fast.setWindow(w);
                plain.setWindow(w);
            }
            if (n == 62000 || n == 80000) {
                const bool linear = n == 62000 ? !s.linear : s.linear;
                fast.setLinearInterpolation(linear);
                plain.interpolationTarget = linear ? 1.0f : 0.0f;
            }
            if (n == 140000) {
                fast.reset();
                plain.reset();
            }
            const float a = fast.process(in[n]);
            const float b = plain.process(in[n]);
            if (!std::isfinite(in[n]))
                continue; // the dry path passes what it is given
            ASSERT_TRUE(std::isfinite(a)) << s.name << " at " << n;
            const float d = std::fabs(a - b);
            if (d > worst) {
                worst = d;
                worstAt = n;
            }
        }
        EXPECT_LE(worst, 1e-6f) << s.name << ", worst at sample " << worstAt;
    }
}

// While the line fills after a reset (every read then takes the line's own checked read)
// and once it is full, a run of samples and a linked pair give to the bit what the same
// shifters give sample by sample: pitched up and down, in both read modes, at short and
// long windows, through a retune, a reset while playing, and a non-finite sample.
TEST(DelayPitchShifter, RunsAndPairsFromAResetMatchSampleBySampleToTheBit)
{
    struct Case
    {
        float cents, windowMs;
        bool linear;
    };
    const Case cases[] = {{700.0f, 8.0f, false}, {-500.0f, 18.0f, false}, {1200.0f, 3.0f, true},
                          {-2400.0f, 18.0f, true}, {30.0f, 8.0f, false},   {2400.0f, 18.0f, true},
                          {2400.0f, 3.0f, false}};
    constexpr size_t kLength = 24000, kRetune = 9000, kReset = 15000;
    auto in = whiteNoise(kLength, 7u);
    for (size_t n = 0; n < kLength; ++n)
        in[n] = 0.5f * std::sin(0.013f * static_cast<float>(n)) + 0.3f * in[n];
    in[1500] = std::numeric_limits<float>::quiet_NaN();
    const auto other = whiteNoise(kLength, 11u);
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Case& c : cases) {
        DelayPitchShifter run, plain, pairL, pairR, aloneR;
        for (DelayPitchShifter* s : {&run, &plain, &pairL, &pairR, &aloneR}) {
            s->prepare(kRate, 18.0f);
            s->setLinearInterpolation(c.linear);
            s->setWindow(c.windowMs);
            s->setPitch(c.cents);
            s->reset();
        }
        std::vector<float> ran(in), asked(kLength, c.cents);
        std::fill(asked.begin() + kRetune, asked.begin() + kRetune + 500, 0.5f * c.cents);
        int mismatches = 0;
        for (size_t start = 0; start < kLength; start += 8) {
            if (start == kReset)
                for (DelayPitchShifter* s : {&run, &plain, &pairL, &pairR, &aloneR})
                    s->reset();
            run.processRun(ran.data() + start, asked.data() + start, 8);
            for (size_t n = start; n < start + 8; ++n) {
                plain.setPitch(asked[n]);
                const float expected = plain.process(in[n]);
                float l = in[n], r = other[n];
                pairL.setPitch(asked[n]);
                DelayPitchShifter::processLinked(pairL, pairR, l, r);
                aloneR.setPitch(asked[n]);
                const float expectedR = aloneR.process(other[n]);
                mismatches += !same(ran[n], expected) + !same(l, expected) + !same(r, expectedR);
            }
        }
        EXPECT_EQ(mismatches, 0) << c.cents << " cents, " << c.windowMs << " ms, linear " << c.linear;
    }
}
