// Sets a flag for the lifetime of the guard and restores its previous value on every way
// out, exceptions included.
#pragma once

namespace radiruzadir::vadorudeda::vst3 {

class ScopedFlag
{
public:
    explicit ScopedFlag(bool& flag, bool value = true) noexcept : flag_(flag), saved_(flag) { flag_ = value; }
    ~ScopedFlag() { flag_ = saved_; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
    bool saved_;
};

}   // namespace radiruzadir::vadorudeda::vst3
