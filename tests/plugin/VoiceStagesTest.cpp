// The doubler voices through the built bundle, as a host drives them: at the default
// settings the micro doublers sound beside the dry signal, and tempo-synchronised voice
// delays follow the tempo the host reports.
#include "HostedPluginFixture.h"
#include "host/PluginHost.h"

#include "core/ParamConversion.h"
#include "core/ParamIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

using Plain = std::vector<std::pair<Vst::ParamID, double>>;

class VoiceStages : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        HostedPluginTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(plugin->setup(kRate, kBlock), kResultOk);
        ASSERT_EQ(plugin->activate(true), kResultOk);
        runner = std::make_unique<ProcessRunner>(*plugin, kBlock);
    }

    void set(const Plain& values)
    {
        for (const auto& [id, plain] : values)
            runner->setParameter(id, model::toNormalized(id, plain));
        ASSERT_EQ(runner->process(nullptr, nullptr, nullptr, nullptr, 0), kResultOk);
    }

    // A unit impulse at sample `at` on both inputs; the outputs.
    std::pair<std::vector<float>, std::vector<float>> impulse(std::size_t n, std::size_t at)
    {
        std::vector<float> in(n, 0.0f), outL(n), outR(n);
        in[at] = 1.0f;
        for (std::size_t s = 0; s < n; s += kBlock) {
            const int count = static_cast<int>(std::min<std::size_t>(kBlock, n - s));
            EXPECT_EQ(runner->process(in.data() + s, in.data() + s, outL.data() + s, outR.data() + s, count), kResultOk);
        }
        return {outL, outR};
    }

    static float peakIn(const std::vector<float>& x, std::size_t from, std::size_t to)
    {
        float p = 0.0f;
        for (std::size_t i = from; i < to; ++i)
            p = std::max(p, std::fabs(x[i]));
        return p;
    }

    static std::size_t peakIndex(const std::vector<float>& x)
    {
        return static_cast<std::size_t>(
            std::max_element(x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
            x.begin());
    }

    std::unique_ptr<ProcessRunner> runner;
};

}   // namespace

// Defaults: the dry impulse, then the two micro doublers (4.5 and 7.5 ms, each with the
// half window of its pitch shifter) at about -30 dB. "Micro On" off silences them.
TEST_F(VoiceStages, DefaultSettingsSoundTheMicroDoublers)
{
    const std::size_t at = 1000;
    auto [left, right] = impulse(4096, at);
    EXPECT_NEAR(left[at], 1.0f, 0.05f);
    const float doublers = std::max(peakIn(left, at + 96, at + 960), peakIn(right, at + 96, at + 960));
    EXPECT_GT(doublers, 0.01f);
    EXPECT_LT(doublers, 0.1f);
    EXPECT_LT(peakIn(left, 0, at), 1e-6f);

    set({{kMicroOn, 0}});
    std::tie(left, right) = impulse(4096, at);
    EXPECT_LT(std::max(peakIn(left, at + 96, at + 960), peakIn(right, at + 96, at + 960)), 1e-6f);
}

// "Micro Delay L" at 1/16 and "Micro Delay R" at 1/8: 125 and 250 ms at 120 BPM, 166.7
// and 333.3 ms at 90 BPM, heard as the delay of an impulse through the doublers alone.
TEST_F(VoiceStages, SynchronisedDelaysFollowTheHostTempo)
{
    set({{kDryMix, 0},         {kWetMix, 100},      {kWetOutput, 0},    {kTrueDualLR, 1},    {kStereoWidth, 50},
         {kDepth, 0},          {kMotionOn, 0},      {kMonoSafe, 0},     {kPhaseGuard, 0},  {kMicroShiftDryWet, 100},
         {kMicroPitchL, 0},    {kMicroPitchR, 0},   {kHumanize, 0},     {kDelayDrift, 0},  {kPitchDrift, 0},
         {kMicroCloneLowCut, 20},   {kMicroCloneHighCut, 20000}, {kMicroDelayL, -3}, {kMicroDelayR, -4}});
    for (double tempo : {120.0, 90.0}) {
        runner->setTempo(tempo);
        const auto [left, right] = impulse(24000, 100);
        const double beat = 60.0 / tempo * kRate; // samples
        EXPECT_NEAR(static_cast<double>(peakIndex(left) - 100), 0.25 * beat, 1.0) << tempo;
        EXPECT_NEAR(static_cast<double>(peakIndex(right) - 100), 0.5 * beat, 1.0) << tempo;
        EXPECT_GT(std::fabs(left[peakIndex(left)]), 0.5f) << tempo;
    }
}
