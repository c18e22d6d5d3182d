#include "dsp/MotionStage.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"
#include "dsp/PhaseJump.h"
#include "dsp/VariationWaves.h"

#include <immintrin.h>

#include <algorithm>
#include <iterator>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
void MotionStage::prepare(double sampleRate) noexcept
{
    switchCoef = smootherCoefFromSeconds(sampleRate, 0.02);
    panVariationCoef = switchCoef;
    paramCoef = smootherCoefFromSeconds(sampleRate, 0.03);
    inverseRate = static_cast<float>(1.0 / sampleRate);
    for (int k = 0; k < 16; ++k)
        coefs[k] = k < kTremoloDryWet ? switchCoef : (k < kSmoothedCount ? paramCoef : 0.0f);
}

void MotionStage::beginBlock(const EngineParams& s) noexcept
{
    targets[kDryWetIn] = s.motionDryWetIn ? 1.0f : 0.0f;
    targets[kTriggerToMotion] = s.triggerToMotion ? 1.0f : 0.0f;
    targets[kTremoloDryWet] = s.tremoloDryWet;
    targets[kTremoloDepth] = s.tremoloDepth;
    targets[kTremoloRate] = s.tremoloRate;
    targets[kTremoloStereoPhase] = s.tremoloStereoPhase;
    targets[kPanDryWet] = s.motionPanDryWet;
    targets[kPanDepth] = s.motionPanDepth;
    targets[kPanRate] = s.motionPanRate;
    targets[kResponse] = s.motionResponse;
    targets[kPanSelfDuck] = s.panSelfDuck;
    targets[kPanSidechain] = s.panSidechain;
    targets[kPanVariationFrequency] = s.panVariationFrequency;
    targets[kPanVariationDepth] = s.panVariationDepth;
    panVariationWave = variationAlgorithm(s.panVariationAlgorithm);
    smoothersRest = false;
}

void MotionStage::reset(const EngineParams& s) noexcept
{
    beginBlock(s);
    std::copy(std::begin(targets), std::end(targets), std::begin(smoothed));
    onFade = s.motionOn ? 1.0f : 0.0f;
    gainDb = s.motionGain;
    gainTarget = dbToGain(s.motionGain);
    gain = gainTarget;
    tremoloPhase = panPhase = panVariationPhase = panVariation = level = 0.0f;
}

bool MotionStage::stepSmoothers() noexcept
{
    bool rest = true;
    for (int k = 0; k < 16; k += 8) {
        const __m256 y = _mm256_load_ps(smoothed + k);
        const __m256 d = _mm256_sub_ps(_mm256_load_ps(targets + k), y);
        const __m256 next = _mm256_fmadd_ps(d, _mm256_load_ps(coefs + k), y);
        _mm256_store_ps(smoothed + k, next);
        rest = rest && _mm256_movemask_ps(_mm256_cmp_ps(next, y, _CMP_EQ_OQ)) == 0xFF;
    }
    return rest;
}

bool MotionStage::rests(const EngineParams& s) const noexcept
{
    if (!s.motionOn)
        return onFade == 0.0f && !moves.active && level == 0.0f;
    if (!stepRests(onFade, 1.0f, switchCoef) || !moves.active || moves.onFade != onFade)
        return false;
    for (int k = 0; k < 16; ++k)
        if (!stepRests(smoothed[k], targets[k], coefs[k]))
            return false;
    const float db = std::clamp(s.motionGain, -18.0f, 18.0f);
    return !(smoothed[kTremoloDryWet] > 1e-6f) && !(smoothed[kPanDryWet] > 1e-6f) && panVariation == 0.0f &&
           db == gainDb && stepRests(gain, gainTarget, paramCoef) && moves.gain == gain && !moves.tremolo && !moves.panned &&
           moves.dryWetInFade == smoothed[kDryWetIn] && moves.tremoloDryWet == smoothed[kTremoloDryWet] &&
           moves.panDryWet == smoothed[kPanDryWet];
}

void MotionStage::advanceSilent(int n, const Inputs& in, const EngineParams& s) noexcept
{
    float pan = 0.0f;
    float L = 0.0f, R = 0.0f;
    if (n <= 0)
        return;
    // One sample as the chain runs it; if it left every smoother where it was, the next
    // ones do too (the targets are the block's), and only the phases move on.
    alignas(32) float before[16];
    std::copy(std::begin(smoothed), std::end(smoothed), std::begin(before));
    const float onFadeBefore = onFade, gainBefore = gain, panVariationBefore = panVariation;
    process(L, R, in, s, pan);
    const bool resting = std::equal(std::begin(smoothed), std::end(smoothed), std::begin(before)) &&
                         onFade == onFadeBefore && gain == gainBefore && panVariation == panVariationBefore;
    const bool variationMoves = moves.panned && s.panVariationOn;
    if (!resting || variationMoves || in.onset != 0.0f || in.scopeOut != 0.0f) {
        for (int i = 1; i < n; ++i) {
            L = R = 0.0f;
            process(L, R, in, s, pan);
        }
        return;
    }
    if (!moves.active)
        return;
    // The phase steps modulate takes with no input activity (drive 0).
    const float resp = 0.82f * smoothed[kResponse] + 0.18f;
    const float drive = 0.0f;
    const auto step = [](float increment) { return [increment](float& phase) { advancePhase(phase, increment); }; };
    if (moves.tremolo) {
        const float increment = (resp * 1.1f * drive + 0.72f) * smoothed[kTremoloRate] * inverseRate;
        jumpPhase(tremoloPhase, increment, n - 1, step(increment));
    }
    if (moves.panned) {
        const float panIncrement = (1.55f * resp * drive + 0.62f) * smoothed[kPanRate] * inverseRate;
        jumpPhase(panPhase, panIncrement, n - 1, step(panIncrement));
        const float variationIncrement = (1.25f * drive + 0.7f) * smoothed[kPanVariationFrequency] * inverseRate;
        jumpPhase(panVariationPhase, variationIncrement, n - 1, step(variationIncrement));
    }
}

bool MotionStage::stateIsFinite() const noexcept
{
    return allFinite(smoothed, 16) &&
           allFinite({onFade, gain, gainTarget, tremoloPhase, panPhase, panVariationPhase, panVariation, level});
}

}   // namespace radiruzadir::vadorudeda::vst3
