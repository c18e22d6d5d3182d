// Running peaks of the processor's output since the last publication: left, right, mid
// ((L + R) / 2) and side ((L - R) / 2), in double precision. A NaN sample never replaces
// a peak. Audio thread only.
#pragma once

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

struct OutputPeaks
{
    double left = 0.0;
    double right = 0.0;
    double mid = 0.0;
    double side = 0.0;

    void track(const float* outL, const float* outR, int n) noexcept
    {
        for (int i = 0; i < n; ++i) {
            const double l = outL[i];
            const double r = outR[i];
            // std::max keeps its first argument when the comparison fails (NaN).
            left = std::max(left, std::fabs(l));
            right = std::max(right, std::fabs(r));
            mid = std::max(mid, std::fabs((l + r) * 0.5));
            side = std::max(side, std::fabs((l - r) * 0.5));
        }
    }

    // The peaks so far; they start again from 0.
    OutputPeaks take() noexcept
    {
        const OutputPeaks taken = *this;
        *this = OutputPeaks{};
        return taken;
    }

    void clear() noexcept { *this = OutputPeaks{}; }
};

}   // namespace radiruzadir::vadorudeda::vst3
