// Captures the processor's output for the analyzer and hands completed captures from
// the audio thread to the message thread without locks.
//
// Each analyzer request (an atomic increment of the request count on the message
// thread) keeps the capture open for 0.2 s; once 4096 consecutive samples have been
// captured, they are copied into one of four slots and published by advancing the
// write index. The queue has one producer (push, audio thread) and one consumer (pop,
// message thread): the producer fills a slot only while fewer than four are pending and
// advances the write index after the slot is complete; the consumer copies the newest
// completed slot, drops older ones, and then advances the read index. The two indices
// and the request count each begin their own 64-byte cache line.
#pragma once

#include <atomic>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// One completed capture.
struct CaptureSlot
{
    static constexpr int kLength = 4096;

    float left[kLength] = {};    // oldest first
    float right[kLength] = {};
    double sampleRate = 48000.0;
    std::uint64_t sampleCounter = 0;   // the capture's running sample count when it completed
};

class AnalyzerCapture
{
public:
    static constexpr int kLength = CaptureSlot::kLength;
    static constexpr std::uint32_t kSlotCount = 4;
    // Seconds a request keeps the capture open.
    static constexpr double kWindowSeconds = 0.2;

    // Preparation and activation (processing stopped): empty queue and ring, no capture
    // open; requests made so far count as seen. The slots keep their contents.
    void reset() noexcept;

    // Message thread: one more request.
    void request() noexcept { requestCount_.fetch_add(1, std::memory_order_relaxed); }

    // Audio thread, once per block after the engine: n output samples (right may be
    // null). While disabled nothing is captured and requests are absorbed.
    void push(const float* left, const float* right, int n, double sampleRate, bool enabled) noexcept;

    // Message thread: copies the newest completed capture into slot and drops the older
    // ones; false when none is pending.
    bool pop(CaptureSlot& slot) noexcept;

    // Completed captures not yet taken (for diagnostics and tests).
    std::uint32_t pending() const noexcept
    {
        return writeIndex_.load(std::memory_order_acquire) - readIndex_.load(std::memory_order_acquire);
    }
    // Samples still to capture for the current request (audio thread's view).
    std::int32_t countdown() const noexcept { return countdown_; }

private:
    float ringLeft_[kLength] = {};
    float ringRight_[kLength] = {};
    CaptureSlot slots_[kSlotCount];
    alignas(64) std::atomic<std::uint32_t> readIndex_{0};
    alignas(64) std::atomic<std::uint32_t> writeIndex_{0};
    alignas(64) std::atomic<std::uint32_t> requestCount_{0};
    std::uint32_t lastSeenRequestCount_ = 0;
    std::uint32_t ringPosition_ = 0;
    std::uint32_t ringFill_ = 0;
    std::int32_t countdown_ = 0;
    std::uint64_t sampleCounter_ = 0;
    bool armed_ = false;
};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the capture queue is lock-free");

}   // namespace radiruzadir::vadorudeda::vst3
