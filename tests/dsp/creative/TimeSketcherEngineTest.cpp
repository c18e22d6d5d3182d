// The Time Sketcher (type 1) measured on its own: how many grains play for the density,
// input level, onset and grain count; the grain period; the read delay the position
// sets; the read head's direction and speed; the pitch it plays; freezing; and finite,
// bounded output at every extreme.
#include "dsp/creative/TimeSketcherEngine.h"
#include "dsp/EngineFixture.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;

using Output = enginetest::Stereo;

// The engine's arguments, named; the defaults make one quiet, plain grain: no scatter,
// randomness, spread, follow, pulse or pitch.
struct Controls
{
    float sizeMs = 100.0f;
    float density = 0.0f;
    float attackMs = 5.0f;
    float hold = 0.35f;
    float decay = 0.5f;
    float position = 0.0f;
    float scatter = 0.0f;
    float randomness = 0.0f;
    float pitchSemitones = 0.0f;
    float direction = 0.0f;
    float spread = 0.0f;
    float inputLevel = 0.0f;
    float onset = 0.0f;
    float follow = 0.0f;
    float pulseDepth = 0.0f;
    float pulseRateHz = 4.0f;
    float pitchBlend = 0.5f;
    int grainCount = 1;
    bool freeze = false;
    bool lowLatency = false;
    bool longHistory = false;
};

struct Sketcher
{
    std::unique_ptr<TimeSketcherEngine> engine = std::make_unique<TimeSketcherEngine>();
    Controls c;
    std::size_t position = 0;   // samples processed

    explicit Sketcher(const Controls& controls) : c(controls) { engine->prepare(kRate, 12000.0f); }

    // n samples of input(position) on both channels.
    Output run(std::size_t n, const std::function<float(std::size_t)>& input)
    {
        Output out(n);
        for (std::size_t i = 0; i < n; ++i, ++position) {
            const float x = input ? input(position) : 0.0f;
            engine->process(x, x, c.sizeMs, c.density, c.attackMs, c.hold, c.decay, c.position, c.scatter,
                            c.randomness, c.pitchSemitones, c.direction, c.spread, c.inputLevel, c.onset, c.follow,
                            c.pulseDepth, c.pulseRateHz, c.pitchBlend, c.grainCount, c.freeze, c.lowLatency,
                            c.longHistory, &out.left[i], &out.right[i]);
        }
        return out;
    }

    int grainsOn() const
    {
        int n = 0;
        for (float gate : engine->grainGate)
            n += gate > 0.5f ? 1 : 0;
        return n;
    }
};

std::function<float(std::size_t)> tone(double freq, double amplitude = 0.5)
{
    return [=](std::size_t i) {
        return static_cast<float>(amplitude * std::sin(testsupport::kTwoPi * freq * static_cast<double>(i) / kRate));
    };
}

// Indices where x rises through `level`.
std::vector<std::size_t> risingCrossings(const std::vector<float>& x, float level)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < level && x[i] >= level)
            at.push_back(i);
    return at;
}

}   // namespace

// The number of grains that play: one for density 0 without onsets; otherwise the
// density, lifted by the input level and by a held onset, picks its share of the grain
// count (1..36).
TEST(TimeSketcherEngine, GrainCountFollowsDensityLevelOnsetAndCount)
{
    struct Case
    {
        float density, inputLevel, onset, follow;
        int grainCount, expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 36, 1},   // density 0: one grain
        {0.0f, 1.0f, 0.0f, 0.68f, 36, 1},  // the level alone adds no grain
        {1.0f, 0.0f, 0.0f, 0.0f, 36, 23},  // 0.62 x 35, rounded, + 1
        {1.0f, 1.0f, 0.0f, 0.0f, 36, 36},  // a loud input: every grain
        {0.5f, 0.1f, 0.0f, 0.0f, 12, 5},   // (0.38 x 0.32 + 0.62) x 0.5 x 11, rounded, + 1
        {0.0f, 0.0f, 1.0f, 1.0f, 36, 5},   // a held onset: 0.1 x 35, rounded, + 1
        {1.0f, 1.0f, 0.0f, 0.0f, 1, 1},    // a grain count of 1
        {1.0f, 1.0f, 0.0f, 0.0f, 99, 36},  // counts above 36 play 36
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "density " << k.density << ", level " << k.inputLevel << ", onset "
                                        << k.onset << ", count " << k.grainCount);
        Controls c;
        c.density = k.density;
        c.inputLevel = k.inputLevel;
        c.onset = k.onset;
        c.follow = k.follow;
        c.grainCount = k.grainCount;
        Sketcher s(c);
        s.run(6000, tone(300.0));
        EXPECT_EQ(s.grainsOn(), k.expected);
    }
}

// With one grain reading a constant input, the output is the grain's envelope: its
// period is the grain size divided by 0.72 + 0.75 |direction| + 0.24 density.
TEST(TimeSketcherEngine, GrainPeriodFollowsSizeDirectionAndDensity)
{
    struct Case
    {
        float sizeMs, direction, density;
    };
    for (const Case& k : {Case{50.0f, 0.0f, 0.0f}, Case{200.0f, 0.0f, 0.0f}, Case{120.0f, -1.0f, 0.0f},
                          Case{120.0f, 0.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << k.sizeMs << " ms, direction " << k.direction << ", density " << k.density);
        Controls c;
        c.sizeMs = k.sizeMs;
        c.direction = k.direction;
        c.density = k.density;   // one grain still (no input level)
        c.grainCount = 1;
        Sketcher s(c);
        s.run(24000, [](std::size_t) { return 1.0f; });   // the controls settle
        const auto out = s.run(96000, [](std::size_t) { return 1.0f; });
        const auto at = risingCrossings(out.left, 0.25f);
        ASSERT_GE(at.size(), 4u);
        const double period = static_cast<double>(at.back() - at.front()) / static_cast<double>(at.size() - 1);
        const double expected = kRate * k.sizeMs / 1000.0 / (0.72 + 0.75 * std::fabs(k.direction) + 0.24 * k.density);
        EXPECT_NEAR(period / expected, 1.0, 0.002);
    }
}

namespace {

// The read position of one grain, in input samples, measured with a ramp input: the
// output over the output for a constant input (the grain's envelope) is the ramp's value
// where the grain reads. Returned for the samples where the envelope is above a tenth of
// its peak (other samples: NaN).
std::vector<double> readPositions(const Controls& c, std::size_t settle, std::size_t n)
{
    constexpr double kSlope = 1e-4;   // ramp value per input sample
    auto ramp = [](std::size_t i) { return static_cast<float>(1.0 + kSlope * static_cast<double>(i)); };
    Sketcher withRamp(c), withOne(c);
    withRamp.run(settle, ramp);
    withOne.run(settle, [](std::size_t) { return 1.0f; });
    const auto y = withRamp.run(n, ramp);
    const auto e = withOne.run(n, [](std::size_t) { return 1.0f; });
    float peak = 0.0f;
    for (float v : e.left)
        peak = std::max(peak, v);
    std::vector<double> at(n, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < n; ++i)
        if (e.left[i] > 0.1f * peak)
            at[i] = (static_cast<double>(y.left[i]) / e.left[i] - 1.0) / kSlope;
    return at;
}

}   // namespace

// A grain's read point lies as far back as the position sets: for position x the
// centre is (8000 - 1.2 x size) x x + 0.25 ms behind the input ("Dead Space Mode": 11000
// instead of 8000).
TEST(TimeSketcherEngine, PositionSetsTheReadDelay)
{
    struct Case
    {
        float position;
        bool longHistory;
    };
    for (const Case& k : {Case{0.05f, false}, Case{0.2f, false}, Case{0.2f, true}}) {
        SCOPED_TRACE(testing::Message() << "position " << k.position << (k.longHistory ? ", long history" : ""));
        Controls c;
        c.position = k.position;
        c.longHistory = k.longHistory;
        const std::size_t settle = 120000;   // 2.5 s: more than the delay
        const auto at = readPositions(c, settle, 9600);
        const double span = k.longHistory ? 11000.0 : 8000.0;
        const double expectedMs = (span - 1.2 * c.sizeMs) * k.position + 0.25;
        double sum = 0.0;
        int count = 0;
        for (std::size_t i = 0; i < at.size(); ++i)
            if (!std::isnan(at[i])) {
                sum += static_cast<double>(settle + i) - at[i];
                ++count;
            }
        ASSERT_GT(count, 1000);
        EXPECT_NEAR(sum / count / kRate * 1000.0, expectedMs, 0.05);
    }
}

// A positive direction sweeps the read point toward the present during the grain (it
// plays faster than the recording), a negative one away from it (it plays backwards
// once the sweep outruns real time). Measured speed: 1 +- (2.6 m + 2) m (0.75 m + 0.72)
// for |direction| = m, without randomness and density.
TEST(TimeSketcherEngine, ReadHeadDirectionAndSpeedAreMeasured)
{
    for (float direction : {0.0f, 0.1f, -0.1f, 0.5f, -0.5f, 1.0f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << "direction " << direction);
        Controls c;
        c.direction = direction;
        c.position = 0.1f;   // about 790 ms back: room for the sweep
        const auto at = readPositions(c, 96000, 9600);
        const double m = std::fabs(direction);
        const double sweep = (2.6 * m + 2.0) * m * (0.75 * m + 0.72);
        const double expected = direction > 0.0f ? 1.0 + sweep : (direction < 0.0f ? 1.0 - sweep : 1.0);
        // The slope of the read position over each stretch of a grain (split at the jumps).
        int stretches = 0;
        std::size_t i = 0;
        while (i < at.size()) {
            while (i < at.size() && std::isnan(at[i]))
                ++i;
            std::size_t j = i;
            while (j + 1 < at.size() && !std::isnan(at[j + 1]) && std::fabs(at[j + 1] - at[j]) < 20.0)
                ++j;
            if (j - i > 400) {
                const std::size_t a = i + (j - i) / 4, b = j - (j - i) / 4;
                EXPECT_NEAR((at[b] - at[a]) / static_cast<double>(b - a), expected, 0.002 + 0.002 * std::fabs(expected));
                ++stretches;
            }
            i = j + 1;
        }
        EXPECT_GE(stretches, 2);
    }
}

// The grains are pitch-shifted by the pitch; the shifters' window follows it (3 ms
// plus 0.55 ms a semitone up to 1.5 semitones with "Low Latency Mode", else 14 ms, and
// 0.5 ms a semitone + 12 ms, 13 to 24 ms, beyond 1.5 semitones). The pitch of a
// spliced signal (a delay-line shifter's output) is estimated with a bias that depends
// on the window: a plain shifter with the expected pitch and window on the same input
// must give the same estimate, and both lie within 20 cents of the interval.
TEST(TimeSketcherEngine, PitchIsPlayedWithItsWindow)
{
    struct Case
    {
        float semitones;
        bool lowLatency;
        float windowMs;
        bool measure;
    };
    const Case cases[] = {
        {7.0f, false, 15.5f, true},  {-12.0f, false, 18.0f, true}, {12.0f, true, 18.0f, true},
        {0.0f, true, 3.0f, false},   {1.0f, true, 3.55f, false},   {1.0f, false, 14.0f, false},
        {40.0f, false, 24.0f, false},
    };
    const double inputHz = 220.0;
    auto input = [=](std::size_t i) { return testsupport::sawtoothSample(inputHz, 2500.0, 0.3, kRate, i); };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.semitones << " semitones" << (k.lowLatency ? ", low latency" : ""));
        Controls c;
        c.sizeMs = 400.0f;
        c.pitchSemitones = k.semitones;
        c.lowLatency = k.lowLatency;
        c.position = 0.01f;
        c.pitchBlend = 0.0f;   // no unshifted share
        Sketcher s(c);
        s.run(48000, input);
        const auto out = s.run(32768, input);
        EXPECT_NEAR(s.engine->shifterL.windowTargetMs, k.windowMs, 0.01);
        EXPECT_NEAR(s.engine->shifterR.windowTargetMs, k.windowMs, 0.01);
        if (!k.measure)
            continue;
        DelayPitchShifter reference;
        reference.prepare(kRate, TimeSketcherEngine::kShifterWindowMs);
        reference.setWindow(k.windowMs);
        reference.setPitch(100.0f * k.semitones);
        std::vector<float> plain(out.size());
        for (std::size_t i = 0; i < 48000 + plain.size(); ++i) {
            const float y = reference.process(input(i));
            if (i >= 48000)
                plain[i - 48000] = y;
        }
        const double nominal = inputHz * std::exp2(k.semitones / 12.0);
        const double played = testsupport::periodicPitch(out.left.data(), out.size(), kRate, nominal);
        const double expected = testsupport::periodicPitch(plain.data(), plain.size(), kRate, nominal);
        EXPECT_NEAR(testsupport::centsBetween(played, expected), 0.0, 1.0);
        EXPECT_NEAR(testsupport::centsBetween(played, nominal), 0.0, 20.0);
    }
}

// Frozen, the history stops recording: the grains keep re-reading what was there (the
// read point stands still in the frozen past except for its sweep, here 1.807 times
// real time for direction 0.5).
TEST(TimeSketcherEngine, FreezeKeepsReadingThePast)
{
    Controls c;
    c.position = 0.02f;   // about 160 ms back
    c.direction = 0.5f;
    Sketcher s(c);
    s.run(48000, tone(500.0));
    s.c.freeze = true;
    const auto frozen = s.run(48000, tone(1500.0));
    const auto spectrum = testsupport::amplitudeSpectrum(frozen.left.data() + 16384, 16384);
    const double bin = kRate / 16384.0;
    auto band = [&](double hz) {
        return testsupport::bandPower(spectrum, static_cast<std::size_t>(0.95 * hz / bin),
                                      static_cast<std::size_t>(1.05 * hz / bin));
    };
    EXPECT_GT(band(500.0 * 1.807), 1e-3);
    EXPECT_LT(band(1500.0), band(500.0 * 1.807) * 1e-6);
}

// Grains that fade out after the grain count drops keep the outermost place in the
// spread: they read inside the history like the others, and nothing from the present
// reaches the output while every grain reads about 790 ms back.
TEST(TimeSketcherEngine, FadingGrainsReadInsideTheHistory)
{
    Controls c;
    c.density = 1.0f;
    c.inputLevel = 1.0f;   // every grain plays
    c.grainCount = 36;
    c.spread = 1.0f;
    c.position = 0.1f;
    Sketcher s(c);
    s.run(48000, nullptr);   // one second of silence, all 36 grains on
    ASSERT_EQ(s.grainsOn(), 36);
    s.c.grainCount = 2;      // 34 grains fade out while a tone starts
    const auto out = s.run(24000, tone(1000.0));
    EXPECT_LT(testsupport::rms(out.left.data(), out.left.size()), 1e-6);
    EXPECT_LT(testsupport::rms(out.right.data(), out.right.size()), 1e-6);
    EXPECT_EQ(s.grainsOn(), 2);
}

// Whatever the controls (each at its extremes, NaN, or beyond its range) and the input
// (full scale, non-finite), the output is finite and bounded: the energy normalisation
// keeps the grain sum of a full-scale input near full scale (about 2.1 at most here).
TEST(TimeSketcherEngine, OutputFiniteAndBoundedAtEveryExtreme)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto extreme = [&](int which) {
        Controls c;
        const float v = which == 0 ? -1e9f : (which == 1 ? 1e9f : nan);
        c.sizeMs = c.density = c.attackMs = c.hold = c.decay = c.position = c.scatter = c.randomness = v;
        c.pitchSemitones = c.direction = c.spread = c.inputLevel = c.onset = c.follow = v;
        c.pulseDepth = c.pulseRateHz = c.pitchBlend = v;
        c.grainCount = which == 0 ? -5 : 1000;
        c.lowLatency = c.longHistory = which == 1;
        return c;
    };
    auto maximal = [] {
        Controls c;
        c.sizeMs = 6000.0f;
        c.density = c.hold = c.decay = c.position = c.scatter = c.randomness = c.spread = 1.0f;
        c.inputLevel = c.onset = c.follow = c.pulseDepth = c.pitchBlend = 1.0f;
        c.direction = -1.0f;
        c.pitchSemitones = 24.0f;
        c.pulseRateHz = 240.0f;
        c.grainCount = 36;
        c.longHistory = true;
        return c;
    };
    const std::function<float(std::size_t)> inputs[] = {
        [](std::size_t i) { return (i / 5) % 2 ? 1.0f : -1.0f; },
        [=](std::size_t i) { return i % 101 == 7 ? nan : (i % 89 == 3 ? inf : 0.7f * std::sin(0.02f * i)); },
    };
    for (const Controls& c : {extreme(0), extreme(1), extreme(2), maximal()}) {
        for (const auto& input : inputs) {
            Sketcher s(c);
            const auto out = s.run(96000, input);
            for (std::size_t i = 0; i < out.size(); ++i) {
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
                ASSERT_LE(std::max(std::fabs(out.left[i]), std::fabs(out.right[i])), 4.0f) << i;
            }
        }
    }
}
