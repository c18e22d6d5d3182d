// The Voices synth inside the built plug-in, driven through the test host as a DAW drives
// it: a sung phrase (the vowel /a/ with vibrato, 20 cents sharp) with "Voices On" plays
// the voices at the auto-tuned note, and a key on the first sidechain bus ducks them.
#include "HostedPluginFixture.h"
#include "core/ParamIds.h"
#include "host/PluginHost.h"

#include "core/ParamConversion.h"
#include "support/SignalAnalysis.h"
#include "support/VocalSignals.h"

#include <gtest/gtest.h>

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

// The voices at their defaults (voice 1 an octave down, 2 at the note, 3 an octave up,
// sines at 60 %, detuned by 4 cents, auto-tune 100 %) through the rack at full mix, the
// dry path muted.
std::vector<std::pair<Vst::ParamID, double>> voicesOn(bool on)
{
    return {{kVoicesOn, on ? 1.0 : 0.0}, {kDozizOvadaMix, 100}, {kDozizOvadaMovement, 0}, {kDryMix, 0}};
}

class VoicesSynthPlugin : public HostedPluginTest
{
protected:
    VoicesSynthPlugin() : HostedPluginTest(false) {}

    void SetUp() override
    {
        HostedPluginTest::SetUp();
        if (HasFatalFailure())
            return;
        // A3, 20 cents sharp, with vibrato.
        const double sung = 220.0 * std::exp2(20.0 / 1200.0);
        input = testsupport::singPhrase({{sung, 2.0}}, kRate).samples;
        input.resize(input.size() / kBlock * kBlock);
    }

    // Plays the input; the settings go with the first block; `key` (if given) plays on
    // the first sidechain bus.
    std::vector<float> play(const std::vector<std::pair<Vst::ParamID, double>>& settings,
                            const std::vector<float>* key = nullptr)
    {
        auto plugin = HostedPlugin::create(*module, error);
        EXPECT_TRUE(plugin) << error;
        EXPECT_EQ(plugin->setup(kRate, kBlock), kResultOk);
        EXPECT_EQ(plugin->activate(true), kResultOk);
        ProcessRunner runner(*plugin, kBlock);
        for (auto [id, plain] : settings)
            runner.setParameter(id, model::toNormalized(id, plain));
        std::vector<float> left(input.size()), right(input.size());
        for (std::size_t pos = 0; pos < input.size(); pos += kBlock) {
            if (key)
                runner.setSidechain(1, key->data() + pos, key->data() + pos);
            EXPECT_EQ(runner.process(input.data() + pos, input.data() + pos, left.data() + pos, right.data() + pos,
                                     kBlock),
                      kResultOk);
        }
        EXPECT_EQ(plugin->activate(false), kResultOk);
        return left;
    }

    std::vector<float> input;
};

// Amplitude and frequency of the strongest component between 100 and 120 Hz (only the
// voice an octave down puts anything there) over [from, to) seconds.
struct Component
{
    double amplitude;
    double hz;
};

Component octaveDown(const std::vector<float>& x, double from, double to)
{
    const auto a = static_cast<std::size_t>(from * kRate), n = static_cast<std::size_t>((to - from) * kRate);
    const auto amp = testsupport::amplitudeSpectrum(x.data() + a, n);
    const double bin = kRate / static_cast<double>(n);
    auto best = static_cast<std::size_t>(100.0 / bin);
    for (auto k = best; k < static_cast<std::size_t>(120.0 / bin); ++k)
        if (amp[k] > amp[best])
            best = k;
    const double l = std::log(amp[best - 1]), c = std::log(amp[best]), r = std::log(amp[best + 1]);
    const double offset = 0.5 * (l - r) / (l - 2.0 * c + r);
    return {amp[best], (static_cast<double>(best) + offset) * bin};
}

}   // namespace

// With "Voices On" the voice an octave down sounds at exactly the auto-tuned note (A2,
// plus the voice's 4 cents of detune), steady through the singer's vibrato; off, there
// is nothing there.
TEST_F(VoicesSynthPlugin, PlaysTheSungNoteOnTheScale)
{
    const auto on = play(voicesOn(true));
    const auto off = play(voicesOn(false));
    const Component voice = octaveDown(on, 0.6, 2.0);
    const Component nothing = octaveDown(off, 0.6, 2.0);
    EXPECT_GT(voice.amplitude, 0.01);
    EXPECT_GT(testsupport::toDb(voice.amplitude / nothing.amplitude), 40.0);
    EXPECT_NEAR(testsupport::centsBetween(voice.hz, 110.0 * std::exp2(4.0 / 1200.0)), 0.0, 1.5);
}

// "Voices V117 Sidechain On" at depth 100 %: a loud key on "Comp1 Sidechain" from 1.2 s
// on silences the voices.
TEST_F(VoicesSynthPlugin, SidechainKeyDucksTheVoices)
{
    std::vector<float> key(input.size(), 0.0f);
    for (auto i = static_cast<std::size_t>(1.2 * kRate); i < key.size(); ++i)
        key[i] = 0.8f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    auto settings = voicesOn(true);
    settings.insert(settings.end(), {{kVoicesV117SidechainOn, 1}, {kVoicesV117SidechainDepth, 100}});
    const auto out = play(settings, &key);
    const double before = octaveDown(out, 0.6, 1.2).amplitude;
    const double ducked = octaveDown(out, 1.4, 2.0).amplitude;
    EXPECT_GT(before, 0.01);
    EXPECT_LT(testsupport::toDb(ducked / before), -20.0);
}
