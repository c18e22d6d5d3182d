#pragma once
// The phases of a voice's LFO over a run of samples, stepped as the voice steps them one
// sample at a time.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// The values a double-precision phase takes over `count` steps (add `step`, then take 1
// off at 1 or above), as floats, to the bit of stepping it. Within one binade of the
// phase every sum is rounded to a multiple of the binade's spacing, so each step adds the
// same rounded amount unless the step lies exactly halfway between two multiples: such
// runs are made by fused multiply-adds, which are exact here (each result is a multiple
// of the spacing inside the binade). A step that leaves the binade or wraps, and every
// halfway step, is taken as it is.
inline void lfoPhases(double& phase, double step, int count, float* out)
{
    int i = 0;
    while (i < count) {
        const double p = phase;
        int run = 0;
        double moved = 0.0;
        const double low = std::bit_cast<double>(std::bit_cast<std::uint64_t>(p) & 0x7ff0000000000000ull);
        if (p > 0.0 && p < 1.0 && low > 0.0 && step > 0.0) {
            const double high = 2.0 * low;
            const double spacing = low * 0x1p-52;
            const double inSpacings = step / spacing;   // exact: the spacing is a power of two
            const double rounded = std::nearbyint(inSpacings);
            // Sums p + (k - 1) moved + step up to two spacings below the binade's top round
            // inside it.
            const double top = high - 2.0 * spacing;
            if (std::fabs(inSpacings - rounded) != 0.5 && p + step <= top) {
                moved = rounded * spacing;
                const double fits = moved > 0.0 ? std::floor((top - step - p) / moved) + 1.0 : count;
                run = static_cast<int>(std::min(fits, static_cast<double>(count - i)));
                // The quotient was rounded: the last step taken must truly stay inside.
                while (run > 0 && !(std::fma(static_cast<double>(run - 1), moved, p) + step <= top))
                    --run;
            }
        }
        if (run == 0) {
            double next = p + step;
            if (next >= 1.0)
                next -= 1.0;
            phase = next;
            out[i++] = static_cast<float>(next);
            continue;
        }
        for (int k = 1; k <= run; ++k)
            out[i + k - 1] = static_cast<float>(std::fma(static_cast<double>(k), moved, p));
        phase = std::fma(static_cast<double>(run), moved, p);
        i += run;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
