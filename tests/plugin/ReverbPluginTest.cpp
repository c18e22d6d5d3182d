// Both reverbs through the built bundle, as a host drives them: every "Reverb Type"
// rings out in the "Late Tail Time" and every "Finish Reverb Algorithm" in its decay time,
// and the processor's reverb reply reports the level of the reverb that sounds.
#include "HostedPluginFixture.h"
#include "ProcessorTestSupport.h"

#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

using Plain = std::vector<std::pair<Vst::ParamID, double>>;

// Nothing wet but the reverbs, the whole-mix stages out of the way.
const Plain kReverbsOnly = {{kSpatialOn, 0}, {kMotionOn, 0}, {kAmbienceOn, 0}, {kMonoSafe, 0}, {kPhaseGuard, 0},
                            {kWetOutput, 0}, {kWetMix, 100}};

// Reverb A's tail alone: no reflections or echo in the output, the echo at its shortest,
// all bands decaying alike, the least damping.
Plain mainReverb(int type)
{
    return {{kReverbOn, 1}, {kReverbType, type}, {kReverbDryWet, 100}, {kLateTailTime, 0.6}, {kERLevel, 0},
            {kEchoLevel, 0}, {kEchoToTail, 0}, {kEchoTime, 10}, {kReverbLowDecay, 1}, {kReverbHighDecay, 1},
            {kTailDamping, 0}, {kDryMix, 0}};
}

// Reverb B at size 0, the least damping, over the dry signal.
Plain finishReverb(int algorithm)
{
    return {{kFinishReverbOn, 1}, {kFinishReverbMix, 100}, {kFinishReverbSize, 0}, {kFinishReverbDamping, 0},
            {kFinishReverbAlgorithm, algorithm}, {kDryMix, 100}};
}

class ReverbPlugin : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        HostedPluginTest::SetUp();
        if (HasFatalFailure())
            return;
        tap = tapProcessorReplies(*plugin);
        ASSERT_EQ(plugin->setup(kRate, kBlock), kResultOk);
        ASSERT_EQ(plugin->activate(true), kResultOk);
        runner = std::make_unique<ProcessRunner>(*plugin, kBlock);
    }

    // The response to an impulse of 0.1 on both inputs, `seconds` long, with the values
    // set; the levels (A, B) of the reverb reply after a tone that follows go to `levels`.
    std::vector<float> impulseResponse(const Plain& values, double seconds, std::pair<double, double>& levels)
    {
        Plain all = kReverbsOnly;
        all.insert(all.end(), values.begin(), values.end());
        for (const auto& [id, plain] : all)
            runner->setParameter(id, model::toNormalized(id, plain));
        // A fresh start (the engine's reset clears the tails of earlier runs), then half
        // a second of silence for the switched-on reverb to warm up and fade in.
        EXPECT_EQ(plugin->activate(false), kResultOk);
        EXPECT_EQ(plugin->activate(true), kResultOk);
        std::vector<float> in(kBlock), outL(kBlock), outR(kBlock), response;
        for (int b = 0; b < static_cast<int>(0.5 * kRate / kBlock); ++b)
            runner->process(in.data(), in.data(), outL.data(), outR.data(), kBlock);
        const auto count = static_cast<std::size_t>(seconds * kRate);
        for (std::size_t start = 0; start < count; start += kBlock) {
            in[0] = start == 0 ? 0.1f : 0.0f;
            EXPECT_EQ(runner->process(in.data(), in.data(), outL.data(), outR.data(), kBlock), kResultOk);
            response.insert(response.end(), outL.begin(), outL.end());
        }
        // Then a tone for a while, and the levels the processor publishes.
        for (int b = 0; b < 20; ++b) {
            for (int i = 0; i < kBlock; ++i)
                in[static_cast<std::size_t>(i)] = static_cast<float>(0.3 * std::sin(0.057 * (b * kBlock + i)));
            EXPECT_EQ(runner->process(in.data(), in.data(), outL.data(), outR.data(), kBlock), kResultOk);
        }
        EXPECT_EQ(sendToProcessor(*plugin, "Dovidar.Reverb.Request"), kResultOk);
        auto replies = tap->withId("Dovidar.Reverb.Levels");
        if (!replies.empty()) {
            replies.back()->getAttributes()->getFloat("A", levels.first);
            replies.back()->getAttributes()->getFloat("B", levels.second);
        }
        return response;
    }

    IPtr<MessageTap> tap;
    std::unique_ptr<ProcessRunner> runner;
};

// Decay time below 1 kHz, from sample `from` on.
double decayOf(const std::vector<float>& response, std::size_t from, double toDb)
{
    const std::vector<float> tail(response.begin() + static_cast<long>(from), response.end());
    return testsupport::decayTime(testsupport::bandPassed(tail, kRate, 100.0, 1000.0), kRate, -5.0, toDb);
}

}   // namespace

// Every type of Reverb A falls by 60 dB in the "Late Tail Time" (0.6 s here), and only
// Reverb A's level is reported.
TEST_F(ReverbPlugin, EveryReverbTypeRingsOutInTheLateTailTime)
{
    for (int type = 1; type <= 16; ++type) {
        std::pair<double, double> levels{-1.0, -1.0};
        const std::vector<float> response = impulseResponse(mainReverb(type), 1.0, levels);
        EXPECT_NEAR(decayOf(response, 0, -45.0), 0.6, 0.06) << "type " << type;
        EXPECT_GT(levels.first, 0.0) << "type " << type;
        EXPECT_EQ(levels.second, 0.0) << "type " << type;
    }
}

// Every algorithm of Reverb B at size 0 falls by 60 dB in its decay offset ("Plate"
// 1.8 s .. "Long" 7 s), and only Reverb B's level is reported.
TEST_F(ReverbPlugin, EveryFinishReverbAlgorithmRingsOutInItsDecayTime)
{
    const double seconds[] = {5.0, 4.0, 7.0, 5.5, 3.2, 1.8};
    for (int algorithm = 1; algorithm <= 6; ++algorithm) {
        std::pair<double, double> levels{-1.0, -1.0};
        const double expected = seconds[algorithm - 1];
        // From the sample after the dry impulse, down to -25 dB.
        const std::vector<float> response = impulseResponse(finishReverb(algorithm), 0.5 * expected + 0.3, levels);
        EXPECT_NEAR(decayOf(response, 1, -25.0) / expected, 1.0, 0.06) << "algorithm " << algorithm;
        EXPECT_EQ(levels.first, 0.0) << "algorithm " << algorithm;
        EXPECT_GT(levels.second, 0.0) << "algorithm " << algorithm;
    }
}
