/*
 * Runs the audio trigger one sample at a time. updateCoefficients sets the coefficients,
 * threshold, hold and chaos step once per block, and detect then reads them. detect picks the key
 * and leaves the envelope to fall when switched off. Otherwise follow turns the key into a level
 * and a hysteresis gate, and FOLLOW maps that level straight to the output while the other modes
 * pass the gate's edges to envelope. The chaos cache ties chaosAhead, chaosAheadNext and
 * chaosPhase together, so every path that moves the phase must also move the index.
 */
#include "dsp/AudioTrigger.h"

#include "dsp/DspMath.h"
#include "dsp/VariationWaves.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Indices into AudioTrigger::coef.
enum Coefficient { kFastUp = 0, kFastDown, kSlowUp, kSlowDown, kOffFall, kEnvelopeAttack, kEnvelopeRelease, kEnvelopeDecay };

}   // namespace

void AudioTrigger::reset() noexcept
{
    // The random source is left as it runs, so notes after a reset draw new values rather than
    // repeating.
    envelopeFast = envelopeSlow = output = gate = holdCounter = chaosPhase = 0.0f;
    level = 1.0f;
    chaosIndex = 1;
    chaos = variationAlgorithm(chaosIndex);
    chaosAheadNext = chaosAheadCount = 0;
    stage = kIdle;
}

void AudioTrigger::updateCoefficients(const EngineParams& s) noexcept
{
    const float times[8] = {1.2f, 28.0f, 10.0f, 135.0f, 30.0f, s.envelopeAttack, s.envelopeRelease, s.envelopeDecay};
    for (int k = 0; k < 8; ++k)
        coef[k] = smootherCoefFromMs(sampleRate, std::max(times[k], 0.05f));
    // Sensitivity scales the threshold: at 0 it is 2.2 times the dB gain, at 1 it is 0.32 times.
    threshold = std::max(1e-6f, dbToGain(s.triggerThreshold) * (2.2f - 1.8800001f * s.triggerSensitivity));
    // For example, 50 ms of hold at 48 kHz gives 2400 samples.
    holdSamples = s.triggerHold * 0.001f * static_cast<float>(sampleRate);
    const float noteMs =
        std::max(s.envelopeAttack + s.envelopeDecay + s.triggerHold + 0.35f * s.envelopeRelease, 80.0f);
    // One chaos cycle per note length: with noteMs 100 at 48 kHz the step is about 0.000208, a
    // cycle every 4800 samples.
    const float step = static_cast<float>(1000.0 / (static_cast<double>(noteMs) * sampleRate));
    // The cached phases were stepped by the old step, so a new step empties the cache.
    if (step != chaosStep)
        chaosAheadNext = chaosAheadCount = 0;
    chaosStep = step;
}

float AudioTrigger::chaosWave() noexcept
{
    // The step family takes each phase as it comes.
    if (chaos.family == 1)
        return variationWave(chaos, chaosPhase, 7);
    // The cache is rebuilt only when it runs out. Its first entry is the current phase and each
    // later one is one step further on, wrapped to 0..1.
    if (chaosAheadNext >= chaosAheadCount) {
        alignas(32) float phases[kChaosAhead];
        float p = chaosPhase;
        phases[0] = p;
        for (int i = 1; i < kChaosAhead; ++i) {
            p += chaosStep;
            p -= std::floor(p);
            phases[i] = p;
        }
        for (int i = 0; i < kChaosAhead; i += 8)
            variationWave8(chaos, phases + i, 7, chaosAhead + i);
        chaosAheadNext = 0;
        chaosAheadCount = kChaosAhead;
    }
    return chaosAhead[chaosAheadNext];
}

[[gnu::always_inline]] inline float AudioTrigger::follow(float x, bool& open, bool& rising) noexcept
{
    // A non-finite key counts as silence, so the followers stay finite.
    const float a = std::isfinite(x) ? std::fabs(x) : 0.0f;

    // Level against the threshold.
    envelopeFast += (a - envelopeFast) * (envelopeFast < a ? coef[kFastUp] : coef[kFastDown]);
    envelopeSlow += (a - envelopeSlow) * (envelopeSlow < a ? coef[kSlowUp] : coef[kSlowDown]);
    const float keyLevel = 0.36f * envelopeSlow + 0.64f * envelopeFast;

    // The gate, with hysteresis.
    const bool wasOpen = gate > 0.5f;
    // Once open, the gate stays open down to 0.72 of the threshold. A level that hovers near the
    // threshold therefore does not chatter.
    open = wasOpen ? keyLevel > 0.72f * threshold : keyLevel >= threshold;
    rising = open && !wasOpen;
    gate = open ? 1.0f : 0.0f;
    return keyLevel;
}

[[gnu::always_inline]] inline float AudioTrigger::envelope(int mode, bool open, bool rising,
                                                           const EngineParams& s) noexcept
{
    // A note starts on a rising edge (PULSE only from rest or release).
    if (rising && (mode != kPulse || stage == kIdle || stage == kRelease)) {
        stage = kAttack;
        holdCounter = holdSamples;
        if (mode == kRandom) {
            const float r1 = random.nextFloat();
            const float r2 = random.nextFloat();
            // Maps |r1| in 0..1 onto algorithms 1..50. For example, 0.5 gives 25 + 1 = 26, and the
            // 0.999999 cap keeps 1 at 50.
            chaosIndex = std::min(49, static_cast<int>(50.0f * std::min(std::fabs(r1), 0.999999f))) + 1;
            chaos = variationAlgorithm(chaosIndex);
            level = std::max(0.55f, std::min(1.0f, 0.72f + 0.28f * std::fabs(r2)));
            chaosPhase = 0.0f;
            // The new note's wave starts from phase 0, so the cache is dropped.
            chaosAheadNext = chaosAheadCount = 0;
        } else {
            level = 1.0f;
        }
    }

    // The envelope by stage.
    if (stage == kIdle) {
        // The stage chain falls through within one sample. Idle moves on to attack here, and the
        // attack step below runs at once.
        if (mode == kGate && open)
            stage = kAttack;
        else
            output += (0.0f - output) * coef[kEnvelopeRelease];
    }
    if (stage == kAttack) {
        output += (1.0f - output) * coef[kEnvelopeAttack];
        // Snapping at 0.995 ends the attack's otherwise endless approach to 1.
        if (output >= 0.995f) {
            output = 1.0f;
            stage = kDecay;
        }
    } else if (stage == kDecay) {
        const float sustain = s.envelopeSustain;
        output += (sustain - output) * coef[kEnvelopeDecay];
        if (std::fabs(output - sustain) < 0.0025f) {
            output = sustain;
            stage = kSustain;
        }
    } else if (stage == kSustain) {
        if (mode == kGate && open) {
            holdCounter = holdSamples;
        } else {
            // Outside GATE, and in GATE once the gate closes, the hold counts down one sample at a
            // time before release.
            holdCounter -= 1.0f;
            if (holdCounter <= 0.0f)
                stage = kRelease;
        }
    }
    if (stage == kRelease) {
        output += (0.0f - output) * coef[kEnvelopeRelease];
        if (output <= 1e-5f) {
            output = 0.0f;
            stage = kIdle;
        }
    }

    // RANDOM TRIGGER shapes the note with its chaos waveform (which a silent
    // envelope need not read).
    float shape = 1.0f;
    if (mode == kRandom) {
        // The phase advances even while the note is silent, and the index moves with it. The
        // cached entry then stays in step with chaosPhase.
        chaosPhase += chaosStep;
        chaosPhase -= std::floor(chaosPhase);
        if (output > 0.0f)
            shape = 0.62f + 0.38f * std::fabs(chaosWave());
        // The entry of the next phase.
        if (chaosAheadNext < chaosAheadCount)
            ++chaosAheadNext;
    }

    // The note's level, shaped.
    return clamp01(output * level * shape);
}

float AudioTrigger::detect(float t, float key, bool sc1On, const EngineParams& s) noexcept
{
    // The key.
    const float x = s.triggerSource == 2 ? (sc1On ? key : 0.0f) : t;

    // Off: release and rest.
    if (!s.audioTriggerOn || s.loCpu) {
        // While off, the followers and gate are not updated. Only the output falls, with the 30 ms
        // coefficient.
        output += (0.0f - output) * coef[kOffFall];
        if (output < 1e-6f) {
            output = 0.0f;
            stage = kIdle;
        }
        gate = 0.0f;
        return output;
    }

    bool open = false, rising = false;
    const float keyLevel = follow(x, open, rising);

    // FOLLOW: the level itself, smoothed by the envelope's attack and release.
    const int mode = s.triggerMode;
    if (mode == kFollow) {
        // FOLLOW maps the level linearly from 0.6 to 4 times the threshold. With a threshold of
        // 0.1, a level of 0.23 gives 0.5.
        const float w = clamp01((keyLevel - 0.6f * threshold) / std::max(3.4f * threshold, 1e-6f));
        output += (w - output) * (w > output ? coef[kEnvelopeAttack] : coef[kEnvelopeRelease]);
        // The stage records whether FOLLOW is sounding, so restsOff can see it.
        stage = w > 1e-5f ? kSustain : kIdle;
        return clamp01(output);
    }
    return envelope(mode, open, rising, s);
}

float AudioTrigger::envelopeOpen(const EngineParams& s) noexcept
{
    // Passing open with no rising edge holds the gate open and keeps any new note from starting.
    return envelope(s.triggerMode, true, false, s);
}

void AudioTrigger::hearKey(float t, float key, bool sc1On, const EngineParams& s) noexcept
{
    bool open = false, rising = false;
    // Only the followers and gate move here. Their level is discarded because the envelope is
    // stepped by envelopeOpen.
    follow(s.triggerSource == 2 ? (sc1On ? key : 0.0f) : t, open, rising);
}

bool AudioTrigger::staysOpen(int n, const EngineParams& s) const noexcept
{
    if (!(gate > 0.5f) || s.triggerMode == kFollow || !s.audioTriggerOn || s.loCpu ||
        !std::isfinite(envelopeFast) || !std::isfinite(envelopeSlow))
        return false;
    // Each step leaves a follower at no less than (1 - its release coefficient) of where
    // it was; the margin covers the rounding of n steps many times over.
    constexpr double kMargin = 0.999;
    // This assumes the worst case, a silent key, where each follower only decays by its release
    // factor per step. Double precision keeps the n products from drifting.
    double fast = envelopeFast, slow = envelopeSlow;
    for (int i = 0; i < n; ++i) {
        fast *= 1.0 - static_cast<double>(coef[kFastDown]);
        slow *= 1.0 - static_cast<double>(coef[kSlowDown]);
    }
    return kMargin * (0.36 * slow + 0.64 * fast) > static_cast<double>(0.72f * threshold);
}

bool AudioTrigger::stateIsFinite() const noexcept
{
    // Lists each value carried from sample to sample, so a NaN in any one of them shows.
    return allFinite({envelopeFast, envelopeSlow, output, holdCounter, level, chaosPhase});
}

}   // namespace radiruzadir::vadorudeda::vst3
