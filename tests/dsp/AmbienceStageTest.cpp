// The ambience stage measured through the engine: a short pulse comes back from the
// taps the settings place, early and late groups weighted by "Ambience ER Balance", the
// deep group and the crossfeed; width and damping shape the result.
#include "VoiceTestSupport.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace voicetest;

namespace {

// The ambience alone at full amount, its delay at 10 ms, algorithm 1, no pre-delay.
const Settings kAmbienceAlone = {{kAmbience, 100}, {kAmbienceDelay, 10}, {kAmbienceDamping, 0},
                                 {kAmbienceWidth, 100}};

// Largest magnitude within half a millisecond of `ms` after the pulse.
double levelAt(const std::vector<float>& x, std::size_t pulse, double ms)
{
    const std::size_t centre = pulse + samplesOf(ms);
    return std::fabs(x[peakIndexIn(x, centre - samplesOf(0.5), centre + samplesOf(0.5))]);
}

} // namespace

// A smooth pulse on the left input only. With "Ambience Algorithm" 1 (spreads
// g = 0.618034, h = 0.41421357) and "Ambience Delay" 10 ms the left line's taps lie at
// 6.23 (early), 10.28 and 15.20 ms (late) and 22.44 ms plus 12 ms x "Ambience Deep" (the
// deep group); the early tap reaches the right output through the crossfeed, the
// 10.28 ms tap only through it.
TEST(AmbienceStage, TapsEarlyLateAndDeepGroups)
{
    const double g = 0.618034;
    const double early = 0.5 - 0.1 * g; // early tap weight
    const double late = 0.16 * g + 0.22;  // crossfed late tap weight
    struct Case
    {
        const char* name;
        float er, deep, crossfeed;
        // Expected levels per unit pulse: left at 6.23, 15.20, deep tap; right at 6.23,
        // 10.28, deep tap.
        double left[3], right[3];
    };
    const Case cases[] = {
        {"balanced", 50, 0, 100, {early, 0.14, 0}, {0.07, late, 0}},
        {"early only", 0, 0, 100, {2 * early, 0, 0}, {0.14, 0, 0}},
        {"late only", 100, 0, 100, {0, 0.28, 0}, {0, 2 * late, 0}},
        {"deep", 50, 100, 100, {early, 0.14, 0.16}, {0.07, late, 0.09}},
        {"no crossfeed", 50, 100, 0, {early, 0.14, 0.16}, {0, 0, 0}},
    };
    const float amplitude = 0.02f; // small: the stage's soft saturation stays out of it
    const std::size_t pulse = 400;
    Stereo in(samplesOf(60));
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double t = (static_cast<double>(i) - pulse) / 12.0; // 0.25 ms
        in.left[i] = static_cast<float>(amplitude * std::exp(-0.5 * t * t));
    }
    for (const Case& c : cases) {
        EngineRunner e(isolated(with(kAmbienceAlone, {{kAmbienceERBalance, c.er}, {kAmbienceDeep, c.deep},
                                                      {kAmbienceCrossfeed, c.crossfeed}})));
        const Stereo out = e.run(in);
        const double deepMs = 22.436 + 12.0 * c.deep / 100.0;
        const double leftTimes[3] = {6.2305, 15.201, deepMs};
        const double rightTimes[3] = {6.2305, 10.284, deepMs};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(levelAt(out.left, pulse, leftTimes[k]) / amplitude, c.left[k], 0.01)
                << c.name << ", left at " << leftTimes[k] << " ms";
            EXPECT_NEAR(levelAt(out.right, pulse, rightTimes[k]) / amplitude, c.right[k], 0.01)
                << c.name << ", right at " << rightTimes[k] << " ms";
        }
        // Nothing before the first tap, nothing after the last.
        EXPECT_LT(peakOf(std::vector<float>(out.left.begin(), out.left.begin() + pulse + samplesOf(5))), 1e-6f)
            << c.name;
        EXPECT_LT(peakOf(std::vector<float>(out.left.begin() + pulse + samplesOf(deepMs + 2), out.left.end())), 1e-6f)
            << c.name;
    }
}

// "Ambience Width" scales the side of the output (0: mono, 200 %: twice the side) and
// leaves its mid alone; "Ambience Damping" at 100 % leaves only the output low-passed at
// 400 Hz.
TEST(AmbienceStage, WidthAndDampingShapeTheOutput)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-0.02f, 0.02f);
    Stereo noise(48000);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise.left[i] = u(rng);
        noise.right[i] = u(rng);
    }
    auto midSide = [&](float width) {
        EngineRunner e(isolated(with(kAmbienceAlone, {{kAmbienceWidth, width}})));
        const Stereo out = e.run(noise);
        std::vector<float> mid(out.size()), side(out.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            mid[i] = (out.left[i] + out.right[i]) / 2.0f;
            side[i] = (out.left[i] - out.right[i]) / 2.0f;
        }
        return std::pair{rmsOf(mid, 4800), rmsOf(side, 4800)};
    };
    const auto [mid0, side0] = midSide(0);
    const auto [mid1, side1] = midSide(100);
    const auto [mid2, side2] = midSide(200);
    ASSERT_GT(side1, 1e-3);
    EXPECT_LT(side0, 1e-6 * side1);
    EXPECT_NEAR(side2 / side1, 2.0, 0.02);
    EXPECT_NEAR(mid0 / mid1, 1.0, 0.01);
    EXPECT_NEAR(mid2 / mid1, 1.0, 0.01);

    // The damping corner: a one-pole low-pass at 400 Hz, -0.25 dB at 100 Hz and
    // -19.9 dB at 4 kHz, against the undamped output.
    for (auto [hz, db] : {std::pair{100.0, -0.25}, {4000.0, -19.95}}) {
        double level[2];
        for (int k = 0; k < 2; ++k) {
            EngineRunner e(isolated(with(kAmbienceAlone, {{kAmbienceDamping, k == 0 ? 0.0f : 100.0f}})));
            Stereo tone(48000);
            tone.left = tone.right = sine(hz, kRate, 48000, 0.02);
            const Stereo out = e.run(tone);
            level[k] = testsupport::fitSine(out.left.data() + 24000, 24000, hz, kRate).amplitude;
        }
        EXPECT_NEAR(testsupport::toDb(level[1] / level[0]), db, 0.2) << hz << " Hz";
    }
}
