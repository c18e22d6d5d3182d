// The creative ("DOZIZ OVADA") module container inside the DSP engine, held by value.
//
// What is here so far: the MIDI held-note table that the engine host's note dispatch
// feeds. It tracks which keys are held on which of the 16 channels and which held key
// is the newest; no stage reads it to make sound. The creative modules themselves join
// this record with their own settings, prepare and per-sample chain.
#pragma once

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct CreativeRack
{
    static constexpr int kChannels = 16;
    static constexpr int kKeys = 128;

    // Clears every processing state; here: the note table.
    void reset() noexcept;

    // A note-on (on = true) or note-off for a channel 0..15 and a key 0..127; anything
    // else is ignored. A note-on holds the key once more (at most 65535 times) and stamps
    // it as the newest; a note-off releases it once.
    void noteEvent(std::uint32_t channel, std::uint32_t key, bool on, float velocity) noexcept;
    // Releases every held key of a channel 0..15, or of all channels for a negative
    // channel; a channel above 15 changes nothing.
    void allNotesOff(std::int32_t channel) noexcept;

    // Note table, indexed [channel][key].
    std::int32_t noteStamps[kChannels][kKeys] = {};
    std::uint16_t heldCounts[kChannels][kKeys] = {};
    float noteVelocities[kChannels][kKeys] = {};
    std::int32_t stampCounter = 0;
    std::int32_t currentNote = -1;   // key of the newest held note, -1 when none is held

private:
    // Finds the newest held key again after any note change.
    void updateCurrentNote() noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
