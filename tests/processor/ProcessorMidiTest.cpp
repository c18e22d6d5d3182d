// Note events from the host's "MIDI Input" to the engine's note table, inside the
// processor (the table steers no sound, so it is looked at directly): which events
// count, at which sample they arrive at the host rate, how late oversampled, and that
// events beyond the block or in blocks that cannot be processed still arrive.
#include "core/MidiEventCursor.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/Processor.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "public.sdk/source/vst/hosting/eventlist.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

Vst::Event noteOn(int16 channel, int16 pitch, float velocity, int32 offset, int32 bus = 0)
{
    Vst::Event e{};
    e.busIndex = bus;
    e.sampleOffset = offset;
    e.type = Vst::Event::kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    e.noteOn.noteId = -1;
    return e;
}

Vst::Event noteOff(int16 channel, int16 pitch, float velocity, int32 offset)
{
    Vst::Event e{};
    e.sampleOffset = offset;
    e.type = Vst::Event::kNoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = -1;
    return e;
}

Vst::Event controller(uint8 number, int8 channel, int32 offset)
{
    Vst::Event e{};
    e.sampleOffset = offset;
    e.type = Vst::Event::kLegacyMIDICCOutEvent;
    e.midiCCOut.controlNumber = number;
    e.midiCCOut.channel = channel;
    return e;
}

// An event list some of whose events cannot be read.
class PatchyEventList : public U::Implements<U::Directly<Vst::IEventList>>
{
public:
    std::vector<Vst::Event> events;
    std::vector<bool> readable;
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= getEventCount() || !readable[static_cast<std::size_t>(index)])
            return kResultFalse;
        e = events[static_cast<std::size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event& e) override
    {
        events.push_back(e);
        readable.push_back(true);
        return kResultOk;
    }
    void add(Vst::Event e, bool canBeRead = true)
    {
        addEvent(e);
        readable.back() = canBeRead;
    }
};

std::unique_ptr<EngineHost> hostAt(int factor)
{
    EngineParams p;
    applyParamValue(p, kOSGlobal, static_cast<float>(factor));
    auto host = std::make_unique<EngineHost>();
    host->prepare(48000, 256, p);
    return host;
}

// A processor created and driven directly, as a host drives it.
class DirectProcessor
{
public:
    explicit DirectProcessor(int factor, int maxBlock = 256)
    {
        processor_ = owned(new Processor());
        hostContext_ = owned(new Vst::HostApplication());
        EXPECT_EQ(processor_->initialize(static_cast<Vst::IHostApplication*>(hostContext_.get())), kResultOk);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, 48000.0};
        EXPECT_EQ(processor_->setupProcessing(setup), kResultOk);
        // The factor arrives as a host parameter change and takes effect at activation.
        EXPECT_EQ(processor_->setActive(true), kResultOk);
        data_.prepare(*processor_, maxBlock, Vst::kSample32);
        data_.inputEvents = &events_;
        data_.inputParameterChanges = &changes_;
        int32 index = 0, point = 0;
        changes_.addParameterData(kOSGlobal, index)->addPoint(0, toNormalized(kOSGlobal, factor), point);
        run(0);
        changes_.clearQueue();
        EXPECT_EQ(processor_->setActive(false), kResultOk);
        EXPECT_EQ(processor_->setActive(true), kResultOk);
        EXPECT_EQ(processor_->engineHost().factor(), factor);
    }
    ~DirectProcessor()
    {
        processor_->setActive(false);
        data_.unprepare();
        processor_->terminate();
    }

    void add(Vst::Event e) { events_.addEvent(e); }
    void restart()
    {
        EXPECT_EQ(processor_->setActive(false), kResultOk);
        EXPECT_EQ(processor_->setActive(true), kResultOk);
    }
    tresult run(int samples)
    {
        data_.numSamples = samples;
        const tresult result = processor_->process(data_);
        events_.clear();
        return result;
    }
    const CreativeRack& rack() const { return processor_->engineHost().engine().rack; }
    Vst::HostProcessData& data() { return data_; }

private:
    IPtr<Processor> processor_;
    IPtr<Vst::HostApplication> hostContext_;
    Vst::HostProcessData data_;
    Vst::EventList events_{64};
    Vst::ParameterChanges changes_;
};

}   // namespace

// At the host rate each event arrives when the block reaches its offset, before that
// sample is processed; what counts and how.
TEST(MidiEventCursor, DispatchesEachEventAtItsSample)
{
    auto host = hostAt(1);
    const CreativeRack& rack = host->engine().rack;
    auto list = owned(new PatchyEventList());
    list->add(noteOn(0, 60, 0.7f, 10));
    list->add(noteOn(0, 62, 0.9f, 10));
    list->add(noteOn(1, 63, 1.0f, 11, 1));     // another bus: ignored
    list->add(noteOn(2, 64, 1.0f, 12), false);                                         // unreadable: skipped
    list->add(noteOff(0, 62, 0.0f, 13));        // any velocity releases
    list->add(noteOn(3, 50, 1.0f, 14));
    list->add(noteOn(4, 51, 1.0f, 14));
    list->add(controller(64, 3, 15));           // sustain: ignored
    list->add(controller(123, 3, 16));          // all notes off, channel 3
    list->add(noteOn(0, 60, 0.0f, 17));         // velocity 0: a note-off
    list->add(controller(120, -1, 18));         // all sound off, every channel
    list->add(noteOn(5, 70, 0.5f, 400));        // beyond the block

    MidiEventCursor cursor(list, *host);
    int cursorPosition = 0;
    // The newest held key once the samples up to this one have begun.
    const auto heldAfter = [&](int sample) {
        while (cursorPosition < sample + 1) {
            MidiEventCursor::onSample(&cursor);
            ++cursorPosition;
        }
        return rack.currentNote;
    };
    ASSERT_TRUE(cursor.hasEvent());
    EXPECT_EQ(heldAfter(9), -1);
    EXPECT_EQ(heldAfter(10), 62);   // both note-ons of sample 10, in order
    EXPECT_FLOAT_EQ(rack.noteVelocities[0][60], 0.7f);
    EXPECT_EQ(heldAfter(12), 62);
    EXPECT_EQ(rack.heldCounts[1][63], 0);
    EXPECT_EQ(rack.heldCounts[2][64], 0);
    EXPECT_EQ(heldAfter(13), 60);
    EXPECT_EQ(heldAfter(14), 51);
    EXPECT_EQ(heldAfter(15), 51);
    EXPECT_EQ(rack.heldCounts[3][50], 1);
    EXPECT_EQ(heldAfter(16), 51);
    EXPECT_EQ(rack.heldCounts[3][50], 0);
    EXPECT_EQ(rack.heldCounts[4][51], 1);
    EXPECT_EQ(heldAfter(17), 51);
    EXPECT_EQ(rack.heldCounts[0][60], 0);
    EXPECT_EQ(heldAfter(18), -1);
    EXPECT_TRUE(cursor.hasEvent());
    cursor.drain();
    EXPECT_EQ(rack.currentNote, 70);
    EXPECT_FALSE(cursor.hasEvent());
}

// Through process: at the host rate a block's events have all arrived after it (also
// those beyond its end, and those of blocks that cannot be processed); oversampled, an
// event at offset k arrives with host sample k + 64.
TEST(ProcessorMidi, EventsArriveAtEveryFactor)
{
    for (int factor : {1, 2, 4, 8}) {
        SCOPED_TRACE(std::to_string(factor) + "x");
        DirectProcessor p(factor);
        p.add(noteOn(0, 60, 1.0f, 10));
        p.add(noteOn(0, 61, 1.0f, 300));   // beyond the block
        ASSERT_EQ(p.run(32), kResultOk);
        if (factor == 1) {
            EXPECT_EQ(p.rack().currentNote, 61);
            continue;
        }
        EXPECT_EQ(p.rack().currentNote, -1);
        ASSERT_EQ(p.run(32), kResultOk);
        ASSERT_EQ(p.run(10), kResultOk);   // host samples 0..73
        EXPECT_EQ(p.rack().heldCounts[0][60], 0);
        ASSERT_EQ(p.run(1), kResultOk);    // host sample 74 = 10 + 64
        EXPECT_EQ(p.rack().heldCounts[0][60], 1);
        EXPECT_EQ(p.rack().heldCounts[0][61], 0);
        ASSERT_EQ(p.run(21), kResultOk);   // host samples up to 95; the drained one is due at 32 + 64
        EXPECT_EQ(p.rack().heldCounts[0][61], 0);
        ASSERT_EQ(p.run(1), kResultOk);
        EXPECT_EQ(p.rack().heldCounts[0][61], 1);
    }

    // Blocks the processor cannot process still deliver their notes.
    DirectProcessor p(1);
    p.add(noteOn(0, 40, 1.0f, 0));
    ASSERT_EQ(p.run(0), kResultOk);
    EXPECT_EQ(p.rack().currentNote, 40);
    p.add(noteOn(0, 41, 1.0f, 5));
    p.data().numOutputs = 0;
    ASSERT_EQ(p.run(64), kResultOk);
    EXPECT_EQ(p.rack().currentNote, 41);
    p.data().numOutputs = 1;

    // A new activation forgets every held note.
    p.restart();
    EXPECT_EQ(p.rack().currentNote, -1);
}
