#include "dsp/MotionStage.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"
#include "dsp/VariationWaves.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

float coefficient(double rate, double seconds)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (rate * seconds)));
}

// Advances a phase in cycles, wrapping on reaching 1.
inline void advance(float& phase, float step) noexcept
{
    phase += step;
    if (phase >= 1.0f)
        phase -= 1.0f;
}

}   // namespace

void MotionStage::prepare(double sampleRate) noexcept
{
    switchCoef = coefficient(sampleRate, 0.02);
    panVariationCoef = switchCoef;
    paramCoef = coefficient(sampleRate, 0.03);
    inverseRate = static_cast<float>(1.0 / sampleRate);
}

void MotionStage::reset(const EngineParams& s) noexcept
{
    onFade = s.motionOn ? 1.0f : 0.0f;
    dryWetInFade = s.motionDryWetIn ? 1.0f : 0.0f;
    triggerFade = s.triggerToMotion ? 1.0f : 0.0f;
    tremoloDryWet = s.tremoloDryWet;
    tremoloDepth = s.tremoloDepth;
    tremoloRate = s.tremoloRate;
    tremoloStereoPhase = s.tremoloStereoPhase;
    panDryWet = s.motionPanDryWet;
    panDepth = s.motionPanDepth;
    panRate = s.motionPanRate;
    response = s.motionResponse;
    panSelfDuck = s.panSelfDuck;
    panSidechain = s.panSidechain;
    panVariationFrequency = s.panVariationFrequency;
    panVariationDepth = s.panVariationDepth;
    gainDb = s.motionGain;
    gainTarget = dbToGain(s.motionGain);
    gain = gainTarget;
    tremoloPhase = panPhase = panVariationPhase = panVariation = level = 0.0f;
}

bool MotionStage::process(float& sumL, float& sumR, const Inputs& in, const EngineParams& s, float& pan) noexcept
{
    // 1. The stage's own fade; once it has faded out the sum passes and nothing moves.
    onFade += ((s.motionOn ? 1.0f : 0.0f) - onFade) * switchCoef;
    if (!s.motionOn && onFade <= 1e-5f) {
        level = 0.0f;
        return false;
    }

    // 2. How active the input is.
    const float activity = clamp01(std::sqrt(std::max(0.0f, in.scopeOut) * 7.5f));
    const float drive = clamp01(0.46f * in.onset + 0.72f * activity);

    // 3. Switch fades and parameters.
    dryWetInFade += ((s.motionDryWetIn ? 1.0f : 0.0f) - dryWetInFade) * switchCoef;
    triggerFade += ((s.triggerToMotion ? 1.0f : 0.0f) - triggerFade) * switchCoef;
    const float c = paramCoef;
    tremoloDryWet += (s.tremoloDryWet - tremoloDryWet) * c;
    tremoloDepth += (s.tremoloDepth - tremoloDepth) * c;
    tremoloRate += (s.tremoloRate - tremoloRate) * c;
    tremoloStereoPhase += (s.tremoloStereoPhase - tremoloStereoPhase) * c;
    panDryWet += (s.motionPanDryWet - panDryWet) * c;
    panDepth += (s.motionPanDepth - panDepth) * c;
    panRate += (s.motionPanRate - panRate) * c;
    response += (s.motionResponse - response) * c;
    panSelfDuck += (s.panSelfDuck - panSelfDuck) * c;
    panSidechain += (s.panSidechain - panSidechain) * c;
    panVariationFrequency += (s.panVariationFrequency - panVariationFrequency) * c;
    panVariationDepth += (s.panVariationDepth - panVariationDepth) * c;

    // 4. The stage input: the sum, or the wet input beside it.
    const float mL = lerp(in.wetInL, sumL, dryWetInFade);
    const float mR = lerp(in.wetInR, sumR, dryWetInFade);
    float oL = mL, oR = mR;
    const float resp = 0.82f * response + 0.18f;

    // 5. Tremolo, the right channel behind by the stereo phase.
    if (tremoloDryWet > 1e-6f) {
        advance(tremoloPhase, (resp * 1.1f * drive + 0.72f) * tremoloRate * inverseRate);
        const float gL = 0.5f + 0.5f * fastSin(tremoloPhase);
        float q = tremoloPhase + tremoloStereoPhase;
        if (q >= 1.0f)
            q -= 1.0f;
        const float gR = 0.5f + 0.5f * fastSin(q);
        const float depth = clamp01((0.72f * drive + 0.48f) * tremoloDepth);
        oL = lerp(oL, (depth * gL + 1.0f - depth) * oL, tremoloDryWet);
        oR = lerp(oR, (depth * gR + 1.0f - depth) * oR, tremoloDryWet);
    }

    // 6. Pan of the mono signal to one position.
    bool panned = false;
    if (panDryWet > 1e-6f) {
        advance(panPhase, (1.55f * resp * drive + 0.62f) * panRate * inverseRate);
        advance(panVariationPhase, (1.25f * drive + 0.7f) * panVariationFrequency * inverseRate);
        const float key = clamp01(std::sqrt(std::max(0.0f, in.keyEnvOut) * 7.5f));
        const float span = clamp01((0.72f * drive + 0.45f) * panDepth + 0.3f * in.triggerEnvelope * triggerFade +
                                   0.38f * in.sidechain3D * s.trigger3dWidth);
        const float duck = std::clamp(1.0f - drive * panSelfDuck * resp, 0.08f, 1.0f);
        const float lfo = fastSin(panPhase) * span * duck;
        const float wobble = fastSin(0.5f * panPhase + 0.125f) * span * drive * resp * 0.42f;
        const float variationTarget =
            s.panVariationOn ? variationWave(s.panVariationAlgorithm, panVariationPhase, 0) * panVariationDepth * span
                             : 0.0f;
        panVariation += (variationTarget - panVariation) * panVariationCoef;
        const float sidechainPan = in.sc1On ? (2.0f * key - 1.0f) * panSidechain * span * resp : 0.0f;
        const float position = std::clamp(wobble + lfo + panVariation + sidechainPan +
                                              (0.75f * s.trigger3dDepth + 0.25f) * in.rotVal,
                                          -1.0f, 1.0f);
        pan = position;
        panned = true;
        const float angle = (position + 1.0f) * 0.125f;
        const float mono = (oL + oR) / 2.0f * 1.4142135f;
        oL = lerp(oL, fastCos(angle) * mono, panDryWet);
        oR = lerp(oR, fastSin(angle) * mono, panDryWet);
    } else {
        panVariation += (0.0f - panVariation) * panVariationCoef;
    }

    // 7. Motion gain, pushed by the trigger envelope.
    const float db = std::clamp(6.0f * triggerFade * in.triggerEnvelope + s.motionGain, -18.0f, 18.0f);
    if (db != gainDb) {
        gainDb = db;
        gainTarget = dbToGain(db);
    }
    gain += (gainTarget - gain) * paramCoef;

    // 8, 9.
    level = gain * (oL + oR) / 2.0f * onFade;
    sumL += (gain * oL - mL) * onFade;
    sumR += (gain * oR - mR) * onFade;
    return panned;
}

bool MotionStage::stateIsFinite() const noexcept
{
    float probe = 0.0f;   // x * 0 is 0 for every finite x, NaN otherwise
    for (float x : {onFade, dryWetInFade, triggerFade, tremoloDryWet, tremoloDepth, tremoloRate, tremoloStereoPhase,
                    panDryWet, panDepth, panRate, response, panSelfDuck, panSidechain, panVariationFrequency,
                    panVariationDepth, gain, gainTarget, tremoloPhase, panPhase, panVariationPhase, panVariation,
                    level})
        probe += x * 0.0f;
    return probe == 0.0f;
}

}   // namespace radiruzadir::vadorudeda::vst3
