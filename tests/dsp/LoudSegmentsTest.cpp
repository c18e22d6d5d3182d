// The loud segments of a line answer whether every slot that counts as written lies below
// the level exactly as a read of all of them does: through a long random run of writes
// of values just below and above the level, clears, invalidations, lazy zeroing and slots
// written ahead of the write position, in lines whose length is and is not a whole number
// of segments.
#include "dsp/DelayLine.h"
#include "dsp/reverb/LoudSegments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr float kLevel = 1e-3f;

// Every slot among the `written` most recent ones (the buffer as it is) below the level.
bool allBelow(const DelayLine& line)
{
    const std::int32_t n = line.size();
    for (std::int32_t age = 0; age < std::min(line.written, n); ++age) {
        const std::int32_t j = ((line.writeIndex - 1 - age) % n + n) % n;
        if (!(std::fabs(line.buffer[static_cast<std::size_t>(j)]) < kLevel))
            return false;
    }
    return true;
}

}   // namespace

TEST(LoudSegments, AnswerAsAReadOfEveryWrittenSlot)
{
    constexpr std::int32_t kAhead = 32;
    // 968 slots (15 segments and 8 slots), 1026 (16 and 2) and 1024 (16).
    for (const float ms : {15.125f, 15.9375f, 15.875f}) {
        SCOPED_TRACE(ms);
        DelayLine line;
        line.prepare(64000.0, ms);
        LoudSegments loud;
        loud.prepare(line.size(), kLevel);
        loud.forget(line.writeIndex);
        std::mt19937 random(3);
        std::uniform_int_distribution<int> action(0, 99);
        std::uniform_int_distribution<int> chunk(1, 300);
        std::uniform_real_distribution<float> quietValue(-0.999f * kLevel, 0.999f * kLevel);
        ASSERT_EQ(line.size() % LoudSegments::kSegment == 0, ms == 15.875f);
        int looks = 0, quietLooks = 0, disagreements = 0;
        for (int step = 0; step < 20000; ++step) {
            const int a = action(random);
            if (a < 2) {
                line.clear();
                loud.forget(line.writeIndex);
            } else if (a < 4) {
                line.invalidate();
                loud.forget(line.writeIndex);
            } else if (a < 6) {
                line.zeroLazily();
                loud.forget(line.writeIndex);
            } else {
                // Mostly quiet samples, now and then a loud one, sometimes loud slots
                // written ahead of the write position (as they will be written).
                const int count = chunk(random);
                const bool loudChunk = action(random) < 15;
                for (int i = 0; i < count; ++i) {
                    const bool isLoud = loudChunk && action(random) < 3;
                    line.write(isLoud ? 2.0f * kLevel : quietValue(random));
                }
                if (action(random) < 10) {
                    const std::int32_t m = std::min<std::int32_t>(kAhead, line.size() - line.writeIndex);
                    for (std::int32_t i = 0; i < m; ++i)
                        line.buffer[static_cast<std::size_t>(line.writeIndex + i)] =
                            action(random) < 5 ? -3.0f * kLevel : quietValue(random);
                }
                loud.takeWrites(line.buffer.data(), line.writeIndex);
            }
            std::int64_t reads = 0;
            const bool q = loud.quiet(line.buffer.data(), line.writeIndex, line.written, kAhead, reads);
            ++looks;
            quietLooks += q;
            disagreements += q != allBelow(line);
        }
        EXPECT_EQ(disagreements, 0);
        EXPECT_GT(quietLooks, looks / 10);
        EXPECT_LT(quietLooks, looks - looks / 10);
    }
}
