#pragma once
// Stereo-linked feed-forward compressor with a soft knee and five models ("Clean",
// "VCA Tight", "FET Fast", "Opto Smooth", "Glue Bus"). The detector hears either the
// input pair or a sidechain pair; the gain always applies to the input pair. The
// detector and the gain are smoothed by the same pair of attack/release poles.

#include <cstdint>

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
    // Models 1..5; a number below 1 acts as 1, one above 5 as 5.
    static const CompressorModel& model(int32_t number);

    void prepare(double sampleRate);
    void reset();
    void process(float inL, float inR, float sideL, float sideR, bool useSidechain, int32_t model,
                 float thresholdDb, float ratio, float attackMs, float releaseMs, float* outL, float* outR);

private:
    void takeArguments(int32_t model, float thresholdDb, float ratio, float attackMs, float releaseMs);
};

} // namespace radiruzadir::vadorudeda::vst3
