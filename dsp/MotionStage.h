#pragma once
// The motion stage: moves the effect sum in amplitude and in the stereo field. A tremolo
// with a stereo phase offset; an LFO auto-pan whose depth and rate follow the input's
// activity, with a wobble, self-ducking, a pan-variation waveform, a pan driven by the
// first sidechain and the 3D trigger's rotation; and a motion gain that the audio
// trigger can push by up to 6 dB. With "Motion Dry/Wet In" it crossfades the sum to its
// moved version; without, it moves the wet input and removes the unmoved one, so that
// it acts on what Reverb A adds back later. Every switch and parameter is smoothed.

#include "core/EngineParams.h"
#include "dsp/DspMath.h"
#include "dsp/FastSine.h"
#include "dsp/VariationWaves.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

struct MotionStage
{
    // What the chain hands the stage for one sample besides the sum.
    struct Inputs
    {
        float wetInL = 0.0f;
        float wetInR = 0.0f;
        float onset = 0.0f;             // 0..1
        float scopeOut = 0.0f;          // activity envelope of the wet input
        float keyEnvOut = 0.0f;         // envelope of the first sidechain
        float triggerEnvelope = 0.0f;   // -1..1
        float sidechain3D = 0.0f;       // 0..1
        float rotVal = 0.0f;            // the 3D trigger's rotation
        bool sc1On = false;
    };

    // The smoothed switch fades (0/1 targets, 20 ms) and parameters (30 ms), stepped
    // together towards the targets of the block's settings.
    enum Smoothed {
        kDryWetIn = 0,
        kTriggerToMotion,
        kTremoloDryWet,
        kTremoloDepth,
        kTremoloRate,   // Hz
        kTremoloStereoPhase,   // cycles
        kPanDryWet,
        kPanDepth,
        kPanRate,   // Hz
        kResponse,
        kPanSelfDuck,
        kPanSidechain,
        kPanVariationFrequency,   // Hz
        kPanVariationDepth,
        kSmoothedCount
    };
    alignas(32) float smoothed[16] = {};
    alignas(32) float targets[16] = {};
    alignas(32) float coefs[16] = {};   // per smoother; 0 for the two spare lanes
    // Every smoother rests on its target (a step leaves it where it is): it rests there
    // until the targets change with the next block's settings.
    bool smoothersRest = false;
    float onFade = 0.0f;                // "Motion On", 20 ms
    float gain = 1.0f;         // linear motion gain
    float gainDb = 0.0f;       // the gain target in dB, cached
    float gainTarget = 1.0f;
    float switchCoef = 0.0f;   // 20 ms
    float paramCoef = 0.0f;    // 30 ms, also the gain's
    float panVariationCoef = 0.0f;   // 20 ms
    float inverseRate = 1.0f / 48000.0f;
    float tremoloPhase = 0.0f;       // cycles
    float panPhase = 0.0f;
    float panVariationPhase = 0.0f;
    float panVariation = 0.0f;       // smoothed pan-variation value
    VariationAlgorithm panVariationWave;   // "Pan Variation Algorithm", from the block's settings
    float level = 0.0f;              // the stage's output level (a trigger source)

    // What modulate works out for one sample from the controls alone, for apply to move
    // the sum with.
    struct Moves
    {
        bool active = false;   // false once the stage has faded out: the sum passes
        bool tremolo = false;
        bool panned = false;
        float dryWetInFade = 0.0f;
        float tremoloDryWet = 0.0f;
        float tremoloDepth = 0.0f;
        float tremoloScaleL = 1.0f, tremoloScaleR = 1.0f;   // depth x the tremolo's gains
        float panDryWet = 0.0f;
        float panGainL = 0.0f, panGainR = 0.0f;   // equal-power gains of the pan position
        float gain = 1.0f;
        float onFade = 0.0f;
    };
    Moves moves;

    void prepare(double sampleRate) noexcept;
    // Smoothers snap to the settings, phases and levels to 0.
    void reset(const EngineParams& s) noexcept;
    // The smoothers' targets from the settings; before each block.
    void beginBlock(const EngineParams& s) noexcept;
    // Moves the sum in place. Returns whether the pan ran; pan then holds its position
    // (-1 left .. +1 right).
    bool process(float& sumL, float& sumR, const Inputs& in, const EngineParams& s, float& pan) noexcept
    {
        const bool panned = modulate(in, s, pan);
        apply(sumL, sumR, in.wetInL, in.wetInR);
        return panned;
    }
    // process in two halves: modulate steps the smoothers, phases and gains from the
    // controls (the wet input of `in` is not read); apply then moves the sum with them.
    // The engine modulates as soon as the controls are known, early in its sample, so
    // that the modulation's long chain of dependent steps runs beside the stages before
    // the sum instead of after them.
    bool modulate(const Inputs& in, const EngineParams& s, float& pan) noexcept;
    // modulate over up to kMaxChunk samples whose controls are all known: out[k] gets the
    // moves of sample k, and the stage ends in modulate's state after the last. While
    // the stage is on and its smoothers rest, only the phases and the two one-poles step
    // sample by sample; the rest runs eight samples at a time, lane by lane the same
    // arithmetic as modulate.
    static constexpr int kMaxChunk = 64;
    struct ChunkInputs
    {
        // Room for a last group of eight lanes from any sample on.
        static constexpr int kRoom = kMaxChunk + 8;
        alignas(32) float onset[kRoom];
        alignas(32) float scopeOut[kRoom];
        alignas(32) float keyEnvOut[kRoom];
        alignas(32) float triggerEnvelope[kRoom];
        alignas(32) float sidechain3D[kRoom];
        alignas(32) float rotVal[kRoom];
        bool sc1On = false;

        // Sample k of the chunk as modulate takes it (no wet input: modulate reads none).
        Inputs at(int k) const noexcept
        {
            Inputs one;
            one.onset = onset[k];
            one.scopeOut = scopeOut[k];
            one.keyEnvOut = keyEnvOut[k];
            one.triggerEnvelope = triggerEnvelope[k];
            one.sidechain3D = sidechain3D[k];
            one.rotVal = rotVal[k];
            one.sc1On = sc1On;
            return one;
        }
    };
    void modulateChunk(int n, ChunkInputs& in, const EngineParams& s, float& pan, Moves* out) noexcept;
    // Whether modulate, with no trigger envelope, changes nothing: the stage on at full
    // fade (or off and faded out), every smoother at its target, neither tremolo nor pan,
    // the pan variation at 0 and the gain at its setting. apply then adds nothing to the
    // sum where the gain is 1, and only sets the level.
    bool rests(const EngineParams& s) const noexcept;
    void apply(float& sumL, float& sumR, float wetInL, float wetInR) noexcept;
    // n samples of process on a silent sum and silent inputs (`in` holds no activity,
    // trigger or key), to the same state. Once the smoothers rest, only the running
    // phases move, and they are moved in one jump each.
    void advanceSilent(int n, const Inputs& in, const EngineParams& s) noexcept;
    bool stateIsFinite() const noexcept;

private:
    // modulateChunk's samples first..n-1 in lanes, for a stage that is on with resting
    // smoothers.
    void modulateLanes(int first, int n, ChunkInputs& in, const EngineParams& s, float& pan, Moves* out) noexcept;
    // One step of the smoothers; whether it left every one where it was.
    bool stepSmoothers() noexcept;
    // Advances a phase in cycles, wrapping on reaching 1.
    static void advancePhase(float& phase, float step) noexcept
    {
        phase += step;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
};

// Inline, so that the engine's per-sample chain takes the modulation and the moves into
// its loop (the modulation's steps run beside the stages before the sum, and neither
// costs a call's saves and restores).
[[gnu::always_inline]] inline bool MotionStage::modulate(const Inputs& in, const EngineParams& s, float& pan) noexcept
{
    Moves& mv = moves;
    // The stage's own fade; once it has faded out the sum passes and nothing moves.
    onFade += ((s.motionOn ? 1.0f : 0.0f) - onFade) * switchCoef;
    if (!s.motionOn && onFade <= 1e-5f) {
        level = 0.0f;
        mv.active = false;
        return false;
    }
    mv.active = true;
    mv.onFade = onFade;

    // How active the input is.
    const float activity = clamp01(std::sqrt(std::max(0.0f, in.scopeOut) * 7.5f));
    const float drive = clamp01(0.46f * in.onset + 0.72f * activity);

    // Switch fades and parameters, all sixteen lanes at once.
    if (!smoothersRest)
        smoothersRest = stepSmoothers();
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
    mv.dryWetInFade = smoothed[kDryWetIn];
    mv.tremoloDryWet = tremoloDryWet;
    mv.panDryWet = panDryWet;

    // (The stage input is taken in apply.)
    const float resp = 0.82f * response + 0.18f;

    // The phases of this sample; the four sines they need, and the pan variation's
    // partials, are evaluated together.
    const bool tremolo = tremoloDryWet > 1e-6f;
    const bool panning = panDryWet > 1e-6f;
    if (tremolo)
        advancePhase(tremoloPhase, (resp * 1.1f * drive + 0.72f) * tremoloRate * inverseRate);
    if (panning) {
        advancePhase(panPhase, (1.55f * resp * drive + 0.62f) * panRate * inverseRate);
        advancePhase(panVariationPhase, (1.25f * drive + 0.7f) * panVariationFrequency * inverseRate);
    }
    const bool variation = panning && s.panVariationOn;
    alignas(32) float sines[8];
    if (tremolo || panning) {
        float right = tremoloPhase + tremoloStereoPhase;
        if (right >= 1.0f)
            right -= 1.0f;
        const __m128 motionPhases = _mm_setr_ps(tremoloPhase, right, panPhase, 0.5f * panPhase + 0.125f);
        const __m128 partialPhases = variation && panVariationWave.family != 1
                                         ? variationPartialPhases(panVariationWave, panVariationPhase, 0)
                                         : _mm_setzero_ps();
        _mm256_store_ps(sines, fastSin8(_mm256_set_m128(partialPhases, motionPhases)));
    }

    // Tremolo gains, the right channel ahead by the stereo phase.
    mv.tremolo = tremolo;
    if (tremolo) {
        const float gL = 0.5f + 0.5f * sines[0];
        const float gR = 0.5f + 0.5f * sines[1];
        const float depth = clamp01((0.72f * drive + 0.48f) * tremoloDepth);
        mv.tremoloDepth = depth;
        mv.tremoloScaleL = depth * gL;
        mv.tremoloScaleR = depth * gR;
    }

    // Pan position and its gains.
    mv.panned = panning;
    if (panning) {
        const float span = clamp01((0.72f * drive + 0.45f) * panDepth + 0.3f * in.triggerEnvelope * triggerFade +
                                   0.38f * in.sidechain3D * s.trigger3dWidth);
        const float duck = std::clamp(1.0f - drive * panSelfDuck * resp, 0.08f, 1.0f);
        const float lfo = sines[2] * span * duck;
        const float wobble = sines[3] * span * drive * resp * 0.42f;
        const float variationTarget =
            variation ? variationWaveOfPartials(panVariationWave, panVariationPhase, 0, sines[4], sines[5], sines[6]) *
                            panVariationDepth * span
                      : 0.0f;
        panVariation += (variationTarget - panVariation) * panVariationCoef;
        float sidechainPan = 0.0f;
        if (in.sc1On) {
            const float key = clamp01(std::sqrt(std::max(0.0f, in.keyEnvOut) * 7.5f));
            sidechainPan = (2.0f * key - 1.0f) * panSidechain * span * resp;
        }
        const float position = std::clamp(wobble + lfo + panVariation + sidechainPan +
                                              (0.75f * s.trigger3dDepth + 0.25f) * in.rotVal,
                                          -1.0f, 1.0f);
        pan = position;
        const float angle = (position + 1.0f) * 0.125f;
        alignas(16) float gains[4];
        _mm_store_ps(gains, fastSin4(_mm_setr_ps(angle + 0.25f, angle, 0.0f, 0.0f)));
        mv.panGainL = gains[0];
        mv.panGainR = gains[1];
    } else {
        panVariation += (0.0f - panVariation) * panVariationCoef;
    }

    // Motion gain, pushed by the trigger envelope.
    const float db = std::clamp(6.0f * triggerFade * in.triggerEnvelope + s.motionGain, -18.0f, 18.0f);
    if (db != gainDb) {
        gainDb = db;
        gainTarget = dbToGain(db);
    }
    gain += (gainTarget - gain) * paramCoef;
    mv.gain = gain;
    return panning;
}

[[gnu::always_inline]] inline void MotionStage::apply(float& sumL, float& sumR, float wetInL, float wetInR) noexcept
{
    const Moves& mv = moves;
    if (!mv.active)
        return;

    // The stage input: the sum, or the wet input beside it.
    const float mL = lerp(wetInL, sumL, mv.dryWetInFade);
    const float mR = lerp(wetInR, sumR, mv.dryWetInFade);
    float oL = mL, oR = mR;

    // Tremolo.
    if (mv.tremolo) {
        const float depth = mv.tremoloDepth;
        oL = lerp(oL, (mv.tremoloScaleL + 1.0f - depth) * oL, mv.tremoloDryWet);
        oR = lerp(oR, (mv.tremoloScaleR + 1.0f - depth) * oR, mv.tremoloDryWet);
    }

    // Pan of the mono signal to one position.
    if (mv.panned) {
        const float mono = (oL + oR) / 2.0f * 1.4142135f;
        oL = lerp(oL, mv.panGainL * mono, mv.panDryWet);
        oR = lerp(oR, mv.panGainR * mono, mv.panDryWet);
    }

    // The stage's gain and on-fade: its level for the trigger and what it adds to the sum.
    const float gain = mv.gain, onFade = mv.onFade;
    level = gain * (oL + oR) / 2.0f * onFade;
    sumL += (gain * oL - mL) * onFade;
    sumR += (gain * oR - mR) * onFade;
}

}   // namespace radiruzadir::vadorudeda::vst3
