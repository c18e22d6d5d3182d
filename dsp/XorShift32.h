#pragma once
// 32-bit xorshift random source (shifts 13, 17, 5). The state must never be 0; every
// user seeds it with a non-zero constant of its own.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct XorShift32
{
    uint32_t state = 0x9E3779B9u;

    uint32_t next()
    {
        uint32_t s = state;
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        state = s;
        return s;
    }

    // Uniform draw in -1 .. 1.
    float nextFloat() { return static_cast<float>(next()) * 4.656612873077393e-10f - 1.0f; }
};

} // namespace radiruzadir::vadorudeda::vst3
