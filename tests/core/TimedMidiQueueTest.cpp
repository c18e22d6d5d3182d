// Note events through the engine host: at the host rate they reach the engine's note
// table at once; oversampled they wait in the timed queue for exactly 64 host samples
// (64 x F engine samples), the delay of the upsampled audio, and land on the first
// engine sample of that host sample. A full queue releases every note.
#include "core/EngineHost.h"
#include "core/ParamIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

std::unique_ptr<EngineHost> hostAt(int factor, int maxBlock = 1024)
{
    EngineParams p;
    applyParamValue(p, kOSGlobal, static_cast<float>(factor));
    auto host = std::make_unique<EngineHost>();
    host->prepare(48000, maxBlock, p);
    return host;
}

void run(EngineHost& host, int samples)
{
    std::vector<float> in(static_cast<std::size_t>(samples), 0.0f), outL(in.size()), outR(in.size());
    EngineHostBlock b;
    b.mainL = b.mainR = in.data();
    b.outL = outL.data();
    b.outR = outR.data();
    b.numSamples = samples;
    host.process(b);
}

// Watches, engine sample by engine sample, when the engine's note table first holds a
// note that the host-rate dispatcher pushes at one host sample.
struct Probe
{
    EngineHost* host = nullptr;
    DspEngine::EventCallback hostsEngineSample = nullptr;   // the engine host's own per-sample step
    int hostSamples = 0;                                    // host samples begun
    int pushAt = -1;
    std::int64_t firstHeld = -1;                            // engine sample that first saw the note
    bool watchedEngineSamples = false;

    void look(std::int64_t engineSample)
    {
        if (firstHeld < 0 && host->engine().rack.currentNote >= 0)
            firstHeld = engineSample;
    }
};
Probe* gProbe = nullptr;

// Oversampled: the engine host's own step for this engine sample (which applies what is
// due), then a look at the table before the engine processes the sample.
void watchedEngineSample(void* context)
{
    gProbe->hostsEngineSample(context);
    gProbe->watchedEngineSamples = true;
    gProbe->look(static_cast<std::int64_t>(gProbe->host->clock()) - 1);
}

// The host-rate dispatcher: pushes the note at its host sample. At the host rate it is
// the engine's own per-sample callback; oversampled it puts the watcher in front of the
// engine host's per-sample step (the engine reads its callback before every sample).
void onHostSample(void* context)
{
    Probe& p = *static_cast<Probe*>(context);
    if (p.hostSamples == p.pushAt)
        p.host->pushNote(0, 60, true, 0.9f);
    const int hostSample = p.hostSamples++;
    DspEngine& engine = p.host->engine();
    if (p.host->factor() == 1) {
        p.look(hostSample);
        return;
    }
    if (engine.eventCallback != &watchedEngineSample) {
        p.hostsEngineSample = engine.eventCallback;
        engine.eventCallback = &watchedEngineSample;
    }
}

}   // namespace

TEST(TimedMidiQueue, NoteLandsOnTheEngineSampleOfItsDelayedHostSample)
{
    constexpr int kPushAt = 10;
    for (int factor : {1, 2, 4, 8}) {
        SCOPED_TRACE(std::to_string(factor) + "x");
        auto host = hostAt(factor);
        ASSERT_EQ(host->factor(), factor);
        Probe probe;
        probe.host = host.get();
        probe.pushAt = kPushAt;
        gProbe = &probe;
        host->setEventCallback(&onHostSample, &probe);
        run(*host, 300);
        host->setEventCallback(nullptr, nullptr);
        gProbe = nullptr;

        const std::int64_t expected = factor == 1 ? kPushAt : (kPushAt + 64) * factor;
        EXPECT_EQ(probe.firstHeld, expected);
        if (factor > 1) {
            EXPECT_TRUE(probe.watchedEngineSamples) << "the engine no longer reads its callback per sample";
        }
        EXPECT_EQ(host->pendingMidiEvents(), 0u);
    }
}

TEST(TimedMidiQueue, AllNotesOffWaitsLikeNotesAndKeepsItsChannel)
{
    for (int factor : {1, 4}) {
        SCOPED_TRACE(std::to_string(factor) + "x");
        auto host = hostAt(factor);
        const CreativeRack& rack = host->engine().rack;
        host->pushNote(3, 50, true, 1.0f);
        host->pushNote(4, 51, true, 1.0f);
        run(*host, 65);
        ASSERT_EQ(rack.heldCounts[3][50], 1);
        ASSERT_EQ(rack.heldCounts[4][51], 1);

        host->pushAllNotesOff(3);
        if (factor > 1) {
            run(*host, 64);   // not yet
            EXPECT_EQ(rack.heldCounts[3][50], 1);
            run(*host, 1);
        }
        EXPECT_EQ(rack.heldCounts[3][50], 0);
        EXPECT_EQ(rack.heldCounts[4][51], 1);
        EXPECT_EQ(rack.currentNote, 51);

        host->pushAllNotesOff(-1);
        run(*host, 65);
        EXPECT_EQ(rack.currentNote, -1);
    }
}

TEST(TimedMidiQueue, FullQueueReleasesEveryNoteAndEmpties)
{
    auto host = hostAt(2);
    const CreativeRack& rack = host->engine().rack;
    host->pushNote(0, 60, true, 1.0f);
    run(*host, 65);
    ASSERT_EQ(rack.currentNote, 60);

    for (int i = 0; i < 1023; ++i)
        host->pushNote(1, i % 128, true, 1.0f);
    EXPECT_EQ(host->pendingMidiEvents(), 1023u);
    EXPECT_EQ(rack.currentNote, 60);

    host->pushNote(2, 70, true, 1.0f);   // does not fit
    EXPECT_EQ(host->pendingMidiEvents(), 0u);
    EXPECT_EQ(rack.currentNote, -1);
    run(*host, 200);
    EXPECT_EQ(rack.currentNote, -1);   // the dropped and the released events never arrive

    // Reset empties the queue too.
    host->pushNote(0, 61, true, 1.0f);
    host->reset();
    EXPECT_EQ(host->pendingMidiEvents(), 0u);
    run(*host, 200);
    EXPECT_EQ(rack.currentNote, -1);
}
