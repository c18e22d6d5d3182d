// When the display values are published and what tick they carry; the meter pair's
// sequence-counted handoff between the audio thread and the message thread.
#include "core/DisplayLaws.h"
#include "core/OutputMeterState.h"
#include "core/OutputPeaks.h"
#include "core/PublishSchedule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

using namespace radiruzadir::vadorudeda::vst3;

TEST(PublishSchedule, IntervalFollowsTheRate)
{
    struct Case { double rate; std::int64_t interval; };
    for (const Case c : {Case{48000, 1600}, Case{44100, 1470}, Case{8000, 266}, Case{384000, 12800}, Case{20, 1}}) {
        PublishSchedule schedule;
        schedule.restart(c.rate);
        EXPECT_EQ(schedule.interval(), c.interval) << c.rate;
    }
}

// The tick counts publications; its display value wraps every 65536, the counter itself
// at 2^32.
TEST(PublishSchedule, TickWraps)
{
    PublishSchedule schedule(65534);
    schedule.restart(48000);
    EXPECT_TRUE(schedule.advance(1600));
    EXPECT_EQ(schedule.tick(), 65535u);
    EXPECT_DOUBLE_EQ(tickToNorm(schedule.tick()), 1.0);
    EXPECT_TRUE(schedule.advance(1600));
    EXPECT_EQ(tickToNorm(schedule.tick()), 0.0);   // publication 65536

    PublishSchedule nearEnd(0xFFFFFFFFu);
    nearEnd.restart(48000);
    EXPECT_TRUE(nearEnd.advance(4096));
    EXPECT_EQ(nearEnd.tick(), 0u);
    EXPECT_FALSE(nearEnd.advance(703));   // 4096 - 3200 = 896 carried, + 703 = 1599
    EXPECT_TRUE(nearEnd.advance(1));
    EXPECT_EQ(nearEnd.tick(), 1u);
}

TEST(OutputMeterState, NothingToReadBeforeTheFirstPublication)
{
    OutputMeterState meters;
    OutputMeterState::Reading reading;
    EXPECT_FALSE(meters.read(reading));

    meters.publish(1.0, 0.0);
    ASSERT_TRUE(meters.read(reading));
    EXPECT_EQ(reading.sequence, 2u);
    EXPECT_FLOAT_EQ(reading.mid, static_cast<float>(levelToMeterNorm(1.0)));
    EXPECT_EQ(reading.side, 0.0f);

    meters.publish(std::numeric_limits<double>::quiet_NaN(), 100.0);
    ASSERT_TRUE(meters.read(reading));
    EXPECT_EQ(reading.sequence, 4u);
    EXPECT_EQ(reading.mid, 0.0f);
    EXPECT_EQ(reading.side, 1.0f);
}

// A writer thread publishes pairs whose mid and side come from the same peak while a
// reader reads: every reading that succeeds is one whole pair.
TEST(OutputMeterState, ReadingsAreNeverMixed)
{
    OutputMeterState meters;
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> readings{0};
    std::thread writer([&] {
        // At least 300000 publications, and on until the reader has read a few hundred.
        for (int k = 1; k <= 300000 || (readings.load() < 500 && k < 100000000); ++k) {
            const double peak = std::pow(10.0, -3.0 * (k % 1000) / 1000.0);   // -60..0 dBFS
            meters.publish(peak, peak);
        }
        done.store(true, std::memory_order_release);
    });
    std::uint64_t mixed = 0, odd = 0;
    OutputMeterState::Reading reading;
    while (!done.load(std::memory_order_acquire)) {
        if (meters.read(reading)) {
            readings.fetch_add(1);
            mixed += reading.mid != reading.side;
            odd += reading.sequence & 1u;
        }
    }
    writer.join();
    EXPECT_EQ(mixed, 0u);
    EXPECT_EQ(odd, 0u);
    EXPECT_GE(readings.load(), 500u);
}

TEST(OutputPeaks, TrackLeftRightMidSideAndIgnoreNaN)
{
    OutputPeaks peaks;
    const float left[] = {0.5f, -0.9f, std::numeric_limits<float>::quiet_NaN(), 0.1f};
    const float right[] = {0.5f, 0.3f, 0.2f, -0.8f};
    peaks.track(left, right, 4);
    EXPECT_DOUBLE_EQ(peaks.left, 0.9f);
    EXPECT_DOUBLE_EQ(peaks.right, 0.8f);
    EXPECT_DOUBLE_EQ(peaks.mid, 0.5);
    EXPECT_DOUBLE_EQ(peaks.side, (static_cast<double>(0.9f) + static_cast<double>(0.3f)) * 0.5);
    const OutputPeaks taken = peaks.take();
    EXPECT_DOUBLE_EQ(taken.left, 0.9f);
    EXPECT_EQ(peaks.left, 0.0);
    EXPECT_EQ(peaks.side, 0.0);
}
