// The envelope approximations against the library functions, one value and eight at
// once, over their whole ranges.
#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

// The largest error of `approx` (one value, then eight) against `exact` over n points of
// lo..hi: relative where the exact value exceeds 1, absolute below.
template <typename Approx, typename Approx8, typename Exact>
double worstError(double lo, double hi, Approx approx, Approx8 approx8, Exact exact)
{
    const int n = 20000;
    double worst = 0.0;
    for (int i = 0; i <= n; i += 8) {
        alignas(32) float x[8], y[8];
        for (int k = 0; k < 8; ++k)
            x[k] = static_cast<float>(lo + (hi - lo) * std::min(i + k, n) / n);
        _mm256_store_ps(y, approx8(_mm256_load_ps(x)));
        for (int k = 0; k < 8; ++k) {
            const double e = exact(x[k]);
            const double scale = std::max(std::fabs(e), 1.0);
            worst = std::max({worst, std::fabs(approx(x[k]) - e) / scale, std::fabs(y[k] - e) / scale});
        }
    }
    return worst;
}

}   // namespace

TEST(FastMath, AccurateOverTheirRanges)
{
    const double pi = std::numbers::pi;
    EXPECT_LT(worstError(0.0, 1.0, [](float x) { return sinPi(x); }, [](__m256 x) { return sinPi(x); },
                         [&](double x) { return std::sin(pi * x); }),
              1e-6);
    EXPECT_LT(worstError(1e-30, 1.0, [](float x) { return fastLog2(x); }, [](__m256 x) { return fastLog2(x); },
                         [](double x) { return std::log2(x); }),
              1e-6);
    EXPECT_LT(worstError(1.0, 1e6, [](float x) { return fastLog2(x); }, [](__m256 x) { return fastLog2(x); },
                         [](double x) { return std::log2(x); }),
              1e-6);
    EXPECT_LT(worstError(-126.0, 127.0, [](float x) { return fastExp2(x); }, [](__m256 x) { return fastExp2(x); },
                         [](double x) { return std::exp2(x); }),
              1e-6);
    for (float p : {0.75f, 1.0f, 1.5f, 2.65f, 3.5f}) {
        SCOPED_TRACE(p);
        EXPECT_LT(worstError(0.0, 1.0, [p](float x) { return powUnit(x, p); },
                             [p](__m256 x) { return powUnit(x, _mm256_set1_ps(p)); },
                             [p](double x) { return std::pow(x, p); }),
                  1e-6);
    }
    // Outside the range of powUnit: 0, never NaN.
    const float nan = std::nanf("");
    alignas(32) float x[8] = {0.0f, -1.0f, nan, 1e-31f, 1.0f, 0.5f, 0.25f, 1e-20f}, y[8];
    _mm256_store_ps(y, powUnit(_mm256_load_ps(x), _mm256_set1_ps(2.0f)));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(y[k], 0.0f) << k;
        EXPECT_EQ(powUnit(x[k], 2.0f), 0.0f) << k;
    }
    EXPECT_NEAR(y[5], 0.25f, 1e-7f);
}

TEST(FastMath, TanhOverTheWholeLine)
{
    double worst = 0.0;
    for (float x = -20.0f; x <= 20.0f; x += 0.0013f)
        worst = std::max(worst, std::fabs(static_cast<double>(fastTanh(x)) - std::tanh(static_cast<double>(x))));
    EXPECT_LT(worst, 7e-7);
    EXPECT_EQ(fastTanh(0.0f), 0.0f);
    EXPECT_EQ(fastTanh(-1e-20f), -1e-20f);
    EXPECT_EQ(fastTanh(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(fastTanh(-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ(fastTanh(std::nanf("")), 1.0f);
}

// Four at once give what each value gives alone, to the bit, over the line and at its
// special values (the engines that take two channels at once stay equal to one at a time).
TEST(FastMath, TanhOfFourEqualsEachAlone)
{
    auto expectSame = [](float a, float b, float c, float d) {
        alignas(16) float in[4] = {a, b, c, d}, out[4];
        _mm_store_ps(out, fastTanh(_mm_load_ps(in)));
        for (int k = 0; k < 4; ++k) {
            const float alone = fastTanh(in[k]);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(out[k]), std::bit_cast<std::uint32_t>(alone)) << in[k];
        }
    };
    for (float x = -20.0f; x <= 20.0f; x += 0.0013f)
        expectSame(x, -x, 0.37f * x, x * x);
    const float inf = std::numeric_limits<float>::infinity();
    expectSame(0.0f, -0.0f, inf, -inf);
    expectSame(std::nanf(""), -1e-20f, 9.0f, -9.0f);
    expectSame(1e-38f, -1e-38f, 8.9999f, -1e30f);
}
