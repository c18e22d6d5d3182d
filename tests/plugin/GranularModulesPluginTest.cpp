// The Cloud and Slice Repeat engines inside the built plug-in, driven through the test
// host as a DAW drives it: the Cloud's grains sound at their pitch, and Slice Repeat's
// bursts follow the host's tempo.
#include "host/PluginHost.h"

#include "core/ParamConversion.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

using Settings = std::vector<std::pair<Vst::ParamID, double>>;

// The creative group on at full mix with a neutral tone and no movement, and the dry
// path muted, so that the wet chain is heard.
Settings creativeGroup(Settings more)
{
    Settings s = {{400, 1}, {58, 100}, {208, 50}, {140, 0}, {189, 0}};
    s.insert(s.end(), more.begin(), more.end());
    return s;
}

class GranularModulesPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = PluginModule::load(defaultBundlePath(), error);
        ASSERT_TRUE(module) << error;
    }

    // Plays `input` through a new instance at the host tempo; the settings go with the
    // first block. Returns the left output.
    std::vector<float> play(const std::vector<float>& input, const Settings& settings, double tempo = 120.0)
    {
        auto plugin = HostedPlugin::create(*module, error);
        EXPECT_TRUE(plugin) << error;
        if (!plugin)
            return {};
        EXPECT_EQ(plugin->setup(kRate, kBlock), kResultOk);
        EXPECT_EQ(plugin->activate(true), kResultOk);
        ProcessRunner runner(*plugin, kBlock);
        runner.setTempo(tempo);
        for (auto [id, plain] : settings)
            runner.setParameter(id, model::toNormalized(id, plain));
        std::vector<float> left(input.size()), right(input.size());
        for (std::size_t pos = 0; pos + kBlock <= input.size(); pos += kBlock)
            EXPECT_EQ(runner.process(input.data() + pos, input.data() + pos, left.data() + pos, right.data() + pos,
                                     kBlock),
                      kResultOk);
        EXPECT_EQ(plugin->activate(false), kResultOk);
        return left;
    }

    std::string error;
    std::unique_ptr<PluginModule> module;
};

double bandPower(const std::vector<float>& x, double fromHz, double toHz)
{
    const std::size_t n = 32768;
    const auto spectrum = testsupport::amplitudeSpectrum(x.data() + x.size() - n, n);
    const double bin = kRate / static_cast<double>(n);
    return testsupport::bandPower(spectrum, static_cast<std::size_t>(fromHz / bin), static_cast<std::size_t>(toHz / bin));
}

}   // namespace

// The Cloud an octave up puts the octave of the input on the output; switched off, the
// octave is not there.
TEST_F(GranularModulesPlugin, CloudSoundsAtItsPitch)
{
    const auto input = testsupport::makeSine(300.0, kRate, 48000, 0.2);
    // Cloud at full mix and level, without spray or jitter, switched on or off.
    const auto cloud = [](double on, double pitch) {
        return creativeGroup({{101, on}, {102, 100}, {230, 100}, {110, pitch}, {156, 0}, {109, 0}});
    };
    const auto pitched = play(input, cloud(1, 12));
    const auto off = play(input, cloud(0, 12));
    const auto unity = play(input, cloud(1, 0));
    const double octaveOn = bandPower(pitched, 580, 620), octaveOff = bandPower(off, 580, 620);
    EXPECT_GT(octaveOn, 1e-5);
    EXPECT_GT(testsupport::toDb(std::sqrt(octaveOn / std::max(octaveOff, 1e-30))), 30.0);
    // At its own pitch (0 semitones) the Cloud plays the input's frequency, not the octave.
    EXPECT_GT(bandPower(unity, 290, 310), 10.0 * bandPower(unity, 580, 620));
}

// With "Slice Tempo Sync" at 1/16 (a quarter beat), a burst starts every 60 / tempo / 4
// seconds at the host's tempo: 6000 samples at 120 bpm, 8000 at 90.
TEST_F(GranularModulesPlugin, SliceBurstsFollowTheHostTempo)
{
    std::vector<float> noise(96000);
    std::uint32_t s = 0x5EED1234u;
    for (float& x : noise) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        x = 0.3f * (static_cast<float>(s) / 4294967296.0f - 0.5f);
    }
    const Settings slice = {{231, 1},  {6091, 1}, {236, 5},  {404, 15},  {67, 15},  {198, 1},  {418, 0},
                            {406, 0},  {234, 0},  {405, 0},  {414, 100}, {408, 100}, {235, 100}};
    for (double tempo : {120.0, 90.0}) {
        SCOPED_TRACE(tempo);
        const auto out = play(noise, creativeGroup(slice), tempo);
        // Burst onsets: where the 1 ms level first rises above half its peak.
        std::vector<double> level(out.size() / 48);
        for (std::size_t k = 0; k < level.size(); ++k)
            level[k] = testsupport::rms(out.data() + 48 * k, 48);
        const double peak = *std::max_element(level.begin(), level.end());
        ASSERT_GT(peak, 1e-3);
        std::vector<double> onsets;
        for (std::size_t k = 1; k < level.size(); ++k)
            if (level[k] > 0.5 * peak && level[k - 1] <= 0.5 * peak)
                onsets.push_back(static_cast<double>(k));
        ASSERT_GE(onsets.size(), 8u);
        const double periodMs = 60000.0 / tempo / 4.0;
        for (std::size_t k = 1; k < onsets.size(); ++k)
            EXPECT_NEAR(onsets[k] - onsets[k - 1], periodMs, 1.0) << k;
    }
}
