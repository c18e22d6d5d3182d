// The audio processor through the built bundle, driven as a DAW drives it: buses and
// setups a host may ask for, the block loop's handling of parameter queues, inputs,
// sidechains and odd buffers, latency per oversampling factor, and the floating-point
// guard around the engine.
#include "HostedPluginFixture.h"
#include "core/DisplayParamIds.h"
#include "host/PluginHost.h"
#include "HostDriving.h"

#include "core/ParamConversion.h"

#include "core/ParamIds.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

std::vector<float> testSignal(std::size_t n, double frequency = 0.013)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.4 * std::sin(frequency * static_cast<double>(i)) +
                                  0.2 * std::sin(0.31 * static_cast<double>(i)));
    return x;
}

int peakIndex(const std::vector<float>& x)
{
    return static_cast<int>(
        std::max_element(x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) - x.begin());
}

float peakOf(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

class ProcessorTest : public HostedPluginTest
{
protected:
    Vst::IAudioProcessor& processor() { return *plugin->processor(); }

    // setupProcessing, activation and a runner for blocks of up to maxBlock samples.
    std::unique_ptr<ProcessRunner> start(double rate, int maxBlock, HostedPlugin* instance = nullptr)
    {
        HostedPlugin& p = instance ? *instance : *plugin;
        EXPECT_EQ(p.setup(rate, maxBlock), kResultOk);
        EXPECT_EQ(p.activate(true), kResultOk);
        auto runner = std::make_unique<ProcessRunner>(p, maxBlock);
        runner->context().sampleRate = rate;
        return runner;
    }

    // Parameter changes delivered as a DAW does outside playback: a block of no samples.
    static void sendParameters(ProcessRunner& runner, std::initializer_list<std::pair<Vst::ParamID, double>> values)
    {
        for (auto [id, normalized] : values)
            runner.setParameter(id, normalized);
        EXPECT_EQ(runner.process(nullptr, nullptr, nullptr, nullptr, 0), kResultOk);
    }

    // Deactivation and activation, as after a latency change.
    static void restart(HostedPlugin& p)
    {
        ASSERT_EQ(p.activate(false), kResultOk);
        ASSERT_EQ(p.activate(true), kResultOk);
    }

    // Runs a signal (the same on both channels unless right is given) through the
    // runner in blocks; returns the left output, and the right one when asked.
    static std::vector<float> render(ProcessRunner& runner, const std::vector<float>& left, int block,
                                     const std::vector<float>* right = nullptr, std::vector<float>* outRight = nullptr)
    {
        std::vector<float> outL(left.size()), outR(left.size());
        for (std::size_t s = 0; s < left.size(); s += static_cast<std::size_t>(block)) {
            const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), left.size() - s));
            const float* inR = right ? right->data() + s : left.data() + s;
            EXPECT_EQ(runner.process(left.data() + s, inR, outL.data() + s, outR.data() + s, n), kResultOk);
        }
        if (outRight)
            *outRight = outR;
        return outL;
    }
};

}   // namespace

TEST_F(ProcessorTest, AcceptsStereoOrMonoInputsAndOnlyAStereoOutput)
{
    using namespace Vst::SpeakerArr;
    struct Case { std::vector<Vst::SpeakerArrangement> ins, outs; bool accepted; };
    const Case cases[] = {
        {{kStereo}, {kStereo}, true},
        {{kMono, kMono, kStereo, kMono}, {kStereo}, true},
        {{}, {kStereo}, true},
        {{kStereo, kStereo, kStereo, kStereo, kStereo}, {kStereo}, false},
        {{kStereo}, {kMono}, false},
        {{kStereo}, {kStereo, kStereo}, false},
        {{kStereo}, {}, false},
        {{k51}, {kStereo}, false},
        {{kStereo, k30Cine}, {kStereo}, false},
    };
    for (const Case& c : cases) {
        auto ins = c.ins;
        auto outs = c.outs;
        Vst::SpeakerArrangement before = 0;
        processor().getBusArrangement(Vst::kInput, 0, before);
        const tresult result = processor().setBusArrangements(ins.data(), static_cast<int32>(ins.size()),
                                                              outs.data(), static_cast<int32>(outs.size()));
        EXPECT_EQ(result == kResultOk, c.accepted) << ins.size() << " inputs, " << outs.size() << " outputs";
        Vst::SpeakerArrangement after = 0;
        processor().getBusArrangement(Vst::kInput, 0, after);
        EXPECT_EQ(after, c.accepted && !ins.empty() ? ins[0] : before);
    }
}

TEST_F(ProcessorTest, SetupIsValidated)
{
    EXPECT_EQ(processor().canProcessSampleSize(Vst::kSample32), kResultTrue);
    EXPECT_EQ(processor().canProcessSampleSize(Vst::kSample64), kResultFalse);
    struct Case { double rate; int block; int size; bool accepted; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {7999, 512, Vst::kSample32, false},   {384000.5, 512, Vst::kSample32, false}, {nan, 512, Vst::kSample32, false},
        {inf, 512, Vst::kSample32, false},    {-48000, 512, Vst::kSample32, false},   {48000, 0, Vst::kSample32, false},
        {48000, -5, Vst::kSample32, false},   {48000, 512, Vst::kSample64, false},    {8000, 1, Vst::kSample32, true},
        {384000, 8192, Vst::kSample32, true}, {44100, 512, Vst::kSample32, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plugin->setup(c.rate, c.block, c.size) == kResultOk, c.accepted)
            << c.rate << " Hz, block " << c.block << ", sample size " << c.size;
}

TEST_F(ProcessorTest, ProcessBeforeSetupGivesSilence)
{
    ProcessRunner runner(*plugin, 256);
    std::vector<float> in(256, 0.5f), outL(256, 7.0f), outR(256, 7.0f);
    EXPECT_EQ(runner.process(in.data(), in.data(), outL.data(), outR.data(), 256), kResultFalse);
    EXPECT_EQ(peakOf(outL), 0.0f);
    EXPECT_EQ(peakOf(outR), 0.0f);
    EXPECT_EQ(runner.data().outputs[0].silenceFlags, 3u);
}

TEST_F(ProcessorTest, ReportsAnInfiniteTail)
{
    EXPECT_EQ(processor().getTailSamples(), Vst::kInfiniteTail);
}

// At every factor pair the reported latency is the delay audio actually takes, and the
// level is kept.
TEST_F(ProcessorTest, LatencyPerOversamplingFactor)
{
    struct Case { double rate; int global; int saturation; uint32 latency; };
    const Case cases[] = {{48000, 1, 1, 0},   {48000, 2, 1, 128}, {48000, 4, 1, 128}, {48000, 8, 1, 128},
                          {48000, 1, 2, 64},  {48000, 2, 2, 160}, {48000, 4, 2, 144}, {48000, 8, 8, 136},
                          {96000, 8, 2, 144}, {192000, 8, 1, 128}, {384000, 8, 2, 64}, {44100, 4, 4, 144}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.global) + "x, saturation " +
                     std::to_string(c.saturation) + "x");
        auto runner = start(c.rate, 512);
        sendParameters(*runner, {{kOSGlobal, model::toNormalized(kOSGlobal, c.global)},
                                 {kOSSat, model::toNormalized(kOSSat, c.saturation)},
                                 {kMicroOn, 0.0}});
        restart(*plugin);
        EXPECT_EQ(processor().getLatencySamples(), c.latency);

        std::vector<float> impulse(2048, 0.0f);
        impulse[100] = 1.0f;
        const std::vector<float> out = render(*runner, impulse, 512);
        EXPECT_EQ(peakIndex(out), 100 + static_cast<int>(c.latency));
        double sum = 0.0;
        for (float v : out)
            sum += v;
        EXPECT_NEAR(sum, 1.0, 1e-4);
        ASSERT_EQ(plugin->activate(false), kResultOk);
    }
}

TEST_F(ProcessorTest, OversamplingChangesTakeEffectOnlyAtActivation)
{
    auto runner = start(48000, 512);
    sendParameters(*runner, {{kMicroOn, 0.0}});   // the impulse passes the dry path alone
    std::vector<float> impulse(1024, 0.0f);
    impulse[50] = 1.0f;

    runner->setParameter(kOSGlobal, 1.0);   // 8x
    runner->setParameter(kOSSat, 1.0);      // 8x
    const std::vector<float> during = render(*runner, impulse, 512);
    EXPECT_EQ(processor().getLatencySamples(), 0u);
    EXPECT_EQ(during, impulse);   // still the untouched 1x path
    EXPECT_EQ(render(*runner, impulse, 512), impulse);

    restart(*plugin);
    EXPECT_EQ(processor().getLatencySamples(), 136u);
    EXPECT_EQ(peakIndex(render(*runner, impulse, 512)), 50 + 136);
}

// Only the last point of a queue counts, for the whole block from its start.
TEST_F(ProcessorTest, LastPointOfAQueueSetsTheParameterForTheBlock)
{
    auto runner = start(48000, 4800);
    sendParameters(*runner, {{kMicroOn, 0.0}});
    const std::vector<float> ones(4800, 1.0f);
    runner->setParameter(kDryMix, 0.2, 0);
    runner->setParameter(kDryMix, 0.9, 100);
    const std::vector<float> out = render(*runner, ones, 4800);
    EXPECT_GE(*std::min_element(out.begin(), out.end()), 0.9f - 1e-6f);   // never heads for 0.2
    EXPECT_LT(out[50], 1.0f);                                              // moves from the block's start
    EXPECT_NEAR(out.back(), 0.9f, 1e-5f);
}

TEST_F(ProcessorTest, NonFiniteAndForeignValuesChangeNothing)
{
    auto runner = start(48000, 1024);
    const std::vector<float> ones(1024, 1.0f);
    sendParameters(*runner, {{kDryMix, 0.5}, {kMicroOn, 0.0}});
    EXPECT_NEAR(render(*runner, ones, 1024).back(), 0.5f, 1e-6f);

    runner->setParameter(kDryMix, std::numeric_limits<double>::quiet_NaN());
    runner->setParameter(model::kParamInputAudible, 1.0);   // a display parameter
    runner->setParameter(7000, 0.0);          // no parameter at all
    runner->setParameter(0xFFFFFFFFu, 0.0);
    const std::vector<float> out = render(*runner, ones, 1024);
    for (float v : out)
        ASSERT_NEAR(v, 0.5f, 1e-6f);
}

TEST_F(ProcessorTest, MonoInputSoundsLikeTheSameSignalOnBothChannels)
{
    auto second = HostedPlugin::create(*module, error);
    ASSERT_TRUE(second) << error;
    Vst::SpeakerArrangement monoIn[] = {Vst::SpeakerArr::kMono}, stereoOut[] = {Vst::SpeakerArr::kStereo};
    ASSERT_EQ(second->processor()->setBusArrangements(monoIn, 1, stereoOut, 1), kResultOk);

    const std::vector<float> signal = testSignal(3000);
    for (int factor : {1, 4}) {
        SCOPED_TRACE(std::to_string(factor) + "x");
        auto stereo = start(48000, 256);
        auto mono = start(48000, 256, second.get());
        ASSERT_EQ(mono->data().inputs[0].numChannels, 1);
        for (auto* p : {plugin.get(), second.get()}) {
            auto& runner = p == plugin.get() ? *stereo : *mono;
            sendParameters(runner, {{kOSGlobal, model::toNormalized(kOSGlobal, factor)}});
            restart(*p);
        }
        std::vector<float> stereoR, monoR;
        const std::vector<float> stereoL = render(*stereo, signal, 256, &signal, &stereoR);
        const std::vector<float> monoL = render(*mono, signal, 256, nullptr, &monoR);
        EXPECT_EQ(monoL, stereoL);
        EXPECT_EQ(monoR, stereoR);
        EXPECT_GT(peakOf(monoL), 0.3f);
        plugin->activate(false);
        second->activate(false);
    }
}

// A sidechain counts only while the host keeps its bus active, whatever buffers it passes.
TEST_F(ProcessorTest, DeactivatedSidechainIsIgnored)
{
    const std::vector<float> vocal = testSignal(1024, 0.05), silence(1024, 0.0f);
    for (int factor : {1, 2}) {
        SCOPED_TRACE(std::to_string(factor) + "x");
        ASSERT_EQ(plugin->component()->activateBus(Vst::kAudio, Vst::kInput, 2, true), kResultOk);
        auto runner = start(48000, 1024);
        sendParameters(*runner, {{kVocINHostAux2Source, 1.0}, {kOSGlobal, model::toNormalized(kOSGlobal, factor)}});
        restart(*plugin);
        const int latency = static_cast<int>(processor().getLatencySamples());
        runner->setSidechain(2, vocal.data(), vocal.data());
        const std::vector<float> heard = render(*runner, silence, 1024);
        EXPECT_NEAR(heard[600 + latency], vocal[600], 1e-4f);

        ASSERT_EQ(plugin->activate(false), kResultOk);
        ASSERT_EQ(plugin->component()->activateBus(Vst::kAudio, Vst::kInput, 2, false), kResultOk);
        ASSERT_EQ(plugin->activate(true), kResultOk);
        EXPECT_EQ(peakOf(render(*runner, silence, 1024)), 0.0f);
        plugin->activate(false);
    }
}

// Buffers as a careless host may pass them: sidechains with channels but no buffer
// array or null channels, input channels flagged silent, outputs that cannot be
// written, 64-bit data, blocks larger than announced.
TEST_F(ProcessorTest, OddBuffersAreSilenceNeverACrash)
{
    for (int factor : {1, 4}) {
        SCOPED_TRACE(std::to_string(factor) + "x");
        auto runner = start(48000, 256);
        // The vocal bus feeds the dry path; the side limiter stays off so that each output
        // channel shows its own input channel.
        sendParameters(*runner, {{kVocINHostAux2Source, 1.0},
                                 {kOSGlobal, model::toNormalized(kOSGlobal, factor)},
                                 {kMonoSafe, 0.0},
                                 {kPhaseGuard, 0.0}});
        restart(*plugin);
        const int latency = static_cast<int>(processor().getLatencySamples());

        const int n = 1000;   // four times the announced maximum
        std::vector<float> garbage(n, std::numeric_limits<float>::quiet_NaN()), vocal = testSignal(n, 0.05);
        std::vector<float> outL(n, 3.0f), outR(n, 3.0f);
        float* mainChannels[] = {garbage.data(), garbage.data()};
        float* sc2Channels[] = {nullptr, vocal.data()};
        float* outChannels[] = {outL.data(), outR.data()};
        Vst::AudioBusBuffers inputs[4]{};
        inputs[0].numChannels = 2;
        inputs[0].channelBuffers32 = mainChannels;
        inputs[0].silenceFlags = 3;   // flagged silent: its contents are not read
        inputs[1].numChannels = 2;    // channels, but no buffer array
        inputs[2].numChannels = 2;
        inputs[2].channelBuffers32 = sc2Channels;   // left channel missing
        inputs[3].numChannels = 1;
        Vst::AudioBusBuffers outputs[1]{};
        outputs[0].numChannels = 2;
        outputs[0].channelBuffers32 = outChannels;
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = n;
        data.numInputs = 4;
        data.inputs = inputs;
        data.numOutputs = 1;
        data.outputs = outputs;
        EXPECT_EQ(processor().process(data), kResultOk);
        EXPECT_EQ(outputs[0].silenceFlags, 0u);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(outL[i], 0.0f) << i;
            ASSERT_TRUE(std::isfinite(outR[i])) << i;
        }
        EXPECT_NEAR(outR[600 + latency], vocal[600], 1e-4f);

        // No vocal buffers at all: silence.
        inputs[2].channelBuffers32 = nullptr;
        EXPECT_EQ(processor().process(data), kResultOk);
        EXPECT_LT(peakOf(std::vector<float>(outR.begin() + latency + 200, outR.end())), 1e-6f);

        // Outputs the processor cannot use are left alone.
        outputs[0].numChannels = 1;
        std::fill(outL.begin(), outL.end(), 3.0f);
        EXPECT_EQ(processor().process(data), kResultOk);
        outputs[0].numChannels = 2;
        outputs[0].channelBuffers32 = nullptr;
        EXPECT_EQ(processor().process(data), kResultOk);
        outChannels[1] = nullptr;
        outputs[0].channelBuffers32 = outChannels;
        EXPECT_EQ(processor().process(data), kResultOk);
        EXPECT_EQ(outL[0], 3.0f);
        data.numOutputs = 0;
        EXPECT_EQ(processor().process(data), kResultOk);
        data.numOutputs = 1;
        data.symbolicSampleSize = Vst::kSample64;
        EXPECT_NE(processor().process(data), kResultOk);
        EXPECT_EQ(outL[0], 3.0f);
        data.inputs = nullptr;
        data.numInputs = 0;
        data.symbolicSampleSize = Vst::kSample32;
        outChannels[1] = outR.data();
        EXPECT_EQ(processor().process(data), kResultOk);
        plugin->activate(false);
    }
}

// Denormal input is flushed inside process, and the caller's floating-point control
// state is exactly what it was afterwards.
TEST_F(ProcessorTest, DenormalsAreFlushedAndTheCallersStateRestored)
{
    const unsigned original = _mm_getcsr();
    for (int factor : {1, 4}) {
        auto runner = start(48000, 256);
        sendParameters(*runner, {{kOSGlobal, model::toNormalized(kOSGlobal, factor)}});
        restart(*plugin);
        const std::vector<float> tiny(1024, 1e-39f);   // denormal
        const unsigned callerState = 0x1F80u | 0x6000u;   // all exceptions masked, round toward zero
        _mm_setcsr(callerState);
        std::vector<float> outL(1024, 1.0f), outR(1024, 1.0f);
        for (int s = 0; s < 1024; s += 256)
            runner->process(tiny.data() + s, tiny.data() + s, outL.data() + s, outR.data() + s, 256);
        const unsigned after = _mm_getcsr();
        _mm_setcsr(original);
        EXPECT_EQ(after, callerState) << factor << "x";
        EXPECT_EQ(peakOf(outL), 0.0f) << factor << "x";
        plugin->activate(false);
    }
}

// Hosts restart processing around an offline bounce (Ardour deactivates and activates the
// plug-in before and after each one), so whatever played before, the same input must then
// give the same output as a new instance: a project bounced twice gives the same file,
// the same as an offline render. The Forge layers once started such a pass with
// the shifter window their last pitch had set, the whisper with the pitch of its shifters
// and the random sequence of its breath noise where the last pass had left them. (The
// "Dead Space Mode" drift draws from a sequence that runs on across restarts by design.)
TEST_F(ProcessorTest, ReactivationReplaysTheSameOutput)
{
    struct Case
    {
        const char* name;
        int factor;
        std::vector<std::pair<Vst::ParamID, double>> values;
    };
    const Case cases[] = {
        {"defaults", 1, {}},
        {"whisper", 1, {{kWhisperDryWet, 0.4}}},
        // Clone and scatter voices, both reverbs, transient shaper, post compressor, Voices
        // synth, the creative rack with Forge layers, Cloud, Slice Repeat and both Time
        // Sketchers, pan and alignment variation, audio trigger, vocal compressor,
        // tremolo, motion pan and ambience.
        {"voices, reverbs, dynamics, motion and the creative rack",
         2,
         {{kCloneDryWet, 0.3}, {kScatterDryWet, 0.4}, {kReverbOn, 1.0}, {kReverbDryWet, 0.35}, {kFinishReverbOn, 1.0},
          {kTransientOn, 1.0}, {kPostCompOn, 1.0}, {kVoicesOn, 1.0}, {kDozizOvadaOn, 1.0}, {kForgeLayersOn, 1.0},
          {kCloudEngineOn, 1.0}, {kSliceRepeatOn, 1.0}, {kTimeSketcherOn, 1.0}, {kTimeScatterType2On, 1.0},
          {kPanVariationOn, 1.0}, {kAlignVariationOn, 1.0}, {kAudioTriggerOn, 1.0}, {kComp2VocalOn, 1.0},
          {kTremoloDryWet, 0.6}, {kMotionPanDryWet, 0.7}, {kAmbience, 0.4}}},
    };
    const std::vector<float> signal = testSignal(48000, 0.02);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto configured = [&](HostedPlugin& instance) {
            auto runner = start(48000, 1024, &instance);
            runner->setParameter(kOSGlobal, model::toNormalized(kOSGlobal, c.factor));
            for (auto [id, normalized] : c.values)
                runner->setParameter(id, normalized);
            EXPECT_EQ(runner->process(nullptr, nullptr, nullptr, nullptr, 0), kResultOk);
            return runner;
        };

        // A new instance plays the signal first of all.
        auto fresh = HostedPlugin::create(*module, error);
        ASSERT_TRUE(fresh) << error;
        auto freshRunner = configured(*fresh);
        restart(*fresh);
        StereoSignal first;
        first.left = render(*freshRunner, signal, 1024, &signal, &first.right);
        EXPECT_GT(peakOf(first.left), 0.3f);
        ASSERT_EQ(fresh->activate(false), kResultOk);

        // Another plays it twice, each time after something else played for a different time.
        auto used = HostedPlugin::create(*module, error);
        ASSERT_TRUE(used) << error;
        auto runner = configured(*used);
        for (int k = 0; k < 2; ++k) {
            render(*runner, testSignal(k == 0 ? 30000 : 77000, k == 0 ? 0.05 : 0.03), 512);
            restart(*used);
            StereoSignal pass;
            pass.left = render(*runner, signal, 1024, &signal, &pass.right);
            EXPECT_TRUE(sameOutput(pass, first)) << "pass " << k;
        }
        ASSERT_EQ(used->activate(false), kResultOk);
    }
}
