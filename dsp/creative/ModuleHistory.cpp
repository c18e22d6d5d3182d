/*
 * Sizes and clears the recording declared in ModuleHistory.h. prepare allocates the rows and sets
 * the three low-pass coefficients; clear only zeroes the filter states and counters.
 */
#include "ModuleHistory.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

void ModuleHistory::prepare(double sampleRate, std::int32_t slots)
{
    size = std::max(slots, kMinSize);
    for (auto& row : rows)
        row = SampleBuffer(static_cast<std::size_t>(size));
    // Shares of the rate for rows 1 to 3. At 48 kHz these give 15360, 10560 and 5760 Hz; the 80 Hz
    // floor binds only at rates below about 667 Hz.
    static constexpr double kCutoffShare[3] = {0.32, 0.22, 0.12};
    for (int k = 0; k < 3; ++k) {
        const double cutoff = std::max(kCutoffShare[k] * sampleRate, 80.0);
        lowpassCoef[k] = lowPassCoefFromHz(sampleRate, cutoff);
        lowpassState[k] = 0.0f;
    }
    writeIndex = 0;
    written = 0;
}

void ModuleHistory::clear() noexcept
{
    for (float& state : lowpassState)
        state = 0.0f;
    writeIndex = 0;
    written = 0;
}

}   // namespace radiruzadir::vadorudeda::vst3
