// What the editor's views and the Easy layer use of the controller directly: the edit
// gesture of the oversampling selectors, request sending, the counters the views poll
// and the random draw. The controller runs in this process with a recording peer in
// place of the processor.
#include "controller/Controller.h"
#include "core/DisplayParamIds.h"
#include "core/ParamIds.h"
#include "host/PluginHost.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace Steinberg;
using radiruzadir::vadorudeda::testhost::ComponentHandler;
using radiruzadir::vadorudeda::vst3::Controller;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// Stands in for the processor's connection point and records what reaches it.
class RecordingPeer : public U::Implements<U::Directly<Vst::IConnectionPoint>>
{
public:
    // One record per message that reaches the peer. Each attribute stays at -1 when the message
    // does not carry it, so a test can tell a missing attribute from a sent one, as with the bare
    // request's "Show".
    struct Received
    {
        std::string id;
        int64 global = -1;
        int64 sat = -1;
        int64 show = -1;
    };

    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    // Keeps the message ID, using an empty string when it is null, and reads the three integer
    // attributes only when the message has an attribute list. It returns `answer`, so a test can
    // make the peer refuse what it is sent.
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        Received r;
        r.id = message->getMessageID() ? message->getMessageID() : "";
        if (auto* attributes = message->getAttributes()) {
            attributes->getInt("Global", r.global);
            attributes->getInt("Sat", r.sat);
            attributes->getInt("Show", r.show);
        }
        received.push_back(r);
        return answer;
    }

    std::vector<Received> received;
    // A test sets this to kResultFalse to act as a processor that refuses the message; the
    // controller then asks the host for no latency restart.
    tresult answer = kResultOk;
};

// Builds a meter frame as the processor sends it: a tick plus mid and side values. In
// CountersTheViewsPoll a frame counts only when its tick is new and its values are usable.
IPtr<Vst::IMessage> meterFrame(int64 tick, double mid, double side)
{
    auto message = owned(new Vst::HostMessage());
    message->setMessageID("Dovidar.OutputMeters.Frame");
    message->getAttributes()->setInt("Tick", tick);
    message->getAttributes()->setFloat("Mid", mid);
    message->getAttributes()->setFloat("Side", side);
    return message;
}

// Builds an analyzer frame with a zero-filled payload of the given size. The counters test shows
// that only a 1420-byte payload is accepted; 1419 and 1421 bytes are refused and not counted.
IPtr<Vst::IMessage> analyzerFrame(uint32 bytes)
{
    auto message = owned(new Vst::HostMessage());
    message->setMessageID("Dovidar.Analyzer.Frame");
    const std::vector<unsigned char> data(bytes, 0);
    message->getAttributes()->setBinary("Frame", data.data(), bytes);
    return message;
}

class ControllerServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The controller is initialized before it gets the handler and the peer, and TearDown
        // releases them in reverse order.
        ASSERT_EQ(controller->initialize(hostContext), kResultOk);
        controller->setComponentHandler(handler);
        controller->connect(peer);
    }
    void TearDown() override
    {
        controller->disconnect(peer);
        controller->setComponentHandler(nullptr);
        controller->terminate();
    }

    // A user edit of one parameter as a view makes it.
    void edit(Vst::ParamID id, double value)
    {
        // The same order a view uses: begin, set the value, perform, end. Each case below relies
        // on the whole gesture reaching the handler.
        controller->beginEdit(id);
        controller->setParamNormalized(id, value);
        controller->performEdit(id, value);
        controller->endEdit(id);
    }

    IPtr<Vst::HostApplication> hostContext = owned(new Vst::HostApplication());
    IPtr<ComponentHandler> handler = owned(new ComponentHandler());
    IPtr<RecordingPeer> peer = owned(new RecordingPeer());
    IPtr<Controller> controller = Steinberg::owned(new Controller());
};

}   // namespace

TEST_F(ControllerServices, OversamplingEditSendsBothFactorsAndRestartsLatency)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row sets the selector that is not edited, then edits the other one. Both factors sent
    // must match the row, for example global 0.7 with sat 0.0 sends 4 and 1.
    const struct
    {
        Vst::ParamID edited;
        double global;   // normalized "OS GLOBAL"
        double sat;      // normalized "OS SAT"
        int64 expectedGlobal;
        int64 expectedSat;
    } cases[] = {
        {kOSGlobal, 0.7, 0.0, 4, 1},
        {kOSSat, 1.0, 0.49, 8, 2},
        {kOSSat, 0.1, 0.5, 1, 4},
        {kOSGlobal, nan, 0.2, 1, 2},   // an unusable value counts as the lowest factor
    };
    for (const auto& c : cases) {
        peer->received.clear();
        handler->restarts.clear();
        const bool satEdited = c.edited == kOSSat;
        // Sets the other selector without a gesture, so only the edited one opens a gesture. The
        // message must still carry both factors: in the second row global is set to 1.0, sat is
        // edited to 0.49, and 8 and 2 arrive.
        controller->setParamNormalized(satEdited ? kOSGlobal : kOSSat, satEdited ? c.global : c.sat);
        edit(c.edited, satEdited ? c.sat : c.global);
        ASSERT_EQ(peer->received.size(), 1u) << c.edited;
        EXPECT_EQ(peer->received[0].id, "Dovidar.OS.Configure");
        EXPECT_EQ(peer->received[0].global, c.expectedGlobal);
        EXPECT_EQ(peer->received[0].sat, c.expectedSat);
        EXPECT_EQ(handler->restarts, std::vector<int32>{Vst::kLatencyChanged});
    }

    // The host still sees the whole gesture.
    ASSERT_GE(handler->edits.size(), 3u);
    // The last case edits kOSGlobal, so the host's final record is that gesture's End.
    EXPECT_EQ(handler->edits.back().kind, ComponentHandler::Edit::End);
    EXPECT_EQ(handler->edits.back().id, kOSGlobal);

    // Other parameters send nothing; a refused message asks for no restart.
    peer->received.clear();
    handler->restarts.clear();
    edit(kWetMix, 0.3);
    EXPECT_TRUE(peer->received.empty());
    // From here the peer refuses; the edit still sends one message, but no restart follows.
    peer->answer = kResultFalse;
    edit(kOSSat, 0.0);
    EXPECT_EQ(peer->received.size(), 1u);
    EXPECT_TRUE(handler->restarts.empty());

    // Without a peer or without a host handler nothing is sent.
    peer->answer = kResultOk;
    peer->received.clear();
    // With the peer disconnected the edit asks for no restart. Next, with the peer back but no
    // handler, the peer receives nothing.
    controller->disconnect(peer);
    edit(kOSSat, 1.0);
    EXPECT_TRUE(handler->restarts.empty());
    controller->connect(peer);
    controller->setComponentHandler(nullptr);
    edit(kOSSat, 1.0);
    EXPECT_TRUE(peer->received.empty());
}

TEST_F(ControllerServices, RequestsGoOnlyToAConnectedPeer)
{
    EXPECT_EQ(controller->sendRequest("Dovidar.Analyzer.Request"), kResultOk);
    ASSERT_EQ(peer->received.size(), 1u);
    EXPECT_EQ(peer->received[0].id, "Dovidar.Analyzer.Request");
    EXPECT_EQ(peer->received[0].show, -1) << "a bare request asks for every part";
    // The analyzer view asks for the part it shows.
    EXPECT_EQ(controller->sendAnalyzerRequest(radiruzadir::vadorudeda::vst3::kAnalyzerSpectrum), kResultOk);
    ASSERT_EQ(peer->received.size(), 2u);
    EXPECT_EQ(peer->received[1].id, "Dovidar.Analyzer.Request");
    EXPECT_EQ(peer->received[1].show, radiruzadir::vadorudeda::vst3::kAnalyzerSpectrum);

    controller->disconnect(peer);
    // Once disconnected, every request fails, a null ID too, and the peer's count stays at 2.
    EXPECT_NE(controller->sendRequest("Dovidar.Scope.Request"), kResultOk);
    EXPECT_NE(controller->sendRequest(nullptr), kResultOk);
    EXPECT_NE(controller->sendAnalyzerRequest(radiruzadir::vadorudeda::vst3::kAnalyzerEnvelope), kResultOk);
    EXPECT_EQ(peer->received.size(), 2u);
}

TEST_F(ControllerServices, CountersTheViewsPoll)
{
    EXPECT_EQ(controller->getLastMeterTick(), 0u);
    EXPECT_EQ(controller->getAnalyzerFrameCount(), 0u);

    // A meter frame with a new tick writes both meter values and records the tick.
    EXPECT_EQ(controller->notify(meterFrame(0, 0.5, 0.5)), kResultOk);
    // Tick 0 is the same as the initial last tick of 0, so this frame writes no meter value.
    EXPECT_EQ(controller->getMeterParamCount(), 0u);
    EXPECT_EQ(controller->notify(meterFrame(6, 0.5, 0.5)), kResultOk);
    EXPECT_EQ(controller->getLastMeterTick(), 6u);
    EXPECT_EQ(controller->getMeterParamCount(), 2u);
    EXPECT_EQ(controller->notify(meterFrame(6, 0.7, 0.7)), kResultOk);
    EXPECT_EQ(controller->getMeterParamCount(), 2u);
    // A NaN mid value is refused as a whole: the call returns kResultFalse and the last tick stays
    // at 6.
    EXPECT_EQ(controller->notify(meterFrame(8, std::nan(""), 0.7)), kResultFalse);
    EXPECT_EQ(controller->getLastMeterTick(), 6u);
    // Direct writes of the meter values count too.
    controller->setParamNormalized(radiruzadir::vadorudeda::vst3::kParamOutputMidPeak, 0.1);
    // A direct write of a meter parameter adds to the same count the meter frames use: two from
    // tick 6 plus this one makes 3.
    EXPECT_EQ(controller->getMeterParamCount(), 3u);

    // Only accepted analyzer frames count.
    EXPECT_EQ(controller->notify(analyzerFrame(1420)), kResultOk);
    EXPECT_EQ(controller->notify(analyzerFrame(1419)), kResultFalse);
    EXPECT_EQ(controller->notify(analyzerFrame(1421)), kResultFalse);
    EXPECT_EQ(controller->getAnalyzerFrameCount(), 1u);
}

TEST_F(ControllerServices, SettingsGenerationCountsChangedSettingsOnly)
{
    // The generation is read first because initialization may already have moved it; every check
    // is relative to this start.
    const std::uint32_t start = controller->getSettingsGeneration();
    controller->setParamNormalized(kWetMix, 0.25);
    EXPECT_EQ(controller->getSettingsGeneration(), start + 1);
    controller->setParamNormalized(kWetMix, 0.25);   // the same value again
    EXPECT_EQ(controller->getSettingsGeneration(), start + 1);
    // Display values the processor publishes are no settings.
    controller->setParamNormalized(radiruzadir::vadorudeda::vst3::kParamScopeWidth, 0.7);
    controller->setParamNormalized(radiruzadir::vadorudeda::vst3::kParamOutputWave + 3, 0.9);
    EXPECT_EQ(controller->getSettingsGeneration(), start + 1);
    controller->setParamNormalized(kMicroPitchL, 0.9);
    EXPECT_EQ(controller->getSettingsGeneration(), start + 2);
}

TEST_F(ControllerServices, RandomDrawIsRepeatableAndUniform)
{
    // A second, new controller must draw the same sequence, so each instance starts from the same
    // fixed state.
    IPtr<Controller> other = Steinberg::owned(new Controller());
    double sum = 0.0;
    std::set<double> distinct;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        const double u = controller->nextRandom();
        ASSERT_EQ(u, other->nextRandom()) << i;
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // Scaling by 2^24 must give a whole number, so each draw is k/16777216 for an integer k in
        // [0, 2^24).
        const double scaled = u * 16777216.0;   // 24-bit resolution
        ASSERT_EQ(scaled, std::floor(scaled));
        sum += u;
        distinct.insert(u);
    }
    // Over 20000 draws the mean must lie within 0.01 of 0.5, and more than 19800 of the values
    // must be distinct.
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
    EXPECT_GT(distinct.size(), static_cast<std::size_t>(kDraws * 0.99));
}
