#include "SliceRepeatEngine.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void SliceRepeatEngine::prepare(double rate, float capacityMs)
{
    sampleRate = std::max(rate, 8000.0);
    historyCapacityMs = capacityMs;
    apply(params);
    reset();
}

void SliceRepeatEngine::reset() noexcept {}

void SliceRepeatEngine::apply(const SliceRepeatParams& block) noexcept
{
    params = block;
}

void SliceRepeatEngine::process(const float* /*inL*/, const float* /*inR*/, float* outL, float* outR,
                                std::int32_t count) noexcept
{
    for (std::int32_t i = 0; i < count; ++i)
        outL[i] = outR[i] = 0.0f;
}

}   // namespace radiruzadir::vadorudeda::vst3
