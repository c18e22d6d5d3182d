#include "TimeScatterEngine.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void TimeScatterEngine::prepare(double rate, float ms)
{
    sampleRate = std::max(rate, 8000.0);
    historyMs = ms;
    apply(params);
    reset();
}

void TimeScatterEngine::reset() noexcept {}

void TimeScatterEngine::apply(const TimeScatterParams& record) noexcept
{
    params = record;
}

void TimeScatterEngine::process(const float* /*inL*/, const float* /*inR*/, float* outL, float* outR,
                                std::int32_t count, bool /*monoInput*/) noexcept
{
    if (outL == nullptr || outR == nullptr)
        return;
    for (std::int32_t i = 0; i < count; ++i)
        outL[i] = outR[i] = 0.0f;
}

}   // namespace radiruzadir::vadorudeda::vst3
