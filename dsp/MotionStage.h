#pragma once
// The motion stage: moves the effect sum in amplitude and in the stereo field. A tremolo
// with a stereo phase offset; an LFO auto-pan whose depth and rate follow the input's
// activity, with a wobble, self-ducking, a pan-variation waveform, a pan driven by the
// first sidechain and the 3D trigger's rotation; and a motion gain that the audio
// trigger can push by up to 6 dB. With "Motion Dry/Wet In" it crossfades the sum to its
// moved version; without, it moves the wet input and removes the unmoved one, so that
// it acts on what Reverb A adds back later. Every switch and parameter is smoothed.

#include "core/EngineParams.h"
#include "dsp/VariationWaves.h"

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
};

}   // namespace radiruzadir::vadorudeda::vst3
