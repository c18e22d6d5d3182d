// The block loop as different hosts drive it, through the built bundle: suspend and
// resume at several rates, block sizes and oversampling factors; blocks of every size,
// including none, one sample and more than announced; silence flags; inputs left as
// they were, and in-place buffers as JUCE-based hosts pass them; process calls without
// parameter changes, events or a process context.
#include "HostDriving.h"
#include "HostedPluginFixture.h"
#include "core/ParamIds.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

class HostProcessing : public HostedPluginTest
{
protected:
    HostProcessing() : HostedPluginTest(false) {}

    // Set up, oversampling configured by message, activated, with the given settings
    // delivered in a block of no samples.
    std::unique_ptr<ProcessRunner> start(HostedPlugin& plugin, double rate, int maxBlock, int global, int saturation,
                                         const std::vector<std::pair<Vst::ParamID, double>>& settings = {})
    {
        EXPECT_EQ(plugin.setup(rate, maxBlock), kResultOk);
        EXPECT_EQ(configureOversampling(plugin, global, saturation), kResultOk);
        EXPECT_EQ(plugin.activate(true), kResultOk);
        auto runner = std::make_unique<ProcessRunner>(plugin, maxBlock);
        runner->context().sampleRate = rate;
        setPlain(*runner, settings);
        EXPECT_EQ(runner->process(nullptr, nullptr, nullptr, nullptr, 0), kResultOk);
        return runner;
    }
};

}   // namespace

// One instance suspended and resumed through a sequence of setups, with the oversampling
// changed by message while it is suspended: each resume reports the latency of its
// factors, and sounds exactly like a fresh instance set up the same way, however much it
// had processed before; a second resume sounds like the first.
TEST_F(HostProcessing, SuspendAndResumeAtRatesBlockSizesAndFactors)
{
    struct Case
    {
        double rate;
        int maxBlock;
        int global, saturation;
        uint32 latency;
    };
    const Case cases[] = {
        {44100, 64, 1, 1, 0},     {48000, 512, 2, 1, 128}, {96000, 1024, 4, 2, 144}, {192000, 4096, 8, 8, 160},
        {8000, 1, 8, 2, 136},     {384000, 333, 2, 4, 64}, {48000, 8192, 8, 1, 128}, {44100, 100, 1, 2, 64},
    };
    const auto settings = std::vector<std::pair<Vst::ParamID, double>>{{kReverbOn, 1}, {kFinishReverbOn, 1},
                                                                       {kAmbienceOn, 1}};
    auto plugin = instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, blocks of " + std::to_string(c.maxBlock) + ", " +
                     std::to_string(c.global) + "x / " + std::to_string(c.saturation) + "x");
        const StereoSignal in = vocalLikeSignal(static_cast<std::size_t>(c.rate * 0.15), c.rate);
        const std::vector<int> blocks = {c.maxBlock, 1, c.maxBlock / 3 + 1, 0, c.maxBlock};

        auto runner = start(*plugin, c.rate, c.maxBlock, c.global, c.saturation, settings);
        EXPECT_EQ(plugin->processor()->getLatencySamples(), c.latency);
        const StereoSignal first = renderBlocks(*runner, in, blocks);
        EXPECT_LT(peakOf(first), 4.0f);
        EXPECT_GT(peakOf(first), 0.05f);
        ASSERT_EQ(plugin->activate(false), kResultOk);
        ASSERT_EQ(plugin->activate(true), kResultOk);
        EXPECT_TRUE(sameOutput(renderBlocks(*runner, in, blocks), first));

        auto fresh = instance();
        auto freshRunner = start(*fresh, c.rate, c.maxBlock, c.global, c.saturation, settings);
        EXPECT_TRUE(sameOutput(renderBlocks(*freshRunner, in, blocks), first));
        ASSERT_EQ(fresh->activate(false), kResultOk);
        ASSERT_EQ(plugin->activate(false), kResultOk);
    }
}

// Blocks of no samples, of one sample, of odd sizes and of more samples than announced
// give exactly what blocks of the announced size give, at the host rate and oversampled,
// with every stage on but "Auto Phase Align" (whose delay follows each block's dry level,
// so that it depends on how the host cuts the blocks).
TEST_F(HostProcessing, EveryBlockSizeGivesTheSameSound)
{
    const double rate = 48000;
    const int maxBlock = 512;
    const StereoSignal in = vocalLikeSignal(24000, rate);
    std::vector<std::pair<Vst::ParamID, double>> settings;
    for (const auto& setting : everyStageOn())
        if (setting.first != 97)
            settings.push_back(setting);
    for (int factor : {1, 4}) {
        SCOPED_TRACE(std::to_string(factor) + "x");
        auto steady = instance();
        auto steadyRunner = start(*steady, rate, maxBlock, factor, 2, settings);
        const StereoSignal reference = renderBlocks(*steadyRunner, in, {maxBlock});
        ASSERT_LT(peakOf(reference), 16.0f);
        ASSERT_GT(peakOf(reference), 0.05f);

        auto varying = instance();
        auto varyingRunner = start(*varying, rate, maxBlock, factor, 2, settings);
        const StereoSignal out =
            renderBlocks(*varyingRunner, in, {0, 1, 1, 2, 3, 511, 512, 0, 7, 64, 1500, 1, 4096, 129, 0, 300});
        EXPECT_TRUE(sameOutput(out, reference));
    }
}

// A channel the host flags silent is silence whatever its buffer holds, on the main
// input and on a sidechain; the output's flags are cleared when it carries signal.
TEST_F(HostProcessing, SilenceFlagsAreHonoured)
{
    const int n = 256;
    const StereoSignal in = vocalLikeSignal(n * 40, 48000);
    const std::vector<float> garbage(n, std::numeric_limits<float>::quiet_NaN());
    struct Case
    {
        int32 bus;
        uint64 flags;
    };
    const Case cases[] = {{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 1}};
    // The vocal sidechain feeds the dry path and the first one keys the post compressor.
    const std::vector<std::pair<Vst::ParamID, double>> settings = {{kVocINHostAux2Source, 1}, {kPostCompOn, 1},
                                                                   {kComp1ExternalSC, 1}, {kComp2VocalOn, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bus " + std::to_string(c.bus) + ", flags " + std::to_string(c.flags));
        auto flagged = instance();
        auto zeroed = instance();
        for (auto* p : {flagged.get(), zeroed.get()})
            ASSERT_EQ(p->component()->activateBus(Vst::kAudio, Vst::kInput, c.bus, true), kResultOk);
        auto flaggedRunner = start(*flagged, 48000, n, 1, 1, settings);
        auto zeroedRunner = start(*zeroed, 48000, n, 1, 1, settings);
        std::vector<float> zeros(n, 0.0f), outL(n), outR(n), refL(n), refR(n);
        for (std::size_t pos = 0; pos < in.size(); pos += n) {
            const float* channel[2] = {in.left.data() + pos, in.right.data() + pos};
            const float* withGarbage[2], *withZeros[2];
            for (int k = 0; k < 2; ++k) {
                const bool silent = (c.flags >> k) & 1u;
                withGarbage[k] = silent ? garbage.data() : channel[k];
                withZeros[k] = silent ? zeros.data() : channel[k];
            }
            const auto run = [&](HostedPlugin& plugin, ProcessRunner& runner, const float* const* bus, float* l,
                                 float* r, uint64 flags) {
                if (c.bus == 0) {
                    runner.setSidechain(1, channel[0], channel[1]);
                    runner.setSidechain(2, channel[1], channel[0]);
                } else {
                    runner.setSidechain(c.bus, bus[0], bus[1]);
                    runner.setSidechain(3 - c.bus, channel[1], channel[0]);
                }
                const float* mainL = c.bus == 0 ? bus[0] : channel[0];
                const float* mainR = c.bus == 0 ? bus[1] : channel[1];
                Vst::HostProcessData& data = runner.data();
                data.outputs[0].silenceFlags = ~uint64{0};
                // The runner clears the flags of every input; set them after it has placed
                // the buffers, through a block of the same buffers.
                runner.process(mainL, mainR, l, r, 0);
                data.inputs[c.bus].silenceFlags = flags;
                data.numSamples = n;
                EXPECT_EQ(plugin.processor()->process(data), kResultOk);
                EXPECT_EQ(data.outputs[0].silenceFlags, 0u);
            };
            run(*flagged, *flaggedRunner, withGarbage, outL.data(), outR.data(), c.flags);
            run(*zeroed, *zeroedRunner, withZeros, refL.data(), refR.data(), 0);
            ASSERT_EQ(outL, refL) << "block at " << pos;
            ASSERT_EQ(outR, refR) << "block at " << pos;
        }
    }
}

// Inputs in separate buffers are never written; with input and output sharing the same
// channel buffers the sound is the same as with separate ones: mono and stereo, at every
// factor, with every stage on and all three sidechains playing.
TEST_F(HostProcessing, InputsAreKeptAndInPlaceBuffersSoundTheSame)
{
    const double rate = 48000;
    const int maxBlock = 256;
    const StereoSignal in = vocalLikeSignal(3600, rate);
    const StereoSignal side = vocalLikeSignal(3600, rate, 7);
    for (bool mono : {false, true})
        for (int factor : {1, 2, 4, 8}) {
            SCOPED_TRACE(std::string(mono ? "mono " : "stereo ") + std::to_string(factor) + "x");
            std::unique_ptr<HostedPlugin> plugins[2] = {instance(), instance()};
            std::unique_ptr<ProcessRunner> runners[2];
            for (int k = 0; k < 2; ++k) {
                if (mono) {
                    Vst::SpeakerArrangement ins[] = {Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo,
                                                     Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo};
                    Vst::SpeakerArrangement outs[] = {Vst::SpeakerArr::kStereo};
                    ASSERT_EQ(plugins[k]->processor()->setBusArrangements(ins, 4, outs, 1), kResultOk);
                }
                runners[k] = start(*plugins[k], rate, maxBlock, factor, 2, everyStageOn());
                for (int s = 1; s <= 3; ++s)
                    runners[k]->setSidechain(s, side.left.data(), side.right.data());
            }
            const StereoSignal keptIn = in;
            const StereoSignal keptSide = side;
            const std::vector<int> blocks = {maxBlock, 100, 1};
            const StereoSignal separate = renderBlocks(*runners[0], in, blocks);
            const StereoSignal inPlace = renderBlocks(*runners[1], in, blocks, true);
            EXPECT_TRUE(sameOutput(in, keptIn));
            EXPECT_TRUE(sameOutput(side, keptSide));
            EXPECT_TRUE(sameOutput(inPlace, separate));
            EXPECT_GT(peakOf(separate), 0.05f);
        }
}

// Hosts that pass no parameter changes, no event list or no process context, or a
// context without a usable tempo: the block is processed as with empty lists and the
// tempo the plug-in last had.
TEST_F(HostProcessing, MissingListsAndContextsAreEmpty)
{
    const double rate = 48000;
    const int n = 256;
    const StereoSignal in = vocalLikeSignal(n * 20, rate);
    // Tempo-synchronised delays, so that a wrong tempo would be heard.
    const std::vector<std::pair<Vst::ParamID, double>> synced = {{kMicroDelayL, -3}, {kMicroDelayR, -4},
                                                                 {kCloneDelayL, -2}, {kReverbOn, 1}};
    struct Case
    {
        const char* what;
        void (*change)(Vst::HostProcessData&, Vst::ProcessContext&);
    };
    const Case cases[] = {
        {"no input changes", [](Vst::HostProcessData& d, Vst::ProcessContext&) { d.inputParameterChanges = nullptr; }},
        {"no output changes", [](Vst::HostProcessData& d, Vst::ProcessContext&) { d.outputParameterChanges = nullptr; }},
        {"no events", [](Vst::HostProcessData& d, Vst::ProcessContext&) { d.inputEvents = nullptr; }},
        {"no events or changes",
         [](Vst::HostProcessData& d, Vst::ProcessContext&) {
             d.inputEvents = nullptr;
             d.inputParameterChanges = d.outputParameterChanges = nullptr;
         }},
        {"no context", [](Vst::HostProcessData& d, Vst::ProcessContext&) { d.processContext = nullptr; }},
        {"tempo not valid",
         [](Vst::HostProcessData&, Vst::ProcessContext& c) {
             c.state = 0;
             c.tempo = 60;
         }},
        {"tempo NaN", [](Vst::HostProcessData&, Vst::ProcessContext& c) { c.tempo = std::nan(""); }},
        {"tempo 0", [](Vst::HostProcessData&, Vst::ProcessContext& c) { c.tempo = 0; }},
        {"tempo negative", [](Vst::HostProcessData&, Vst::ProcessContext& c) { c.tempo = -120; }},
        {"tempo infinite",
         [](Vst::HostProcessData&, Vst::ProcessContext& c) { c.tempo = std::numeric_limits<double>::infinity(); }},
    };
    for (int factor : {1, 4}) {
        auto reference = instance();
        auto referenceRunner = start(*reference, rate, n, factor, 1, synced);
        const StereoSignal expected = renderBlocks(*referenceRunner, in, {n});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(factor) + "x");
            auto plugin = instance();
            auto runner = start(*plugin, rate, n, factor, 1, synced);
            c.change(runner->data(), runner->context());
            EXPECT_TRUE(sameOutput(renderBlocks(*runner, in, {n}), expected));
        }
    }
}
