/*
 * Oversampling choices and syncable times are converted here before any table lookup; every other
 * ID scales linearly over its ParamDesc range, or snaps to 0 or 1 for toggles. Oversampling maps
 * the factors 1, 2, 4, 8 to 0, 1/3, 2/3, 1. A syncable time maps 0.1 ms up to its limit
 * logarithmically onto 0..kSyncSplit. Tempo steps -1..-7 land mid-band above the split, so toPlain
 * reads them back as the same step.
 */
#include "ParamConversion.h"

#include "ParamIds.h"
#include "ParamTable.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// This is the zero point of the logarithmic time mapping; a 0 ms time would make the logarithm
// minus infinity.
constexpr double kMinSyncTimeMs = 0.1;

// Clamp to 0..1; a non-finite NaN counts as 0, infinities clamp.
double clampUnit(double v) noexcept
{
    if (std::isnan(v))
        return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

double roundHalfAway(double v) noexcept
{
    return std::round(v);   // std::round rounds halves away from zero
}

}   // namespace

bool isOversamplingParam(std::uint32_t id) noexcept
{
    return id == kOSSat || id == kOSGlobal;
}

bool isSyncTimeParam(std::uint32_t id) noexcept
{
    switch (id) {
    case kMicroDelayL:
    case kMicroDelayR:
    case kCloneDelayL:
    case kCloneDelayR:
    case kScatterDelayL:
    case kScatterDelayR:
    case kWhisperDelayL:
    case kWhisperDelayR:
    case kReverbPreDelay: return true;
    default:
        return false;
    }
}

bool isPitchSkewParam(std::uint32_t id) noexcept
{
    switch (id) {
    case kMicroPitchL:
    case kMicroPitchR:
    case kClonePitchL:
    case kClonePitchR:
    case kScatterPitchL:
    case kScatterPitchR:
    case kWhisperPitchL:
    case kWhisperPitchR: return true;
    default:
        return false;
    }
}

double syncTimeLimitMs(std::uint32_t id) noexcept
{
    return id == kReverbPreDelay ? 4000.0 : 120.0;
}

double toNormalized(std::uint32_t id, double plain) noexcept
{
    if (isOversamplingParam(id)) {
        if (!std::isfinite(plain))
            return 0.0;
        // The cast truncates, so a plain 3 is treated as 2 (1/3) and 5 to 7 as 4.
        const int f = static_cast<int>(std::clamp(plain, 1.0, 8.0));
        if (f >= 8)
            return 1.0;
        if (f >= 4)
            return 2.0 / kOversamplingSteps;
        if (f >= 2)
            return 1.0 / kOversamplingSteps;
        return 0.0;
    }
    if (isSyncTimeParam(id)) {
        if (plain < 0.0) {
            // Step -1..-7 sits in the middle of its band above the split.
            const double k = std::clamp(roundHalfAway(-plain) - 1.0, 0.0, kSyncStepCount - 1.0);
            return kSyncSplit + (k + 0.5) * kSyncBandWidth / kSyncStepCount;
        }
        const double limit = syncTimeLimitMs(id);
        // A NaN time maps to the minimum, hence to 0. With a limit of 120, 12 ms gives 0.78 ·
        // ln(120) / ln(1200) ≈ 0.527.
        const double t = std::isnan(plain) ? kMinSyncTimeMs : std::clamp(plain, kMinSyncTimeMs, limit);
        return kSyncSplit * std::log(t / kMinSyncTimeMs) / std::log(limit / kMinSyncTimeMs);
    }
    const ParamDesc& desc = findParamDesc(id);
    if (desc.isToggle)
        return plain >= 0.5 ? 1.0 : 0.0;
    const double range = desc.maxValue - desc.minValue;
    // A zero or NaN range yields 0 instead of dividing by it.
    if (!(range > 0.0))
        return 0.0;
    return clampUnit((plain - desc.minValue) / range);
}

double toPlain(std::uint32_t id, double normalized) noexcept
{
    const double v = clampUnit(normalized);
    if (isOversamplingParam(id))
        return std::exp2(roundHalfAway(kOversamplingSteps * v));
    if (isSyncTimeParam(id)) {
        const double limit = syncTimeLimitMs(id);
        // The split itself is still a time (the largest one), so that a maximum time
        // survives a save/load or automation round trip; only values above are steps.
        if (v <= kSyncSplit) {
            // This is the exact inverse of the logarithmic mapping in toNormalized; the clamp only
            // absorbs rounding at the ends.
            const double t = kMinSyncTimeMs * std::pow(limit / kMinSyncTimeMs, v / kSyncSplit);
            return std::clamp(t, kMinSyncTimeMs, limit);
        }
        // A normalized value of 1 would give band 7, which clamps to 6 and so to step -7.
        const double k = std::clamp(std::floor((v - kSyncSplit) / kSyncBandWidth * kSyncStepCount), 0.0,
                                    kSyncStepCount - 1.0);
        return -(k + 1.0);
    }
    const ParamDesc& desc = findParamDesc(id);
    if (desc.isToggle)
        return v >= 0.5 ? 1.0 : 0.0;
    // v is already clamped, so the result stays within the descriptor's range.
    return desc.minValue + v * (desc.maxValue - desc.minValue);
}

}   // namespace radiruzadir::vadorudeda::vst3
