/*
 * Defines the compressor's model table and the steps that set up and clear its state, and turns
 * control values into the coefficients that process uses. prepare stores the rate and resets.
 * process calls takeArguments only when an argument's bits change; it also calls it after a reset,
 * which clears argumentsTaken.
 */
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


} // namespace

const CompressorModel& Compressor::model(int32_t number)
{
    // Clamping before the minus one maps 0 to entry 0 and 9 to entry 4.
    return kModels[std::clamp(number, 1, kModelCount) - 1];
}

void Compressor::prepare(double rate)
{
    sampleRate = rate;
    // Resetting the last attack and release to -1 makes the next takeArguments recompute both
    // poles at the new rate.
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
    // Stored as bits so process compares them bit for bit; a repeated NaN then counts as
    // unchanged.
    takenThreshold = std::bit_cast<uint32_t>(thresholdDb);
    takenRatio = std::bit_cast<uint32_t>(ratio);
    takenAttack = std::bit_cast<uint32_t>(attackMs);
    takenRelease = std::bit_cast<uint32_t>(releaseMs);

    const CompressorModel& m = model(modelNumber);
    threshold = clampOrHigh(thresholdDb, -60.0f, 0.0f);
    ratio = clampOrLow(ratio, 1.0f, 20.0f);
    // Ratio 4 gives slope 0.75; the clamp keeps slope within 0..0.95.
    slope = 1.0f - 1.0f / ratio;
    const float attack = clampOrLow(attackMs, 0.05f, 200.0f) * m.attackScale;
    const float release = clampOrLow(releaseMs, 5.0f, 3000.0f) * m.releaseScale;
    // The poles are recomputed only when a scaled time differs from the one they were built from.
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
        // The linear level of the knee's lower edge, halved: threshold -20 dB with half-knee 3
        // gives 10^(-23/20) ≈ 0.0708, so a gate of about 0.0354.
        gateLevel = libmExp2((threshold - halfKnee) * kDbToLog2) * 0.5f;
    }
}

} // namespace radiruzadir::vadorudeda::vst3
