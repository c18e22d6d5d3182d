// The processor's side of the message exchange, through the built bundle with its
// controller connected: oversampling configuration, meter, analyzer and reverb-level
// replies with their pacing, and messages a careless peer may send.
#include "HostedPluginFixture.h"
#include "ProcessorTestSupport.h"

#include "core/DisplayLaws.h"
#include "core/DisplayParamIds.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// Ids of the requests sent to the processor and of the replies it sends back; the configuration
// message has no reply id, and the first test checks that it gets none.
constexpr const char* kMeters = "Dovidar.OutputMeters.Request";
constexpr const char* kMeterFrame = "Dovidar.OutputMeters.Frame";
constexpr const char* kAnalyzer = "Dovidar.Analyzer.Request";
constexpr const char* kAnalyzerFrame = "Dovidar.Analyzer.Frame";
constexpr const char* kReverb = "Dovidar.Reverb.Request";
constexpr const char* kReverbLevels = "Dovidar.Reverb.Levels";
constexpr const char* kOsConfigure = "Dovidar.OS.Configure";

// Output of a run, kept for measuring what the processor reports about it.
struct Rendered
{
    // Output samples appended block after block, so index i is the i-th sample of the whole run.
    std::vector<float> left, right;
};

// Decodes the "Frame" binary attribute as little-endian 32-bit floats, whatever the machine's byte
// order: bytes 00 00 80 3F give the bits 0x3F800000, which is 1.0f. Trailing bytes past a multiple
// of four are dropped by size / 4. Gives an empty vector when the message has no attributes or no
// such binary.
std::vector<float> frameOf(Vst::IMessage* message)
{
    const void* data = nullptr;
    uint32 size = 0;
    if (!message->getAttributes() || message->getAttributes()->getBinary("Frame", data, size) != kResultOk)
        return {};
    std::vector<float> floats(size / 4);
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < floats.size(); ++i) {
        std::uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= static_cast<std::uint32_t>(bytes[4 * i + static_cast<std::size_t>(k)]) << (8 * k);
        std::memcpy(&floats[i], &bits, sizeof bits);
    }
    return floats;
}

double floatAttribute(Vst::IMessage* message, const char* name)
{
    // NaN is what comes back if getFloat leaves the value unwritten, so a missing "Mid" or "A"
    // fails EXPECT_NEAR and EXPECT_EQ rather than matching zero.
    double value = std::numeric_limits<double>::quiet_NaN();
    message->getAttributes()->getFloat(name, value);
    return value;
}

int64 intAttribute(Vst::IMessage* message, const char* name)
{
    // -1 plays the same part for integer attributes such as "Tick", whose real values here start
    // at 0.
    int64 value = -1;
    message->getAttributes()->getInt(name, value);
    return value;
}

// The normalized value of one parameter in the processor's saved state.
double savedValue(HostedPlugin& plugin, Vst::ParamID id)
{
    // Returns -1.0 when getState fails, which is outside any normalized value.
    auto stream = owned(new MemoryStream());
    if (plugin.component()->getState(stream) != kResultOk)
        return -1.0;
    // The state is a 4-byte header followed by one native-order double per state index; index 10,
    // for example, starts at byte 84.
    const std::size_t offset = 4 + 8 * static_cast<std::size_t>(model::stateIndexOf(id));
    double value = 0.0;
    std::memcpy(&value, stream->bytes.data() + offset, sizeof value);
    return value;
}

// Every test here starts from the base fixture's loaded module and instance, plus a tap on the
// replies the processor sends.
class ProcessorMessages : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        HostedPluginTest::SetUp();
        // If the base SetUp hit a fatal assertion, plugin may be null, and tapping it would crash
        // instead of reporting the failure.
        if (HasFatalFailure())
            return;
        tap = tapProcessorReplies(*plugin);
    }

    // Sets up and activates the fixture's own instance; block is both the largest block the
    // processor is told of and the runner's buffer size.
    std::unique_ptr<ProcessRunner> start(double rate, int block)
    {
        EXPECT_EQ(plugin->setup(rate, block), kResultOk);
        EXPECT_EQ(plugin->activate(true), kResultOk);
        auto runner = std::make_unique<ProcessRunner>(*plugin, block);
        runner->context().sampleRate = rate;
        return runner;
    }

    // Blocks of a two-tone test signal (different on the two channels); returns the output.
    Rendered render(ProcessRunner& runner, int blocks, int block)
    {
        // The member sample carries on across calls, so the signal stays continuous: after one
        // call of 3 blocks of 400, the next call starts at sample 1200.
        Rendered out;
        std::vector<float> inL(static_cast<std::size_t>(block)), inR(inL.size()), outL(inL.size()), outR(inL.size());
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < block; ++i, ++sample) {
                // Left and right differ in amplitude (0.6 against 0.3) and frequency (0.021
                // against 0.13 rad per sample), so mid and side are both non-zero.
                inL[static_cast<std::size_t>(i)] = static_cast<float>(0.6 * std::sin(0.021 * sample));
                inR[static_cast<std::size_t>(i)] = static_cast<float>(0.3 * std::sin(0.13 * sample));
            }
            EXPECT_EQ(runner.process(inL.data(), inR.data(), outL.data(), outR.data(), block), kResultOk);
            out.left.insert(out.left.end(), outL.begin(), outL.end());
            out.right.insert(out.right.end(), outR.begin(), outR.end());
        }
        return out;
    }

    tresult request(const char* id) { return sendToProcessor(*plugin, id); }

    // Sends the configuration straight to the component's connection point and returns the
    // processor's own answer, kResultOk or kResultFalse.
    tresult configure(int64 global, int64 saturation)
    {
        auto message = hostMessage(kOsConfigure);
        message->getAttributes()->setInt("Global", global);
        message->getAttributes()->setInt("Sat", saturation);
        return U::cast<Vst::IConnectionPoint>(plugin->component())->notify(message);
    }

    // A configured oversampling takes effect only here, at the next activation.
    void restart()
    {
        ASSERT_EQ(plugin->activate(false), kResultOk);
        ASSERT_EQ(plugin->activate(true), kResultOk);
    }

    IPtr<MessageTap> tap;
    // Running sample index of the test signal, shared by every render call of one test.
    long sample = 0;
};

}   // namespace

// "Global" and "Sat" are clamped to 1..8 and quantised; they change neither latency nor
// sound until the next activation, but a project saved meanwhile keeps them.
TEST_F(ProcessorMessages, OversamplingConfigurationWaitsForActivation)
{
    auto runner = start(48000, 512);
    // Each case gives the sent Global and Sat, the factors expected back, and the latency after
    // reactivation. Out-of-range values clamp (0 and -7 give 1; 100 and 2^40 give 8), and in-range
    // ones fall to a power of two (3 gives 2, 5 and 7 give 4).
    struct Case { int64 global, saturation; int factor, saturationFactor; uint32 latency; };
    const Case cases[] = {
        {0, 100, 1, 8, 64},  {3, 1, 2, 1, 128},  {5, 3, 4, 2, 144},
        {8, 8, 8, 8, 136},   {-7, int64{1} << 40, 1, 8, 64}, {7, 2, 4, 2, 144},
    };
    // Holds the latency of the factors currently running; it must stay the same until restart()
    // and only then take the case's value.
    uint32 latency = plugin->processor()->getLatencySamples();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.global) + ", " + std::to_string(c.saturation));
        EXPECT_EQ(configure(c.global, c.saturation), kResultOk);
        EXPECT_EQ(plugin->processor()->getLatencySamples(), latency);
        render(*runner, 1, 512);
        EXPECT_EQ(plugin->processor()->getLatencySamples(), latency);
        // The saved state already holds the new factors while the engine still runs the old ones.
        EXPECT_EQ(savedValue(*plugin, kOSGlobal), model::toNormalized(kOSGlobal, c.factor));
        EXPECT_EQ(savedValue(*plugin, kOSSat), model::toNormalized(kOSSat, c.saturationFactor));
        restart();
        latency = plugin->processor()->getLatencySamples();
        EXPECT_EQ(latency, c.latency);
        EXPECT_EQ(savedValue(*plugin, kOSGlobal), model::toNormalized(kOSGlobal, c.factor));
        EXPECT_EQ(savedValue(*plugin, kOSSat), model::toNormalized(kOSSat, c.saturationFactor));
        // Configuration never produces a reply, not even after activation.
        EXPECT_TRUE(tap->received.empty());   // no reply
    }

    // Malformed configurations are refused and leave nothing pending.
    auto noSat = hostMessage(kOsConfigure);
    // Missing "Sat", "Global" sent as a float, and no attributes at all: each is refused with
    // kResultFalse.
    noSat->getAttributes()->setInt("Global", 2);
    auto floatGlobal = hostMessage(kOsConfigure);
    floatGlobal->getAttributes()->setFloat("Global", 2.0);
    floatGlobal->getAttributes()->setInt("Sat", 2);
    auto bare = owned(new BareMessage(kOsConfigure));
    auto component = U::cast<Vst::IConnectionPoint>(plugin->component());
    EXPECT_EQ(component->notify(noSat), kResultFalse);
    EXPECT_EQ(component->notify(floatGlobal), kResultFalse);
    EXPECT_EQ(component->notify(bare), kResultFalse);
    restart();
    // The latency is still 144 from the last case, so none of the refused messages was left
    // pending.
    EXPECT_EQ(plugin->processor()->getLatencySamples(), latency);
}

// A state loaded after an oversampling configuration wins over it: the next activation
// runs the loaded factors.
TEST_F(ProcessorMessages, LoadedStateReplacesPendingOversampling)
{
    auto runner = start(48000, 512);
    auto saved = owned(new MemoryStream());
    ASSERT_EQ(plugin->component()->getState(saved), kResultOk);   // 1x, saturation 1x
    ASSERT_EQ(configure(8, 8), kResultOk);
    // Rewinds the stream so that setState reads the blob from its start.
    saved->pos = 0;
    ASSERT_EQ(plugin->component()->setState(saved), kResultOk);
    // The loaded 1x setting shows in the state at once, replacing the pending 8x before any
    // activation.
    EXPECT_EQ(savedValue(*plugin, kOSGlobal), 0.0);
    restart();
    // Zero latency confirms that 1x, not the configured 8x, runs after activation.
    EXPECT_EQ(plugin->processor()->getLatencySamples(), 0u);
    EXPECT_EQ(savedValue(*plugin, kOSGlobal), 0.0);
    EXPECT_EQ(savedValue(*plugin, kOSSat), 0.0);
}

// No meter reply before the first publication; afterwards the last published pair, its
// sequence as the tick, on the level law of the output's mid and side peaks.
TEST_F(ProcessorMessages, MeterReplyFollowsThePublications)
{
    // At 48000 Hz in blocks of 400, publication falls after 1600 samples, so 3 blocks are not
    // enough and 4 are.
    auto runner = start(48000, 400);
    EXPECT_EQ(request(kMeters), kResultOk);
    const Rendered first = render(*runner, 3, 400);   // 1200 samples: not yet
    EXPECT_EQ(request(kMeters), kResultOk);
    // Neither the request before any audio nor the one after 1200 samples gets a frame.
    EXPECT_TRUE(tap->withId(kMeterFrame).empty());

    Rendered out = render(*runner, 1, 400);   // 1600: the first publication
    // The 1200 earlier samples are prepended so the measured peaks cover all 1600 samples of the
    // first publication.
    out.left.insert(out.left.begin(), first.left.begin(), first.left.end());
    out.right.insert(out.right.begin(), first.right.begin(), first.right.end());
    EXPECT_EQ(request(kMeters), kResultOk);
    auto frames = tap->withId(kMeterFrame);
    ASSERT_EQ(frames.size(), 1u);
    double midPeak = 0.0, sidePeak = 0.0;
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        // Mid is (L + R) / 2 and side is (L - R) / 2; the meter reports the largest absolute value
        // of each, mapped by levelToMeterNorm.
        midPeak = std::max(midPeak, std::fabs((double(out.left[i]) + out.right[i]) * 0.5));
        sidePeak = std::max(sidePeak, std::fabs((double(out.left[i]) - out.right[i]) * 0.5));
    }
    // Keeps a silent output from passing the level checks trivially.
    ASSERT_GT(midPeak, 0.05);
    EXPECT_EQ(intAttribute(frames[0], "Tick"), 2);
    EXPECT_NEAR(floatAttribute(frames[0], "Mid"), model::levelToMeterNorm(midPeak), 1e-6);
    EXPECT_NEAR(floatAttribute(frames[0], "Side"), model::levelToMeterNorm(sidePeak), 1e-6);
    // The controller shows them.
    Vst::IEditController& controller = *plugin->controller();
    // The controller has copied the reply, hence the much tighter tolerance than for the level
    // law.
    EXPECT_NEAR(controller.getParamNormalized(model::kParamOutputMidPeak), floatAttribute(frames[0], "Mid"), 1e-12);
    EXPECT_NEAR(controller.getParamNormalized(model::kParamOutputSidePeak), floatAttribute(frames[0], "Side"), 1e-12);

    // 3200 more samples give two more publications, yet the single request returns only one new
    // frame, the last one. Its tick of 6, after 2, shows the tick moving by two per publication
    // here.
    render(*runner, 8, 400);   // two more publications
    EXPECT_EQ(request(kMeters), kResultOk);
    frames = tap->withId(kMeterFrame);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(intAttribute(frames[1], "Tick"), 6);
}

// A request arms a capture; the next request after 4096 captured samples gets the
// analysis of exactly those samples, and a request with no new capture gets nothing.
TEST_F(ProcessorMessages, AnalyzerRepliesOncePerCompletedCapture)
{
    // Eight blocks of 512 are exactly the 4096 samples of one capture.
    auto runner = start(48000, 512);
    EXPECT_EQ(request(kAnalyzer), kResultOk);   // nothing captured yet
    EXPECT_TRUE(tap->withId(kAnalyzerFrame).empty());

    const Rendered out = render(*runner, 8, 512);
    EXPECT_EQ(request(kAnalyzer), kResultOk);
    auto frames = tap->withId(kAnalyzerFrame);
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<float> frame = frameOf(frames[0]);
    // The frame holds 355 floats: 128 mid RMS values, one per 32-sample block (128 × 32 = 4096),
    // then 128 side values. Indices 256 to 351 go unchecked, and the last three values are checked
    // at their own indices.
    ASSERT_EQ(frame.size(), 355u);
    for (int block = 0; block < 128; ++block) {
        double mid = 0.0, side = 0.0;
        // Block b covers samples 32b to 32b + 31, for example 32 to 63 when b is 1; each sum is
        // the mean square, compared after its square root.
        for (int i = 32 * block; i < 32 * block + 32; ++i) {
            const double m = (double(out.left[static_cast<std::size_t>(i)]) + out.right[static_cast<std::size_t>(i)]) * 0.5;
            const double s = (double(out.left[static_cast<std::size_t>(i)]) - out.right[static_cast<std::size_t>(i)]) * 0.5;
            mid += m * m / 32;
            side += s * s / 32;
        }
        ASSERT_NEAR(frame[static_cast<std::size_t>(block)], std::sqrt(mid), 1e-6) << block;
        ASSERT_NEAR(frame[static_cast<std::size_t>(128 + block)], std::sqrt(side), 1e-6) << block;
    }
    // 4096 samples at 48000 Hz last 85.33 ms; at 8000 Hz the same count gives the 512 checked in
    // the next test.
    EXPECT_FLOAT_EQ(frame[352], 4096000.0f / 48000.0f);
    EXPECT_FLOAT_EQ(frame[353], 20000.0f);
    EXPECT_FLOAT_EQ(frame[354], 48000.0f);
    // The controller shows the rate over a range up to 384000 Hz: 48000 / 384000 = 0.125.
    EXPECT_DOUBLE_EQ(plugin->controller()->getParamNormalized(model::kParamAnalyzerSampleRate), 48000.0 / 384000.0);

    // Straight away again: no new capture, no reply.
    EXPECT_EQ(request(kAnalyzer), kResultOk);
    // Still one frame: a second request with no new capture gets nothing.
    EXPECT_EQ(tap->withId(kAnalyzerFrame).size(), 1u);
    render(*runner, 8, 512);
    EXPECT_EQ(request(kAnalyzer), kResultOk);
    EXPECT_EQ(tap->withId(kAnalyzerFrame).size(), 2u);

    // With "Lo-CPU" on nothing is captured, however often the editor asks.
    runner->setParameter(kLoCpu, 1.0);
    for (int b = 0; b < 30; ++b) {
        EXPECT_EQ(request(kAnalyzer), kResultOk);
        render(*runner, 1, 512);
    }
    EXPECT_EQ(tap->withId(kAnalyzerFrame).size(), 2u);
}

// At 8000 Hz one request keeps the capture open for fewer than 4096 samples; requests
// every 0.2 s keep it open until a capture completes.
TEST_F(ProcessorMessages, AnalyzerAtLowRatesNeedsRepeatedRequests)
{
    // One second of audio after a single request completes no capture at this rate.
    auto runner = start(8000, 400);
    request(kAnalyzer);
    render(*runner, 20, 400);
    request(kAnalyzer);
    EXPECT_TRUE(tap->withId(kAnalyzerFrame).empty());
    // A request every 4 blocks of 400 samples, which is 1600 samples or 0.2 s, keeps capturing.
    // The requests after 1600 and 3200 samples find no complete capture; the one after 4800
    // samples (at least 4096) gets the single frame.
    for (int b = 1; b <= 12; ++b) {
        render(*runner, 1, 400);
        if (b % 4 == 0)
            request(kAnalyzer);
    }
    auto frames = tap->withId(kAnalyzerFrame);
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<float> frame = frameOf(frames[0]);
    EXPECT_FLOAT_EQ(frame[352], 512.0f);
    EXPECT_FLOAT_EQ(frame[353], 4000.0f);
}

// The reverb reply carries the last publication: levels, host tempo and tick.
TEST_F(ProcessorMessages, ReverbLevelsCarryTheLastPublication)
{
    // Before any block, the reply carries the initial values: zero levels, tempo 120 and tick 0.
    auto runner = start(48000, 800);
    EXPECT_EQ(request(kReverb), kResultOk);
    auto replies = tap->withId(kReverbLevels);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(floatAttribute(replies[0], "A"), 0.0);
    EXPECT_EQ(floatAttribute(replies[0], "B"), 0.0);
    EXPECT_EQ(floatAttribute(replies[0], "Tempo"), 120.0);
    EXPECT_EQ(intAttribute(replies[0], "Tick"), 0);

    // Two blocks of 800 reach the 1600-sample publication with tempo 133; the tempo of 90 falls in
    // the third block, before the next publication at 3200.
    runner->setTempo(133.0);
    render(*runner, 2, 800);
    runner->setTempo(90.0);   // not yet published
    render(*runner, 1, 800);
    EXPECT_EQ(request(kReverb), kResultOk);
    replies = tap->withId(kReverbLevels);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(floatAttribute(replies[1], "Tempo"), 133.0);
    EXPECT_EQ(intAttribute(replies[1], "Tick"), 1);
    for (const char* level : {"A", "B"}) {
        EXPECT_GE(floatAttribute(replies[1], level), 0.0);
        EXPECT_LE(floatAttribute(replies[1], level), 1.0);
    }
    // The controller shows tempo as the value over 1000 (133 gives 0.133) and the tick over 65535.
    EXPECT_DOUBLE_EQ(plugin->controller()->getParamNormalized(model::kParamReverbHostTempo), 0.133);
    EXPECT_DOUBLE_EQ(plugin->controller()->getParamNormalized(model::kParamReverbActivityTick), 1.0 / 65535.0);
    EXPECT_EQ(plugin->controller()->getParamNormalized(model::kParamReverbAActivity), floatAttribute(replies[1], "A"));

    // Nine blocks in all are 7200 samples, past publications at 1600, 3200, 4800 and 6400, hence
    // tick 4.
    render(*runner, 6, 800);
    EXPECT_EQ(request(kReverb), kResultOk);
    EXPECT_EQ(intAttribute(tap->withId(kReverbLevels).back(), "Tick"), 4);
}

// Every reply that cannot be allocated is refused, the analyzer's too.
TEST_F(ProcessorMessages, RepliesAreRefusedWhenTheHostAllocatesNoMessage)
{
    // A component made directly from the factory's first class, initialised with a host that
    // allocates no messages, apart from the fixture's instance.
    PClassInfo info{};
    ASSERT_EQ(module->factory()->getClassInfo(0, &info), kResultOk);
    Vst::IComponent* raw = nullptr;
    ASSERT_EQ(module->factory()->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&raw)),
              kResultOk);
    IPtr<Vst::IComponent> component = owned(raw);
    auto host = owned(new NoMessageHost());
    ASSERT_EQ(component->initialize(static_cast<Vst::IHostApplication*>(host.get())), kResultOk);
    auto connection = U::cast<Vst::IConnectionPoint>(component);
    auto receiver = owned(new MessageTap());
    connection->connect(receiver);
    auto processor = U::cast<Vst::IAudioProcessor>(component);
    // Allows a single block of 4096 samples at 48000 Hz, enough for a publication and a whole
    // capture in one process call.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 4096, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);

    // Arms the capture; with nothing to send yet, the request still succeeds.
    EXPECT_EQ(connection->notify(hostMessage(kAnalyzer)), kResultOk);   // nothing to send yet
    Vst::HostProcessData data;
    data.prepare(*component, 4096, Vst::kSample32);
    data.numSamples = 4096;
    for (int32 c = 0; c < data.inputs[0].numChannels; ++c)
        std::fill_n(data.inputs[0].channelBuffers32[c], 4096, 0.25f);
    ASSERT_EQ(processor->process(data), kResultOk);   // a publication and a completed capture

    // Each of the three requests now has something to send, and it is refused because the host
    // gives no message to send it in.
    EXPECT_EQ(connection->notify(hostMessage(kMeters)), kResultFalse);
    EXPECT_EQ(connection->notify(hostMessage(kAnalyzer)), kResultFalse);
    EXPECT_EQ(connection->notify(hostMessage(kReverb)), kResultFalse);
    // This id is accepted without a reply here.
    EXPECT_EQ(connection->notify(hostMessage("Dovidar.Scope.Request")), kResultOk);
    EXPECT_TRUE(receiver->received.empty());
    // Deactivates before disconnecting and terminating, the reverse of set-up.
    component->setActive(false);
    connection->disconnect(receiver);
    component->terminate();
}

// Messages from a careless or hostile peer: no crash, no reply, nothing changed.
TEST_F(ProcessorMessages, UnknownAndMalformedMessagesChangeNothing)
{
    auto runner = start(48000, 512);
    // 2048 samples pass the first meter publication, so a valid meter request further down has a
    // frame to return.
    render(*runner, 4, 512);
    auto before = owned(new MemoryStream());
    ASSERT_EQ(plugin->component()->getState(before), kResultOk);
    const uint32 latency = plugin->processor()->getLatencySamples();
    // Cleared so that only replies to the messages below are counted.
    tap->received.clear();

    auto component = U::cast<Vst::IConnectionPoint>(plugin->component());
    // A meter request with wrongly typed "Mid" and "Tick" attributes, and a configuration whose
    // "Global" is a string.
    auto withJunk = hostMessage(kMeters);
    withJunk->getAttributes()->setString("Mid", STR16("loud"));
    withJunk->getAttributes()->setBinary("Tick", "\x01\x02", 2);
    auto oddConfigure = hostMessage(kOsConfigure);
    oddConfigure->getAttributes()->setString("Global", STR16("8"));
    oddConfigure->getAttributes()->setInt("Sat", 8);
    // Null, a message with no id, unknown ids, a valid id in other letter case, and the
    // string-typed configuration; each must be refused.
    const std::vector<IPtr<Vst::IMessage>> messages = {
        nullptr,
        owned(new BareMessage(nullptr)),
        owned(new BareMessage("TextMessage")),
        owned(new BareMessage("")),
        owned(new BareMessage("Dovidar.Scope")),
        hostMessage("Dovidar.Analyzer.Request.Extra"),
        hostMessage("dovidar.os.configure"),
        hostMessage("TextMessage"),
        oddConfigure,
    };
    for (const auto& m : messages)
        EXPECT_NE(component->notify(m), kResultOk);
    EXPECT_TRUE(tap->received.empty());
    // Requests ignore attributes they do not expect.
    EXPECT_EQ(component->notify(withJunk), kResultOk);
    EXPECT_EQ(tap->withId(kMeterFrame).size(), 1u);

    // After reactivation, latency and saved bytes match the snapshot, so the odd configuration
    // left nothing pending.
    restart();
    EXPECT_EQ(plugin->processor()->getLatencySamples(), latency);
    auto after = owned(new MemoryStream());
    ASSERT_EQ(plugin->component()->getState(after), kResultOk);
    EXPECT_EQ(after->bytes, before->bytes);
}
