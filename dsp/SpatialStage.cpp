#include "dsp/SpatialStage.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr float kFullRotationDegrees = 45.0f;   // the rotation at which bleed and offset reach their limits
constexpr float kMaxBleed = 0.35f;
// Within this of its setting the rotation (degrees) rests on it.
constexpr float kRotationSnapDegrees = 1e-5f;
constexpr float kMaxOffsetMs = 2.0f;

}   // namespace

void SpatialStage::prepare(double rate)
{
    for (DelayLine& l : line)
        l.prepare(rate, kLineMs);
}

void SpatialStage::reset() noexcept
{
    line[0].clear();
    line[1].clear();
    offsetMs = 0.0f;
    rotationNow = std::numeric_limits<float>::quiet_NaN();
}

void SpatialStage::restart() noexcept
{
    line[0].invalidate();
    line[1].invalidate();
    offsetMs = 0.0f;
    rotationNow = std::numeric_limits<float>::quiet_NaN();
}

void SpatialStage::beginBlock(const EngineParams& s) noexcept
{
    rotationTarget = std::isnan(s.spatial3dRotation) ? 0.0f : s.spatial3dRotation;
    if (std::isnan(rotationNow))
        turnTo(rotationTarget);
    offsetTargetMs = kMaxOffsetMs * std::clamp(rotationTarget / kFullRotationDegrees, -1.0f, 1.0f);
}

void SpatialStage::turnTo(float rotation) noexcept
{
    rotationNow = rotation;
    const double radians = static_cast<double>(rotation) * M_PI / 180.0;
    rotationCos = static_cast<float>(std::cos(radians));
    rotationSin = static_cast<float>(std::sin(radians));
    bleed = kMaxBleed * clamp01(std::fabs(rotation) / kFullRotationDegrees);
}

void SpatialStage::process(float baseL, float baseR, float wetInL, float wetInR, float mix, float smoothCoef,
                           float& outL, float& outR) noexcept
{
    if (rotationNow != rotationTarget) [[unlikely]] {
        const float next = rotationNow + (rotationTarget - rotationNow) * smoothCoef;
        turnTo(std::isnan(rotationNow) || std::fabs(rotationTarget - next) <= kRotationSnapDegrees ? rotationTarget
                                                                                                : next);
    }
    const float writeL = baseL + bleed * wetInL;
    const float writeR = baseR + bleed * wetInR;
    line[0].write(writeL);
    line[1].write(writeR);
    offsetMs += (offsetTargetMs - offsetMs) * smoothCoef;
    const float l = offsetMs < 0.0f ? line[0].readCubic(-offsetMs) : writeL;
    const float r = offsetMs > 0.0f ? line[1].readCubic(offsetMs) : writeR;
    rotateAndMix(l, r, baseL, baseR, mix, outL, outR);
}

bool SpatialStage::stateIsFinite() const noexcept
{
    return allFinite({offsetMs});
}

}   // namespace radiruzadir::vadorudeda::vst3
