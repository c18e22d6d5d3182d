// The mid/side output meter pair, published by the audio thread 30 times a second and
// read by the message thread to answer meter requests, without locks: a sequence
// counter that is odd while a publication is in progress and 0 before the first one.
// A reader that sees 0, an odd value or a change during its read gives up for that
// request (the editor asks again at its next tick).
#pragma once

#include "core/DisplayLaws.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class OutputMeterState
{
public:
    struct Reading
    {
        float mid = 0.0f;
        float side = 0.0f;
        std::uint32_t sequence = 0;   // even
    };

    // Audio thread: the mid and side peaks since the last publication, on the level law.
    void publish(double midPeak, double sidePeak) noexcept
    {
        const float midValue = meterValue(midPeak);
        const float sideValue = meterValue(sidePeak);
        sequence_.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        mid_.exchange(midValue, std::memory_order_relaxed);
        side_.exchange(sideValue, std::memory_order_relaxed);
        sequence_.fetch_add(1, std::memory_order_release);
    }

    // Message thread: the last complete publication, or false.
    bool read(Reading& reading) const noexcept
    {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        if (before == 0 || (before & 1u) != 0)
            return false;
        const float mid = mid_.load(std::memory_order_relaxed);
        const float side = side_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) != before)
            return false;
        reading = {mid, side, before};
        return true;
    }

    std::uint32_t sequence() const noexcept { return sequence_.load(std::memory_order_relaxed); }

private:
    static float meterValue(double peak) noexcept
    {
        const double v = levelToMeterNorm(peak);
        return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
    }

    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<float> mid_{0.0f};
    std::atomic<float> side_{0.0f};
};

}   // namespace radiruzadir::vadorudeda::vst3
