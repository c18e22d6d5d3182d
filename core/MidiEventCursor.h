// Reads the note events of one block from the host's event list and delivers them to
// the engine host as the block runs: each event when the block reaches its sample
// offset, whatever is left after the block. Only the first event bus counts. Note-ons
// (velocity 0 acts as a note-off), note-offs (always with velocity 1), and the legacy
// controllers 120 (all sound off) and 123 (all notes off) as all-notes-off for their
// channel; everything else is ignored. Lives on the stack of one process call.
#pragma once

#include "core/EngineHost.h"

#include "pluginterfaces/vst/ivstevents.h"

namespace radiruzadir::vadorudeda::vst3 {

class MidiEventCursor
{
public:
    static constexpr Steinberg::uint8 kAllSoundOff = 120;
    static constexpr Steinberg::uint8 kAllNotesOff = 123;

    // Positioned on the first readable event of the list (which may be null).
    MidiEventCursor(Steinberg::Vst::IEventList* events, EngineHost& host) noexcept;

    // Whether an event is waiting to be dispatched.
    bool hasEvent() const noexcept { return hasEvent_; }

    // The per-sample dispatcher, once per host sample with the cursor as its context:
    // dispatches every event due at or before this sample, then moves on one sample.
    static void onSample(void* context) noexcept;

    // Dispatches everything still waiting, whatever its offset.
    void drain() noexcept;

private:
    void advance() noexcept;
    void dispatchEvent() noexcept;

    Steinberg::Vst::IEventList* events_;
    EngineHost& host_;
    Steinberg::int32 count_ = 0;
    Steinberg::int32 nextIndex_ = 0;
    Steinberg::Vst::Event current_{};
    Steinberg::int32 position_ = 0;
    bool hasEvent_ = false;
};

}   // namespace radiruzadir::vadorudeda::vst3
