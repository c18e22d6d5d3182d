// The processor's parameter state (host values in, tempo, defaults) and the lock-free
// exchange that hands complete settings records from the message thread to the audio
// thread. The tempo is not observable from outside the plug-in until it is published.
#include "core/ParamConversion.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"
#include "core/ProcessorSettings.h"
#include "core/SnapshotExchange.h"
#include "EngineParamsLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

using radiruzadir::vadorudeda::testdata::sameFields;

}   // namespace

TEST(ProcessorSettings, StartsAtTheTableDefaults)
{
    auto s = std::make_unique<ProcessorSettings>();
    for (int i = 0; i < kParamCount; ++i) {
        const std::uint32_t id = kStateParamIds[static_cast<std::size_t>(i)];
        EXPECT_EQ(s->normalized(i), toNormalized(id, defaultPlainValue(id))) << "ID " << id;
    }
    EXPECT_TRUE(sameFields(s->engineParams(), EngineParams{}));
}

TEST(ProcessorSettings, HostValuesOfUnknownIdsOrNotFiniteAreIgnored)
{
    auto s = std::make_unique<ProcessorSettings>();
    const EngineParams before = s->engineParams();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::uint32_t id : {300u, 96u, 5000u, 7000u, 0xFFFFFFFFu})
        EXPECT_FALSE(s->storeNormalized(id, 0.3)) << "ID " << id;
    EXPECT_FALSE(s->storeNormalized(kDryMix, nan));
    EXPECT_FALSE(s->storeNormalized(kDryMix, std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(sameFields(s->engineParams(), before));
    for (int i = 0; i < kParamCount; ++i) {
        const std::uint32_t id = kStateParamIds[static_cast<std::size_t>(i)];
        ASSERT_EQ(s->normalized(i), toNormalized(id, defaultPlainValue(id))) << "ID " << id;
    }

    // A known ID keeps the host's value as it comes; the plain value is clamped.
    EXPECT_TRUE(s->storeNormalized(kDryMix, 1.7));
    EXPECT_EQ(s->normalized(stateIndexOf(kDryMix)), 1.7);
    EXPECT_EQ(s->engineParams().dryMix, 1.0f);
    EXPECT_TRUE(s->storeNormalized(kDryMix, 0.25));
    EXPECT_EQ(s->engineParams().dryMix, 0.25f);
}

TEST(ProcessorSettings, TempoChangesBelowTheThresholdAreIgnored)
{
    auto s = std::make_unique<ProcessorSettings>();
    struct Step { double bpm; bool taken; float field; };
    const Step steps[] = {
        {120.0005, false, 120.0f}, {121.0, true, 121.0f}, {121.0009, false, 121.0f}, {1.0, false, 121.0f},
        {0.5, false, 121.0f},      {-90.0, false, 121.0f}, {std::numeric_limits<double>::quiet_NaN(), false, 121.0f},
        {std::numeric_limits<double>::infinity(), false, 121.0f}, {1.5, true, 1.5f}, {87.25, true, 87.25f},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(s->takeTempo(step.bpm), step.taken) << step.bpm;
        EXPECT_EQ(s->engineParams().hostTempo, step.field) << step.bpm;
    }
}

TEST(ProcessorSettings, AdoptedRecordKeepsTheHostTempo)
{
    auto s = std::make_unique<ProcessorSettings>();
    s->takeTempo(97.0);
    EngineParams published;
    applyParamValue(published, kDryMix, 30.0f);
    s->adopt(published);
    EXPECT_EQ(s->engineParams().dryMix, 0.3f);
    EXPECT_EQ(s->engineParams().hostTempo, 97.0f);
}

// The record of a loaded state is the one that storing every value in turn builds.
TEST(ProcessorSettings, RecordOfAStateIsTheRecordOfItsValues)
{
    std::array<double, kParamCount> values{};
    for (int i = 0; i < kParamCount; ++i)
        values[static_cast<std::size_t>(i)] = std::fmod(0.3 + 0.618 * i, 1.0);
    auto record = std::make_unique<EngineParams>();
    ProcessorSettings::recordFor(values, *record);
    auto stored = std::make_unique<ProcessorSettings>();
    for (int i = 0; i < kParamCount; ++i)
        stored->storeNormalized(kStateParamIds[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(sameFields(*record, stored->engineParams()));
    EXPECT_FALSE(sameFields(*record, EngineParams{}));

    stored->setNormalizedValues(values);
    for (int i = 0; i < kParamCount; ++i)
        ASSERT_EQ(stored->normalized(i), values[static_cast<std::size_t>(i)]);
}

TEST(SnapshotExchange, ConsumerGetsTheNewestCompleteRecordOnce)
{
    auto exchange = std::make_unique<SnapshotExchange<EngineParams>>();
    EXPECT_EQ(exchange->take(), nullptr);
    EngineParams a, b;
    a.dryMix = 0.1f;
    b.dryMix = 0.2f;
    exchange->publish(a);
    exchange->publish(b);
    const EngineParams* taken = exchange->take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->dryMix, 0.2f);
    EXPECT_EQ(exchange->take(), nullptr);
    exchange->publish(a);
    taken = exchange->take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->dryMix, 0.1f);
}

// A producer thread publishes records whose every word carries the same sequence
// number while a consumer thread takes them: every record taken is whole and newer
// than the one before. The producer goes on until the consumer has had its share, so
// that a loaded machine that runs one thread long before the other still tests the
// interleaving.
TEST(SnapshotExchange, NeverExposesAHalfWrittenRecord)
{
    struct Record
    {
        std::array<std::uint64_t, 300> words;
    };
    auto exchange = std::make_unique<SnapshotExchange<Record>>();
    constexpr std::uint64_t kMinPublications = 200000;
    constexpr std::uint64_t kMinTaken = 1000;
    std::atomic<std::uint64_t> takenSoFar{0};
    std::atomic<std::uint64_t> published{0};
    std::atomic<bool> done{false};
    std::thread producer([&] {
        Record r{};
        std::uint64_t k = 0;
        while (k < kMinPublications || takenSoFar.load(std::memory_order_relaxed) < kMinTaken) {
            ++k;
            r.words.fill(k);
            exchange->publish(r);
        }
        published.store(k, std::memory_order_relaxed);
        done.store(true, std::memory_order_release);
    });
    std::uint64_t last = 0, taken = 0, torn = 0, backwards = 0;
    for (;;) {
        const bool finished = done.load(std::memory_order_acquire);
        if (const Record* r = exchange->take()) {
            takenSoFar.store(++taken, std::memory_order_relaxed);
            const std::uint64_t k = r->words[0];
            for (std::uint64_t w : r->words)
                torn += w != k;
            backwards += k <= last;
            last = k;
        } else if (finished) {
            break;
        }
    }
    producer.join();
    EXPECT_EQ(torn, 0u);
    EXPECT_EQ(backwards, 0u);
    EXPECT_EQ(last, published.load());   // the newest record always arrives
    EXPECT_GE(taken, kMinTaken);
}
