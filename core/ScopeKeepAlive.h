// Keeps the engine's scope analysis running for half a second after each request from
// the editor. The request is a flag set on the message thread and taken by atomic
// exchange on the audio thread; the countdown belongs to the audio thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class ScopeKeepAlive
{
public:
    // Message thread.
    void request() noexcept { request_.store(1, std::memory_order_relaxed); }

    // Audio thread, once per block of n host samples: whether the scope analysis runs
    // in this block. A pending request restarts the countdown at half a second.
    bool advance(std::int64_t n, double sampleRate) noexcept
    {
        if (request_.exchange(0, std::memory_order_relaxed) != 0)
            countdown_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::trunc(0.5 * sampleRate)));
        const std::int64_t before = countdown_;
        countdown_ = std::max<std::int64_t>(0, before - std::max<std::int64_t>(0, n));
        return before > 0;
    }

    // Processing stopped: no request, no countdown.
    void clear() noexcept
    {
        request_.store(0, std::memory_order_relaxed);
        countdown_ = 0;
    }

    std::int64_t countdown() const noexcept { return countdown_; }

private:
    std::atomic<std::uint8_t> request_{0};
    std::int64_t countdown_ = 0;
};

}   // namespace radiruzadir::vadorudeda::vst3
