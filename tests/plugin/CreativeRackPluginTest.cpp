// The creative rack inside the built plug-in, driven through the test host as a DAW
// drives it: the Forge layers sound at their pitch, a project saved with a formant
// setting plays it as soon as it is loaded, the Cloud's grains sound at their pitch,
// Slice Repeat's bursts follow the host's tempo and both Time Sketcher engines replay
// the past.
#include "HostedPluginFixture.h"
#include "core/ParamIds.h"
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

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kBlocks = 120;   // 0.64 s

// The Forge layers with layer 1 alone, centred and undetuned, the rack's output at full
// mix and neutral tone, and the dry path muted so that the wet chain is heard.
std::vector<std::pair<Vst::ParamID, double>> forgeLayer(double pitch, double formant)
{
    return {{kForgeLayersOn, 1}, {kForgeLayer1Pitch, pitch}, {kForgeLayer1Detune, 0}, {kForgeLayer1LR, 0},
            {kForgeLayer1Level, 100}, {kForgeLayer2Level, 0}, {kForgeLayer3Level, 0}, {kDozizOvadaMix, 100},
            {kDozizOvadaTone, 50}, {kDozizOvadaMovement, 0}, {kDryMix, 0}, {kLayersFormant, formant}};
}

// The group on ("DOZIZ OVADA On") with the same output stage, and more settings.
std::vector<std::pair<Vst::ParamID, double>> creativeGroup(std::vector<std::pair<Vst::ParamID, double>> more)
{
    more.insert(more.begin(), {{kDozizOvadaOn, 1}, {kDozizOvadaMix, 100}, {kDozizOvadaTone, 50},
                               {kDozizOvadaMovement, 0}, {kDryMix, 0}});
    return more;
}

class CreativeRackPlugin : public HostedPluginTest
{
protected:
    CreativeRackPlugin() : HostedPluginTest(false) {}

    // Plays `input` (whole blocks) at the host tempo; the settings go with the first
    // block (or were loaded).
    std::vector<float> play(HostedPlugin& plugin, const std::vector<float>& input,
                            const std::vector<std::pair<Vst::ParamID, double>>& settings = {}, double tempo = 120.0)
    {
        EXPECT_EQ(plugin.setup(kRate, kBlock), kResultOk);
        EXPECT_EQ(plugin.activate(true), kResultOk);
        ProcessRunner runner(plugin, kBlock);
        runner.setTempo(tempo);
        for (auto [id, plain] : settings)
            runner.setParameter(id, model::toNormalized(id, plain));
        std::vector<float> left(input.size()), right(input.size());
        for (std::size_t pos = 0; pos < input.size(); pos += kBlock)
            EXPECT_EQ(runner.process(input.data() + pos, input.data() + pos, left.data() + pos, right.data() + pos,
                                     kBlock),
                      kResultOk);
        EXPECT_EQ(plugin.activate(false), kResultOk);
        return left;
    }
};

double bandPower(const std::vector<float>& x, double fromHz, double toHz)
{
    const std::size_t n = 16384;
    const auto spectrum = testsupport::amplitudeSpectrum(x.data() + x.size() - n, n);
    const double bin = kRate / static_cast<double>(n);
    return testsupport::bandPower(spectrum, static_cast<std::size_t>(fromHz / bin), static_cast<std::size_t>(toHz / bin));
}

}   // namespace

// A layer an octave up puts the octave of the input on the output; switched off, the
// octave is not there.
TEST_F(CreativeRackPlugin, ForgeLayerSoundsAtItsPitch)
{
    const auto input = testsupport::makeSine(300.0, kRate, kBlock * kBlocks, 0.1);
    auto on = instance();
    auto settings = forgeLayer(12, 0);
    const auto pitched = play(*on, input, settings);
    auto off = instance();
    settings.front().second = 0;   // "Forge Layers On" off
    const auto plain = play(*off, input, settings);

    const double octaveOn = bandPower(pitched, 580, 620), octaveOff = bandPower(plain, 580, 620);
    EXPECT_GT(octaveOn, 1e-5);
    EXPECT_GT(testsupport::toDb(std::sqrt(octaveOn / std::max(octaveOff, 1e-30))), 30.0);
}

// A project saved with "Layers Formant" at +12 semitones and loaded into a new instance
// sounds as the instance that was set by hand, from the first block: the formants are
// not lost when the loaded project's activation resets the engine.
TEST_F(CreativeRackPlugin, LoadedProjectPlaysItsFormantSetting)
{
    std::vector<float> noise(kBlock * kBlocks);
    std::uint32_t s = 0x1234567u;
    for (float& x : noise) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        x = 0.1f * (static_cast<float>(s) / 4294967296.0f - 0.5f);
    }
    auto byHand = instance();
    const auto handOutput = play(*byHand, noise, forgeLayer(0, 12));

    auto stream = owned(new MemoryStream());
    ASSERT_EQ(byHand->component()->getState(stream), kResultOk);
    auto loaded = instance();
    stream->pos = 0;
    ASSERT_EQ(loaded->component()->setState(stream), kResultOk);
    const auto loadedOutput = play(*loaded, noise);

    auto neutral = instance();
    const auto neutralOutput = play(*neutral, noise, forgeLayer(0, 0));

    // The formant shift moves energy out of the band of the top formant and into the
    // band an octave above it.
    const double shifted = bandPower(loadedOutput, 6600, 7000) / bandPower(loadedOutput, 3300, 3500);
    const double plain = bandPower(neutralOutput, 6600, 7000) / bandPower(neutralOutput, 3300, 3500);
    EXPECT_GT(testsupport::toDb(std::sqrt(shifted / plain)), 2.0);
    double largest = 0.0;
    for (std::size_t i = 0; i < noise.size(); ++i)
        largest = std::max(largest, static_cast<double>(std::fabs(loadedOutput[i] - handOutput[i])));
    EXPECT_LT(largest, 1e-6);
}

// The Cloud an octave up puts the octave of the input on the output; switched off, the
// octave is not there; at its own pitch the Cloud plays the input's frequency.
TEST_F(CreativeRackPlugin, CloudSoundsAtItsPitch)
{
    const auto input = testsupport::makeSine(300.0, kRate, kBlock * kBlocks, 0.2);
    // Cloud at full mix and level, without spray or jitter, switched on or off.
    const auto cloud = [](double on, double pitch) {
        return creativeGroup({{kCloudEngineOn, on}, {kCloudMix, 100}, {kCloudLevel, 100}, {kCloudPitch, pitch},
                              {kCloudSpray, 0}, {kCloudJitter, 0}});
    };
    const auto pitched = play(*instance(), input, cloud(1, 12));
    const auto off = play(*instance(), input, cloud(0, 12));
    const auto unity = play(*instance(), input, cloud(1, 0));
    const double octaveOn = bandPower(pitched, 580, 620), octaveOff = bandPower(off, 580, 620);
    EXPECT_GT(octaveOn, 1e-5);
    EXPECT_GT(testsupport::toDb(std::sqrt(octaveOn / std::max(octaveOff, 1e-30))), 30.0);
    EXPECT_GT(bandPower(unity, 290, 310), 10.0 * bandPower(unity, 580, 620));
}

// With "Slice Tempo Sync" at 1/16 (a quarter beat), a burst starts every 60 / tempo / 4
// seconds at the host's tempo: 125 ms at 120 bpm, 166.7 ms at 90.
TEST_F(CreativeRackPlugin, SliceBurstsFollowTheHostTempo)
{
    std::vector<float> noise(kBlock * 375);   // 2 s
    std::uint32_t s = 0x5EED1234u;
    for (float& x : noise) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        x = 0.3f * (static_cast<float>(s) / 4294967296.0f - 0.5f);
    }
    // One voice per burst playing one 15 ms slice, fully gated, without scatter or delay.
    const auto slice = creativeGroup({{kSliceRepeatOn, 1}, {kSliceTempoSync, 1}, {kSliceStutter, 5}, {kSliceLength, 15},
                                      {kSliceGrainSize, 15}, {kSliceRepeat, 1}, {kSliceHold, 0}, {kSliceDensity, 0},
                                      {kSliceScatter, 0}, {kSliceDelay, 0}, {kSliceMix, 100}, {kSliceLevel, 100},
                                      {kSliceGate, 100}});
    for (double tempo : {120.0, 90.0}) {
        SCOPED_TRACE(tempo);
        const auto out = play(*instance(), noise, slice, tempo);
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

// Each Time Sketcher engine, at its default settings with the rack's output at full mix
// and the dry path muted, re-reads the past: a 0.4 s tone comes back after it has ended,
// where the plug-in with the engine switched off is silent. The type-1 grains read up to
// about three seconds back; the type-2 voices start just behind the input and drift
// back slowly.
TEST_F(CreativeRackPlugin, TimeSketcherEnginesReplayThePast)
{
    struct Case
    {
        const char* name;
        Vst::ParamID on;
        double fromSeconds, toSeconds;   // where the replay is measured
    };
    const std::size_t length = static_cast<std::size_t>(4.0 * kRate) / kBlock * kBlock;
    std::vector<float> input(length, 0.0f);
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.4 * kRate); ++i)
        input[i] = static_cast<float>(0.3 * std::sin(testsupport::kTwoPi * 500.0 * static_cast<double>(i) / kRate));
    for (const Case& c : {Case{"Time Sketcher", 255, 1.5, 3.0}, Case{"Time Scatter Type 2", 6092, 0.45, 0.6}}) {
        SCOPED_TRACE(c.name);
        const auto replayed = play(*instance(), input, creativeGroup({{c.on, 1}, {kTimeSketcherMix, 100},
                                                                                 {kTimeSketcherLevel, 100}}));
        const auto silent = play(*instance(), input, creativeGroup({{c.on, 0}, {kTimeSketcherMix, 100},
                                                                               {kTimeSketcherLevel, 100}}));
        const auto from = static_cast<std::size_t>(c.fromSeconds * kRate), to = static_cast<std::size_t>(c.toSeconds * kRate);
        const double level = testsupport::rms(replayed.data() + from, to - from);
        const double without = testsupport::rms(silent.data() + from, to - from);
        EXPECT_GT(level, 0.005);
        EXPECT_GT(testsupport::toDb(level / std::max(without, 1e-12)), 30.0);
    }
}

// The Time Sketcher (type 1) at its defaults keeps the pitch of what it replays: its
// grains read the history at the recording's speed plus their own forward sweep while
// the period oscillator moves where the next grains start, so the strongest partial of
// a 440 Hz tone stays between 400 and 1000 Hz (about 900 Hz: the sweep of "Time
// Sketcher Forward" 50 %; sounding grains that followed the moving read centre would put
// it near 9 kHz), and "Time Sketcher Pitch" moves it by its semitones.
TEST_F(CreativeRackPlugin, TimeSketcherPlaysAtItsPitch)
{
    const std::size_t length = static_cast<std::size_t>(5.0 * kRate) / kBlock * kBlock;
    const auto input = testsupport::makeSine(440.0, kRate, length, 0.2);
    const std::size_t window = 65536;   // the last 1.4 s
    // The engine's output alone: the spatial stage (and its doublers) off.
    auto strongestPartial = [&](double semitones) {
        const auto out =
            play(*instance(), input, creativeGroup({{kSpatialOn, 0}, {kTimeSketcherOn, 1}, {kTimeSketcherMix, 100},
                                                    {kTimeSketcherLevel, 100}, {kTimeSketcherPitch, semitones}}));
        return testsupport::peakFrequency(out.data() + out.size() - window, window, kRate);
    };
    const double unshifted = strongestPartial(0);
    EXPECT_GE(unshifted, 400.0);
    EXPECT_LE(unshifted, 1000.0);
    for (double semitones : {12.0, -12.0}) {
        SCOPED_TRACE(testing::Message() << "Time Sketcher Pitch " << semitones);
        EXPECT_NEAR(testsupport::centsBetween(strongestPartial(semitones), unshifted), 100.0 * semitones, 50.0);
    }
}
