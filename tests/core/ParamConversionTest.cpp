/*
 * Checks the conversion of parameter values between plain and normalized form, and the display
 * laws that map engine readings onto 0..1. Oversampling factors take four equal steps, and toggles
 * snap at 0.5. Tempo-syncable times fill 0..0.78 and leave the rest for seven sync steps. Other
 * parameters scale linearly over their table range, and an ID outside the table converts like Wet
 * Mix. Round trips are then checked for each class and for every state parameter's default.
 */
#include "core/DisplayLaws.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Width of the normalized band above 0.78 that holds the seven sync steps; 1.0 - 0.78 in double is
// not exactly 0.22.
constexpr double W = 1.0 - 0.78;

// Centre of step k's seventh of that band: step 1 lies at about 0.7957, step 7 at about 0.9843.
double bandMiddle(int step)   // step 1..7
{
    return 0.78 + (step - 0.5) * W / 7.0;
}

struct Case
{
    std::uint32_t id;
    double in;
    double expected;
    // A tolerance of 0 means the result must be exactly equal.
    double tolerance;
};

}   // namespace

TEST(ParamConversion, Classes)
{
    EXPECT_TRUE(isOversamplingParam(kOSSat));
    EXPECT_TRUE(isOversamplingParam(kOSGlobal));
    EXPECT_FALSE(isOversamplingParam(kEasyMode));
    for (std::uint32_t id : {kMicroDelayL, kMicroDelayR, kCloneDelayL, kCloneDelayR, kScatterDelayL, kScatterDelayR,
                            kWhisperDelayL, kWhisperDelayR, kReverbPreDelay})
        EXPECT_TRUE(isSyncTimeParam(id)) << id;
    for (std::uint32_t id : {kMicroPitchL, kMicroPitchR, kClonePitchL, kClonePitchR, kScatterPitchL, kScatterPitchR,
                            kWhisperPitchL, kWhisperPitchR})
        EXPECT_TRUE(isPitchSkewParam(id)) << id;
    int syncCount = 0, skewCount = 0;
    // Scans every ID below 7000, so any extra sync or skew ID would change the counts.
    for (std::uint32_t id = 0; id < 7000; ++id) {
        syncCount += isSyncTimeParam(id);
        skewCount += isPitchSkewParam(id);
    }
    EXPECT_EQ(syncCount, 9);
    EXPECT_EQ(skewCount, 8);
    EXPECT_EQ(kSyncBandWidth, 0.21999999999999997);
}

TEST(ParamConversion, ToNormalized)
{
    // Factors 1, 2, 4 and 8 map to 0, 1/3, 2/3 and 1; 3 falls on 2's step and 7 on 4's; 0, NaN and
    // infinity map to 0. Times map logarithmically, so sqrt(12) lands at 0.39, and anything above
    // the top time clamps to 0.78. Negative values are sync steps: -0.4 counts as step 1, while -9
    // and -infinity count as step 7.
    const Case cases[] = {
        // Oversampling factors.
        {kOSSat, 1, 0, 0},
        {kOSSat, 2, 1.0 / 3.0, 0},
        {kOSSat, 3, 1.0 / 3.0, 0},
        {kOSSat, 4, 2.0 / 3.0, 0},
        {kOSSat, 7, 2.0 / 3.0, 0},
        {kOSGlobal, 8, 1, 0},
        {kOSGlobal, 100, 1, 0},
        {kOSGlobal, 0, 0, 0},
        {kOSGlobal, kNaN, 0, 0},
        {kOSGlobal, kInf, 0, 0},
        // Tempo-syncable times.
        {kMicroDelayL, 120, 0.78, 0},
        {kMicroDelayL, 4000, 0.78, 0},
        {kReverbPreDelay, 4000, 0.78, 0},
        {kMicroDelayL, 0.1, 0, 0},
        {kMicroDelayL, 0.05, 0, 0},
        {kMicroDelayL, 0.0, 0, 0},
        {kMicroDelayL, -0.0, 0, 0},
        {kMicroDelayL, kNaN, 0, 0},
        {kMicroDelayL, std::sqrt(0.1 * 120.0), 0.39, 1e-12},   // geometric middle of the time range
        {kMicroDelayL, -1, bandMiddle(1), 1e-15},
        {kMicroDelayL, -7, bandMiddle(7), 1e-15},
        {kMicroDelayL, -9, bandMiddle(7), 1e-15},
        {kMicroDelayL, -0.4, bandMiddle(1), 1e-15},
        {kReverbPreDelay, -4, bandMiddle(4), 1e-15},
        {kWhisperDelayR, -kInf, bandMiddle(7), 1e-15},
        // Toggles ("Micro On").
        {kMicroOn, 0.49, 0, 0},
        {kMicroOn, 0.5, 1, 0},
        {kMicroOn, -3, 0, 0},
        {kMicroOn, kNaN, 0, 0},
        // Linear.
        {kWetOutput, 12, 1, 0},
        {kWetOutput, -18, 0, 0},
        {kWetOutput, -6, 0.5, 1e-15},
        {kWetOutput, -100, 0, 0},
        {kWetOutput, kNaN, 0, 0},
        {kWetMix, 70, 0.7, 1e-15},
        {96, 50, 0.5, 0},   // not in the table: converts like "Wet Mix"
    };
    for (const Case& c : cases) {
        const double n = toNormalized(c.id, c.in);
        if (c.tolerance == 0)
            EXPECT_EQ(n, c.expected) << "id " << c.id << " plain " << c.in;
        else
            EXPECT_NEAR(n, c.expected, c.tolerance) << "id " << c.id << " plain " << c.in;
    }
}

TEST(ParamConversion, ToPlain)
{
    // Oversampling switches halfway between steps, at 1/6, 1/2 and 5/6; NaN and negatives give 1,
    // and values above 1 give 8. Exactly 0.78 is the top time, and anything above it is a sync
    // step, with 1 and beyond giving step 7. Wet Output spans -18..12 linearly and clamps.
    const Case cases[] = {
        {kOSSat, 0, 1, 0},
        {kOSSat, 1.0 / 6.0 - 1e-9, 1, 0},
        {kOSSat, 1.0 / 6.0, 2, 0},
        {kOSSat, 1.0 / 3.0, 2, 0},
        {kOSSat, 0.5 - 1e-9, 2, 0},
        {kOSSat, 0.5, 4, 0},
        {kOSSat, 5.0 / 6.0, 8, 0},
        {kOSGlobal, 1, 8, 0},
        {kOSGlobal, kNaN, 1, 0},
        {kOSGlobal, -1, 1, 0},
        {kOSGlobal, 2, 8, 0},
        {kMicroDelayL, 0, 0.1, 1e-15},
        {kMicroDelayL, 0.78, 120, 0},   // the split is the largest time, not a step
        {kReverbPreDelay, 0.78, 4000, 0},
        {kMicroDelayL, 0.39, std::sqrt(0.1 * 120.0), 1e-12},
        {kMicroDelayL, 0.78 + 1e-12, -1, 0},
        {kMicroDelayL, 1, -7, 0},
        {kMicroDelayL, 2, -7, 0},
        {kMicroDelayL, kNaN, 0.1, 1e-15},
        {kMicroOn, 0.5, 1, 0},
        {kMicroOn, 0.4999, 0, 0},
        {kMicroOn, kNaN, 0, 0},
        {kWetOutput, 0.5, -6, 0},
        {kWetOutput, 1.5, 6, 0},
        {kWetOutput, -0.5, -18, 0},
        {kWetOutput, kNaN, -18, 0},
    };
    for (const Case& c : cases) {
        const double p = toPlain(c.id, c.in);
        if (c.tolerance == 0)
            EXPECT_EQ(p, c.expected) << "id " << c.id << " normalized " << c.in;
        else
            EXPECT_NEAR(p, c.expected, c.tolerance) << "id " << c.id << " normalized " << c.in;
    }
    // Just below the split the time is just under 120, so the time curve runs continuously up to
    // the split.
    EXPECT_LT(toPlain(kMicroDelayL, 0.7799), 120.0);
    EXPECT_GT(toPlain(kMicroDelayL, 0.7799), 119.0);
}

TEST(ParamConversion, RoundTrips)
{
    // Steps come back as themselves, factors as their quantised factor, times above
    // the limit as the limit.
    for (std::uint32_t id : {kMicroDelayL, kReverbPreDelay})
        for (int k = 1; k <= 7; ++k)
            EXPECT_EQ(toPlain(id, toNormalized(id, -k)), -k) << id << " step " << k;
    // Factor 3 comes back as 2, and 5 through 7 come back as 4.
    const std::pair<double, double> factors[] = {{1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 8}};
    for (auto [in, out] : factors) {
        EXPECT_EQ(toPlain(kOSSat, toNormalized(kOSSat, in)), out);
        EXPECT_EQ(toPlain(kOSGlobal, toNormalized(kOSGlobal, in)), out);
    }
    // Micro Delay clamps 4000 to its top time of 120, while Reverb Pre Delay keeps 4000.
    EXPECT_EQ(toPlain(kMicroDelayL, toNormalized(kMicroDelayL, 4000)), 120.0);
    EXPECT_EQ(toPlain(kMicroDelayL, toNormalized(kMicroDelayL, 120)), 120.0);
    EXPECT_EQ(toPlain(kReverbPreDelay, toNormalized(kReverbPreDelay, 4000)), 4000.0);
    for (double t : {0.1, 1.0, 7.5, 33.3, 119.9})
        EXPECT_NEAR(toPlain(kMicroDelayL, toNormalized(kMicroDelayL, t)), t, t * 1e-12) << t;

    // Every parameter's default survives the trip (choices exactly, the rest to rounding).
    for (std::uint32_t id : kStateParamIds) {
        const ParamDesc& d = findParamDesc(id);
        const double back = toPlain(id, toNormalized(id, d.defaultValue));
        // The tolerance grows with the size of the default, so large values are allowed
        // proportionate rounding error.
        EXPECT_NEAR(back, d.defaultValue, 1e-9 * (1.0 + std::fabs(d.defaultValue))) << d.title;
    }
}

// The meter law spans -60 dBFS to about +6 dBFS (1.0 reads 60/66, 1.995 reads about 1). The reverb
// law spans -80 dB to -12 dB. NaN, infinity and anything below the floor read 0.
TEST(DisplayLaws, Levels)
{
    EXPECT_EQ(levelToMeterNorm(0.0), 0.0);
    EXPECT_NEAR(levelToMeterNorm(0.001), 0.0, 1e-12);   // -60 dBFS
    EXPECT_NEAR(levelToMeterNorm(1.0), 60.0 / 66.0, 1e-12);
    EXPECT_NEAR(levelToMeterNorm(1.995), 1.0, 1e-4);
    EXPECT_EQ(levelToMeterNorm(2.0), 1.0);
    EXPECT_EQ(levelToMeterNorm(std::nan("")), 0.0);
    EXPECT_EQ(levelToReverbNorm(1e-5), 0.0);
    EXPECT_EQ(levelToReverbNorm(std::nan("")), 0.0);
    EXPECT_EQ(levelToReverbNorm(kInf), 0.0);
    EXPECT_NEAR(levelToReverbNorm(1e-4), 0.0, 1e-12);                  // -80 dB
    EXPECT_NEAR(levelToReverbNorm(std::pow(10.0, -0.6)), 1.0, 1e-12);   // -12 dB
}

// Out-of-range inputs clamp, so bipolar 3 reads 1 and unit -0.5 reads 0. A tick of 65536 reads 0
// rather than 1.
TEST(DisplayLaws, SimpleLaws)
{
    EXPECT_EQ(bipolarToNorm(-1), 0.0);
    EXPECT_EQ(bipolarToNorm(0), 0.5);
    EXPECT_EQ(bipolarToNorm(3), 1.0);
    EXPECT_EQ(unitToNorm(-0.5), 0.0);
    EXPECT_EQ(scaledToNorm(0.1), 0.5);
    EXPECT_EQ(algorithmInfoToNorm(1), 0.0);
    EXPECT_EQ(algorithmInfoToNorm(48), 1.0);
    EXPECT_EQ(algorithmInfoToNorm(findParamDesc(kEasyAlgorithm).maxValue), 1.0);
    EXPECT_EQ(flagToNorm(0), 0.0);
    EXPECT_EQ(flagToNorm(7), 1.0);
    EXPECT_EQ(sampleRateToNorm(48000), 0.125);
    EXPECT_EQ(tempoToNorm(120), 0.12);
    EXPECT_EQ(tickToNorm(65535), 1.0);
    EXPECT_EQ(tickToNorm(65536), 0.0);
    EXPECT_EQ(globalOversamplingToNorm(4), 2.0 / 3.0);
    EXPECT_EQ(saturationOversamplingToNorm(1), 0.0);
}

// The time skew takes 0.1..120 onto 0.1..8000, clamping above that and lifting short times above
// themselves. The pitch skew takes ±120 onto ±1200 and clamps; 60 gives 1200 * 0.5^0.72, so the
// curve is a power of 0.72.
TEST(DisplayLaws, VoiceCurves)
{
    EXPECT_NEAR(deadSpaceTimeSkew(0.1), 0.1, 1e-12);
    EXPECT_NEAR(deadSpaceTimeSkew(120), 8000.0, 1e-9);
    EXPECT_NEAR(deadSpaceTimeSkew(500), 8000.0, 1e-9);
    EXPECT_GT(deadSpaceTimeSkew(10), 10.0);   // the curve stretches short times upward
    EXPECT_EQ(pitchSkew(0), 0.0);
    EXPECT_NEAR(pitchSkew(120), 1200.0, 1e-9);
    EXPECT_NEAR(pitchSkew(-120), -1200.0, 1e-9);
    EXPECT_NEAR(pitchSkew(-300), -1200.0, 1e-9);
    EXPECT_NEAR(pitchSkew(60), 1200.0 * std::pow(0.5, 0.72), 1e-9);
}
