/*
 * Sets up and runs the transient shaper per sample. prepare fixes follower times and default
 * filter designs and clears configured. configure turns the engine settings into gate times, a
 * focus band and a tone-filter design. Per sample, shape detects attacks from the gap between a
 * fast and a slow follower, adds a scaled focus band to the wet input and returns a tone gate;
 * tone then blends the peaking-boosted doubler sum in by that gate.
 */
#include "dsp/TransientShaper.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Focus settings 1..4 pick these centres; configure clamps out-of-range settings to the nearest
// end.
constexpr float kFocusHz[4] = {200.0f, 500.0f, 1500.0f, 4000.0f};

}   // namespace

void TransientShaper::prepare(double sampleRate) noexcept
{
    // With configured false, the next configure redesigns even when asked to glide, because the
    // skip test needs configured.
    configured = false;
    attackEnv.prepare(sampleRate, 1.5f, 30.0f);
    releaseEnv.prepare(sampleRate, 18.0f, 140.0f);
    gateEnv.prepare(sampleRate, 1.5f, 140.0f);
    toneGateEnv.prepare(sampleRate, 1.5f, 140.0f);
    designPeaking(toneFilterL, sampleRate, 1500.0f, 0.85f, 0.0f);
    designPeaking(toneFilterR, sampleRate, 1500.0f, 0.85f, 0.0f);
    designHighPass(focusHighPassL, sampleRate, 800.0f, 0.707f);
    designHighPass(focusHighPassR, sampleRate, 800.0f, 0.707f);
    designLowPass(focusLowPassL, sampleRate, 2800.0f, 0.707f);
    designLowPass(focusLowPassR, sampleRate, 2800.0f, 0.707f);
}

void TransientShaper::configure(double sampleRate, const EngineParams& settings, int glideSamples) noexcept
{
    Settings s;
    s.sampleRate = sampleRate;
    s.attack = settings.transientAttack;
    s.duration = settings.transientDuration;
    s.focus = settings.transientFocus;
    s.tone = settings.transientTone;
    // memcmp compares padding bytes too: the double and four 4-byte fields fill 24 bytes with
    // none.
    static_assert(sizeof(Settings) == 8 + 4 * 4, "compared bit for bit: no padding");
    // Only a glided call may skip. A call with glideSamples 0 always stops any glide and sets the
    // designs at once.
    if (glideSamples > 0 && configured && std::memcmp(&s, &taken, sizeof s) == 0)
        return;
    taken = s;
    configured = true;

    gateEnv.setTimes(sampleRate, s.attack, s.duration);
    toneGateEnv.setTimes(sampleRate, s.attack, s.duration);
    const float f = kFocusHz[std::clamp(s.focus, 1, 4) - 1];
    if (glideSamples > 0) {
        Biquad design = toneFilterL;
        designPeaking(design, sampleRate, f, 0.9f, s.tone);
        toneGlideL.moveTo(toneFilterL, design, glideSamples);
        toneGlideR.moveTo(toneFilterR, design, glideSamples);
    } else {
        toneGlideL.stop(toneFilterL);
        toneGlideR.stop(toneFilterR);
        designPeaking(toneFilterL, sampleRate, f, 0.9f, s.tone);
        designPeaking(toneFilterR, sampleRate, f, 0.9f, s.tone);
    }
    // Band edges lie a factor 1.85 either side of f. For f = 1500 they are about 811 Hz and 2775
    // Hz; the low-pass edge never passes 0.45 of the rate.
    const float highPass = std::max(f / 1.85f, 35.0f);
    const float lowPass = std::min(f * 1.85f, static_cast<float>(0.45 * sampleRate));
    designHighPass(focusHighPassL, sampleRate, highPass, 0.707f);
    designHighPass(focusHighPassR, sampleRate, highPass, 0.707f);
    designLowPass(focusLowPassL, sampleRate, lowPass, 0.707f);
    designLowPass(focusLowPassR, sampleRate, lowPass, 0.707f);
}

void TransientShaper::reset() noexcept
{
    for (EnvelopeFollower* f : {&attackEnv, &releaseEnv, &gateEnv, &toneGateEnv})
        f->state = 0.0f;
    for (Biquad* b : {&focusHighPassL, &focusHighPassR, &focusLowPassL, &focusLowPassR, &toneFilterL, &toneFilterR})
        b->clear();
}

TransientShaper::Sample TransientShaper::shape(float& wetInL, float& wetInR, float source, float threshold,
                                               float toneGain, float depth, float qualityFade) noexcept
{
    const float ta = attackEnv.process(source);
    const float tr = releaseEnv.process(source);
    // The fast follower's excess over the slow one, relative to the slow one: ta 0.3 and tr 0.2
    // give 0.5. The 1e-4 keeps the division finite when tr is 0.
    const float amount = clamp01((ta - tr) / (tr + 1e-4f));
    const bool attack = ta >= threshold;
    Sample out;
    float gate = 0.0f;
    // At depth near 0, gateEnv and the focus filters are not stepped, so their states hold until
    // depth returns.
    if (depth > 1e-4f) {
        gate = clamp01(gateEnv.process(attack || amount > 0.055f ? 1.0f : 0.0f));
        out.activity = clamp01(8.0f * ta) * gate;
        const float bandL = focusLowPassL.process(focusHighPassL.process(wetInL));
        const float bandR = focusLowPassR.process(focusHighPassR.process(wetInR));
        // Gate 1, amount 0.5, toneGain, depth and fade 1 give k = 1.975. A closed gate with amount
        // 0 gives -0.18, lowering the band between attacks.
        const float k = ((1.75f * gate + 0.45f * amount) * toneGain - 0.18f * (1.0f - gate)) * depth * qualityFade;
        wetInL += k * bandL;
        wetInR += k * bandR;
    }
    // Runs on every sample with a higher amount threshold of its own, so the tone gate still moves
    // when depth is 0.
    const float g2 = toneGateEnv.process(attack || amount > 0.08f ? 1.0f : 0.0f);
    out.toneGate = clamp01(std::max(gate, g2));
    return out;
}

void TransientShaper::tone(float& dL, float& dR, float toneGate, float qualityFade) noexcept
{
    // The left glide's state stands for both, since configure starts and stops the two together.
    if (toneGlideL.running()) [[unlikely]] {
        toneGlideL.step(toneFilterL);
        toneGlideR.step(toneFilterR);
    }
    const float boostedL = toneFilterL.process(dL);
    const float boostedR = toneFilterR.process(dR);
    const float amount = toneGate * qualityFade;
    dL = lerp(dL, boostedL, amount);
    dR = lerp(dR, boostedR, amount);
}

bool TransientShaper::stateIsFinite() const noexcept
{
    return allFinite({attackEnv.state, releaseEnv.state, gateEnv.state, toneGateEnv.state});
}

}   // namespace radiruzadir::vadorudeda::vst3
