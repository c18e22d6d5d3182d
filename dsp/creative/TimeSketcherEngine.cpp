#include "TimeSketcherEngine.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr float kSqrt2 = 1.4142135f;

// x limited to lo..hi; NaN gives lo.
inline float limit(float x, float lo, float hi) noexcept { return x >= lo ? (x <= hi ? x : hi) : lo; }

inline void glide(float& value, float target, float fraction) noexcept { value += (target - value) * fraction; }

float coefficient(double rate, double seconds)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / std::max(1.0, rate * seconds)));
}

}   // namespace

void TimeSketcherEngine::prepare(double rate, float ms)
{
    sampleRate = std::max(rate, 8000.0);
    historyMs = ms;
    levelAttackCoef = coefficient(sampleRate, 0.006);
    levelReleaseCoef = coefficient(sampleRate, 0.11);
    onsetPole = static_cast<float>(std::exp(-1.0 / std::max(1.0, 0.085 * sampleRate)));
    historyL.prepare(sampleRate, historyMs);
    historyR.prepare(sampleRate, historyMs);
    shifterL.prepare(sampleRate, kShifterWindowMs);
    shifterR.prepare(sampleRate, kShifterWindowMs);
    reset();
}

void TimeSketcherEngine::reset() noexcept
{
    historyL.clear();
    historyR.clear();
    shifterL.reset();
    shifterR.reset();
    for (int i = 0; i < kMaxGrains; ++i) {
        grainPhase[i] = static_cast<float>(i) / kMaxGrains;
        jitterPosition[i] = jitterSize[i] = jitterPitch[i] = grainGate[i] = 0.0f;
    }
    freezeFlag = false;
    lastInL = lastInR = 0.0f;
    sizeMs = 55.0f;
    position = 0.2f;
    direction = 0.0f;
    cents = 0.0f;
    attackMs = 8.0f;
    hold = 0.45f;
    decay = 0.55f;
    scatter = 0.18f;
    randomness = 0.0f;
    spread = 0.75f;
    levelEnvelope = 0.0f;
    onsetHold = 0.0f;
    pulsePhase = 0.0f;
}

void TimeSketcherEngine::setLinearInterpolation(bool linear) noexcept
{
    shifterL.setLinearInterpolation(linear);
    shifterR.setLinearInterpolation(linear);
}

float TimeSketcherEngine::shifterWindowMs(float semitones, bool lowLatency) noexcept
{
    const float semis = std::fabs(semitones);
    if (semis <= 1.5f)
        return lowLatency ? std::min(0.55f * semis, 4.0f) + 3.0f : 14.0f;
    return std::clamp(0.5f * semis + 12.0f, 13.0f, 24.0f);
}

void TimeSketcherEngine::process(float inL, float inR, float sizeArg, float density, float attackArg, float holdArg,
                                 float decayArg, float positionArg, float scatterArg, float randomnessArg,
                                 float pitchSemitones, float directionArg, float spreadArg, float inputLevel,
                                 float onset, float follow, float pulseDepth, float pulseRateHz, float pitchBlend,
                                 std::int32_t grainCount, bool freeze, bool lowLatency, bool longHistory,
                                 float* outL, float* outR) noexcept
{
    const float fs = static_cast<float>(sampleRate);

    // 1. Controls.
    density = clamp01(density);
    follow = clamp01(follow);
    pulseDepth = clamp01(pulseDepth);
    pitchBlend = clamp01(pitchBlend);
    pulseRateHz = limit(pulseRateHz, 1.0f, 240.0f);
    const int count = std::clamp(grainCount, 1, kMaxGrains);
    const float level = clamp01(3.2f * clamp01(inputLevel));
    glide(levelEnvelope, level, levelEnvelope < level ? levelAttackCoef : levelReleaseCoef);
    onsetHold = std::max(onsetHold * onsetPole, clamp01(onset));
    const float size = limit(sizeArg, 2.0f, 6000.0f);
    glide(sizeMs, size, 0.0018f);
    glide(position, clamp01(positionArg), 0.0018f);
    glide(direction, limit(directionArg, -1.0f, 1.0f), 0.0018f);
    glide(attackMs, limit(attackArg, 0.1f, std::min(0.9f * size, 500.0f)), 0.0022f);
    glide(hold, clamp01(holdArg), 0.002f);
    glide(decay, clamp01(decayArg), 0.002f);
    glide(scatter, clamp01(scatterArg), 0.0016f);
    glide(randomness, clamp01(randomnessArg), 0.0014f);
    glide(spread, clamp01(spreadArg), 0.0018f);
    glide(cents, 100.0f * limit(pitchSemitones, -36.0f, 36.0f), 0.0014f);

    // 2. History (frozen: the grains keep re-reading the past).
    freezeFlag = freeze;
    if (!freeze) {
        lastInL = finiteOr(inL, 0.0f);
        lastInR = finiteOr(inR, 0.0f);
        historyL.write(lastInL);
        historyR.write(lastInR);
    }

    // 3. How many grains play.
    const float active = clamp01((0.38f * levelEnvelope + 0.62f) * density + 0.1f * onsetHold * follow);
    const int playing = std::clamp(static_cast<int>(std::lround(active * static_cast<float>(count - 1))) + 1, 1, count);

    // 4. Read centre; a strong onset pulls the grains toward the recent past.
    const float span = longHistory ? 11000.0f : 8000.0f;
    const float base = std::max(span - 1.2f * sizeMs, 1.0f) * position + 0.25f;
    const float pull = limit(follow * onsetHold * 0.82f, 0.0f, 0.82f);
    const float centre = base + (std::max(0.32f * sizeMs, 0.25f) - base) * pull;

    // 5. The grains. What is the same for every grain this sample:
    const float phaseRate = 0.75f * std::fabs(direction) + 0.72f + 0.24f * density;
    const float releaseStart = 0.58f * hold + 0.05f;
    const float k = limit(0.92f * decay + 0.08f, 0.08f, 1.0f);
    const float releaseCurve = (1.0f - k) * 2.65f + 0.35f;
    const float pitchJitter = randomness * (0.28f * randomness + 0.22f);
    const float sweepBase = 2.0f + 1.2f * randomness;
    const float rangeFactor = 4.0f * randomness + 4.0f;
    const float rangeLimit = (0.28f * randomness + 0.32f) * span;
    const float positionScale = 0.35f * scatter + 0.65f * randomness;
    const float maxDelay = std::max(span - 0.25f, 0.25f);
    // The grain's place in the spread, -1..1. Grains beyond the count that still fade
    // out keep the outermost place, so their reads stay inside the history.
    const float placeStep = count > 1 ? 2.0f / static_cast<float>(count - 1) : 0.0f;
    const int lastPlace = count - 1;

    float accL = 0.0f, accR = 0.0f, energy = 0.0f;
    for (int i = 0; i < kMaxGrains; ++i) {
        const bool on = i < playing;
        float& gate = grainGate[i];
        if (on && gate < 0.000001f)
            grainPhase[i] = playing == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(playing);
        gate += ((on ? 1.0f : 0.0f) - gate) * 0.0028f;
        if (!on && gate < 0.00001f)
            continue;
        energy += gate * gate;

        const float grainMs = limit((1.0f + 0.55f * jitterSize[i] * randomness) * sizeMs, 2.0f, 6000.0f);
        const float grainSamples = std::max(fs * grainMs * 0.001f, 8.0f);
        float phase = grainPhase[i] + phaseRate / grainSamples * (1.0f + 0.018f * static_cast<float>(i));
        if (phase >= 1.0f) {
            phase -= 1.0f;
            jitterPosition[i] = rng.nextFloat();
            jitterSize[i] = rng.nextFloat();
            jitterPitch[i] = rng.nextFloat();
        }
        grainPhase[i] = phase;

        // Envelope: Hann window, attack ramp and a release curve set by the decay.
        const float window = 0.5f - 0.5f * fastCos(phase);
        const float attackFraction = limit(attackMs / grainMs, 0.0005f, 0.48f);
        const float attack = phase < attackFraction ? clamp01(phase / attackFraction) : 1.0f;
        const float rs = std::max(std::min(releaseStart + attackFraction, 0.92f), attackFraction + 0.01f);
        float release = 1.0f;
        if (phase > rs)
            release = std::pow(1.0f - clamp01((phase - rs) / std::max(1.0f - rs, 0.01f)), releaseCurve);
        const float env = gate * attack * window * release;
        if (env == 0.0f)
            continue;   // nothing to add: the reads are not needed

        // Placement and the read point's sweep (a positive direction shortens the delay
        // during the grain: the grain plays faster than the recording).
        const float p = static_cast<float>(std::min(i, lastPlace)) * placeStep - (count > 1 ? 1.0f : 0.0f);
        const float parity = (i & 1) ? 1.0f : -1.0f;
        const float dir = limit((0.32f * std::fabs(p) + 0.18f) * parity * randomness + direction +
                                    jitterPitch[i] * pitchJitter,
                                -1.0f, 1.0f);
        const float m = std::fabs(dir);
        const float sweepSpan = (2.6f * m + sweepBase) * grainMs * m;
        float sweep = 0.0f;
        if (dir > 0.015f)
            sweep = (0.5f - phase) * sweepSpan;
        else if (dir < -0.015f)
            sweep = (phase - 0.5f) * sweepSpan;

        const float range = std::min(std::max(18.0f, rangeFactor * grainMs), rangeLimit);
        const float delay =
            std::clamp(positionScale * jitterPosition[i] * range + sweep + centre, 0.2f, maxDelay);

        const float s = p * spread;
        const float gL = historyL.readCubic((1.0f + 0.018f * s) * delay);
        const float gR = historyR.readCubic((1.0f - 0.018f * s) * delay);
        const float mono = (gL + gR) * 0.5f;
        const float angle = (s + 1.0f) * 0.125f;
        accL += (gL + (fastCos(angle) * mono * kSqrt2 - gL) * spread) * env;
        accR += (gR + (fastSin(angle) * mono * kSqrt2 - gR) * spread) * env;
    }

    // 6. Energy normalisation.
    const float g = energy > 0.000001f ? 1.0f / std::sqrt(std::max(energy, 1.0f)) : 0.0f;
    float wetL = g * accL, wetR = g * accR;

    // 7. Pitch, blended with the unshifted grains.
    const float semis = std::fabs(cents) * 0.01f;
    const float windowMs = shifterWindowMs(semis, lowLatency);
    shifterL.setWindow(windowMs);
    shifterR.setWindow(windowMs);
    shifterL.setPitch(cents);
    shifterR.setPitch(cents);
    float pL = wetL, pR = wetR;
    DelayPitchShifter::processPair(shifterL, shifterR, pL, pR);
    const float mix = std::clamp(semis / 18.0f + 0.22f, 0.22f, 1.0f) * 0.45f * pitchBlend;
    const float yL = (1.0f - mix) * pL + mix * wetL;
    const float yR = (1.0f - mix) * pR + mix * wetR;

    // 8. Pulse.
    pulsePhase += pulseRateHz / fs;
    pulsePhase -= std::floor(pulsePhase);
    const float u = 0.5f - 0.5f * fastCos(pulsePhase);
    const float pulse = pulseDepth > 0.0f
                            ? 1.0f + (std::pow(std::max(u, 0.0f), 18.0f * pulseDepth + 1.0f) - 1.0f) *
                                         clamp01(1.16f * pulseDepth)
                            : 1.0f;

    // 9. Input-level dynamics.
    const float dyn = 1.0f + (0.78f * levelEnvelope + 0.22f - 1.0f) * follow;
    *outL = yL * dyn * pulse;
    *outR = yR * dyn * pulse;
}

}   // namespace radiruzadir::vadorudeda::vst3
