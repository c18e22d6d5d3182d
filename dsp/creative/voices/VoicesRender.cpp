// The Voices synth's per-sample rendering: envelope, the three voices with their levels,
// delays and pans, the stereo phase guard, sidechain ducking, the two-stage distortion,
// the clipper, DC blocker and bass stage per channel, level-dependent darkening and the
// peak limiter.
#include "dsp/creative/VoicesSynth.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr float kVoiceGain = 0.57735026f;   // 1 / sqrt(3): three voices
constexpr float kSilent = 0.00001f;
// A fade this close to its end takes the end's exact value, so that a switch held on or
// off weighs the distortion by exactly 1 or 0.
constexpr float kFadeSnap = 0.000001f;

}   // namespace

// The settings that glide instead of stepping (see glides) move on a sample, and what is
// derived from them follows.
[[gnu::always_inline]] inline void VoicesSynth::glideSettings() noexcept
{
    if (glides.anyMoving()) {
        const bool bassFading = (glides.moving & (1u << kBassShare)) != 0;
        glides.advance(smoothCoef);
        followGlides();
        // Faded out, the bass stage starts from silence when it is switched on again.
        if (bassFading && glides[kBassShare] == 0.0f)
            for (BassEnhancer& stage : bass)
                stage.reset();
    } else {
        glides.markLive();
    }
    if (ceilingGlide.anyMoving()) {
        ceilingGlide.advance(ceilingGlideCoef);
        limiterCeiling = ceilingGlide[0];
    } else {
        ceilingGlide.markLive();
    }
    if (voiceLevels.anyMoving() || voiceDelays.anyMoving()) {
        voiceLevels.advance(smoothCoef);
        voiceDelays.advance(delayGlideCoef);
        for (int k = 0; k < kVoices; ++k) {
            params.voice[k].level = voiceLevels[k];
            voiceState[k].delayTarget = voiceDelays[k];
        }
    } else {
        voiceLevels.markLive();
        voiceDelays.markLive();
    }
}

// The switches' fades and the distortion sends glide.
[[gnu::always_inline]] inline void VoicesSynth::glideSwitches() noexcept
{
    const VoicesSynthParams& p = params;
    distortionFade += ((p.vocalToDistortion ? 1.0f : 0.0f) - distortionFade) * smoothCoef;
    drySendSmoothed += (p.dryDistortionSend - drySendSmoothed) * smoothCoef;
    clipperFade += ((p.clipperOn ? 1.0f : 0.0f) - clipperFade) * smoothCoef;
    const float distortionTarget = p.distortionOn ? 1.0f : 0.0f;
    if (distortionOnFade < 0.0f || std::fabs(distortionTarget - distortionOnFade) < kFadeSnap)
        distortionOnFade = distortionTarget;
    else
        distortionOnFade += (distortionTarget - distortionOnFade) * smoothCoef;
}

// Sidechain ducking: a fast-attack, slow-release follower of the louder key channel.
// Returns the gain it leaves (1 without the sidechain).
[[gnu::always_inline]] inline float VoicesSynth::duckBySidechain(float sidechainL, float sidechainR) noexcept
{
    const VoicesSynthParams& p = params;
    if (!p.sidechainOn) {
        sidechainEnvelope = 0.0f;
        return 1.0f;
    }
    const float key = std::min(
        1.6f * std::max(std::fabs(finiteOr(sidechainL, 0.0f)), std::fabs(finiteOr(sidechainR, 0.0f))), 1.0f);
    const float c = key > sidechainEnvelope ? sidechainAttackPole : sidechainReleasePole;
    sidechainEnvelope = (1.0f - c) * key + c * sidechainEnvelope;
    return 1.0f - sidechainEnvelope * p.sidechainDepth;
}

// Phase guard: anti-phase content between the channels is pulled toward mono, by an
// amount updated every 16 samples from the running correlation.
[[gnu::always_inline]] inline void VoicesSynth::guardPhase(float& L, float& R) noexcept
{
    const VoicesSynthParams& p = params;
    if (!(p.phaseGuard > 0.0f))
        return;
    correlationLL += (L * L - correlationLL) * correlationCoef;
    correlationRR += (R * R - correlationRR) * correlationCoef;
    correlationLR += (L * R - correlationLR) * correlationCoef;
    if (++guardCounter >= 16) {
        guardCounter = 0;
        const float correlation = correlationLR / std::sqrt(std::max(correlationLL * correlationRR, 1e-12f));
        guardAmount = std::max(-correlation, 0.0f) * p.phaseGuard * 0.88f;
    }
    const float mid = (L + R) * 0.5f;
    L += (mid - L) * guardAmount;
    R += (mid - R) * guardAmount;
}

// Peak limiter (2 ms attack, 60 ms release) toward the ceiling; what its attack lets
// through above the ceiling the caller clips, so the ceiling holds.
[[gnu::always_inline]] inline void VoicesSynth::limit(float& oL, float& oR) noexcept
{
    const float peak = std::max(std::fabs(oL), std::fabs(oR));
    const float target = peak > limiterCeiling ? limiterCeiling / peak : 1.0f;
    const float c = target >= limiterGain ? limiterReleasePole : limiterAttackPole;
    limiterGain = (1.0f - c) * target + c * limiterGain;
    oL *= limiterGain;
    oR *= limiterGain;
}

void VoicesSynth::render(float* outL, float* outR, float inL, float inR, float fxAmount, float sidechainL,
                         float sidechainR) noexcept
{
    *outL = 0.0f;
    *outR = 0.0f;
    const VoicesSynthParams& p = params;
    if (!p.voicesOn)
        return;

    glideSettings();
    glideSwitches();
    const float duck = duckBySidechain(sidechainL, sidechainR);

    // Without a note, a release or an input that reaches the output, nothing sounds.
    const float fx = clamp01(fxAmount);
    const bool fed = !(std::fabs(inL) + std::fabs(inR) <= 1e-8f ||
                       (fx >= 0.99999f && drySendSmoothed * distortionFade <= kSilent));
    if (!noteOn && envelope.value < kSilent && releaseHold <= 0 && !fed)
        return;

    sustainLevel += (p.sustain - sustainLevel) * smoothCoef;
    velocitySmoothed += (velocity - velocitySmoothed) * slowSmoothCoef;
    const float env = envelope.process(noteOn, sustainLevel);
    if (!noteOn && releaseHold > 0)
        --releaseHold;

    // The voices, each delayed, levelled and panned; the sounding voices' oscillators
    // compute their harmonics together.
    VoiceOscillator::Step steps[kVoices];
    int sounding[kVoices];
    int count = 0;
    for (int k = 0; k < kVoices; ++k) {
        VoiceState& voice = voiceState[k];
        voice.level += (p.voice[k].level - voice.level) * smoothCoef;
        voice.panL += (voice.panTargetL - voice.panL) * smoothCoef;
        voice.panR += (voice.panTargetR - voice.panR) * smoothCoef;
        voice.delaySamples += (voice.delayTarget - voice.delaySamples) * smoothCoef;
        if (env > 0.0f && voice.level > 0.000001f) {
            steps[count] = oscillators[k].begin(voiceFreq[k], p.voice[k].wave, 0.0f);
            sounding[count++] = k;
        } else if (env > 0.0f) {
            // A voice at level 0 keeps its phase moving: brought back in, it sums with the
            // others as it does when its level was never taken away.
            oscillators[k].advanceSilent(voiceFreq[k]);
        }
    }
    float v[kVoices] = {};
    if (count > 0) {
        VoiceOscillator::HarmonicTable harmonics;
        VoiceOscillator::harmonics(steps, count, harmonics);
        for (int i = 0; i < count; ++i)
            v[sounding[i]] = oscillators[sounding[i]].finish(steps[i], harmonics, i) * env * velocitySmoothed;
    }
    float L = 0.0f, R = 0.0f;
    for (int k = 0; k < kVoices; ++k) {
        const VoiceState& voice = voiceState[k];
        DelayLine& line = voiceLines[k];
        line.write(v[k]);
        // Undelayed, the read is the sample just written.
        const float read = voice.delaySamples > 0.0f ? line.readSamples(voice.delaySamples, 1.0f) : v[k];
        const float delayed = read * voice.level * kVoiceGain;
        L += delayed * voice.panL;
        R += delayed * voice.panR;
    }
    guardPhase(L, R);

    // With "Vocal To Distortion" the vocal enters the distortion (the synth weighted by
    // fx); without it, the vocal bypasses the stage and joins at the end by 1 - fx.
    const float dry = std::min(distortionFade * drySendSmoothed + (1.0f - fx) * distortionFade, 1.0f);
    const float through = (1.0f - distortionFade) * (1.0f - fx);
    twoStepSmoothed += (p.twoStep - twoStepSmoothed) * smoothCoef;
    // Ducking pushes the distortion harder.
    const float mix = std::min((3.0f - 2.0f * duck) * p.distortionAmount, 1.0f);
    float y[2] = {dry * inL + fx * L, fx * R + dry * inR};
    shapeChannels(y, mix);
    const float yL = y[0], yR = y[1];

    // A loud input darkens the synth a little.
    darkAmount += (std::clamp(2.0f * (tracker.trackLevel - 0.08f), 0.0f, 0.45f) - darkAmount) * slowSmoothCoef;
    ChannelState& left = channel[0];
    ChannelState& right = channel[1];
    left.darkLowPass += (yL - left.darkLowPass) * darkCoef;
    right.darkLowPass += (yR - right.darkLowPass) * darkCoef;
    float oL = (through * inL + yL + (left.darkLowPass - yL) * darkAmount) * duck;
    float oR = (through * inR + yR + (right.darkLowPass - yR) * darkAmount) * duck;

    limit(oL, oR);
    if (!std::isfinite(oL + oR)) [[unlikely]] {
        // Only an absurd input can get here; the filters start again from silence.
        clearRenderState();
        return;
    }
    *outL = std::clamp(oL, -limiterCeiling, limiterCeiling);
    *outR = std::clamp(oR, -limiterCeiling, limiterCeiling);
}

// Each stage runs for both channels before the next, so that the two channels' chains
// overlap in the processor.
void VoicesSynth::shapeChannels(float (&v)[2], float mix) noexcept
{
    const VoicesSynthParams& p = params;
    if (distortionOnFade > 0.0f) {
        // The distorted share, faded with "Voices Distortion On".
        const float weight = mix * distortionOnFade;
        float u[2];
        for (int c = 0; c < 2; ++c) {
            ChannelState& ch = channel[c];
            // Tone tilt around 1500 Hz, then the drive.
            ch.toneLowPass += (v[c] - ch.toneLowPass) * toneCoef;
            const float t = ((v[c] - ch.toneLowPass) * toneGain + ch.toneLowPass * toneGainInverse) * driveGain;
            // First-order all-pass, of opposite sign on the two channels.
            const float ph = c == 0 ? p.phase : -p.phase;
            u[c] = std::fabs(ph) >= 0.000001f ? ch.allpassIn - ph * t + ph * ch.allpassOut : t;
            ch.allpassIn = t;
            ch.allpassOut = u[c];
        }
        float d[2];
        for (int c = 0; c < 2; ++c)
            d[c] = distortion.process(u[c], p.distortionType, p.distortionAmount, channel[c].distortion[0]) * driveNorm;
        if (twoStepSmoothed > kSilent) {
            const float drive = drive2Gain * (3.0f * twoStepSmoothed + 1.0f);
            const float blend = p.distortion2Amount * twoStepSmoothed;
            for (int c = 0; c < 2; ++c) {
                const float e = distortion.process(d[c] * drive, p.distortion2Type, p.distortion2Amount,
                                                   channel[c].distortion[1]);
                d[c] += (e * drive2Norm - d[c]) * blend;
            }
        }
        for (int c = 0; c < 2; ++c) {
            // Override blends in the undistorted (bounded) drive signal.
            const float o = d[c] + (std::clamp(u[c], -2.5f, 2.5f) * driveNorm - d[c]) * glides[kOverride];
            v[c] += (o - v[c]) * weight;
        }
    }
    if (clipperFade > kSilent)
        for (float& x : v)
            x += (std::clamp(x * clipperGain, -1.0f, 1.0f) * clipperNorm - x) * clipperFade;
    for (int c = 0; c < 2; ++c) {
        ChannelState& ch = channel[c];
        const float y = v[c] - ch.dcIn + dcPole * ch.dcOut;
        ch.dcIn = v[c];
        ch.dcOut = y;
        v[c] = y;
    }
    // The bass stage, faded in and out with its switch.
    const float bassShare = glides[kBassShare];
    if (bassShare == 1.0f) {
        for (int c = 0; c < 2; ++c)
            v[c] = bass[c].shape(v[c]);
    } else if (bassShare > 0.0f) {
        for (int c = 0; c < 2; ++c)
            v[c] += (bass[c].shape(v[c]) - v[c]) * bassShare;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
