// The output capture for the analyzer: how long a request keeps it open, what a slot
// holds, the four-slot queue (newest slot wins) and its lock-free handoff between one
// producer and one consumer thread.
#include "core/AnalyzerCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

// Counts samples as the audio: sample k of the output is k (left) and -k (right).
struct RampOutput
{
    std::uint64_t next = 0;
    std::vector<float> left, right;

    void fill(int n)
    {
        left.resize(static_cast<std::size_t>(n));
        right.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i, ++next) {
            left[static_cast<std::size_t>(i)] = static_cast<float>(next % 1000000);
            right[static_cast<std::size_t>(i)] = -static_cast<float>(next % 1000000);
        }
    }
};

void push(AnalyzerCapture& capture, RampOutput& out, int n, double rate = 48000, bool enabled = true)
{
    out.fill(n);
    capture.push(out.left.data(), out.right.data(), n, rate, enabled);
}

std::unique_ptr<AnalyzerCapture> freshCapture()
{
    auto capture = std::make_unique<AnalyzerCapture>();
    capture->reset();
    return capture;
}

}   // namespace

TEST(AnalyzerCapture, OneRequestPublishesTheNext4096Samples)
{
    auto capture = freshCapture();
    auto slot = std::make_unique<CaptureSlot>();
    RampOutput out;
    push(*capture, out, 1000);   // no request: nothing captured
    EXPECT_FALSE(capture->pop(*slot));

    capture->request();
    for (int b = 0; b < 8; ++b)
        push(*capture, out, 512);
    EXPECT_EQ(capture->pending(), 1u);
    push(*capture, out, 512);   // one slot per request
    EXPECT_EQ(capture->pending(), 1u);

    ASSERT_TRUE(capture->pop(*slot));
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(slot->left[i], static_cast<float>(1000 + i)) << i;   // oldest first
        ASSERT_EQ(slot->right[i], -static_cast<float>(1000 + i)) << i;
    }
    EXPECT_EQ(slot->sampleRate, 48000.0);
    EXPECT_EQ(slot->sampleCounter, 1000u + 4096u);
    EXPECT_FALSE(capture->pop(*slot));
}

// At 8000 Hz a request keeps the capture open for 1600 samples: one request is not
// enough; requests at least every 0.2 s hold it open until a slot is complete.
TEST(AnalyzerCapture, RepeatedRequestsHoldTheCaptureOpen)
{
    auto capture = freshCapture();
    auto slot = std::make_unique<CaptureSlot>();
    RampOutput out;
    capture->request();
    for (int b = 0; b < 20; ++b)
        push(*capture, out, 400, 8000);
    EXPECT_FALSE(capture->pop(*slot));

    for (int b = 0; b < 20; ++b) {
        if (b % 4 == 0)
            capture->request();   // every 1600 samples
        push(*capture, out, 400, 8000);
    }
    ASSERT_TRUE(capture->pop(*slot));
    EXPECT_EQ(slot->sampleRate, 8000.0);
    // Consecutive samples, the last of them the block that completed 4096.
    for (int i = 1; i < 4096; ++i)
        ASSERT_EQ(slot->left[i], slot->left[i - 1] + 1.0f) << i;
    EXPECT_EQ(slot->left[4095], static_cast<float>(slot->sampleCounter - 1));
}

TEST(AnalyzerCapture, NewestSlotWinsAndAFullQueueWaits)
{
    auto capture = freshCapture();
    auto slot = std::make_unique<CaptureSlot>();
    RampOutput out;
    for (int k = 0; k < 2; ++k) {
        capture->request();
        push(*capture, out, 4096);
    }
    EXPECT_EQ(capture->pending(), 2u);
    ASSERT_TRUE(capture->pop(*slot));
    EXPECT_EQ(slot->left[0], 4096.0f);   // the newer one
    EXPECT_EQ(capture->pending(), 0u);

    // Four pending: the fifth waits, armed, until the consumer makes room.
    for (int k = 0; k < 5; ++k) {
        capture->request();
        push(*capture, out, 4096);
    }
    EXPECT_EQ(capture->pending(), 4u);
    ASSERT_TRUE(capture->pop(*slot));
    const float newest = slot->left[0];
    push(*capture, out, 64);   // the waiting capture is published now
    ASSERT_TRUE(capture->pop(*slot));
    EXPECT_EQ(slot->left[0], newest + 4096.0f + 64.0f);
}

TEST(AnalyzerCapture, DisabledCaptureAbsorbsRequestsAndNonFiniteSamplesEnterAsZero)
{
    auto capture = freshCapture();
    auto slot = std::make_unique<CaptureSlot>();
    RampOutput out;
    capture->request();
    capture->request();
    for (int b = 0; b < 20; ++b)
        push(*capture, out, 512, 48000, false);
    EXPECT_FALSE(capture->pop(*slot));
    push(*capture, out, 8192);   // the requests were absorbed while disabled
    EXPECT_FALSE(capture->pop(*slot));

    capture->request();
    std::vector<float> left(4096, 0.5f), right(4096, 0.25f);
    left[7] = std::numeric_limits<float>::quiet_NaN();
    right[9] = -std::numeric_limits<float>::infinity();
    capture->push(left.data(), right.data(), 4096, 48000, true);
    ASSERT_TRUE(capture->pop(*slot));
    EXPECT_EQ(slot->left[7], 0.0f);
    EXPECT_EQ(slot->right[9], 0.0f);
    EXPECT_EQ(slot->left[8], 0.5f);

    // No right channel: the right side is silence.
    capture->request();
    capture->push(left.data(), nullptr, 4096, 48000, true);
    ASSERT_TRUE(capture->pop(*slot));
    EXPECT_EQ(slot->right[100], 0.0f);

    // Reset empties the queue; requests made before it are not pending afterwards.
    capture->request();
    push(*capture, out, 4096);
    capture->request();
    capture->reset();
    EXPECT_FALSE(capture->pop(*slot));
    push(*capture, out, 8192);
    EXPECT_FALSE(capture->pop(*slot));
}

// One producer thread (the audio thread's role) and one consumer thread (the message
// thread's): every slot the consumer takes is one whole capture of consecutive
// samples, newer than the one before.
TEST(AnalyzerCapture, ProducerAndConsumerThreadsNeverSeeATornSlot)
{
    auto capture = freshCapture();
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> taken{0};
    std::thread producer([&] {
        RampOutput out;
        // At least 40000 blocks, and on until the consumer has had its share of slots
        // however the threads are scheduled.
        for (int block = 0; block < 40000 || (taken.load() < 200 && block < 4000000); ++block) {
            capture->request();   // requests come from the consumer's side in the plug-in; order does not matter here
            push(*capture, out, 256 + block % 7);
        }
        done.store(true, std::memory_order_release);
    });

    auto slot = std::make_unique<CaptureSlot>();
    std::uint64_t torn = 0, backwards = 0, lastCounter = 0;
    for (;;) {
        const bool finished = done.load(std::memory_order_acquire);
        if (capture->pop(*slot)) {
            taken.fetch_add(1);
            // Sample k carries k modulo 10^6: consecutive within a slot, ending at the
            // slot's sample counter.
            const std::uint64_t end = slot->sampleCounter;
            for (int i = 0; i < 4096; ++i) {
                const auto expected = static_cast<float>((end - 4096 + static_cast<std::uint64_t>(i)) % 1000000);
                torn += slot->left[i] != expected || slot->right[i] != -expected;
            }
            backwards += end <= lastCounter;
            lastCounter = end;
        } else if (finished) {
            break;
        }
    }
    producer.join();
    EXPECT_EQ(torn, 0u);
    EXPECT_EQ(backwards, 0u);
    EXPECT_GE(taken.load(), 200u);
}
