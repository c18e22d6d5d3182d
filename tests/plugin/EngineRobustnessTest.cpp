// The engine inside the real plug-in under hostile input and extreme but legal settings:
// every parameter at its minimum and maximum, all at once, and random sets, with NaN,
// infinities, denormals and huge values on the main input and all three sidechains.
// Nothing non-finite may reach the output, the output stays bounded, and the plug-in
// sounds normal again afterwards.
#include "HostedPluginFixture.h"
#include "host/PluginHost.h"

#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"
#include "core/PolyphaseOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr int kBlock = 128;

// Noise with, every few samples, a NaN, an infinity, a denormal or a huge value.
std::vector<float> hostileSignal(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        switch (i % 37) {
        case 3: x[i] = std::numeric_limits<float>::quiet_NaN(); break;
        case 11: x[i] = std::numeric_limits<float>::infinity(); break;
        case 19: x[i] = -std::numeric_limits<float>::infinity(); break;
        case 23: x[i] = 1e-41f; break;
        case 29: x[i] = (i % 2 ? 3e4f : -3e4f); break;
        default: x[i] = noise(rng);
        }
    }
    return x;
}

double defaultNormalized(std::uint32_t id)
{
    return model::toNormalized(id, model::defaultPlainValue(id));
}

class EngineRobustness : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        HostedPluginTest::SetUp();
        if (HasFatalFailure())
            return;
        inL = hostileSignal(kBlock, 1);
        inR = hostileSignal(kBlock, 2);
        for (int s = 0; s < 3; ++s) {
            side[s][0] = hostileSignal(kBlock, 10 + s);
            side[s][1] = hostileSignal(kBlock, 20 + s);
        }
    }

    std::unique_ptr<ProcessRunner> start(int factor)
    {
        EXPECT_EQ(plugin->setup(48000, kBlock), kResultOk);
        EXPECT_EQ(plugin->activate(true), kResultOk);
        auto runner = std::make_unique<ProcessRunner>(*plugin, kBlock);
        runner->setParameter(model::kOSGlobal, model::toNormalized(model::kOSGlobal, factor));
        EXPECT_EQ(runner->process(nullptr, nullptr, nullptr, nullptr, 0), kResultOk);
        EXPECT_EQ(plugin->activate(false), kResultOk);
        EXPECT_EQ(plugin->activate(true), kResultOk);
        for (int s = 0; s < 3; ++s)
            runner->setSidechain(s + 1, side[s][0].data(), side[s][1].data());
        return runner;
    }

    // One hostile block; true when every output sample is finite and within the bound.
    ::testing::AssertionResult block(ProcessRunner& runner, float bound)
    {
        std::vector<float> outL(kBlock), outR(kBlock);
        if (runner.process(inL.data(), inR.data(), outL.data(), outR.data(), kBlock) != kResultOk)
            return ::testing::AssertionFailure() << "process failed";
        for (int i = 0; i < kBlock; ++i)
            for (float v : {outL[i], outR[i]})
                if (!std::isfinite(v) || std::fabs(v) > bound)
                    return ::testing::AssertionFailure() << "sample " << i << " is " << v;
        return ::testing::AssertionSuccess();
    }

    // After the abuse, defaults and a clean tone sound like a clean tone.
    void expectCleanToneAfterwards(ProcessRunner& runner)
    {
        for (std::uint32_t id : model::kStateParamIds)
            if (!model::isOversamplingParam(id))
                runner.setParameter(id, defaultNormalized(id));
        for (int s = 1; s <= 3; ++s)
            runner.setSidechain(s, nullptr, nullptr);
        std::vector<float> tone(kBlock), outL(kBlock), outR(kBlock);
        double energy = 0.0;
        for (int b = 0; b < 40; ++b) {
            for (int i = 0; i < kBlock; ++i)
                tone[i] = static_cast<float>(0.25 * std::sin(0.05 * (b * kBlock + i)));
            ASSERT_EQ(runner.process(tone.data(), tone.data(), outL.data(), outR.data(), kBlock), kResultOk);
            if (b >= 30)
                for (float v : outL) {
                    ASSERT_TRUE(std::isfinite(v));
                    energy += static_cast<double>(v) * v;
                }
        }
        const double rms = std::sqrt(energy / (10.0 * kBlock));
        EXPECT_NEAR(rms, 0.25 / std::sqrt(2.0), 0.05);
    }

    std::vector<float> inL, inR, side[3][2];
};

}   // namespace

// Each parameter alone at its minimum and its maximum (the others at their defaults).
TEST_F(EngineRobustness, EveryParameterAtItsExtremes)
{
    auto runner = start(1);
    for (std::uint32_t id : model::kStateParamIds) {
        for (double extreme : {0.0, 1.0}) {
            runner->setParameter(id, extreme);
            ASSERT_TRUE(block(*runner, 4.0f)) << "parameter " << id << " at " << extreme;
        }
        runner->setParameter(id, defaultNormalized(id));
    }
    expectCleanToneAfterwards(*runner);
}

// Everything at its minimum, everything at its maximum, and random sets, at the host
// rate and oversampled. The engine holds its output to 4; oversampled, the decimation
// filter follows, whose largest possible gain is the sum of its taps' magnitudes.
TEST_F(EngineRobustness, AllAtOnceAndRandomSets)
{
    for (int factor : {1, 4}) {
        SCOPED_TRACE(std::to_string(factor) + "x");
        model::PolyphaseOversampler decimator;
        decimator.prepare(factor);
        double taps = 0.0;
        for (int k = 0; k < decimator.taps(); ++k)
            taps += std::fabs(decimator.prototype()[k]);
        const float bound = factor == 1 ? 4.0f : static_cast<float>(4.0 * taps) * 1.0001f;
        auto runner = start(factor);
        for (double extreme : {0.0, 1.0}) {
            for (std::uint32_t id : model::kStateParamIds)
                if (!model::isOversamplingParam(id))
                    runner->setParameter(id, extreme);
            for (int b = 0; b < 6; ++b)
                ASSERT_TRUE(block(*runner, bound)) << "all at " << extreme << ", block " << b;
        }
        std::mt19937 rng(static_cast<unsigned>(factor));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int set = 0; set < 25; ++set) {
            for (std::uint32_t id : model::kStateParamIds)
                if (!model::isOversamplingParam(id))
                    runner->setParameter(id, unit(rng));
            runner->setTempo(20.0 + 500.0 * unit(rng));
            for (int b = 0; b < 3; ++b)
                ASSERT_TRUE(block(*runner, bound)) << "random set " << set << ", block " << b;
        }
        expectCleanToneAfterwards(*runner);
        ASSERT_EQ(plugin->activate(false), kResultOk);
    }
}

// The doubler, scatter, whisper and ambience stages all on at their deepest settings,
// through every whisper and ambience algorithm, with Dead Space drift, the longest
// synchronised times at extreme tempos, "Low Latency Mode" and "Lo-CPU".
TEST_F(EngineRobustness, EveryVoiceAlgorithmWithTheStagesOn)
{
    auto runner = start(1);
    const std::vector<std::pair<std::uint32_t, double>> deepest = {
        {kMicroShiftDryWet, 100}, {kCloneDryWet, 100}, {kScatterDryWet, 100}, {kWhisperDryWet, 100}, {kAmbience, 100},
        {kCloneOn, 1}, {kScatterOn, 1}, {kWhisperOn, 1}, {kAmbienceOn, 1}, {kAmbienceDryWetIn, 1}, {kDeadSpaceMode, 1},
        {kRandomAmount, 100}, {kHumanize, 100}, {kDelayDrift, 15}, {kPitchDrift, 30}, {kDepth, 100},
        {kReflectionDecay, 100}, {kAmbienceDeep, 100}, {kAmbienceDelay, 120}, {kAmbiencePreDelay, 60},
        {kAmbienceCrossfeed, 100}, {kAmbienceWidth, 200}, {kAmbienceL, 150}, {kAmbienceR, 150}, {kAmbienceGain, 18},
        {kWhisperBreath, 100}, {kWhisperDuck, 100}, {kMicroLevelL, 150}, {kMicroLevelR, 150}, {kMicroPitchL, 120},
        {kMicroPitchR, -120}, {kScatterPitchL, 100}, {kScatterPitchR, -100}, {kWhisperPitchL, 100},
        {kWhisperPitchR, -100}};
    for (const auto& [id, plain] : deepest)
        runner->setParameter(id, model::toNormalized(id, plain));
    for (int algorithm = 1; algorithm <= 10; ++algorithm) {
        runner->setParameter(kWhisperAlgorithm, model::toNormalized(kWhisperAlgorithm, algorithm));
        runner->setParameter(kAmbienceAlgorithm, model::toNormalized(kAmbienceAlgorithm, algorithm + 10 * (algorithm % 2)));
        runner->setParameter(kLowLatencyMode, algorithm % 2 ? 1.0 : 0.0);
        runner->setParameter(kLoCpu, algorithm % 3 == 0 ? 1.0 : 0.0);
        // The longest times: 1/1 at the slowest tempo on every voice, or the longest
        // millisecond settings.
        for (std::uint32_t id : {kMicroDelayL, kMicroDelayR, kCloneDelayL, kCloneDelayR, kScatterDelayL, kScatterDelayR,
                                kWhisperDelayL, kWhisperDelayR})
            runner->setParameter(id, algorithm % 2 ? model::toNormalized(id, -7) : 1.0);
        runner->setTempo(algorithm % 2 ? 20.0 : 999.0);
        for (int b = 0; b < 4; ++b)
            ASSERT_TRUE(block(*runner, 4.0f)) << "algorithm " << algorithm << ", block " << b;
    }
    expectCleanToneAfterwards(*runner);
}

// The Cloud and Slice Repeat at their extremes for a second and a half of hostile input:
// longest and densest grains pitched beyond their range, feedback at its maximum, the
// history frozen and released, Slice at its fastest triggers with every repeat and the
// most voices, "Lo-CPU" and "Low Latency Mode" switching, the tempo at both ends.
TEST_F(EngineRobustness, GranularModulesAtTheirExtremes)
{
    auto runner = start(1);
    const std::vector<std::pair<std::uint32_t, double>> extremes = {
        {kDozizOvadaOn, 1}, {kDozizOvadaMix, 100}, {kCloudEngineOn, 1}, {kCloudMix, 100}, {kCloudLevel, 150},
        {kCloudFeedback, 75}, {kCloudFeedbackBrightness, 100}, {kCloudDiffusion, 100}, {kCloudGrainSize, 650},
        {kCloudDensity, 100}, {kCloudRate, 120}, {kDozizOvadaDensity, 100}, {kCloudGrainCount, 36}, {kCloudQuality, 2},
        {kCloudPitch, 36}, {kCloudShift, 24}, {kCloudLayer1Pitch, 24}, {kCloudLayer2Pitch, -24}, {kCloudSpray, 100},
        {kCloudJitter, 100}, {kCloudTime, 2000}, {kCloudDelay, 500}, {kCloudLayer1Level, 150}, {kCloudLayer2Level, 150},
        {kCloudLayer3Level, 150}, {kSliceRepeatOn, 1}, {kSliceFeedback, 95}, {kSliceRepeat, 16}, {kSliceDensity, 100},
        {kSliceRate, 80}, {kSliceLength, 2000}, {kSliceGrainSize, 6000}, {kSlicePitch, 24}, {kSliceLevel, 150},
        {kSliceMix, 100}, {kSliceTime, 4000}, {kSliceHold, 2000}, {kSliceScatter, 100}, {kSliceDelay, 2000},
        {kSliceOffset, 1000}};
    for (const auto& [id, plain] : extremes)
        runner->setParameter(id, model::toNormalized(id, plain));
    for (int b = 0; b < 560; ++b) {
        const int phase = b / 80;   // a new combination every 80 blocks
        runner->setParameter(kCloudHistoryFreeze, phase % 2 ? 1.0 : 0.0);
        runner->setParameter(kLoCpu, phase % 3 == 1 ? 1.0 : 0.0);
        runner->setParameter(kLowLatencyMode, phase % 3 == 2 ? 1.0 : 0.0);
        runner->setParameter(kSliceTempoSync, phase % 2 ? 0.0 : 1.0);
        runner->setParameter(kSliceStutter, phase % 2 ? 1.0 : 0.0);         // Slice Stutter: 4 or 1/32 beats
        runner->setParameter(kCloudReverse, phase == 5 ? 1.0 : 0.0);
        runner->setTempo(phase % 2 ? 20.0 : 999.0);
        ASSERT_TRUE(block(*runner, 4.0f)) << "block " << b;
    }
    expectCleanToneAfterwards(*runner);
}
