#pragma once
// The Voices synth states some of its smoothers and DC blockers as per-sample constants
// that hold at 48 kHz. The engine runs at 1 to 8 times the host rate; scaled to the
// engine rate, they keep their time constants (a DC blocker stays at about 34 Hz instead
// of moving up to 275 Hz at 384 kHz), so the synth sounds the same at every
// oversampling factor.

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

inline constexpr double kVoicesReferenceRate = 48000.0;

// A pole p (y = p x y + ...) given at 48 kHz, for the engine rate.
inline float poleAtRate(float pole48k, double sampleRate)
{
    return static_cast<float>(std::pow(static_cast<double>(pole48k), kVoicesReferenceRate / sampleRate));
}

// A smoothing coefficient c (y += (x - y) x c) given at 48 kHz, for the engine rate.
inline float coefAtRate(float coef48k, double sampleRate)
{
    return 1.0f - poleAtRate(1.0f - coef48k, sampleRate);
}

}   // namespace radiruzadir::vadorudeda::vst3
