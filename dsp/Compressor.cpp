#include "dsp/Compressor.h"

#include "dsp/DspMath.h"
#include "dsp/LibmExp2Log2.h"
#include "dsp/SoftClip.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr CompressorModel kModels[Compressor::kModelCount] = {
    {1.0f, 1.0f, 6.0f, 0.0f, 0.0f},        // Clean
    {0.72f, 0.82f, 3.0f, 0.12f, 0.0f},     // VCA Tight
    {0.38f, 0.58f, 2.0f, 0.0f, 1.035f},    // FET Fast
    {1.8f, 2.2f, 10.0f, 0.72f, 0.0f},      // Opto Smooth
    {1.05f, 1.45f, 8.0f, 0.35f, 1.018f},   // Glue Bus
};

// dbToGain and gainToDb of DspMath.h, with the library's exp2f and log2f inline.
constexpr float kDbToLog2 = 0.16609640474436813f;
constexpr float kLog2ToDb = 6.0205999132796239f;


} // namespace

const CompressorModel& Compressor::model(int32_t number)
{
    return kModels[std::clamp(number, 1, kModelCount) - 1];
}

void Compressor::prepare(double rate)
{
    sampleRate = rate;
    reset();
}

void Compressor::reset()
{
    envelope = 0.0f;
    gainDb = 0.0f;
    lastAttackMs = -1.0f;
    lastReleaseMs = -1.0f;
    gateValid = false;
    argumentsTaken = false;
}

void Compressor::takeArguments(int32_t modelNumber, float thresholdDb, float ratio, float attackMs, float releaseMs)
{
    argumentsTaken = true;
    takenModel = modelNumber;
    takenThreshold = std::bit_cast<uint32_t>(thresholdDb);
    takenRatio = std::bit_cast<uint32_t>(ratio);
    takenAttack = std::bit_cast<uint32_t>(attackMs);
    takenRelease = std::bit_cast<uint32_t>(releaseMs);

    const CompressorModel& m = model(modelNumber);
    threshold = clampOrHigh(thresholdDb, -60.0f, 0.0f);
    ratio = clampOrLow(ratio, 1.0f, 20.0f);
    slope = 1.0f - 1.0f / ratio;
    const float attack = clampOrLow(attackMs, 0.05f, 200.0f) * m.attackScale;
    const float release = clampOrLow(releaseMs, 5.0f, 3000.0f) * m.releaseScale;
    if (attack != lastAttackMs || release != lastReleaseMs) {
        lastAttackMs = attack;
        lastReleaseMs = release;
        attackCoef = smootherPoleFromMs(sampleRate, attack);
        releaseCoef = smootherPoleFromMs(sampleRate, release);
    }
    halfKnee = m.kneeDb * 0.5f;
    kneeDivisor = 2.0f * std::max(m.kneeDb, 0.001f);
    rmsShare = m.rmsShare;
    clipDrive = m.clipDrive;
    if (!gateValid || threshold != gateThresholdDb || halfKnee != gateHalfKneeDb) {
        gateThresholdDb = threshold;
        gateHalfKneeDb = halfKnee;
        gateValid = true;
        gateLevel = libmExp2((threshold - halfKnee) * kDbToLog2) * 0.5f;
    }
}

void Compressor::process(float inL, float inR, float sideL, float sideR, bool useSidechain, int32_t modelNumber,
                         float thresholdDb, float ratio, float attackMs, float releaseMs, float* outL, float* outR)
{
    if (!argumentsTaken || modelNumber != takenModel || std::bit_cast<uint32_t>(thresholdDb) != takenThreshold ||
        std::bit_cast<uint32_t>(ratio) != takenRatio || std::bit_cast<uint32_t>(attackMs) != takenAttack ||
        std::bit_cast<uint32_t>(releaseMs) != takenRelease)
        takeArguments(modelNumber, thresholdDb, ratio, attackMs, releaseMs);

    // Detector.
    // A non-finite detector sample would stay in the envelope for good: the detector
    // hears silence in its place.
    float a = useSidechain ? sideR : inR;
    float b = useSidechain ? sideL : inL;
    if (!std::isfinite(a))
        a = 0.0f;
    if (!std::isfinite(b))
        b = 0.0f;
    const float peak = std::max(std::fabs(a), std::fabs(b));
    const float rms = std::sqrt((a * a + b * b) * 0.5f + 1e-12f);
    float level = peak + (rms - peak) * rmsShare;
    if (!(level <= std::numeric_limits<float>::max())) // the squares overflowed
        level = peak;

    envelope = (envelope - level) * (envelope < level ? attackCoef : releaseCoef) + level;

    float reduction = 0.0f;
    if (envelope >= gateLevel) {
        const float over = std::fma(libmLog2(std::max(envelope, 1e-9f)), kLog2ToDb, -threshold);
        if (over >= halfKnee) {
            reduction = slope * over;
        } else if (over > -halfKnee) {
            const float k = halfKnee + over;
            reduction = k * k * slope / kneeDivisor;
        }
    }

    const float target = -std::max(reduction, 0.0f);
    gainDb = (gainDb - target) * (target < gainDb ? attackCoef : releaseCoef) + target;

    const float gain = gainDb == 0.0f ? 1.0f : libmExp2(gainDb * kDbToLog2);
    float yL = gain * inL;
    float yR = gain * inR;
    if (clipDrive > 0.0f) {
        yL = softClip(clipDrive * yL) / clipDrive;
        yR = softClip(clipDrive * yR) / clipDrive;
    }
    *outL = yL;
    *outR = yR;
}

} // namespace radiruzadir::vadorudeda::vst3
