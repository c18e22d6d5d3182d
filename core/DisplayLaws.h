// Laws that turn engine values into the normalized values of the read-only display
// parameters, and the two curve laws shared by the engine and the controller for voice
// delay times and voice pitches. Every display law clamps its result to 0..1 last.
#pragma once

#include "ParamConversion.h"
#include "ParamIds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// "Algorithm Info" shows the active Easy algorithm, 1 to 48, in 47 steps.
inline constexpr int kEasyAlgorithmCount = 48;
inline constexpr int kAlgorithmInfoSteps = kEasyAlgorithmCount - 1;

inline double clampDisplay(double v) noexcept
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

// Peaks and band levels: -60 dBFS -> 0, +6 dBFS -> 1.
inline double levelToMeterNorm(double x) noexcept
{
    if (std::isnan(x))
        return 0.0;
    return clampDisplay((20.0 * std::log10(std::max(x, 1e-9)) + 60.0) / 66.0);
}

// Reverb activity: -80 dB -> 0, -12 dB -> 1, silence (<= 1e-5) and non-finite -> 0.
inline double levelToReverbNorm(double x) noexcept
{
    if (!std::isfinite(x) || x <= 1e-5)
        return 0.0;
    return clampDisplay((20.0 * std::log10(x) + 80.0) / 68.0);
}

inline double bipolarToNorm(double x) noexcept { return clampDisplay((x + 1.0) / 2.0); }
inline double unitToNorm(double x) noexcept { return clampDisplay(x); }
inline double scaledToNorm(double x) noexcept { return clampDisplay(5.0 * x); }
inline double algorithmInfoToNorm(double index) noexcept { return clampDisplay((index - 1.0) / kAlgorithmInfoSteps); }
inline double flagToNorm(std::uint8_t flag) noexcept { return flag != 0 ? 1.0 : 0.0; }
inline double sampleRateToNorm(double rate) noexcept { return clampDisplay(rate / 384000.0); }
inline double tempoToNorm(double bpm) noexcept { return clampDisplay(bpm / 1000.0); }
inline double tickToNorm(std::uint32_t tick) noexcept { return static_cast<double>(tick % 65536u) / 65535.0; }
inline double globalOversamplingToNorm(int factor) noexcept { return toNormalized(kOSGlobal, factor); }
inline double saturationOversamplingToNorm(int factor) noexcept { return toNormalized(kOSSat, factor); }

// Voice delay curve ("Dead Space"): 0.1..120 ms stretched onto 0.1..8000 ms.
inline double deadSpaceTimeSkew(double ms) noexcept
{
    const double t = std::isnan(ms) ? 0.1 : std::clamp(ms, 0.1, 120.0);
    const double a = std::clamp(std::log(t / 0.1) / std::log(1200.0), 0.0, 1.0);
    return 0.1 * std::pow(80000.0, std::pow(a, 0.46));
}

// Voice pitch curve: +-120 cents stretched onto +-1200 cents.
inline double pitchSkew(double cents) noexcept
{
    if (std::isnan(cents))
        return 0.0;
    const double s = cents < 0.0 ? -1.0 : 1.0;
    return s * 1200.0 * std::pow(std::clamp(std::fabs(cents) / 120.0, 0.0, 1.0), 0.72);
}

}   // namespace radiruzadir::vadorudeda::vst3
