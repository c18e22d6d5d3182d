#pragma once
// The C library's single-precision base-2 exponential and logarithm (exp2f, log2f) as
// built for x86-64 with FMA, inline: the same table-driven algorithms evaluated in double
// precision, with the same tables, polynomials and fused steps, so that each result
// equals the library's to the bit. A stage that takes one of them per sample saves the
// call and the spills around it and keeps its sound. Arguments outside the main range
// (and NaN, infinities, zeros, negatives and subnormals for the logarithm) go to the
// library itself.
//
// The algorithms, tables and polynomial coefficients are those of Arm's Optimized
// Routines, which the C library's functions are built from:
// Copyright (c) 2017-2018, Arm Limited. SPDX-License-Identifier: MIT

#include <bit>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

namespace libmexp2log2 {

// exp2: 2^(i / 32) for i = 0..31, each less i << 47 in its bits, so that adding the
// rounded argument's bits shifted by 47 supplies the exponent.
constexpr std::uint64_t kExp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
// 1.5 x 2^52 / 32: adding it rounds to a multiple of 1/32.
constexpr double kExp2Shift = 0x1.8p+47;
// 2^r for |r| <= 1/64: 1 + C2 r + C1 r^2 + C0 r^3.
constexpr double kExp2Poly[3] = {0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1};

// log2: per sixteenth of the mantissa range from 0x3f330000, 1 / c and log2 c of a point c
// within it.
struct InverseAndLog
{
    double invc, logc;
};
constexpr InverseAndLog kLog2Table[16] = {
    {0x1.661ec79f8f3bep+0, -0x1.efec65b963019p-2}, {0x1.571ed4aaf883dp+0, -0x1.b0b6832d4fca4p-2},
    {0x1.49539f0f010b0p+0, -0x1.7418b0a1fb77bp-2}, {0x1.3c995b0b80385p+0, -0x1.39de91a6dcf7bp-2},
    {0x1.30d190c8864a5p+0, -0x1.01d9bf3f2b631p-2}, {0x1.25e227b0b8ea0p+0, -0x1.97c1d1b3b7af0p-3},
    {0x1.1bb4a4a1a343fp+0, -0x1.2f9e393af3c9fp-3}, {0x1.12358f08ae5bap+0, -0x1.960cbbf788d5cp-4},
    {0x1.0953f419900a7p+0, -0x1.a6f9db6475fcep-5}, {0x1.0000000000000p+0, 0.0},
    {0x1.e608cfd9a47acp-1, 0x1.338ca9f24f53dp-4},  {0x1.ca4b31f026aa0p-1, 0x1.476a9543891bap-3},
    {0x1.b2036576afce6p-1, 0x1.e840b4ac4e4d2p-3},  {0x1.9c2d163a1aa2dp-1, 0x1.40645f0c6651cp-2},
    {0x1.886e6037841edp-1, 0x1.88e9c2c1b9ff8p-2},  {0x1.767dcf5534862p-1, 0x1.ce0a44eb17bccp-2}};
// log2(1 + r) for the small r = z / c - 1: A3 r + A2 r^2 + A1 r^3 + A0 r^4.
constexpr double kLog2Poly[4] = {-0x1.712b6f70a7e4dp-2, 0x1.ecabf496832e0p-2, -0x1.715479ffae3dep-1,
                                        0x1.715475f35c8b8p+0};

// a x b + c, rounded once (one instruction with FMA).
inline double fused(double a, double b, double c) noexcept
{
    return __builtin_fma(a, b, c);
}

} // namespace libmexp2log2

// exp2f(x), to the bit.
inline float libmExp2(float x) noexcept
{
    using namespace libmexp2log2;
    // |x| >= 128, infinities and NaN: the library's own cases.
    if (((std::bit_cast<std::uint32_t>(x) >> 20) & 0x7ffu) > 0x42fu)
        return std::exp2(x);
    const double xd = x;
    // x = k / 32 + r with |r| <= 1/64; 2^x = 2^(k / 32) 2^r.
    double kd = xd + kExp2Shift;
    const std::uint64_t ki = std::bit_cast<std::uint64_t>(kd);
    kd -= kExp2Shift;
    const double r = xd - kd;
    const double s = std::bit_cast<double>(kExp2Table[ki % 32] + (ki << 47));
    const double z = fused(kExp2Poly[0], r, kExp2Poly[1]);
    const double r2 = r * r;
    double y = fused(kExp2Poly[2], r, 1.0);
    y = fused(z, r2, y);
    return static_cast<float>(y * s);
}

// log2f(x), to the bit.
inline float libmLog2(float x) noexcept
{
    using namespace libmexp2log2;
    const std::uint32_t ix = std::bit_cast<std::uint32_t>(x);
    if (ix == 0x3f800000u)
        return 0.0f;
    // Subnormals, zeros, negatives, infinities and NaN: the library's own cases.
    if (ix - 0x00800000u >= 0x7f800000u - 0x00800000u)
        return std::log2(x);
    // x = 2^k z with z in the subinterval i of 0x3f330000 .. twice that, exactly.
    const std::uint32_t tmp = ix - 0x3f330000u;
    const InverseAndLog& c = kLog2Table[(tmp >> 19) % 16];
    const std::uint32_t iz = ix - (tmp & 0xff800000u);
    const int32_t k = static_cast<int32_t>(tmp) >> 23;
    const double z = std::bit_cast<float>(iz);
    // log2 x = log2(1 + r) + log2 c + k with r = z / c - 1.
    const double r = fused(z, c.invc, -1.0);
    const double y0 = c.logc + static_cast<double>(k);
    const double r2 = r * r;
    double y = fused(kLog2Poly[1], r, kLog2Poly[2]);
    y = fused(kLog2Poly[0], r2, y);
    const double p = fused(kLog2Poly[3], r, y0);
    y = fused(y, r2, p);
    return static_cast<float>(y);
}

} // namespace radiruzadir::vadorudeda::vst3
