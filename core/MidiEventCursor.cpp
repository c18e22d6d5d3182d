/*
 * The cursor holds one fetched event at a time in current_. advance pulls the next readable one
 * and skips indexes whose getEvent fails. Both onSample and drain loop dispatch-then-advance, so
 * each readable event is handed to the host once, in list order. drain delivers whatever onSample
 * has not reached yet.
 */
#include "MidiEventCursor.h"

using namespace Steinberg;

namespace radiruzadir::vadorudeda::vst3 {

MidiEventCursor::MidiEventCursor(Vst::IEventList* events, EngineHost& host) noexcept : events_(events), host_(host)
{
    // A null list gives a count of 0, so the first advance finds nothing and hasEvent_ stays
    // false.
    count_ = events_ ? events_->getEventCount() : 0;
    advance();
}

void MidiEventCursor::advance() noexcept
{
    hasEvent_ = false;
    while (nextIndex_ < count_) {
        const int32 index = nextIndex_++;
        if (events_->getEvent(index, current_) == kResultOk) {
            hasEvent_ = true;
            return;
        }
    }
}

void MidiEventCursor::dispatchEvent() noexcept
{
    // Events on any bus other than 0 are consumed without effect, because the caller still
    // advances past them.
    if (current_.busIndex != 0)
        return;
    switch (current_.type) {
    case Vst::Event::kNoteOnEvent: {
        const Vst::NoteOnEvent& e = current_.noteOn;
        host_.pushNote(e.channel, e.pitch, e.velocity > 0.0f, e.velocity);
        break;
    }
    case Vst::Event::kNoteOffEvent:
        host_.pushNote(current_.noteOff.channel, current_.noteOff.pitch, false, 1.0f);
        break;
    case Vst::Event::kLegacyMIDICCOutEvent: {
        const Vst::LegacyMIDICCOutEvent& e = current_.midiCCOut;
        if (e.controlNumber == kAllSoundOff || e.controlNumber == kAllNotesOff)
            host_.pushAllNotesOff(e.channel);
        break;
    }
    default:
        break;
    }
}

void MidiEventCursor::onSample(void* context) noexcept
{
    auto& cursor = *static_cast<MidiEventCursor*>(context);
    // Several events due at this sample, or already overdue (an offset below position_, such as a
    // negative one), all fire in this one call before the sample counter moves.
    while (cursor.hasEvent_ && cursor.position_ >= cursor.current_.sampleOffset) {
        cursor.dispatchEvent();
        cursor.advance();
    }
    // position_ counts the onSample calls so far, so it equals the index of the sample being
    // processed.
    ++cursor.position_;
}

void MidiEventCursor::drain() noexcept
{
    while (hasEvent_) {
        dispatchEvent();
        advance();
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
