// One entry of the engine host's timed note queue: a note event or an all-notes-off,
// held back until the engine clock reaches its due value so that notes stay aligned
// with the oversampled audio.
#pragma once

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct TimedMidiEvent
{
    std::uint64_t due = 0;       // engine clock value at or after which it is applied
    std::int32_t channel = 0;    // for an all-notes-off: negative for every channel
    std::int32_t pitch = 0;      // 0 for an all-notes-off
    bool noteOn = false;
    float velocity = 0.0f;       // the note-on velocity; 1 for note-offs, 0 for all-notes-off
    bool allNotesOff = false;
};

}   // namespace radiruzadir::vadorudeda::vst3
