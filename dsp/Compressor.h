#pragma once
// Stereo-linked feed-forward compressor with a soft knee and five models ("Clean",
// "VCA Tight", "FET Fast", "Opto Smooth", "Glue Bus"). The detector hears either the
// input pair or a sidechain pair; the gain always applies to the input pair. The
// detector and the gain are smoothed by the same pair of attack/release poles.

#include "dsp/LibmExp2Log2.h"
#include "dsp/SoftClip.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace radiruzadir::vadorudeda::vst3 {

struct CompressorModel
{
    float attackScale;
    float releaseScale;
    float kneeDb;
    float rmsShare;  // share of RMS in the detector (the rest is peak)
    float clipDrive; // output soft clip drive, 0 for none
};

struct Compressor
{
    double sampleRate = 48000.0;
    float envelope = 0.0f; // detector level, linear
    float gainDb = 0.0f;   // smoothed gain, <= 0
    float lastAttackMs = -1.0f;
    float lastReleaseMs = -1.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    bool gateValid = false;
    float gateThresholdDb = 0.0f;
    float gateHalfKneeDb = 0.0f;
    float gateLevel = 0.0f; // below this detector level no reduction needs computing
    // The arguments of the last call as given (compared bit for bit) and what they
    // give, worked out again only when one of them changes.
    bool argumentsTaken = false;
    int32_t takenModel = 0;
    uint32_t takenThreshold = 0, takenRatio = 0, takenAttack = 0, takenRelease = 0;
    float threshold = 0.0f;   // dB, clamped
    float slope = 0.0f;       // 1 - 1 / ratio
    float halfKnee = 0.0f;    // dB
    float kneeDivisor = 1.0f; // twice the knee, at least 0.002 dB
    float rmsShare = 0.0f;
    float clipDrive = 0.0f;

    static constexpr int32_t kModelCount = 5;
    // dbToGain and gainToDb of DspMath.h, by the library's exp2f and log2f inline.
    static constexpr float kDbToLog2 = 0.16609640474436813f;
    static constexpr float kLog2ToDb = 6.0205999132796239f;
    // Models 1..5; a number below 1 acts as 1, one above 5 as 5.
    static const CompressorModel& model(int32_t number);

    void prepare(double sampleRate);
    void reset();
    void process(float inL, float inR, float sideL, float sideR, bool useSidechain, int32_t model,
                 float thresholdDb, float ratio, float attackMs, float releaseMs, float* outL, float* outR);

private:
    void takeArguments(int32_t model, float thresholdDb, float ratio, float attackMs, float releaseMs);
};

[[gnu::always_inline]] inline void Compressor::process(float inL, float inR, float sideL, float sideR, bool useSidechain,
                                                     int32_t modelNumber, float thresholdDb, float ratio,
                                                     float attackMs, float releaseMs, float* outL, float* outR)
{
    // The samples in and out pass through empty barriers, and the fused steps are written
    // out: inlined into a caller, the compiler fuses none of the caller's arithmetic with
    // the compressor's, so that every sample rounds as the compressor alone rounds it.
    asm("" : "+x"(inL), "+x"(inR), "+x"(sideL), "+x"(sideR));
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
    float aa = a * a, bb = b * b;
    asm("" : "+x"(aa), "+x"(bb));
    const float rms = std::sqrt(__builtin_fmaf(aa + bb, 0.5f, 1e-12f));
    float level = __builtin_fmaf(rms - peak, rmsShare, peak);
    if (!(level <= std::numeric_limits<float>::max())) // the squares overflowed
        level = peak;

    envelope = __builtin_fmaf(envelope - level, envelope < level ? attackCoef : releaseCoef, level);

    float reduction = 0.0f;
    if (envelope >= gateLevel) {
        const float over = __builtin_fmaf(libmLog2(std::max(envelope, 1e-9f)), kLog2ToDb, -threshold);
        if (over >= halfKnee) {
            reduction = slope * over;
        } else if (over > -halfKnee) {
            const float k = halfKnee + over;
            reduction = k * k * slope / kneeDivisor;
        }
    }

    const float target = -std::max(reduction, 0.0f);
    gainDb = __builtin_fmaf(gainDb - target, target < gainDb ? attackCoef : releaseCoef, target);

    const float gain = gainDb == 0.0f ? 1.0f : libmExp2(gainDb * kDbToLog2);
    float yL = gain * inL;
    float yR = gain * inR;
    if (clipDrive > 0.0f) {
        yL = softClip(clipDrive * yL) / clipDrive;
        yR = softClip(clipDrive * yR) / clipDrive;
    }
    asm("" : "+x"(yL), "+x"(yR));
    *outL = yL;
    *outR = yR;
}

} // namespace radiruzadir::vadorudeda::vst3
