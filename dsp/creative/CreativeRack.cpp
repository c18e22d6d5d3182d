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

void CreativeRack::updateCurrentNote() noexcept
{
    currentNote = -1;
    std::uint32_t best = 0;
    for (int channel = 0; channel < kChannels; ++channel)
        for (int key = 0; key < kKeys; ++key) {
            if (heldCounts[channel][key] == 0)
                continue;
            const auto stamp = static_cast<std::uint32_t>(noteStamps[channel][key]);
            if (stamp >= best) {
                best = stamp;
                currentNote = key;
            }
        }
}

}   // namespace radiruzadir::vadorudeda::vst3
