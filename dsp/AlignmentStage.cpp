/*
 * Delays the dry and wet signals against each other, then delays the mix by a set alignment that a
 * periodic variation can modulate. prepare must run first: it sizes the level window and the four
 * delay lines for the rate. reset clears the lines and starts the smoothed values from a settings
 * record, and configure picks the output glide. Per block, alignPhases shifts dry or wet by the
 * fine phase plus a level-dependent automatic delay, and alignOutput adds the variation to each
 * side's glided alignment. Both loops stop early once nothing moves and pass the rest of the block
 * through the lines.
 */
#include "dsp/AlignmentStage.h"

#include "dsp/DspMath.h"
#include "dsp/VariationWaves.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

void AlignmentStage::prepare(double rate)
{
    sampleRate = rate;
    settingGlideCoef = smootherCoefFromSeconds(rate, 0.004);
    // The level window holds kDriveSpanSeconds of samples, at least one. driveClear is reset first
    // so that clearDrive does not return early and also zeroes the running sum and index.
    driveSpan = std::max(1, static_cast<int>(std::lround(rate * kDriveSpanSeconds)));
    driveSquares.assign(static_cast<std::size_t>(driveSpan), 0.0);
    driveClear = false;
    clearDrive();
    dryLineL.prepare(rate, kDryLineMs);
    dryLineR.prepare(rate, kDryLineMs);
    wetLineL.prepare(rate, kWetLineMs);
    wetLineR.prepare(rate, kWetLineMs);
    outputL.prepare(rate);
    outputR.prepare(rate);
}

void AlignmentStage::reset(const EngineParams& s) noexcept
{
    outputL.reset();
    outputR.reset();
    settingGlides.reset();
    dryLineL.clear();
    dryLineR.clear();
    wetLineL.clear();
    wetLineR.clear();
    variationPhase = 0.0f;
    // Most smoothed values start at their targets, so a reset does not glide in from zero.
    // phaseFine starts at 0 when motion is off, matching the target alignPhases uses.
    phaseFine = s.motionOn ? s.phaseFine : 0.0f;
    torque = s.alignVariationTorque;
    timeMs = s.alignVariationTimeMicro;
    shift = s.alignVariationShifting;
    depth = autoPhaseMs = variationL = variationR = 0.0f;
    clearDrive();
}

void AlignmentStage::configure(const EngineParams& s) noexcept
{
    // The longer glide is used only when variation is on and marked safe; at 48 kHz that is 576
    // samples instead of 192.
    const double glideMs = s.motionOn && s.alignVariationOn && s.alignVarSafe ? 12.0 : 4.0;
    outputGlideCoef = smootherCoefFromSamples(sampleRate * glideMs / 1000.0);
}

void AlignmentStage::clearDrive() noexcept
{
    // driveClear skips refilling a window that is already zero, so blocks with the automatic delay
    // off cost nothing here after the first.
    if (driveClear)
        return;
    std::fill(driveSquares.begin(), driveSquares.end(), 0.0);
    driveSum = 0.0;
    driveIndex = 0;
    driveClear = true;
}

// The automatic delay grows a little with the dry level, measured sample by sample over a
// sliding window of fixed length (not over the host's blocks, so that a render does not
// depend on its block size).
void AlignmentStage::alignPhases(float* dryL, float* dryR, float* wetL, float* wetR, int n, const EngineParams& s,
                                 float autoDelayMs) noexcept
{
    // An empty window, before prepare, also turns the automatic delay off, since indexing it would
    // be out of range.
    const bool autoOn = s.motionOn && s.autoPhaseAlign && !driveSquares.empty();
    if (!autoOn)
        clearDrive();
    const float autoMs = autoOn ? autoDelayMs : 0.0f;
    const double perSpan = 1.0 / static_cast<double>(driveSpan);
    const float fineTarget = s.motionOn ? s.phaseFine : 0.0f;
    const float k = smootherCoefFromSeconds(sampleRate, 0.018);
    for (int j = 0; j < n; ++j) {
        const float autoPhaseBefore = autoPhaseMs;
        const float phaseFineBefore = phaseFine;
        float autoTarget = 0.0f;
        if (autoOn) {
            // Mean square of the two channels. A non-finite sample contributes zero, so it cannot
            // poison the running sum for the whole length of the window.
            double square = (static_cast<double>(dryL[j]) * dryL[j] + static_cast<double>(dryR[j]) * dryR[j]) / 2.0;
            if (!std::isfinite(square))
                square = 0.0;
            double& oldest = driveSquares[static_cast<std::size_t>(driveIndex)];
            // Running sum: add the new square and subtract the one it overwrites. The max with 0
            // below guards against small negative values left by rounding.
            driveSum += square - oldest;
            oldest = square;
            driveIndex = driveIndex + 1 < driveSpan ? driveIndex + 1 : 0;
            driveClear = false;
            const float rms = static_cast<float>(std::sqrt(std::max(0.0, driveSum * perSpan)));
            // An RMS of 0.1 gives a drive of sqrt(0.6), about 0.775, so the target is about 0.937
            // of autoDelayMs; an RMS of 1/6 or more gives the whole delay, and silence gives 72
            // percent of it.
            const float drive = clamp01(std::sqrt(6.0f * rms));
            autoTarget = (0.72f + 0.28f * drive) * autoMs;
        }
        autoPhaseMs += (autoTarget - autoPhaseMs) * k;
        phaseFine += (fineTarget - phaseFine) * k;
        // A positive phaseFine delays the dry side and a negative one delays the wet side; only
        // the dry side also gets the automatic delay.
        const float dryDelay = std::max(0.0f, phaseFine) + autoPhaseMs;
        const float wetDelay = std::max(0.0f, -phaseFine);
        // Every sample enters the lines before any read, even when undelayed, so the lines already
        // hold recent history when a delay starts.
        dryLineL.write(dryL[j]);
        dryLineR.write(dryR[j]);
        wetLineL.write(wetL[j]);
        wetLineR.write(wetR[j]);
        // Delays at or below 1e-5 are treated as none, and the sample passes unchanged.
        if (dryDelay > 1e-5f) {
            dryL[j] = dryLineL.readCubic(dryDelay);
            dryR[j] = dryLineR.readCubic(dryDelay);
        }
        if (wetDelay > 1e-5f) {
            wetL[j] = wetLineL.readCubic(wetDelay);
            wetR[j] = wetLineR.readCubic(wetDelay);
        }
        // With the automatic alignment off, once neither delay moved at this sample (each
        // smoother rests where a step leaves it) and neither side is delayed, every later
        // sample of the block is the same: the signals only enter the lines.
        if (!autoOn && autoPhaseMs == autoPhaseBefore && phaseFine == phaseFineBefore && !(dryDelay > 1e-5f) &&
            !(wetDelay > 1e-5f)) {
            const int rest = n - (j + 1);
            dryLineL.writeBlock(dryL + j + 1, rest);
            dryLineR.writeBlock(dryR + j + 1, rest);
            wetLineL.writeBlock(wetL + j + 1, rest);
            wetLineR.writeBlock(wetR + j + 1, rest);
            break;
        }
    }
}

void AlignmentStage::alignOutput(float* mixL, float* mixR, int n, const EngineParams& s) noexcept
{
    const float fs = static_cast<float>(sampleRate);
    const float k18 = smootherCoefFromSeconds(sampleRate, 0.018);
    const float kv = smootherCoefFromSamples(fs * 0.02f);
    const float depthTarget = s.motionOn && s.alignVariationOn ? s.alignVariationDepth : 0.0f;
    const int alg = s.alignVariationAlgorithm;
    // Shapes outside 1 to 20 are clamped into range.
    const int shape = std::clamp(s.alignVariationLfoShape, 1, 20);
    const bool usesHeld = shape == 8 || shape == 20;    // "Sample Hold", "Morph Hold"
    const bool usesDrift = shape == 9 || shape == 20;   // "Drift", "Morph Hold"
    // The held values change eight times per cycle: each is worked out once per step.
    float heldStep[2] = {-1.0f, -1.0f};
    float held[2] = {};
    // heldStep starts at -1, which floor(8 * phase) never gives for a phase in 0 to 1, so each
    // side's first call computes its value. A phase of 0.3 gives step 2, and the wave is read at
    // 0.25.
    auto heldValue = [&](int side, float phase) {
        const float step = std::floor(8.0f * phase);
        if (step != heldStep[side]) {
            heldStep[side] = step;
            held[side] = variationWave(alg, step / 8.0f, side);
        }
        return held[side];
    };
    // Both alignment targets go to the glides once per block; the per-sample advance below moves
    // them with the 4 ms coefficient set in prepare.
    settingGlides.set(0, s.delayAlignmentL);
    settingGlides.set(1, s.delayAlignmentR);
    for (int j = 0; j < n; ++j) {
        const float torqueBefore = torque, timeBefore = timeMs, shiftBefore = shift, depthBefore = depth;
        settingGlides.advance(settingGlideCoef);
        const float glideBeforeL = outputL.smoothed, glideBeforeR = outputR.smoothed;
        torque += (s.alignVariationTorque - torque) * k18;
        timeMs += (s.alignVariationTimeMicro - timeMs) * k18;
        shift += (s.alignVariationShifting - shift) * k18;
        depth += (depthTarget - depth) * k18;
        // One variation cycle lasts timeMs, at least 12; at 48 kHz and 12, the phase steps by
        // 1000/576000 per sample.
        variationPhase += 1000.0f / (fs * std::max(12.0f, timeMs));
        if (variationPhase >= 1.0f)
            variationPhase -= std::floor(variationPhase);

        float dL = settingGlides[0];
        float dR = settingGlides[1];
        if (depth > 1e-6f) {
            const float p = variationPhase;
            const float qRaw = 0.5f * shift + p;
            // The right side reads the cycle offset by half the shifting amount and wrapped into 0
            // to 1, so a shift of 1 puts the sides half a cycle apart.
            const float q = qRaw - std::floor(qRaw);
            // The held and drift values matter only to the shapes that read them.
            float heldL = 0.0f, heldR = 0.0f, driftL = 0.0f, driftR = 0.0f;
            if (usesHeld) {
                heldL = heldValue(0, p);
                heldR = heldValue(1, q);
            }
            if (usesDrift) {
                driftL = variationWave(alg, 0.19f * p, 2);
                driftR = variationWave(alg, 0.19f * q, 3);
            }
            const float shapeL = lfoShape(p, shape, heldL, driftL);
            const float shapeR = lfoShape(q, shape, heldR, driftR);
            const float waveL = variationWave(alg, p, 4);
            const float waveR = variationWave(alg, q, 5);
            // torque blends the LFO shape with the algorithm's wave, and the result is smoothed
            // over about 20 ms before it is used.
            variationL += (lerp(shapeL, waveL, torque) - variationL) * kv;
            variationR += (lerp(shapeR, waveR, torque) - variationR) * kv;
            // The term 0.5 * depth * (1 + v) adds nothing for a v of -1 and the full depth for a v
            // of 1, on top of the set alignment.
            dL += 0.5f * depth * (1.0f + variationL);
            dR += 0.5f * depth * (1.0f + variationR);
        }
        // Each output stage glides its delay toward dL or dR with the coefficient configure
        // picked.
        mixL[j] = outputL.process(mixL[j], dL, outputGlideCoef);
        mixR[j] = outputR.process(mixR[j], dR, outputGlideCoef);
        // Without variation, once no smoother moved at this sample and both channels rest
        // undelayed, every later sample of the block is the same but for the variation's
        // phase, which runs on at its (now fixed) rate: the mix passes through the lines.
        if (!(depth > 1e-6f) && !settingGlides.anyMoving() && torque == torqueBefore && timeMs == timeBefore &&
            shift == shiftBefore &&
            depth == depthBefore && outputL.restsUndelayed(glideBeforeL) && outputR.restsUndelayed(glideBeforeR)) {
            // The phase advances sample by sample exactly as the loop above would, so the
            // variation resumes at the same phase whatever the block size.
            const float phaseStep = 1000.0f / (fs * std::max(12.0f, timeMs));
            for (int r = j + 1; r < n; ++r) {
                variationPhase += phaseStep;
                if (variationPhase >= 1.0f)
                    variationPhase -= std::floor(variationPhase);
            }
            outputL.passBlock(mixL + j + 1, n - (j + 1));
            outputR.passBlock(mixR + j + 1, n - (j + 1));
            break;
        }
    }
}

float AlignmentStage::finiteProbe() const noexcept
{
    float probe = 0.0f;
    // Multiplying by zero gives 0 for a finite value and NaN for an infinity or NaN, so the sum is
    // NaN when any state value is not finite and 0 otherwise.
    for (float x : {phaseFine, autoPhaseMs, torque, depth, timeMs, shift, variationL, variationR, variationPhase})
        probe += x * 0.0f;
    return probe;
}

}   // namespace radiruzadir::vadorudeda::vst3
