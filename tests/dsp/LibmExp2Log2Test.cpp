// The inline base-2 exponential and logarithm against the C library's exp2f and log2f:
// equal to the bit over a sweep of every float bit pattern (a stride through all 2^32
// of them, the special values and the edges of the library's own cases).
#include "dsp/LibmExp2Log2.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

// Every 613th bit pattern (a prime stride, so every exponent and many mantissas come
// up), plus the patterns around the edges where the library switches cases.
std::vector<std::uint32_t> sweep()
{
    std::vector<std::uint32_t> bits;
    for (std::uint64_t b = 0; b <= 0xffffffffu; b += 613)
        bits.push_back(static_cast<std::uint32_t>(b));
    for (float edge : {0.0f, 1.0f, 2.0f, 0.5f, 128.0f, -128.0f, -150.0f, 127.99999f, -149.99998f, 1e-9f,
                       std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity()}) {
        for (float x : {edge, -edge}) {
            const std::uint32_t b = std::bit_cast<std::uint32_t>(x);
            for (std::uint32_t d = 0; d < 64; ++d) {
                bits.push_back(b + d);
                bits.push_back(b - d);
            }
        }
    }
    return bits;
}

struct Case
{
    const char* name;
    float (*inlined)(float);
    float (*library)(float);
};

} // namespace

TEST(LibmExp2Log2Test, EqualsTheLibraryToTheBit)
{
    const Case cases[] = {{"exp2", libmExp2, [](float x) { return std::exp2(x); }},
                          {"log2", libmLog2, [](float x) { return std::log2(x); }}};
    const std::vector<std::uint32_t> bits = sweep();
    for (const Case& c : cases) {
        int mismatches = 0;
        for (std::uint32_t b : bits) {
            const float x = std::bit_cast<float>(b);
            const float got = c.inlined(x), want = c.library(x);
            const bool same = std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(want) ||
                              (std::isnan(got) && std::isnan(want));
            if (!same && ++mismatches <= 5)
                ADD_FAILURE() << c.name << "(" << std::hexfloat << x << ") = " << got << ", the library gives "
                              << want;
        }
        EXPECT_EQ(mismatches, 0) << c.name << " over " << bits.size() << " values";
    }
}
