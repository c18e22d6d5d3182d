// The engine inside the real plug-in under hostile input and extreme but legal settings:
// every parameter at its minimum and maximum, all at once, and random sets, with NaN,
// infinities, denormals and huge values on the main input and all three sidechains.
// Nothing non-finite may reach the output, the output stays bounded, and the plug-in
// sounds normal again afterwards.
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

class EngineRobustness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = PluginModule::load(defaultBundlePath(), error);
        ASSERT_TRUE(module) << error;
        plugin = HostedPlugin::create(*module, error);
        ASSERT_TRUE(plugin) << error;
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

    std::string error;
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<HostedPlugin> plugin;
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
        {2, 100},  {3, 100},  {4, 100},  {5, 100},  {228, 100}, {6043, 1}, {441, 1},  {442, 1},  {6021, 1},
        {6022, 1}, {100, 1},  {92, 100}, {30, 100}, {31, 15},   {32, 30},  {35, 100}, {20, 100}, {238, 100},
        {226, 120}, {6047, 60}, {6049, 100}, {227, 200}, {224, 150}, {225, 150}, {395, 18}, {25, 100}, {26, 100},
        {10, 150}, {11, 150}, {8, 120}, {9, -120}, {18, 100}, {19, -100}, {23, 100}, {24, -100}};
    for (const auto& [id, plain] : deepest)
        runner->setParameter(id, model::toNormalized(id, plain));
    for (int algorithm = 1; algorithm <= 10; ++algorithm) {
        runner->setParameter(201, model::toNormalized(201, algorithm));
        runner->setParameter(239, model::toNormalized(239, algorithm + 10 * (algorithm % 2)));
        runner->setParameter(82, algorithm % 2 ? 1.0 : 0.0);
        runner->setParameter(6117, algorithm % 3 == 0 ? 1.0 : 0.0);
        // The longest times: 1/1 at the slowest tempo on every voice, or the longest
        // millisecond settings.
        for (std::uint32_t id : {6u, 7u, 12u, 13u, 16u, 17u, 21u, 22u})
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
        {400, 1},   {58, 100},  {101, 1},   {102, 100},  {230, 150},  {66, 75},   {6078, 100}, {6077, 100},
        {103, 650}, {104, 100}, {199, 120}, {59, 100},   {393, 36},   {6079, 2},  {110, 36},   {240, 24},
        {6080, 24}, {6081, -24}, {156, 100}, {109, 100}, {242, 2000}, {241, 500}, {6083, 150}, {6084, 150},
        {6085, 150}, {231, 1},  {415, 95},  {198, 16},   {406, 100},  {411, 80},  {404, 2000}, {67, 6000},
        {407, 24},  {408, 150}, {414, 100}, {409, 4000}, {418, 2000}, {234, 100}, {405, 2000}, {417, 1000}};
    for (const auto& [id, plain] : extremes)
        runner->setParameter(id, model::toNormalized(id, plain));
    for (int b = 0; b < 560; ++b) {
        const int phase = b / 80;   // a new combination every 80 blocks
        runner->setParameter(6076, phase % 2 ? 1.0 : 0.0);    // Cloud History Freeze
        runner->setParameter(6117, phase % 3 == 1 ? 1.0 : 0.0);   // Lo-CPU
        runner->setParameter(82, phase % 3 == 2 ? 1.0 : 0.0);     // Low Latency Mode
        runner->setParameter(6091, phase % 2 ? 0.0 : 1.0);        // Slice Tempo Sync
        runner->setParameter(236, phase % 2 ? 1.0 : 0.0);         // Slice Stutter: 4 or 1/32 beats
        runner->setParameter(113, phase == 5 ? 1.0 : 0.0);        // Cloud Reverse
        runner->setTempo(phase % 2 ? 20.0 : 999.0);
        ASSERT_TRUE(block(*runner, 4.0f)) << "block " << b;
    }
    expectCleanToneAfterwards(*runner);
}
