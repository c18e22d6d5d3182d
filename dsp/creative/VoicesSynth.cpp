/*
 * Sets up and drives the Voices synth's settings side. prepare derives every rate-dependent
 * coefficient, prepares the tracker, oscillators, delay lines, bass stages and distortion, then
 * re-applies the held record and resets. apply clamps a copied record, turns it into envelope
 * poles, drive gains and glide targets, and recomputes the voice frequencies. The glides and
 * followGlides connect target and current value: apply sets targets, and followGlides copies the
 * current values into the fields rendering reads. trackPitch turns tracker decisions into setNote
 * calls and base-frequency changes. prepare must run before apply because apply reads sampleRate.
 */
#include "VoicesSynth.h"

#include "dsp/DspMath.h"
#include "dsp/creative/voices/ReferenceRate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Each line holds 85 ms, 5 ms more than the largest delay a voice can be set to.
constexpr float kVoiceLineMs = 85.0f;
constexpr float kMaxVoiceDelayMs = 80.0f;
// Each of the two one-poles of a voice's delay setting.
constexpr float kDelayGlideMs = 15.0f;
// Each of the limiter ceiling's two one-poles.
constexpr float kCeilingGlideMs = 20.0f;

// Substitutes low for a non-finite x through finiteOr, then clamps into [low, high].
float fit(float x, float low, float high) { return std::clamp(finiteOr(x, low), low, high); }

}   // namespace

void VoicesSynth::prepare(double rate)
{
    // Flooring the rate at 8000 bounds every coefficient derived below.
    sampleRate = std::max(rate, 8000.0);
    smoothCoef = smootherCoefFromMs(sampleRate, 4.0f);
    delayGlideCoef = smootherCoefFromMs(sampleRate, kDelayGlideMs);
    ceilingGlideCoef = smootherCoefFromMs(sampleRate, kCeilingGlideMs);
    slowSmoothCoef = smootherCoefFromMs(sampleRate, 35.0f);
    toneCoef = lowPassCoefFromHz(sampleRate, 1500.0);
    // The darkening cutoff stays below Nyquist: at 48 kHz, 0.35 x 48000 = 16800, so 6000 Hz; at
    // 8000 Hz, 2800 Hz.
    darkCoef = lowPassCoefFromHz(sampleRate, std::min(0.35 * sampleRate, 6000.0));
    limiterReleasePole = smootherPoleFromMs(sampleRate, 60.0f);
    limiterAttackPole = smootherPoleFromMs(sampleRate, 2.0f);
    sidechainAttackPole = smootherPoleFromMs(sampleRate, 1.5f);
    sidechainReleasePole = smootherPoleFromMs(sampleRate, 120.0f);
    dcPole = poleAtRate(0.9955f, sampleRate);
    correlationCoef = coefAtRate(0.004f, sampleRate);
    envelope.sustainCoef = smoothCoef;

    tracker.prepare(sampleRate);
    for (VoiceOscillator& oscillator : oscillators)
        oscillator.prepare(sampleRate);
    for (DelayLine& line : voiceLines)
        line.prepare(sampleRate, kVoiceLineMs);
    for (BassEnhancer& stage : bass)
        stage.prepare(sampleRate);
    distortion.prepare(sampleRate);
    // apply re-derives its rate-dependent poles and delay lengths from the held record. reset
    // follows it, so sustainLevel takes the clamped sustain and the render state clears after the
    // glides have their targets.
    apply(params);
    reset();
}

void VoicesSynth::reset() noexcept
{
    tracker.reset();
    noteOn = false;
    // Release at value 0 stays silent until a note sets Attack.
    envelope.stage = VoiceEnvelope::Stage::Release;
    envelope.value = 0.0f;
    releaseHold = 0;
    for (VoiceOscillator& oscillator : oscillators)
        oscillator.reset();
    clearRenderState();
    sustainLevel = params.sustain;
}

void VoicesSynth::clearRenderState() noexcept
{
    for (VoiceState& voice : voiceState)
        voice.level = voice.delaySamples = voice.panL = voice.panR = 0.0f;
    glides.reset();
    ceilingGlide.reset();
    voiceLevels.reset();
    voiceDelays.reset();
    // After the glides are reset, the derived fields (bass gains, toneGain, ceiling, voice levels,
    // delay targets) are brought in line with them.
    followGlides();
    for (DelayLine& line : voiceLines)
        line.clear();
    for (BassEnhancer& stage : bass)
        stage.reset();
    channel[0] = channel[1] = ChannelState{};
    velocitySmoothed = distortionFade = drySendSmoothed = clipperFade = twoStepSmoothed = 0.0f;
    // -1 marks the fade unset, so the first rendered sample snaps it to the switch.
    distortionOnFade = -1.0f;
    darkAmount = sidechainEnvelope = guardAmount = 0.0f;
    limiterGain = 1.0f;
    correlationLL = correlationRR = correlationLR = 1e-8f;
    guardCounter = 0;
}

void VoicesSynth::apply(const VoicesSynthParams& record) noexcept
{
    // The clamps below edit the stored copy; the caller's record is untouched.
    params = record;
    VoicesSynthParams& p = params;
    p.sidechainDepth = fit(p.sidechainDepth, 0.0f, 1.0f);
    p.limiterCeilingDb = fit(p.limiterCeilingDb, -24.0f, 0.0f);
    p.dryDistortionSend = fit(p.dryDistortionSend, 0.0f, 1.0f);
    p.clipperDriveDb = fit(p.clipperDriveDb, 0.0f, 18.0f);
    p.distortionType = std::clamp(p.distortionType, 0, VoiceDistortion::kTypeCount - 1);
    p.distortion2Type = std::clamp(p.distortion2Type, 0, VoiceDistortion::kTypeCount - 1);
    p.trackingCharacter = std::clamp(p.trackingCharacter, 0, 5);
    p.autoTune = fit(p.autoTune, 0.0f, 1.0f);
    p.autoTunePitch = finiteOr(p.autoTunePitch, 0.0f);
    p.autoTuneReactionMs = finiteOr(p.autoTuneReactionMs, 0.0f);
    p.twoStep = fit(p.twoStep, 0.0f, 1.0f);
    p.distortion2DriveDb = fit(p.distortion2DriveDb, 0.0f, 18.0f);
    p.distortion2Amount = fit(p.distortion2Amount, 0.0f, 1.0f);
    p.toneDb = fit(p.toneDb, -18.0f, 18.0f);
    p.phase = fit(p.phase, -0.92f, 0.92f);
    p.override = fit(p.override, 0.0f, 1.0f);
    p.distortionDriveDb = fit(p.distortionDriveDb, 0.0f, 18.0f);
    p.distortionAmount = fit(p.distortionAmount, 0.0f, 1.0f);
    p.subBoostDb = fit(p.subBoostDb, 0.0f, 15.0f);
    p.bodyBoostDb = fit(p.bodyBoostDb, 0.0f, 15.0f);
    p.harmonics = fit(p.harmonics, 0.0f, 1.0f);
    p.attackMs = fit(p.attackMs, 0.05f, 60000.0f);
    p.releaseMs = fit(p.releaseMs, 10.0f, 60000.0f);
    p.phaseGuard = fit(p.phaseGuard, 0.0f, 1.0f);
    p.decayMs = fit(p.decayMs, 5.0f, 2000.0f);
    p.sustain = fit(p.sustain, 0.0f, 1.0f);
    p.bodyFreqHz = fit(p.bodyFreqHz, 40.0f, 300.0f);

    const auto rate = static_cast<float>(sampleRate);
    // Per-sample pole for the attack time: 10 ms at 48 kHz is 480 samples, so exp(-1/480) is about
    // 0.99792.
    envelope.attackPole = std::exp(-1.0f / (p.attackMs * rate / 1000.0f));
    envelope.releasePole = std::exp(-1.0f / (p.releaseMs * rate / 1000.0f));
    // 60 dB toward the sustain level over the decay time.
    envelope.decayPole = std::exp(-6.907755f / (rate * p.decayMs / 1000.0f));

    // The tone tilt uses half the dB as amplitude: +18 dB gives 10^0.45, about 2.82.
    glides.set(kToneGain, std::pow(10.0f, p.toneDb / 40.0f));
    glides.set(kOverride, p.override);
    driveGain = std::pow(10.0f, p.distortionDriveDb / 20.0f);
    // Loudness compensation for drive: 12 dB gives a gain of about 3.98 and a norm of about 0.501;
    // below a gain of 1 the norm stays 1.
    driveNorm = 1.0f / std::sqrt(std::max(driveGain, 1.0f));
    drive2Gain = std::pow(10.0f, p.distortion2DriveDb / 20.0f);
    // twoStep counts as up to 4x extra drive in the norm: 0 dB with twoStep 1 gives 1/sqrt(4) =
    // 0.5.
    drive2Norm = 1.0f / std::sqrt(std::max((3.0f * p.twoStep + 1.0f) * drive2Gain, 1.0f));
    clipperGain = std::pow(10.0f, p.clipperDriveDb / 20.0f);
    // clipperDriveDb is clamped to 0..18, so clipperGain is at least 1 and needs no max.
    clipperNorm = 1.0f / std::sqrt(clipperGain);
    // -6 dB becomes about 0.501; with the limiter off the target is 0.98.
    ceilingGlide.set(0, p.limiterOn ? std::pow(10.0f, p.limiterCeilingDb / 20.0f) : 0.98f);

    // The clamp to ±12 applies only here; params keeps the finite but unclamped value.
    const float autoTunePitch = std::clamp(p.autoTunePitch, -12.0f, 12.0f);
    for (int k = 0; k < kVoices; ++k) {
        VoicesSynthParams::Voice& v = p.voice[k];
        v.wave = std::clamp(v.wave, 0, VoiceOscillator::kWaveCount - 1);
        v.pitch = fit(v.pitch, -48.0f, 48.0f);
        v.detune = fit(v.detune, -1200.0f, 1200.0f);
        v.level = fit(v.level, 0.0f, 1.5f);
        v.pan = fit(v.pan, -1.0f, 1.0f);
        v.delayMs = fit(v.delayMs, 0.0f, kMaxVoiceDelayMs);
        // Constant-power pan across 0..π/2. Pan 0 gives π/4, where cos and sin are 0.7071, so √2
        // makes each side 1; pan -1 gives L √2 and R 0.
        const float angle = (1.0f + v.pan) * std::numbers::pi_v<float> / 4.0f;
        voiceState[k].panTargetL = 1.4142135f * std::cos(angle);
        voiceState[k].panTargetR = 1.4142135f * std::sin(angle);
        voiceLevels.set(k, v.level);
        // Target delay in samples: 80 ms at 48 kHz is 3840.
        voiceDelays.set(k, v.delayMs * rate / 1000.0f);
        // Semitone ratio: pitch 12, or a detune of 1200 cents, gives 2.
        voiceRatio[k] = std::exp2((0.01f * v.detune + v.pitch + autoTunePitch) / 12.0f);
    }
    for (BassEnhancer& stage : bass)
        stage.configure(p.bassOn, p.subFreqHz, p.subBoostDb, p.bodyFreqHz, p.bodyBoostDb, p.harmonics);
    glides.set(kBassShare, p.bassOn ? 1.0f : 0.0f);
    glides.set(kSubGain, bass[0].subGain);
    glides.set(kBodyGain, bass[0].bodyGain);
    glides.set(kHarmonics, bass[0].harmonics);
    // Overwrites the gains configure just set with the glides' current values, so a boost change
    // glides instead of stepping.
    followGlides();
    tracker.configure(p.trackingCharacter, p.autoTuneReactionMs, p.autoTune, p.lowCpu, p.attackMs);
    updateVoiceFrequencies();
}

void VoicesSynth::followGlides() noexcept
{
    for (BassEnhancer& stage : bass) {
        stage.subGain = glides[kSubGain];
        stage.bodyGain = glides[kBodyGain];
        stage.harmonics = glides[kHarmonics];
    }
    toneGain = glides[kToneGain];
    toneGainInverse = 1.0f / toneGain;
    limiterCeiling = ceilingGlide[0];
    for (int k = 0; k < kVoices; ++k) {
        // params.voice[k].level holds the glided level, not the setting; the setting lives only as
        // voiceLevels' target.
        params.voice[k].level = voiceLevels[k];
        voiceState[k].delayTarget = voiceDelays[k];
    }
}

void VoicesSynth::updateVoiceFrequencies() noexcept
{
    // Ceiling on voice frequency: 21120 Hz at 48 kHz.
    const auto limit = static_cast<float>(0.44 * sampleRate);
    for (int k = 0; k < kVoices; ++k) {
        float f = baseFreq * voiceRatio[k];
        // Below 20 Hz a voice is raised by octaves (the bound only matters for a value
        // near the smallest float).
        for (int octave = 0; octave < 160 && f > 0.0f && f < 20.0f; ++octave)
            f *= 2.0f;
        // A zero, negative or non-finite f skips the octave loop; finiteOr and the clamp then give
        // at least 20 Hz. 12.5 Hz doubles once, to 25.
        voiceFreq[k] = std::clamp(finiteOr(f, 20.0f), 20.0f, limit);
    }
}

void VoicesSynth::setNote(std::int32_t note, float level, bool on) noexcept
{
    if (!on || note >= 128) {
        if (noteOn) {
            // The voice section keeps running this long, so that delayed voices finish.
            releaseHold = static_cast<std::int32_t>(0.23 * sampleRate);
            envelope.stage = VoiceEnvelope::Stage::Release;
        }
        noteOn = false;
        return;
    }
    // Attack starts only from silence; a change of note while one sounds keeps the envelope
    // running and only retunes.
    if (!noteOn)
        envelope.stage = VoiceEnvelope::Stage::Attack;
    noteOn = true;
    // Equal temperament: note 69 is 440 Hz, note 81 is 880 Hz.
    const float f = 440.0f * std::exp2(static_cast<float>(note - 69) / 12.0f);
    if (f != baseFreq) {
        baseFreq = f;
        updateVoiceFrequencies();
    }
    // Velocity is the square root of the clamped level: 0.25 gives 0.5.
    velocity = std::sqrt(clamp01(level));
}

void VoicesSynth::trackPitch(float inL, float inR) noexcept
{
    // With voices off the tracker is not fed, so its state stays where it was.
    if (!params.voicesOn)
        return;
    const PitchTracker::Decision decision = tracker.process(inL, inR, noteOn);
    switch (decision.kind) {
    case PitchTracker::Decision::Kind::None: break;
    case PitchTracker::Decision::Kind::Stop: setNote(-1, 0.0f, false); break;
    case PitchTracker::Decision::Kind::Play:
        setNote(decision.note, decision.level, true);
        // The tracker's auto-tuned frequency replaces the equal-tempered one setNote may have just
        // set, so the voices follow the tracked pitch.
        if (decision.freqHz != baseFreq) {
            baseFreq = decision.freqHz;
            updateVoiceFrequencies();
        }
        break;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
