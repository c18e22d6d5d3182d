/*
 * Computes a motion stage's per-sample modulation (tremolo gains, pan gains, an on-fade and an
 * output gain) and writes it as a Moves record for each sample. prepare sets the one-pole
 * coefficients, beginBlock loads the block's parameter targets, and reset snaps every smoother
 * onto them. modulateChunk sends samples one at a time through modulate while the smoothers still
 * move. It hands the rest of the chunk to modulateLanes, which does the recursion-free arithmetic
 * eight samples at a time and only the recursions sample by sample. rests and advanceSilent
 * describe and carry out a stretch without input activity.
 */
#include "dsp/MotionStage.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"
#include "dsp/LaneMath.h"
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
    // Entries at or past kSmoothedCount get coefficient 0, so stepSmoothers leaves them where they
    // stand.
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
    // Cleared each block, since the new targets may move the smoothers again.
    smoothersRest = false;
}

void MotionStage::reset(const EngineParams& s) noexcept
{
    beginBlock(s);
    // Smoothers start on their targets, with no glide from the previous state.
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
    // Two passes of eight cover the 16 smoothers; the aligned loads need smoothed, targets and
    // coefs on 32-byte boundaries.
    for (int k = 0; k < 16; k += 8) {
        const __m256 y = _mm256_load_ps(smoothed + k);
        const __m256 d = _mm256_sub_ps(_mm256_load_ps(targets + k), y);
        const __m256 next = _mm256_fmadd_ps(d, _mm256_load_ps(coefs + k), y);
        _mm256_store_ps(smoothed + k, next);
        // An ordered compare, so a NaN lane never counts as resting; the result is true only if
        // this step changed no lane.
        rest = rest && _mm256_movemask_ps(_mm256_cmp_ps(next, y, _CMP_EQ_OQ)) == 0xFF;
    }
    return rest;
}

bool MotionStage::rests(const EngineParams& s) const noexcept
{
    // Switched off, the stage rests once its fade, its moves and its level are all at exact 0.
    if (!s.motionOn)
        return onFade == 0.0f && !moves.active && level == 0.0f;
    if (!stepRests(onFade, 1.0f, switchCoef) || !moves.active || moves.onFade != onFade)
        return false;
    for (int k = 0; k < 16; ++k)
        if (!stepRests(smoothed[k], targets[k], coefs[k]))
            return false;
    // The gain check uses the block's gain without the trigger envelope's term, clamped to ±18 dB
    // as modulateLanes clamps it.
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
    // Zero samples leave every state untouched.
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
    // The pan variation follows a wave that moves with its phase, so it can still move while the
    // smoothers are still.
    const bool variationMoves = moves.panned && s.panVariationOn;
    // Onset or scope activity raises the drive and so the phase steps, which the shortcut below
    // takes as 0; any such case runs all the remaining samples in full.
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
        // With drive 0 the step is 0.72 × rate / sample rate: a rate of 2 at 48 kHz gives 3e-5 per
        // sample.
        const float increment = (resp * 1.1f * drive + 0.72f) * smoothed[kTremoloRate] * inverseRate;
        // Covers the remaining n − 1 samples, since the first one already ran through process.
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

namespace radiruzadir::vadorudeda::vst3 {
namespace {

using lanes::F8;

F8 sqrt8(F8 x) { return reinterpret_cast<F8>(_mm256_sqrt_ps(reinterpret_cast<__m256>(x))); }
// clamp01 and std::clamp, lane by lane.
F8 clamp01x8(F8 x) { return x > 1.0f ? lanes::splat(1.0f) : (x > 0.0f ? x : lanes::splat(0.0f)); }
F8 clamp8(F8 x, float low, float high)
{
    // Unlike clamp01x8, a NaN lane passes through unchanged.
    return x < low ? lanes::splat(low) : (x > high ? lanes::splat(high) : x);
}

}   // namespace

void MotionStage::modulateChunk(int n, ChunkInputs& in, const EngineParams& s, float& pan, Moves* out) noexcept
{
    // Sample by sample until the smoothers rest.
    int k = 0;
    // The condition is tested again after each sample, so a modulate call that brings the
    // smoothers to rest hands the rest of the chunk to the lanes at once. A variation wave of
    // family 1 always stays on the per-sample path.
    for (; k < n && (!s.motionOn || !smoothersRest || (s.panVariationOn && panVariationWave.family == 1)); ++k) {
        modulate(in.at(k), s, pan);
        out[k] = moves;
    }
    if (k < n)
        modulateLanes(k, n, in, s, pan, out);
}

void MotionStage::modulateLanes(int first, int n, ChunkInputs& in, const EngineParams& s, float& pan,
                                Moves* out) noexcept
{
    using namespace lanes;
    // The lanes past n hold zeros; their results are not used.
    const int padded = first + ((n - first + 7) & ~7);
    for (float* a : {in.onset, in.scopeOut, in.keyEnvOut, in.triggerEnvelope, in.sidechain3D, in.rotVal})
        std::fill(a + n, a + padded, 0.0f);
    constexpr int kRoom = ChunkInputs::kRoom;

    // The smoothers rest, so their values hold for the whole chunk and are read once.
    const float triggerFade = smoothed[kTriggerToMotion];
    const float tremoloDryWet = smoothed[kTremoloDryWet];
    const float tremoloDepth = smoothed[kTremoloDepth];
    const float tremoloRate = smoothed[kTremoloRate];
    const float tremoloStereoPhase = smoothed[kTremoloStereoPhase];
    const float panDryWet = smoothed[kPanDryWet];
    const float panDepth = smoothed[kPanDepth];
    const float panRate = smoothed[kPanRate];
    const float response = smoothed[kResponse];
    const float panSelfDuck = smoothed[kPanSelfDuck];
    const float panSidechain = smoothed[kPanSidechain];
    const float panVariationFrequency = smoothed[kPanVariationFrequency];
    const float panVariationDepth = smoothed[kPanVariationDepth];
    const float resp = 0.82f * response + 0.18f;
    const bool tremolo = tremoloDryWet > 1e-6f;
    const bool panning = panDryWet > 1e-6f;
    const bool variation = panning && s.panVariationOn;

    // The drive and the phases' steps (before the rate's last factor), in lanes.
    alignas(32) float drive[kRoom], tremoloSteps[kRoom], panSteps[kRoom], variationSteps[kRoom];
    for (int j = first; j < padded; j += 8) {
        const F8 scope = load(in.scopeOut + j);
        // Scope 1/30 gives 0.25 inside the root and 0.5 for the activity; with onset 0 the drive
        // is 0.72 × 0.5 = 0.36.
        const F8 activity = clamp01x8(sqrt8((scope > 0.0f ? scope : splat(0.0f)) * 7.5f));
        const F8 d = clamp01x8(0.46f * load(in.onset + j) + 0.72f * activity);
        store(drive + j, d);
        store(tremoloSteps + j, (resp * 1.1f * d + 0.72f) * tremoloRate);
        store(panSteps + j, (1.55f * resp * d + 0.62f) * panRate);
        store(variationSteps + j, (1.25f * d + 0.7f) * panVariationFrequency);
    }

    // The phases and the on-fade, sample by sample.
    alignas(32) float tremoloPhases[kRoom], panPhases[kRoom], variationPhases[kRoom];
    float onFades[kRoom];
    // The phases and the on-fade each depend on their previous sample, so they cannot be done in
    // lanes.
    for (int k = first; k < n; ++k) {
        onFade += (1.0f - onFade) * switchCoef;
        onFades[k] = onFade;
        if (tremolo)
            advancePhase(tremoloPhase, tremoloSteps[k] * inverseRate);
        if (panning) {
            advancePhase(panPhase, panSteps[k] * inverseRate);
            advancePhase(panVariationPhase, variationSteps[k] * inverseRate);
        }
        tremoloPhases[k] = tremoloPhase;
        panPhases[k] = panPhase;
        variationPhases[k] = panVariationPhase;
    }
    // Zeroed past n so the lanes past the end work on finite values.
    for (float* a : {tremoloPhases, panPhases, variationPhases})
        std::fill(a + n, a + padded, 0.0f);

    // The tremolo's gains, the pan's span and the parts of its position that need no
    // one-pole, in lanes.
    alignas(32) float depths[kRoom], scalesL[kRoom], scalesR[kRoom];
    alignas(32) float moving[kRoom], variationTargets[kRoom], sidechainPans[kRoom];
    for (int j = first; j < padded; j += 8) {
        const F8 d = load(drive + j);
        if (tremolo) {
            const F8 phase = load(tremoloPhases + j);
            F8 right = phase + tremoloStereoPhase;
            // A single subtraction wraps the right phase, so it expects phase plus stereo offset
            // below 2.
            right = right >= 1.0f ? right - 1.0f : right;
            const F8 gL = 0.5f + 0.5f * fastSin(phase);
            const F8 gR = 0.5f + 0.5f * fastSin(right);
            const F8 depth = clamp01x8((0.72f * d + 0.48f) * tremoloDepth);
            store(depths + j, depth);
            store(scalesL + j, depth * gL);
            store(scalesR + j, depth * gR);
        }
        if (panning) {
            const F8 phase = load(panPhases + j);
            const F8 sinPan = fastSin(phase);
            const F8 sinWobble = fastSin(0.5f * phase + 0.125f);
            const F8 span = clamp01x8((0.72f * d + 0.45f) * panDepth +
                                      0.3f * load(in.triggerEnvelope + j) * triggerFade +
                                      0.38f * load(in.sidechain3D + j) * s.trigger3dWidth);
            // The duck never takes the pan below 0.08 of its span.
            const F8 duck = clamp8(1.0f - d * panSelfDuck * resp, 0.08f, 1.0f);
            F8 lfo = sinPan * span * duck;
            F8 wobble = sinWobble * span * d * resp * 0.42f;
            // Both products rounded before their sum, as modulate's compiled code rounds
            // them: the empty asm keeps the compiler from fusing either into the add.
            asm("" : "+x"(lfo), "+x"(wobble));
            store(moving + j, wobble + lfo);
            if (variation) {
                alignas(32) float wave[8];
                variationWave8(panVariationWave, variationPhases + j, 0, wave);
                store(variationTargets + j, load(wave) * panVariationDepth * span);
            }
            if (in.sc1On) {
                const F8 keyEnv = load(in.keyEnvOut + j);
                const F8 key = clamp01x8(sqrt8((keyEnv > 0.0f ? keyEnv : splat(0.0f)) * 7.5f));
                // The key level in 0..1 maps to a pan push of −1..1 before scaling.
                store(sidechainPans + j, (2.0f * key - 1.0f) * panSidechain * span * resp);
            }
        }
    }

    // The pan variation's and the gain's one-poles, sample by sample.
    alignas(32) float variations[kRoom];
    float gains[kRoom];
    for (int k = first; k < n; ++k) {
        const float variationTarget = variation ? variationTargets[k] : 0.0f;
        panVariation += (variationTarget - panVariation) * panVariationCoef;
        variations[k] = panVariation;
        const float db = std::clamp(6.0f * triggerFade * in.triggerEnvelope[k] + s.motionGain, -18.0f, 18.0f);
        // dbToGain runs only when the clamped dB changes. With trigger fade 1, envelope 0.5 and a
        // motion gain of 0, the level is 3 dB.
        if (db != gainDb) {
            gainDb = db;
            gainTarget = dbToGain(db);
        }
        gain += (gainTarget - gain) * paramCoef;
        gains[k] = gain;
    }
    // Zeroed past n like the phases, since the position lanes read this array.
    std::fill(variations + n, variations + padded, 0.0f);

    // The pan positions and their gains, in lanes.
    alignas(32) float positions[kRoom], panGainsL[kRoom], panGainsR[kRoom];
    if (panning) {
        const float rotation = 0.75f * s.trigger3dDepth + 0.25f;
        for (int j = first; j < padded; j += 8) {
            F8 sum = load(moving + j) + load(variations + j);
            if (in.sc1On)
                sum = sum + load(sidechainPans + j);
            else
                sum = sum + 0.0f;
            const F8 position = clamp8(sum + rotation * load(in.rotVal + j), -1.0f, 1.0f);
            store(positions + j, position);
            // The angle spans 0..0.25 of a turn. Position −1 gives angle 0: left fastSin(0.25) = 1
            // and right fastSin(0) = 0. Position 0 gives 0.125, about 0.708 on each side.
            const F8 angle = (position + 1.0f) * 0.125f;
            store(panGainsL + j, fastSin(angle + 0.25f));
            store(panGainsR + j, fastSin(angle));
        }
        // The pan reported is the chunk's last position; n − 1 ≥ first holds here because
        // modulateChunk calls this only with samples left.
        pan = positions[n - 1];
    }

    // Starts from the last record, so fields of a tremolo or pan that is not running keep their
    // previous values.
    Moves mv = moves;
    mv.active = true;
    mv.tremolo = tremolo;
    mv.panned = panning;
    mv.dryWetInFade = smoothed[kDryWetIn];
    mv.tremoloDryWet = tremoloDryWet;
    mv.panDryWet = panDryWet;
    for (int k = first; k < n; ++k) {
        mv.onFade = onFades[k];
        if (tremolo) {
            mv.tremoloDepth = depths[k];
            mv.tremoloScaleL = scalesL[k];
            mv.tremoloScaleR = scalesR[k];
        }
        if (panning) {
            mv.panGainL = panGainsL[k];
            mv.panGainR = panGainsR[k];
        }
        mv.gain = gains[k];
        out[k] = mv;
    }
    // The last record carries into the next chunk and into rests.
    moves = mv;
}

}   // namespace radiruzadir::vadorudeda::vst3
