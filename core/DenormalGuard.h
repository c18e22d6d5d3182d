// Sets flush-to-zero and denormals-are-zero for its lifetime and then restores the
// caller's floating-point control state exactly. Reading and writing MXCSR is a plain
// register access: no system call, safe on the audio thread.
#pragma once

#include <xmmintrin.h>

namespace radiruzadir::vadorudeda::vst3 {

class DenormalGuard
{
public:
    static constexpr unsigned kFlushToZero = 0x8000u;
    static constexpr unsigned kDenormalsAreZero = 0x0040u;

    DenormalGuard() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
    ~DenormalGuard() { _mm_setcsr(saved_); }

    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned saved_;
};

}   // namespace radiruzadir::vadorudeda::vst3
