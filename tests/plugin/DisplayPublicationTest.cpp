// The display parameters the processor publishes to the host as output parameter
// changes, 30 times a second: when (per rate and block size), at which sample, and
// what they carry.
#include "HostedPluginFixture.h"
#include "core/DisplayParamIds.h"
#include "core/ParamIds.h"
#include "host/PluginHost.h"

#include "core/DisplayLaws.h"
#include "core/ParamConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// The display parameters in the order they are published.
const std::vector<Vst::ParamID> kDisplayIds = {300, 301, 304, 6230, 6231, 5393, 5394, 5395, 5396, 305, 306, 307, 308, 309,
                                               310, 311, 312, 313, 314, 315, 316, 317, 6500, 6501, 318, 319, 320, 321,
                                               322, 5392};

struct Point
{
    int32 offset = -1;
    double value = -1.0;
};

// The last point of every queue the processor wrote in the last block.
std::map<Vst::ParamID, Point> published(ProcessRunner& runner)
{
    std::map<Vst::ParamID, Point> points;
    auto& changes = runner.outputChanges();
    for (int32 q = 0; q < changes.getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = changes.getParameterData(q);
        if (!queue || queue->getPointCount() <= 0)
            continue;
        Point p;
        queue->getPoint(queue->getPointCount() - 1, p.offset, p.value);
        points[queue->getParameterId()] = p;
    }
    return points;
}

class DisplayPublication : public HostedPluginTest
{
};

}   // namespace

// Once per rate / 30 samples, at the last sample of the block in which the span
// completes; blocks at least that long publish once each.
TEST_F(DisplayPublication, IntervalAtSeveralRatesAndBlockSizes)
{
    struct Case { double rate; int block; int blocks; };
    const Case cases[] = {{48000, 512, 40}, {48000, 4096, 6}, {44100, 100, 100}, {8000, 1, 600},
                          {96000, 3200, 5}, {384000, 1000, 40}, {22050, 735, 12}};
    std::uint32_t tick = 0;   // publications since the processor was created
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, blocks of " + std::to_string(c.block));
        ASSERT_EQ(plugin->setup(c.rate, c.block), kResultOk);
        ASSERT_EQ(plugin->activate(true), kResultOk);
        ProcessRunner runner(*plugin, c.block);
        std::vector<float> in(static_cast<std::size_t>(c.block), 0.1f), outL(in.size()), outR(in.size());
        const long interval = static_cast<long>(c.rate / 30);
        long total = 0;
        int publications = 0;
        for (int b = 0; b < c.blocks; ++b) {
            ASSERT_EQ(runner.process(in.data(), in.data(), outL.data(), outR.data(), c.block), kResultOk);
            const long before = total;
            total += c.block;
            const bool due = c.block >= interval || total / interval > before / interval;
            const auto points = published(runner);
            ASSERT_EQ(!points.empty(), due) << "block " << b;
            if (!due)
                continue;
            ++publications;
            ++tick;
            ASSERT_EQ(points.size(), kDisplayIds.size());
            for (Vst::ParamID id : kDisplayIds) {
                ASSERT_EQ(points.count(id), 1u) << id;
                EXPECT_EQ(points.at(id).offset, c.block - 1) << id;
                EXPECT_GE(points.at(id).value, 0.0) << id;
                EXPECT_LE(points.at(id).value, 1.0) << id;
            }
            EXPECT_DOUBLE_EQ(points.at(model::kParamReverbActivityTick).value, model::tickToNorm(tick));
            EXPECT_DOUBLE_EQ(points.at(model::kParamAnalyzerSampleRate).value, c.rate / 384000.0);
        }
        EXPECT_GT(publications, 1);
        ASSERT_EQ(plugin->activate(false), kResultOk);
    }
}

// What a publication carries: the output's peaks since the last one on the level law,
// the factors in use, the host tempo, the engine's algorithm.
TEST_F(DisplayPublication, ValuesDescribeTheOutputAndTheEngine)
{
    ASSERT_EQ(plugin->setup(48000, 800), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    ProcessRunner runner(*plugin, 800);
    runner.setParameter(kOSGlobal, model::toNormalized(kOSGlobal, 4));
    runner.setParameter(kOSSat, model::toNormalized(kOSSat, 2));
    runner.setParameter(kEasyAlgorithm, model::toNormalized(kEasyAlgorithm, 12));
    runner.process(nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(plugin->activate(false), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    runner.setTempo(144.0);

    // A signal, then silence: each publication reports the peaks since the one before.
    std::vector<float> inL(800), inR(800), outL(800), outR(800);
    double peakL = 0, peakR = 0, peakMid = 0, peakSide = 0;
    int publications = 0;
    for (int b = 0; b < 24; ++b) {
        for (int i = 0; i < 800; ++i) {
            const bool loud = b < 12;
            inL[static_cast<std::size_t>(i)] = loud ? static_cast<float>(0.7 * std::sin(0.01 * (800 * b + i))) : 0.0f;
            inR[static_cast<std::size_t>(i)] = loud ? static_cast<float>(0.2 * std::sin(0.3 * (800 * b + i))) : 0.0f;
        }
        ASSERT_EQ(runner.process(inL.data(), inR.data(), outL.data(), outR.data(), 800), kResultOk);
        for (int i = 0; i < 800; ++i) {
            const double l = outL[static_cast<std::size_t>(i)], r = outR[static_cast<std::size_t>(i)];
            peakL = std::max(peakL, std::fabs(l));
            peakR = std::max(peakR, std::fabs(r));
            peakMid = std::max(peakMid, std::fabs((l + r) * 0.5));
            peakSide = std::max(peakSide, std::fabs((l - r) * 0.5));
        }
        const auto points = published(runner);
        ASSERT_EQ(!points.empty(), b % 2 == 1) << b;
        if (points.empty())
            continue;
        ++publications;
        EXPECT_DOUBLE_EQ(points.at(model::kParamOutputPeakL).value, model::levelToMeterNorm(peakL)) << b;
        EXPECT_DOUBLE_EQ(points.at(model::kParamOutputPeakR).value, model::levelToMeterNorm(peakR)) << b;
        EXPECT_DOUBLE_EQ(points.at(model::kParamOutputMidPeak).value, model::levelToMeterNorm(peakMid)) << b;
        EXPECT_DOUBLE_EQ(points.at(model::kParamOutputSidePeak).value, model::levelToMeterNorm(peakSide)) << b;
        EXPECT_DOUBLE_EQ(points.at(model::kParamActiveGlobalOs).value, model::toNormalized(kOSGlobal, 4));
        EXPECT_DOUBLE_EQ(points.at(model::kParamActiveSaturationOs).value, model::toNormalized(kOSSat, 2));
        EXPECT_DOUBLE_EQ(points.at(model::kParamReverbHostTempo).value, 0.144);
        EXPECT_DOUBLE_EQ(points.at(model::kParamAlgorithmInfo).value, 11.0 / 47.0);
        if (b == 1) {
            EXPECT_GT(points.at(model::kParamOutputPeakL).value, 0.5);   // the signal is there
        }
        peakL = peakR = peakMid = peakSide = 0.0;
    }
    EXPECT_EQ(publications, 12);

    // Without output parameter changes the processor still runs and publishes its meters.
    runner.data().outputParameterChanges = nullptr;
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(runner.process(inL.data(), inR.data(), outL.data(), outR.data(), 800), kResultOk);
    plugin->activate(false);
}
