// The variation waveforms measured over their cycles: spot values of every LFO shape and
// every variation algorithm against values worked out independently in double
// precision, the range of each, and the shape of each family (step levels, pulse duty,
// related channels).
#include "dsp/VariationWaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <set>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

struct SpotRow
{
    int index;
    float values[4];
};

// lfoShape(phase, shape, held 0.4, drift -0.3) at the phases 0.13, 0.37, 0.61 and 0.89.
constexpr float kShapePhases[4] = {0.13f, 0.37f, 0.61f, 0.89f};
constexpr SpotRow kShapeSpots[] = {
        {1, {0.72970f, 0.72970f, -0.63797f, -0.63797f}},
        {2, {-0.48000f, 0.48000f, 0.56000f, -0.56000f}},
        {3, {1.00000f, 1.00000f, -1.00000f, -1.00000f}},
        {4, {-0.74000f, -0.26000f, 0.22000f, 0.78000f}},
        {5, {0.74000f, 0.26000f, -0.22000f, -0.78000f}},
        {6, {1.00000f, -1.00000f, -1.00000f, -1.00000f}},
        {7, {1.00000f, 1.00000f, 1.00000f, -1.00000f}},
        {8, {0.40000f, 0.40000f, 0.40000f, 0.40000f}},
        {9, {-0.16865f, -0.16865f, -0.41483f, -0.41483f}},
        {10, {-0.50000f, 0.50000f, 0.50000f, -0.50000f}},
        {11, {0.69433f, 0.32971f, -0.24005f, -0.59883f}},
        {12, {0.94124f, -0.33799f, -0.50908f, 0.86140f}},
        {13, {0.45941f, 0.45941f, 0.27594f, 0.27594f}},
        {14, {-0.04000f, -0.04000f, 0.12000f, 0.12000f}},
        {15, {0.47340f, 0.32283f, -0.06768f, -0.56014f}},
        {16, {-0.58065f, 0.19355f, 0.96774f, -0.42105f}},
        {17, {-1.00000f, -0.33333f, 0.33333f, 1.00000f}},
        {18, {-0.71429f, -0.42857f, 0.14286f, 1.00000f}},
        {19, {0.53276f, 0.50769f, -0.71646f, -0.31257f}},
        {20, {0.44545f, 0.44545f, -0.26574f, -0.26574f}},
};

// variationWave(algorithm, phase, channel) at (0.13, 0), (0.38, 1), (0.61, 2), (0.89, 5).
constexpr float kWavePhases[4] = {0.13f, 0.38f, 0.61f, 0.89f};
constexpr int kWaveChannels[4] = {0, 1, 2, 5};
constexpr SpotRow kWaveSpots[] = {
        {1, {0.45712f, 0.38578f, -0.83622f, 0.55007f}},
        {2, {0.55151f, 0.04230f, -0.24264f, 0.48747f}},
        {3, {0.41453f, -0.55665f, 0.32899f, -0.45347f}},
        {4, {0.23816f, -0.67516f, 0.75695f, -0.79830f}},
        {5, {0.36330f, -0.19527f, -0.11146f, -0.03109f}},
        {6, {0.03482f, -0.38832f, 0.53347f, -0.24207f}},
        {7, {-0.30090f, -0.26293f, 0.84435f, -0.31876f}},
        {8, {-0.48537f, -0.00987f, 0.25394f, 0.05461f}},
        {9, {-0.27477f, -0.51741f, 0.16787f, -0.29835f}},
        {10, {-0.78741f, 0.06759f, 0.46948f, -0.05285f}},
        {11, {0.00000f, 0.25000f, -0.50000f, -0.75000f}},
        {12, {0.00000f, -0.75000f, 0.00000f, -0.50000f}},
        {13, {1.00000f, -1.00000f, 0.75000f, 0.75000f}},
        {14, {0.75000f, 0.25000f, -0.50000f, -0.25000f}},
        {15, {0.75000f, -0.50000f, 0.25000f, -1.00000f}},
        {16, {1.00000f, -0.75000f, 1.00000f, 0.75000f}},
        {17, {0.00000f, -0.25000f, -0.75000f, -0.75000f}},
        {18, {1.00000f, -0.75000f, -0.25000f, -0.50000f}},
        {19, {0.75000f, -0.75000f, 1.00000f, 0.00000f}},
        {20, {0.50000f, 0.00000f, -0.50000f, -0.25000f}},
        {21, {0.61813f, -0.37744f, -0.75271f, -0.60961f}},
        {22, {0.56104f, -0.41647f, -0.57335f, -0.40036f}},
        {23, {0.50753f, -0.58623f, -0.44414f, -0.67431f}},
        {24, {0.48784f, -0.81305f, -0.58316f, 0.48596f}},
        {25, {0.59129f, -0.52314f, -0.87384f, 0.65019f}},
        {26, {0.57072f, -0.66664f, -0.66876f, 0.99177f}},
        {27, {0.36654f, -0.65808f, -0.36384f, 0.59841f}},
        {28, {0.47466f, -0.83279f, -0.59610f, 0.40248f}},
        {29, {0.64447f, -0.82309f, -0.86579f, 0.75188f}},
        {30, {0.50577f, 0.71778f, -0.56396f, 0.87229f}},
        {31, {-0.08939f, 0.15292f, 0.45641f, 0.34837f}},
        {32, {0.25275f, 0.35935f, 0.15028f, -0.08531f}},
        {33, {0.31309f, 0.73219f, -0.39120f, 0.51878f}},
        {34, {0.19489f, 0.89962f, 0.42057f, 0.28354f}},
        {35, {0.33746f, 0.89279f, -0.51395f, -0.32050f}},
        {36, {-0.11245f, 0.81333f, 0.12073f, 0.72586f}},
        {37, {-0.25508f, 0.22439f, 0.44226f, 0.19837f}},
        {38, {0.42436f, 0.07167f, -0.41907f, 0.40739f}},
        {39, {0.17232f, 0.10240f, 0.40226f, 0.95309f}},
        {40, {0.62410f, -0.31010f, -0.01540f, -0.06377f}},
        {41, {-0.20392f, 0.60326f, -0.72298f, 0.62680f}},
        {42, {-0.00678f, -0.06110f, 0.23536f, 0.05567f}},
        {43, {0.22760f, -0.69989f, -0.05560f, 0.19223f}},
        {44, {0.46662f, -0.47003f, 0.58914f, -0.90383f}},
        {45, {0.54554f, 0.29239f, 0.35020f, -0.02279f}},
        {46, {0.13510f, -0.36682f, -0.12128f, -0.00870f}},
        {47, {-0.27987f, -0.44352f, 0.92863f, -0.40890f}},
        {48, {-0.63966f, 0.43932f, 0.06717f, 0.45515f}},
        {49, {-0.49037f, -0.00427f, -0.12115f, -0.60054f}},
        {50, {-0.70602f, -0.39312f, 0.64609f, 0.28872f}},
};

constexpr int kCycle = 4800;   // phases per cycle for the sweeps

float phaseAt(int i) { return static_cast<float>(i) / kCycle; }

}   // namespace

TEST(VariationWaves, LfoShapeSpotValues)
{
    for (const SpotRow& row : kShapeSpots)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(lfoShape(kShapePhases[k], row.index, 0.4f, -0.3f), row.values[k], 1e-4f)
                << "shape " << row.index << " at " << kShapePhases[k];
    // Shapes outside 1..20 behave as the nearest end; the phase counts only by its fraction.
    for (float p : kShapePhases) {
        EXPECT_EQ(lfoShape(p, 0, 0.4f, -0.3f), lfoShape(p, 1, 0.4f, -0.3f));
        EXPECT_EQ(lfoShape(p, -7, 0.4f, -0.3f), lfoShape(p, 1, 0.4f, -0.3f));
        EXPECT_EQ(lfoShape(p, 21, 0.4f, -0.3f), lfoShape(p, 20, 0.4f, -0.3f));
        EXPECT_NEAR(lfoShape(p + 3.0f, 15, 0.4f, -0.3f), lfoShape(p, 15, 0.4f, -0.3f), 1e-5f);
        EXPECT_NEAR(lfoShape(p - 1.0f, 11, 0.4f, -0.3f), lfoShape(p, 11, 0.4f, -0.3f), 1e-5f);
    }
}

// Every shape stays in -1..1 over a cycle for held and drift values in -1..1; the
// stepped shapes take only their own levels.
TEST(VariationWaves, LfoShapesStayInRangeAndOnTheirSteps)
{
    for (int shape = 1; shape <= 20; ++shape)
        for (float held : {-1.0f, 0.3f, 1.0f})
            for (float drift : {-1.0f, 0.0f, 0.9f}) {
                float low = 2.0f, high = -2.0f;
                for (int i = 0; i < kCycle; ++i) {
                    const float y = lfoShape(phaseAt(i), shape, held, drift);
                    ASSERT_TRUE(std::isfinite(y)) << shape;
                    low = std::min(low, y);
                    high = std::max(high, y);
                }
                EXPECT_GE(low, -1.0f) << shape;
                EXPECT_LE(high, 1.0f) << shape;
                if (shape != 8 && shape != 9) {   // sample-hold and drift follow the caller's values
                    EXPECT_GT(high - low, 0.9f) << shape;
                }
            }

    std::set<float> stair4, stepTriangle;
    for (int i = 0; i < kCycle; ++i) {
        stair4.insert(lfoShape(phaseAt(i), 17, 0.0f, 0.0f));
        stepTriangle.insert(lfoShape(phaseAt(i), 10, 0.0f, 0.0f));
    }
    ASSERT_EQ(stair4.size(), 4u);
    auto level = stair4.begin();
    for (float expected : {-1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f})
        EXPECT_NEAR(*level++, expected, 1e-6f);
    EXPECT_EQ(stepTriangle, (std::set<float>{-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    // A NaN drift cannot leave the clamped shapes.
    EXPECT_EQ(lfoShape(0.3f, 9, 0.0f, std::nanf("")), -1.0f);
}

TEST(VariationWaves, VariationWaveSpotValues)
{
    for (const SpotRow& row : kWaveSpots)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(variationWave(row.index, kWavePhases[k], kWaveChannels[k]), row.values[k], 1e-4f)
                << "algorithm " << row.index << " at " << kWavePhases[k] << ", channel " << kWaveChannels[k];
    for (float p : kWavePhases) {
        EXPECT_EQ(variationWave(0, p, 3), variationWave(1, p, 3));
        EXPECT_EQ(variationWave(77, p, 3), variationWave(50, p, 3));
        EXPECT_NEAR(variationWave(37, p + 2.0f, 3), variationWave(37, p, 3), 1e-5f);
    }
}

// Every algorithm on every channel stays in -1..1 and moves over its cycle.
TEST(VariationWaves, VariationWavesStayInRange)
{
    for (int a = 1; a <= 50; ++a)
        for (int channel = 0; channel <= 7; ++channel) {
            float low = 2.0f, high = -2.0f;
            for (int i = 0; i < kCycle; i += 3) {
                const float y = variationWave(a, phaseAt(i), channel);
                ASSERT_TRUE(std::isfinite(y)) << a;
                low = std::min(low, y);
                high = std::max(high, y);
            }
            EXPECT_GE(low, -1.0f) << a << " " << channel;
            EXPECT_LE(high, 1.0f) << a << " " << channel;
            // Algorithm 16 included: on channels 0 and 4 its four steps would fall on the
            // sine's zeros, and start a quarter cycle later instead.
            EXPECT_GT(high - low, 0.6f) << a << " " << channel;
        }
}

// The step family holds n = 4, 6, .., 12 levels per cycle (11..15, again from 16): it
// changes only at multiples of 1/n, and only to multiples of 1/4.
TEST(VariationWaves, StepFamilyLevels)
{
    const int levels[10] = {4, 6, 8, 10, 12, 4, 6, 8, 10, 12};
    for (int a = 11; a <= 20; ++a) {
        const int n = levels[a - 11];
        std::vector<float> y(kCycle);
        for (int i = 0; i < kCycle; ++i)
            y[i] = variationWave(a, phaseAt(i), 1);
        int changes = 0;
        for (int i = 1; i < kCycle; ++i) {
            EXPECT_EQ(y[i] * 4.0f, std::round(y[i] * 4.0f)) << a;
            if (y[i] == y[i - 1])
                continue;
            ++changes;
            EXPECT_EQ(i * n % kCycle, 0) << "algorithm " << a << " changes at " << phaseAt(i);
        }
        EXPECT_GE(changes, n / 3) << a;
        EXPECT_LE(changes, n - 1) << a;
    }
}

// The pulse family's square part is high for duty = 0.18 + 0.055 v of the cycle
// (v = 0..9 for "Pulse 21" .. "Pulse 30"), whatever the sine riding on it.
TEST(VariationWaves, PulseFamilyDuty)
{
    for (int a = 21; a <= 30; ++a) {
        int high = 0;
        for (int i = 0; i < kCycle; ++i)
            high += variationWave(a, phaseAt(i), 0) > 0.0f ? 1 : 0;
        const double duty = 0.18 + 0.055 * (a - 21);
        EXPECT_NEAR(static_cast<double>(high) / kCycle, duty, 2.0 / kCycle) << a;
    }
}

// Readers on different channels of one algorithm get different but related curves.
TEST(VariationWaves, ChannelsDecorrelateOneAlgorithm)
{
    for (int a = 1; a <= 10; ++a) {
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        float largest = 0.0f;
        for (int i = 0; i < kCycle; ++i) {
            const double x = variationWave(a, phaseAt(i), 0), y = variationWave(a, phaseAt(i), 1);
            sx += x;
            sy += y;
            sxx += x * x;
            syy += y * y;
            sxy += x * y;
            largest = std::max(largest, static_cast<float>(std::fabs(x - y)));
        }
        const double n = kCycle;
        const double correlation = (sxy - sx * sy / n) / std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
        EXPECT_GT(correlation, 0.7) << a;
        EXPECT_GT(largest, 0.3f) << a;
    }
}

// A caller that evaluates the partials beside sines of its own (eight lanes at once) and
// blends them gets the wave variationWave gives, to the bit: the motion stage's pan
// variation evaluates its partials that way and must play the same wave.
TEST(VariationWaves, PartialsEvaluatedBesideOtherSinesGiveTheSameWave)
{
    for (int a = 1; a <= 50; ++a)
        for (int channel : {0, 3, 7})
            for (int i = 0; i < kCycle; i += 7) {
                const float phase = phaseAt(i);
                const VariationAlgorithm al = variationAlgorithm(a);
                alignas(32) float sines[8];
                const __m128 other = _mm_setr_ps(0.3f * phase, phase + 0.25f, 0.9f, 0.125f);
                _mm256_store_ps(sines, fastSin8(_mm256_set_m128(variationPartialPhases(al, phase, channel), other)));
                const float y = variationWaveOfPartials(al, phase, channel, sines[4], sines[5], sines[6]);
                ASSERT_EQ(y, variationWave(a, phase, channel)) << a << " " << channel << " " << phase;
                alignas(16) float four[4];
                _mm_store_ps(four, fastSin4(other));
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(sines[k], four[k]) << phase;
            }
}

// Eight phases at once (the audio trigger works its chaos wave out ahead that way) give
// what each phase gives alone, to the bit, for every algorithm of the families with
// partials and every channel, phases across several cycles and on both sides of zero
// included.
TEST(VariationWaves, EightPhasesAtOnceGiveWhatEachGivesAlone)
{
    int differing = 0;
    for (int a = 1; a <= 50; ++a) {
        const VariationAlgorithm al = variationAlgorithm(a);
        if (al.family == 1)
            continue;
        for (int channel = 0; channel < 8; ++channel)
            for (int i = -kCycle; i < 3 * kCycle; i += 8) {
                alignas(32) float phases[8], waves[8];
                for (int j = 0; j < 8; ++j)
                    phases[j] = phaseAt(i + j) + 0.37f * static_cast<float>(j % 3);
                variationWave8(al, phases, channel, waves);
                for (int j = 0; j < 8; ++j)
                    differing += std::bit_cast<std::uint32_t>(waves[j]) !=
                                 std::bit_cast<std::uint32_t>(variationWave(al, phases[j], channel));
            }
    }
    EXPECT_EQ(differing, 0);
}
