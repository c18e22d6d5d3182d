// Hands complete snapshots of a plain record from one producer thread to one consumer
// thread without locks: a triple buffer. The producer copies a whole record into its
// own slot and then swaps that slot in as the newest; the consumer swaps the newest
// slot out for its own. Neither side ever waits, the consumer always gets the newest
// complete record, and no slot is read while it is written.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace radiruzadir::vadorudeda::vst3 {

template <typename T>
class SnapshotExchange
{
    static_assert(std::is_trivially_copyable_v<T>, "snapshots are plain records");

public:
    // Producer: publishes a copy of the record; an older snapshot that was not taken yet
    // is replaced.
    void publish(const T& value) noexcept
    {
        slots_[back_].value = value;
        back_ = static_cast<std::uint8_t>(middle_.exchange(static_cast<std::uint8_t>(back_ | kFresh),
                                                           std::memory_order_acq_rel) &
                                          kIndexMask);
    }

    // Consumer: the newest snapshot published since the last take, or null. The record
    // stays valid and unchanged until the consumer's next take.
    const T* take() noexcept
    {
        if ((middle_.load(std::memory_order_relaxed) & kFresh) == 0)
            return nullptr;
        front_ = static_cast<std::uint8_t>(middle_.exchange(front_, std::memory_order_acq_rel) & kIndexMask);
        return &slots_[front_].value;
    }

private:
    static constexpr std::uint8_t kIndexMask = 0x3;
    static constexpr std::uint8_t kFresh = 0x4;

    struct alignas(64) Slot
    {
        T value{};
    };

    Slot slots_[3];
    alignas(64) std::atomic<std::uint8_t> middle_{2};   // the newest slot, and whether it is fresh
    alignas(64) std::uint8_t back_ = 0;                 // the producer's slot
    alignas(64) std::uint8_t front_ = 1;                // the consumer's slot
};

}   // namespace radiruzadir::vadorudeda::vst3
