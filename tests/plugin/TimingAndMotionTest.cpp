// The alignment, motion and trigger stages through the built bundle, as a host drives
// them: the dry and wet paths line up (they null), the delay alignment delays each
// output by its time at every oversampling factor, the tremolo and the auto-pan move the
// output (and the published pan), and a sidechain key opens the audio trigger's gate.
#include "HostedPluginFixture.h"
#include "host/PluginHost.h"

#include "core/DisplayParamIds.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
using testsupport::rmsOf;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

using Plain = std::vector<std::pair<Vst::ParamID, double>>;

// No voices, ambience or spatial stage; the mix passes the whole-mix stages untouched.
const Plain kPlainPaths = {{kSpatialOn, 0}, {kAmbienceOn, 0}, {kDepth, 0},     {kPositionL, -100},
                           {kPositionR, 100}, {kMonoSafe, 0}, {kPhaseGuard, 0}, {kWetOutput, 0}};

class TimingAndMotion : public HostedPluginTest
{
protected:
    // Processing at 48 kHz at the global oversampling factor with the plain values set
    // (the activation restart applies the factors).
    std::unique_ptr<ProcessRunner> start(int factor, const Plain& values)
    {
        EXPECT_EQ(plugin->setup(kRate, kBlock), kResultOk);
        EXPECT_EQ(plugin->activate(true), kResultOk);
        auto runner = std::make_unique<ProcessRunner>(*plugin, kBlock);
        runner->setParameter(model::kOSGlobal, model::toNormalized(model::kOSGlobal, factor));
        for (const auto& [id, plain] : values)
            runner->setParameter(id, model::toNormalized(id, plain));
        EXPECT_EQ(runner->process(nullptr, nullptr, nullptr, nullptr, 0), kResultOk);
        EXPECT_EQ(plugin->activate(false), kResultOk);
        EXPECT_EQ(plugin->activate(true), kResultOk);
        return runner;
    }

    int latency() { return static_cast<int>(plugin->processor()->getLatencySamples()); }

    // Runs a mono signal (and an optional key on the first sidechain) block by block;
    // onBlock sees each block's runner after processing.
    template <typename OnBlock>
    std::pair<std::vector<float>, std::vector<float>> render(ProcessRunner& runner, const std::vector<float>& in,
                                                             const std::vector<float>* key, OnBlock onBlock)
    {
        std::vector<float> outL(in.size()), outR(in.size());
        for (std::size_t s = 0; s < in.size(); s += kBlock) {
            const int n = static_cast<int>(std::min<std::size_t>(kBlock, in.size() - s));
            if (key)
                runner.setSidechain(1, key->data() + s, key->data() + s);
            EXPECT_EQ(runner.process(in.data() + s, in.data() + s, outL.data() + s, outR.data() + s, n), kResultOk);
            onBlock(runner);
        }
        return {outL, outR};
    }
    std::pair<std::vector<float>, std::vector<float>> render(ProcessRunner& runner, const std::vector<float>& in,
                                                             const std::vector<float>* key = nullptr)
    {
        return render(runner, in, key, [](ProcessRunner&) {});
    }
};

// The last published value of a display parameter in the runner's last block, if any.
bool publishedValue(ProcessRunner& runner, Vst::ParamID id, double& value)
{
    auto& changes = runner.outputChanges();
    for (int32 q = 0; q < changes.getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = changes.getParameterData(q);
        if (queue && queue->getParameterId() == id && queue->getPointCount() > 0) {
            int32 offset = 0;
            queue->getPoint(queue->getPointCount() - 1, offset, value);
            return true;
        }
    }
    return false;
}

}   // namespace

// A wet path of zero pitch and zero delay (the motion stage adding "Motion Gain" - 1 of
// the wet input) against a dry path scaled to cancel it: with "Auto Phase Align" on and
// no pitch-shifted stage the two line up and null to below -80 dB (about -100 dB
// measured: the rest is the wet bus's soft clip), with and without the
// oversampled saturator (its 64-sample latency compensated on the dry path) and with the
// engine oversampled. A 0.5 ms "Phase Fine" offset breaks the null.
TEST_F(TimingAndMotion, DryAndWetPathsNull)
{
    const double g = std::pow(10.0, -6.0 / 20.0);
    const std::size_t n = 24000;
    std::vector<float> in(n);
    for (std::size_t i = 0; i < n; ++i)
        in[i] = static_cast<float>(0.01 * std::sin(0.03 * i) + 0.005 * std::sin(0.21 * i));
    struct Case
    {
        int factor, osSat;
        double phaseFine;
        bool nulls;
    };
    for (const Case c : {Case{1, 1, 0, true}, Case{1, 2, 0, true}, Case{2, 4, 0, true}, Case{1, 1, 0.5, false}}) {
        SCOPED_TRACE(testing::Message() << c.factor << "x, OS SAT " << c.osSat << ", Phase Fine " << c.phaseFine);
        auto runner = start(c.factor, with(kPlainPaths, {{kMotionOn, 1},
                                                         {kMotionDryWetIn, 0},
                                                         {kMotionGain, -6},
                                                         {kTremoloDryWet, 0},
                                                         {kMotionPanDryWet, 0},
                                                         {kAutoPhaseAlign, 1},
                                                         {kPhaseFine, c.phaseFine},
                                                         {kWetMix, 100},
                                                         {kDryMix, 100.0 * (1.0 - g)},
                                                         {kOSSat, static_cast<double>(c.osSat)}}));
        const auto [outL, outR] = render(*runner, in);
        const double residual = rmsOf(outL, 4096, n) / rmsOf(in, 4096 - latency(), n - latency());
        if (c.nulls)
            EXPECT_LT(20.0 * std::log10(residual), -80.0);
        else
            EXPECT_GT(20.0 * std::log10(residual), -20.0);
        EXPECT_EQ(outL, outR);
        plugin->activate(false);
    }
}

// "Delay Alignment L" 10 ms and "R" 20.5 ms delay an impulse by 480 and 984 samples at
// every global oversampling factor, on the dry-only path and on the full chain.
TEST_F(TimingAndMotion, DelayAlignmentDelaysEachOutput)
{
    std::vector<float> impulse(4096, 0.0f);
    impulse[1000] = 1.0f;
    for (int factor : {1, 2, 4}) {
        for (double wetMix : {0.0, 70.0}) {
            SCOPED_TRACE(testing::Message() << factor << "x, Wet Mix " << wetMix);
            auto runner = start(factor, with(kPlainPaths, {{kDelayAlignmentL, 10}, {kDelayAlignmentR, 20.5},
                                                           {kWetMix, wetMix}, {kDryMix, 100}}));
            const auto [outL, outR] = render(*runner, impulse);
            auto peak = [](const std::vector<float>& x) {
                return static_cast<int>(std::max_element(x.begin(), x.end(), [](float a, float b) {
                                            return std::fabs(a) < std::fabs(b);
                                        }) -
                                        x.begin());
            };
            EXPECT_EQ(peak(outL), 1000 + latency() + 480);
            EXPECT_EQ(peak(outR), 1000 + latency() + 984);
            EXPECT_GT(outL[static_cast<std::size_t>(1000 + latency() + 480)], 0.5f);
            plugin->activate(false);
        }
    }
}

// The tremolo modulates a steady tone at a few hertz (4 Hz set; the rate follows the
// input's activity); the auto-pan moves the published pan position across the field.
TEST_F(TimingAndMotion, TremoloAndPanMoveTheOutput)
{
    const std::size_t n = 96000;
    std::vector<float> tone(n);
    for (std::size_t i = 0; i < n; ++i)
        tone[i] = static_cast<float>(0.2 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / kRate));
    auto runner = start(1, with(kPlainPaths, {{kMotionOn, 1}, {kMotionDryWetIn, 0}, {kTremoloDryWet, 100},
                                              {kTremoloDepth, 100}, {kTremoloRate, 4}, {kWetMix, 100},
                                              {kDryMix, 100}}));
    const auto [outL, outR] = render(*runner, tone);
    // The envelope in 5 ms steps over the last 1.5 s.
    std::vector<double> envelope;
    for (std::size_t i = 24000; i + 240 <= n; i += 240)
        envelope.push_back(rmsOf(outL, i, i + 240) * std::sqrt(2.0));
    const auto [lo, hi] = std::minmax_element(envelope.begin(), envelope.end());
    EXPECT_NEAR(*hi, 0.2, 0.01);
    EXPECT_LT(*lo, 0.2 * 0.52);   // depth at least 0.48
    const double mid = (*lo + *hi) / 2.0;
    int cycles = 0;
    for (std::size_t k = 1; k < envelope.size(); ++k)
        cycles += envelope[k - 1] < mid && envelope[k] >= mid ? 1 : 0;
    // (0.72 .. 1.62) x 4 Hz over 1.5 s
    EXPECT_GE(cycles, 4);
    EXPECT_LE(cycles, 10);
    plugin->activate(false);

    auto panning = start(1, with(kPlainPaths, {{kMotionOn, 1}, {kMotionDryWetIn, 0}, {kMotionPanDryWet, 100},
                                               {kMotionPanDepth, 100}, {kMotionPanRate, 3}, {kWetMix, 100}, {kDryMix, 0}}));
    double low = 1.0, high = 0.0;
    int publications = 0;
    render(*panning, tone, nullptr, [&](ProcessRunner& r) {
        double v = 0.0;
        if (publishedValue(r, model::kParamScopeMotionPan, v)) {
            ++publications;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    });
    EXPECT_GT(publications, 30);
    // Normalized -1..1 as 0..1: the pan swings well to both sides.
    EXPECT_LT(low, 0.25);
    EXPECT_GT(high, 0.75);
    plugin->activate(false);
}

// "Audio Trigger On" keyed by the first sidechain (FOLLOW, "Envelope Amount" +100 %):
// silent before the key, open while it plays, with the trigger envelope published.
TEST_F(TimingAndMotion, SidechainKeyOpensTheTrigger)
{
    const std::size_t n = 48000;
    std::vector<float> tone(n), key(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        tone[i] = static_cast<float>(0.1 * std::sin(0.05 * i));
        if (i >= 24000)
            key[i] = static_cast<float>(0.5 * std::sin(0.02 * i));
    }
    auto runner = start(1, with(kPlainPaths, {{kAudioTriggerOn, 1}, {kTriggerSource, 2}, {kTriggerMode, 1},
                                              {kEnvelopeAmount, 100}, {kWetMix, 0}, {kDryMix, 100}}));
    double envelope = 0.0;
    const auto [outL, outR] = render(*runner, tone, &key, [&](ProcessRunner& r) {
        publishedValue(r, model::kParamTriggerEnvelope, envelope);
    });
    EXPECT_LT(rmsOf(outL, 12000, 24000), 1e-4);
    EXPECT_NEAR(rmsOf(outL, 36000, n) / rmsOf(tone, 36000, n), 1.0, 0.02);
    EXPECT_GT(envelope, 0.9);
    plugin->activate(false);
}

// "Pan Variation" moves the pan position with each of the step shapes around "Step 16"
// (which was flat on the channel the pan reads): a steady tone's left/right balance
// with the variation on departs from the balance without it by several decibels.
TEST_F(TimingAndMotion, PanVariationStepShapesMoveThePan)
{
    const std::size_t n = 96000;
    std::vector<float> tone(n);
    for (std::size_t i = 0; i < n; ++i)
        tone[i] = static_cast<float>(0.2 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / kRate));
    // The balance in dB per 20 ms over the second half.
    auto balance = [&](bool variationOn, int algorithm) {
        auto runner = start(1, with(kPlainPaths, {{kMotionOn, 1}, {kMotionDryWetIn, 0}, {kMotionPanDryWet, 100},
                                                  {kMotionPanDepth, 100}, {kMotionPanRate, 0.01}, {kWetMix, 100}, {kDryMix, 0},
                                                  {kPanVariationOn, variationOn ? 1.0 : 0.0},
                                                  {kPanVariationFrequency, 3}, {kPanVariationDepth, 100},
                                                  {kPanVariationAlgorithm, static_cast<double>(algorithm)}}));
        const auto [outL, outR] = render(*runner, tone);
        plugin->activate(false);
        std::vector<double> db;
        for (std::size_t from = n / 2; from + 960 <= n; from += 960)
            db.push_back(20.0 * std::log10(std::max(rmsOf(outL, from, from + 960), 1e-9) /
                                           std::max(rmsOf(outR, from, from + 960), 1e-9)));
        return db;
    };
    for (int algorithm : {11, 15, 16, 17, 20}) {
        SCOPED_TRACE(testing::Message() << "Pan Variation Algorithm " << algorithm);
        const auto with = balance(true, algorithm), without = balance(false, algorithm);
        double largest = 0.0;
        for (std::size_t k = 0; k < with.size(); ++k)
            largest = std::max(largest, std::fabs(with[k] - without[k]));
        EXPECT_GT(largest, 3.0);
    }
}
