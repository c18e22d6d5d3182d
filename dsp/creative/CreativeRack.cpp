#include "CreativeRack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace radiruzadir::vadorudeda::vst3 {

void CreativeRack::reset() noexcept
{
    std::memset(noteStamps, 0, sizeof noteStamps);
    std::memset(heldCounts, 0, sizeof heldCounts);
    std::memset(noteVelocities, 0, sizeof noteVelocities);
    currentNote = -1;
    stampCounter = 0;
}

void CreativeRack::noteEvent(std::uint32_t channel, std::uint32_t key, bool on, float velocity) noexcept
{
    if (channel >= kChannels || key >= kKeys)
        return;
    std::uint16_t& held = heldCounts[channel][key];
    if (on) {
        noteVelocities[channel][key] = std::isnan(velocity) ? 0.0f : std::clamp(velocity, 0.0f, 1.0f);
        if (held < 65535)
            ++held;
        // The stamp counts on modulo 2^32 and is compared as unsigned.
        stampCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(stampCounter) + 1u);
        noteStamps[channel][key] = stampCounter;
    } else if (held > 0) {
        --held;
    }
    updateCurrentNote();
}

void CreativeRack::allNotesOff(std::int32_t channel) noexcept
{
    if (channel < 0)
        std::memset(heldCounts, 0, sizeof heldCounts);
    else if (channel < kChannels)
        std::memset(heldCounts[channel], 0, sizeof heldCounts[channel]);
    updateCurrentNote();
}

// Scans the whole table in order; the latest entry with the largest stamp wins. Four
// held counts are tested at a time, so an empty stretch of the table costs one compare.
void CreativeRack::updateCurrentNote() noexcept
{
    constexpr int kEntries = kChannels * kKeys;
    constexpr int kPerWord = sizeof(std::uint64_t) / sizeof(std::uint16_t);
    const std::uint16_t* held = &heldCounts[0][0];
    const std::int32_t* stamps = &noteStamps[0][0];
    currentNote = -1;
    std::uint32_t best = 0;
    for (int i = 0; i < kEntries; i += kPerWord) {
        std::uint64_t word = 0;
        std::memcpy(&word, held + i, sizeof word);
        if (word == 0)
            continue;
        for (int k = i; k < i + kPerWord; ++k) {
            const auto stamp = static_cast<std::uint32_t>(stamps[k]);
            if (held[k] != 0 && stamp >= best) {
                best = stamp;
                currentNote = k % kKeys;
            }
        }
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
