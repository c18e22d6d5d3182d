#include "CloudEngine.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void CloudEngine::prepare(double rate, float capacityMs)
{
    sampleRate = std::max(rate, 8000.0);
    historyCapacityMs = capacityMs;
    apply(params);
    reset();
}

void CloudEngine::reset() noexcept {}

void CloudEngine::apply(const CloudParams& block) noexcept
{
    params = block;
}

void CloudEngine::process(const float* /*inL*/, const float* /*inR*/, float* outL, float* outR,
                          std::int32_t count) noexcept
{
    for (std::int32_t i = 0; i < count; ++i)
        outL[i] = outR[i] = 0.0f;
}

}   // namespace radiruzadir::vadorudeda::vst3
