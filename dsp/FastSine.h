#pragma once
// Parabolic sine approximation for per-sample LFOs: exact at the quarter periods and
// within about 0.001 elsewhere.

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

// Approximates sin(2 pi x) for any x.
inline float fastSin(float x)
{
    const float s = 2.0f * (x - std::floor(x)) - 1.0f;
    const float p = 4.0f * s * (1.0f - std::fabs(s));
    const float q = p + 0.225f * (p * std::fabs(p) - p);
    return -q;
}

// Approximates cos(2 pi x).
inline float fastCos(float x) { return fastSin(x + 0.25f); }

} // namespace radiruzadir::vadorudeda::vst3
