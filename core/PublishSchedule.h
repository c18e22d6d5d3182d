// When the processor publishes its display values: every max(1, trunc(rate / 30)) host
// samples, at the end of the block in which the span completes; and the tick, the
// number of publications since the processor was created (wrapping at 2^32). Audio
// thread only; the interval is set with processing stopped.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class PublishSchedule
{
public:
    static constexpr double kRate = 30.0;   // publications per second

    explicit PublishSchedule(std::uint32_t tick = 0) noexcept : tick_(tick) {}

    // Preparation and activation: the interval for a sample rate, the span restarts.
    void restart(double sampleRate) noexcept
    {
        const double interval = std::trunc(sampleRate / kRate);
        interval_ = std::isfinite(interval) ? static_cast<std::int64_t>(std::clamp(interval, 1.0, 1e12)) : 1;
        counter_ = 0;
    }

    // n more host samples; true when a publication is due, with the tick advanced.
    bool advance(std::int64_t n) noexcept
    {
        counter_ += std::max<std::int64_t>(n, 0);
        if (counter_ < interval_)
            return false;
        counter_ %= interval_;
        ++tick_;
        return true;
    }

    std::uint32_t tick() const noexcept { return tick_; }
    std::int64_t interval() const noexcept { return interval_; }

private:
    std::int64_t interval_ = 1600;
    std::int64_t counter_ = 0;
    std::uint32_t tick_ = 0;
};

}   // namespace radiruzadir::vadorudeda::vst3
