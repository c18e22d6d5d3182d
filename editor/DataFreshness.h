// When the data behind a live view counts as fresh: the view polls a counter of the
// controller (meter ticks, analyzer frames) on every refresh; the data is fresh while
// no more than 300 ms have passed since the counter last changed.
#pragma once

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class DataFreshness
{
public:
    static constexpr std::int64_t kFreshForNs = 300'000'000;

    explicit DataFreshness(std::int64_t constructionTimeNs) : lastChangeNs_(constructionTimeNs) {}

    // One refresh: remembers the counter and the time when it differs from the last one seen.
    void observe(std::uint32_t counter, std::int64_t nowNs)
    {
        if (counter != lastSeen_) {
            lastSeen_ = counter;
            lastChangeNs_ = nowNs;
        }
    }

    // Fresh while at most 300 ms (inclusive) have passed since the last change; with
    // requireNonZero, only once a counter other than 0 has been seen.
    bool isFresh(std::int64_t nowNs, bool requireNonZero = false) const
    {
        if (requireNonZero && lastSeen_ == 0)
            return false;
        return nowNs - lastChangeNs_ <= kFreshForNs;
    }

    std::uint32_t lastSeen() const { return lastSeen_; }
    std::int64_t lastChangeNs() const { return lastChangeNs_; }

private:
    std::uint32_t lastSeen_ = 0;
    std::int64_t lastChangeNs_;
};

}   // namespace radiruzadir::vadorudeda::vst3
