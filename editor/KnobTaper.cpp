/*
 * Converts between a knob's travel and its parameter's normalized value: the identity by default,
 * or logarithmic in Hz from lowHz up to maxHz for a taper made by octaves, where positionOf and
 * normalizedAt invert each other and everything up to lowHz sits at position 0.
 */
#include "KnobTaper.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

KnobTaper KnobTaper::octaves(double minHz, double maxHz)
{
    KnobTaper taper;
    taper.lowHz = std::max(minHz, kLowestHz);
    if (maxHz <= taper.lowHz)
        return {};
    taper.octave = true;
    taper.minHz = minHz;
    taper.maxHz = maxHz;
    return taper;
}

double KnobTaper::positionOf(double normalized) const
{
    const double v = std::clamp(normalized, 0.0, 1.0);
    if (!octave)
        return v;
    const double hz = minHz + v * (maxHz - minHz);
    if (hz <= lowHz)
        return 0.0;
    // With minHz 0 and maxHz 20000, value 0.5 is 10000 Hz, so the position is log(500) / log(1000)
    // ≈ 0.90.
    return std::clamp(std::log(hz / lowHz) / std::log(maxHz / lowHz), 0.0, 1.0);
}

double KnobTaper::normalizedAt(double position) const
{
    const double p = std::clamp(position, 0.0, 1.0);
    if (!octave)
        return p;
    if (p <= 0.0)
        return 0.0;
    const double hz = lowHz * std::pow(maxHz / lowHz, p);
    return std::clamp((hz - minHz) / (maxHz - minHz), 0.0, 1.0);
}

}   // namespace radiruzadir::vadorudeda::vst3
