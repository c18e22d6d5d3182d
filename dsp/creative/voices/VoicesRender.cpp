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

}   // namespace

void VoicesSynth::render(float* outL, float* outR, float inL, float inR, float fxAmount, float sidechainL,
                         float sidechainR) noexcept
{
    *outL = 0.0f;
    *outR = 0.0f;
    const VoicesSynthParams& p = params;
    if (!p.voicesOn)
        return;

    distortionFade += ((p.vocalToDistortion ? 1.0f : 0.0f) - distortionFade) * smoothCoef;
    drySendSmoothed += (p.dryDistortionSend - drySendSmoothed) * smoothCoef;
    clipperFade += ((p.clipperOn ? 1.0f : 0.0f) - clipperFade) * smoothCoef;

    // Sidechain ducking: a fast-attack, slow-release follower of the louder key channel.
    float duck = 1.0f;
    if (p.sidechainOn) {
        const float key = std::min(
            1.6f * std::max(std::fabs(finiteOr(sidechainL, 0.0f)), std::fabs(finiteOr(sidechainR, 0.0f))), 1.0f);
        const float c = key > sidechainEnvelope ? sidechainAttackPole : sidechainReleasePole;
        sidechainEnvelope = (1.0f - c) * key + c * sidechainEnvelope;
        duck = 1.0f - sidechainEnvelope * p.sidechainDepth;
    } else {
        sidechainEnvelope = 0.0f;
    }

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

    float L = 0.0f, R = 0.0f;
    for (int k = 0; k < kVoices; ++k) {
        VoiceState& voice = voiceState[k];
        voice.level += (p.voice[k].level - voice.level) * smoothCoef;
        voice.panL += (voice.panTargetL - voice.panL) * smoothCoef;
        voice.panR += (voice.panTargetR - voice.panR) * smoothCoef;
        voice.delaySamples += (voice.delayTarget - voice.delaySamples) * smoothCoef;
        float v = 0.0f;
        if (env > 0.0f && voice.level > 0.000001f)
            v = oscillators[k].process(voiceFreq[k], p.voice[k].wave, 0.0f) * env * velocitySmoothed;
        DelayLine& line = voiceLines[k];
        line.write(v);
        const float delayed = line.readSamples(voice.delaySamples, 1.0f) * voice.level * kVoiceGain;
        L += delayed * voice.panL;
        R += delayed * voice.panR;
    }

    // Phase guard: anti-phase content between the channels is pulled toward mono, by an
    // amount updated every 16 samples from the running correlation.
    if (p.phaseGuard > 0.0f) {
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

    // With "Vocal To Distortion" the vocal enters the distortion (the synth weighted by
    // fx); without it, the vocal bypasses the stage and joins at the end by 1 - fx.
    const float dry = std::min(distortionFade * drySendSmoothed + (1.0f - fx) * distortionFade, 1.0f);
    const float through = (1.0f - distortionFade) * (1.0f - fx);
    twoStepSmoothed += (p.twoStep - twoStepSmoothed) * smoothCoef;
    // Ducking pushes the distortion harder.
    const float mix = std::min((3.0f - 2.0f * duck) * p.distortionAmount, 1.0f);
    const float yL = shapeChannel(dry * inL + fx * L, 0, mix);
    const float yR = shapeChannel(fx * R + dry * inR, 1, mix);

    // A loud input darkens the synth a little.
    darkAmount += (std::clamp(2.0f * (tracker.trackLevel - 0.08f), 0.0f, 0.45f) - darkAmount) * slowSmoothCoef;
    ChannelState& left = channel[0];
    ChannelState& right = channel[1];
    left.darkLowPass += (yL - left.darkLowPass) * darkCoef;
    right.darkLowPass += (yR - right.darkLowPass) * darkCoef;
    float oL = (through * inL + yL + (left.darkLowPass - yL) * darkAmount) * duck;
    float oR = (through * inR + yR + (right.darkLowPass - yR) * darkAmount) * duck;

    // Peak limiter (2 ms attack, 60 ms release) toward the ceiling; what its attack lets
    // through above the ceiling is clipped, so the ceiling holds.
    const float peak = std::max(std::fabs(oL), std::fabs(oR));
    const float target = peak > limiterCeiling ? limiterCeiling / peak : 1.0f;
    const float c = target >= limiterGain ? limiterReleasePole : limiterAttackPole;
    limiterGain = (1.0f - c) * target + c * limiterGain;
    oL *= limiterGain;
    oR *= limiterGain;
    if (!std::isfinite(oL + oR)) [[unlikely]] {
        // Only an absurd input can get here; the filters start again from silence.
        clearRenderState();
        return;
    }
    *outL = std::clamp(oL, -limiterCeiling, limiterCeiling);
    *outR = std::clamp(oR, -limiterCeiling, limiterCeiling);
}

float VoicesSynth::shapeChannel(float v, int c, float mix) noexcept
{
    const VoicesSynthParams& p = params;
    ChannelState& ch = channel[c];
    if (p.distortionOn) {
        // Tone tilt around 1500 Hz, then the drive.
        ch.toneLowPass += (v - ch.toneLowPass) * toneCoef;
        const float t = ((v - ch.toneLowPass) * toneGain + ch.toneLowPass / toneGain) * driveGain;
        // First-order all-pass, of opposite sign on the two channels.
        const float ph = c == 0 ? p.phase : -p.phase;
        const float u = std::fabs(ph) >= 0.000001f ? ch.allpassIn - ph * t + ph * ch.allpassOut : t;
        ch.allpassIn = t;
        ch.allpassOut = u;
        float d = distortion.process(u, p.distortionType, p.distortionAmount, ch.distortion[0]) * driveNorm;
        if (twoStepSmoothed > kSilent) {
            const float e = distortion.process(d * drive2Gain * (3.0f * twoStepSmoothed + 1.0f), p.distortion2Type,
                                               p.distortion2Amount, ch.distortion[1]);
            d += (e * drive2Norm - d) * p.distortion2Amount * twoStepSmoothed;
        }
        // Override blends in the undistorted (bounded) drive signal.
        const float o = d + (std::clamp(u, -2.5f, 2.5f) * driveNorm - d) * p.override;
        v += (o - v) * mix;
    }
    if (clipperFade > kSilent)
        v += (std::clamp(v * clipperGain, -1.0f, 1.0f) * clipperNorm - v) * clipperFade;
    const float y = v - ch.dcIn + dcPole * ch.dcOut;
    ch.dcIn = v;
    ch.dcOut = y;
    return p.bassOn ? bass[c].process(y) : y;
}

}   // namespace radiruzadir::vadorudeda::vst3
