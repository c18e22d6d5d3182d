/*
 * Carries out the capture queue declared in the header. Each block, push writes samples into a
 * circular ring and restarts the countdown when a new request arrives. Once a request is armed and
 * the ring is full, push copies the ring oldest-first into the next free slot. The ring, fill
 * count, countdown and armed flag are written only by push and reset; only the two indices and the
 * request count are shared with the message thread.
 */
#include "AnalyzerCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace radiruzadir::vadorudeda::vst3 {

void AnalyzerCapture::reset() noexcept
{
    readIndex_.store(0, std::memory_order_relaxed);
    writeIndex_.store(0, std::memory_order_relaxed);
    ringPosition_ = 0;
    ringFill_ = 0;
    countdown_ = 0;
    sampleCounter_ = 0;
    armed_ = false;
    // Without this, a request made before reactivation would arm a capture on the first block.
    lastSeenRequestCount_ = requestCount_.load(std::memory_order_relaxed);
}

void AnalyzerCapture::push(const float* left, const float* right, int n, double sampleRate, bool enabled) noexcept
{
    if (n <= 0)
        return;
    sampleCounter_ += static_cast<std::uint64_t>(n);

    const std::uint32_t requests = requestCount_.load(std::memory_order_relaxed);
    if (!enabled) {
        lastSeenRequestCount_ = requests;
        ringPosition_ = 0;
        ringFill_ = 0;
        countdown_ = 0;
        armed_ = false;
        return;
    }
    if (requests != lastSeenRequestCount_) {
        lastSeenRequestCount_ = requests;
        // For example, 0.2 s at 48000 Hz gives 9600 samples. A non-finite product gives 1, and a
        // product of zero is clamped to 1.
        const double window = std::trunc(kWindowSeconds * sampleRate);
        countdown_ = std::isfinite(window) ? static_cast<std::int32_t>(std::clamp(window, 1.0, 1e9)) : 1;
        armed_ = true;
    }
    if (countdown_ == 0) {
        ringPosition_ = 0;
        ringFill_ = 0;
        armed_ = false;
        return;
    }
    // The block that reaches zero is still recorded. The next block sees zero and empties the
    // ring.
    countdown_ = std::max(countdown_ - n, 0);

    for (int i = 0; i < n; ++i) {
        const float l = left ? left[i] : 0.0f;
        const float r = right ? right[i] : 0.0f;
        ringLeft_[ringPosition_] = std::isfinite(l) ? l : 0.0f;
        ringRight_[ringPosition_] = std::isfinite(r) ? r : 0.0f;
        ringPosition_ = (ringPosition_ + 1) % kLength;
    }
    ringFill_ = static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t{ringFill_} + n, kLength));

    if (!armed_ || ringFill_ < static_cast<std::uint32_t>(kLength))
        return;
    const std::uint32_t write = writeIndex_.load(std::memory_order_relaxed);
    // Acquire: the consumer's copy of a slot is complete before the slot is written again.
    const std::uint32_t read = readIndex_.load(std::memory_order_acquire);
    // The unsigned difference stays correct when the indices wrap.
    if (write - read >= kSlotCount)
        return;   // full: try again after the next block
    CaptureSlot& slot = slots_[write % kSlotCount];
    // With ringPosition_ at 1000, the 3096 samples at 1000..4095 are copied first, then the 1000
    // samples at 0..999.
    const std::size_t older = static_cast<std::size_t>(kLength) - ringPosition_;
    std::memcpy(slot.left, ringLeft_ + ringPosition_, older * sizeof(float));
    std::memcpy(slot.left + older, ringLeft_, ringPosition_ * sizeof(float));
    std::memcpy(slot.right, ringRight_ + ringPosition_, older * sizeof(float));
    std::memcpy(slot.right + older, ringRight_, ringPosition_ * sizeof(float));
    slot.sampleRate = sampleRate;
    slot.sampleCounter = sampleCounter_;
    // Release: the slot is complete before the consumer can see it.
    writeIndex_.store(write + 1, std::memory_order_release);
    // Disarming limits each request to one publish. A full queue returns before this line, so the
    // publish is retried.
    armed_ = false;
}

bool AnalyzerCapture::pop(CaptureSlot& slot) noexcept
{
    const std::uint32_t write = writeIndex_.load(std::memory_order_acquire);
    const std::uint32_t read = readIndex_.load(std::memory_order_relaxed);
    if (read == write)
        return false;
    slot = slots_[(write - 1) % kSlotCount];
    // The read index advances only after the copy, so push cannot reuse this slot while it is
    // being read.
    readIndex_.store(write, std::memory_order_release);
    return true;
}

}   // namespace radiruzadir::vadorudeda::vst3
