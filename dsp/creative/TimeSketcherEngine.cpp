#include "TimeSketcherEngine.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void TimeSketcherEngine::prepare(double rate, float ms)
{
    sampleRate = std::max(rate, 8000.0);
    historyMs = ms;
    reset();
}

void TimeSketcherEngine::reset() noexcept {}

void TimeSketcherEngine::setLinearInterpolation(bool /*linear*/) noexcept {}

void TimeSketcherEngine::process(float /*inL*/, float /*inR*/, float /*sizeMs*/, float /*density*/,
                                 float /*attackMs*/, float /*hold*/, float /*decay*/, float /*position*/,
                                 float /*scatter*/, float /*randomness*/, float /*pitchSemitones*/,
                                 float /*direction*/, float /*spread*/, float /*inputLevel*/, float /*onset*/,
                                 float /*follow*/, float /*pulseDepth*/, float /*pulseRateHz*/,
                                 float /*pitchBlend*/, std::int32_t /*grainCount*/, bool /*freeze*/,
                                 bool /*lowLatency*/, bool /*longHistory*/, float* outL, float* outR) noexcept
{
    *outL = 0.0f;
    *outR = 0.0f;
}

}   // namespace radiruzadir::vadorudeda::vst3
