// The randomisers: the global "Randomize", one per module, the EQ randomiser and the
// small ones behind single buttons. Every value is drawn from the controller's generator
// in a fixed order, within ranges that depend on the module and the Easy mode, and is
// written through the guarded write, so locks, module switches and safe ranges hold.

#include "EasyLayer.h"

#include "core/ParamConversion.h"
#include "core/ParamGroups.h"
#include "core/ParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// The modules that own the parameters the global "Randomize" may change.
enum class Owner {
    // Each owner names one list in kOwners; isRandomizable finds the list that holds an id and
    // then checks the switches and locks of that owner's module.
    Micro, Clone, Scatter, Whisper, SpatialCommon, Forge, Slice, Cloud, Motion, ReverbA, Transient, PostComp,
    ForgeLayers, Sketch, Ambience, PanVariation, AlignVariation, Trigger, ReverbComp, ReverbB, SelfDuck,
    Trigger3D, Comp2
};

// The Micro owner opens these values only when the spatial master is on and unlocked and Micro
// itself is on.
constexpr ParamId kMicroOwned[] = {
    kMicroShiftDryWet, kMicroDelayL, kMicroDelayR, kMicroPitchL, kMicroPitchR, kMicroLevelL, kMicroLevelR};
constexpr ParamId kCloneOwned[] = {kCloneDryWet, kCloneDelayL, kCloneDelayR, kClonePitchL, kClonePitchR};
constexpr ParamId kScatterOwned[] = {
    kScatterDryWet, kScatterDelayL, kScatterDelayR, kScatterPitchL, kScatterPitchR, kReflectionDecay, kScatterOn};
constexpr ParamId kWhisperOwned[] = {
    kWhisperDryWet, kWhisperDelayL, kWhisperDelayR, kWhisperPitchL, kWhisperPitchR, kWhisperBreath, kWhisperDuck,
    kTailFollow, kConsonants, kWhisperAlgorithm, kWhisperOn, kWhisperDecay, kWhisperRelease};
// Values shared by all four spatial modules, open when any one of them is on.
constexpr ParamId kSpatialCommonOwned[] = {
    kStereoWidth, kHumanize, kDelayDrift, kPitchDrift, kPositionL, kPositionR, kDepth, kSpatial3DRotation};
// Also lists the module's switch, lock and button; any of these that is a toggle or a momentary
// button is refused by isRandomizable before the owner is looked up.
constexpr ParamId kForgeOwned[] = {
    kDozizOvadaMix, kDozizOvadaDensity, kDozizOvadaSpread, kDozizOvadaTexture, kDozizOvadaMovement, kDozizOvadaTone,
    kDozizOvadaOn, kDozizOvadaLock, kRandomizeDozizOvada};
constexpr ParamId kSliceOwned[] = {
    kSliceRepeatPitchFine, kSliceGrainSize, kSliceRepeat, kSliceRepeatOn, kSliceReverse, kSliceRepeatDecay,
    kSliceScatter, kSliceGate, kSliceStutter, kVariationLock, kSliceDirection, kSliceLength, kSliceDelay,
    kSliceDensity, kSlicePitch, kSliceLevel, kSliceTime, kSliceDecay, kSliceRate, kSliceStart, kSliceEnd, kSliceMix,
    kSliceFeedback, kSlicePan, kSliceOffset, kSliceHold};
// Holds the Cloud engine's switch, lock and button as well as its values; kCloudValues below holds
// only the values.
constexpr ParamId kCloudOwned[] = {
    kCloudFeedback, kCloudPan, kCloudEngineOn, kCloudMix, kCloudGrainSize, kCloudDensity, kGranularAttackTime,
    kCloudHold, kCloudDecay, kCloudStart, kCloudJitter, kCloudPitch, kGranularDirection, kGranularStereo,
    kCloudReverse, kCloudWindow, kCloudSpray, kCloudStereo, kCloudInputFollow, kCloudRate, kRandomizeCloudEngine,
    kCloudEnd, kCloudLevel, kCloudShift, kCloudDelay, kCloudTime, kCloudEngineLock, kCloudGrainCount,
    kCloudMidiFollow, kCloudMidiRoot, kCloudFine, kCloudHistoryFreeze, kCloudDiffusion, kCloudFeedbackBrightness,
    kCloudQuality, kCloudLayer1Pitch, kCloudLayer2Pitch, kCloudLayer3Pitch, kCloudLayer1Level, kCloudLayer2Level,
    kCloudLayer3Level, kCloudLayer1Direction, kCloudLayer2Direction, kCloudLayer3Direction};
constexpr ParamId kMotionOwned[] = {
    kTremoloDryWet, kTremoloDepth, kTremoloRate, kTremoloStereoPhase, kMotionPanDryWet, kMotionPanDepth,
    kMotionPanRate, kMotionResponse, kPanSelfDuck, kPanSidechain, kMotionGain};
// Reverb A's input gain and output are listed here, but isRandomizable refuses them by its fixed
// exclusions before this list is consulted.
constexpr ParamId kReverbAOwned[] = {
    kReverbOn, kReverbDryWet, kLateTailTime, kReverbPreDelay, kERPoints, kReverbDensity, kReverbDiffusion, kRoomSize,
    kTailModulation, kReverbWidth, kReverbDecorrelation, kTailDamping, kReverbLowCut, kReverbHighCut, kReverbEQ250,
    kReverbEQ1k, kReverbEQ3p5k, kReverbEQ8k, kEarlyTimeline, kTailBuildUp, kReverbType, kReverbModRate,
    kReverbLowDecay, kReverbHighDecay, kEchoFeedback, kEchoTime, kERLevel, kEchoLevel, kTailLevel, kERToTail,
    kEchoToTail, kTailSpace, kReverbAInputGain, kRevOutA, kRandomizeReverb, kReverbLock, kReverbAPanorama};
constexpr ParamId kTransientOwned[] = {
    kTransientOn, kTransientAttack, kTransientDuration, kTransientThreshold, kTransientTone, kTransientDepth,
    kTransientFocus};
constexpr ParamId kPostCompOwned[] = {
    kPostCompOn, kPostCompModel, kPostCompThreshold, kPostCompRatio, kPostCompAttack, kPostCompRelease,
    kComp1ExternalSC, kWetCompressorInput};
constexpr ParamId kForgeLayersOwned[] = {
    kForgeLayer1Pitch, kForgeLayer1Detune, kForgeLayer1LR, kForgeLayer1Level, kForgeLayer2Pitch, kForgeLayer2Detune,
    kForgeLayer2LR, kForgeLayer2Level, kForgeLayer3Pitch, kForgeLayer3Detune, kForgeLayer3LR, kForgeLayer3Level,
    kForgeLayer1Delay, kForgeLayer2Delay, kForgeLayer3Delay};
constexpr ParamId kSketchOwned[] = {
    kTimeSketcherPitchShift, kTimeSketcherOn, kTimeSketcherPeriodMod, kTimeSketcherDensityMod, kTimeSketcherLock,
    kRandomizeTimeSketcher, kTimeSketcherDirection, kTimeSketcherDelay, kTimeSketcherDensity, kTimeSketcherPitch,
    kTimeSketcherPeriod, kTimeSketcherTime, kTimeSketcherDecay, kTimeSketcherLevel, kTimeSketcherPan,
    kTimeSketcherSpread, kTimeSketcherJitter, kTimeSketcherForward, kTimeSketcherBackward, kTimeSketcherSize,
    kTimeSketcherFeedback, kTimeSketcherMix, kTimeSketcherGrainCount, kTimeSketcherDelayTime,
    kTimeSketcherDecayCurve, kTimeSketcherLevelVariation};
constexpr ParamId kAmbienceOwned[] = {
    kAmbienceL, kAmbienceR, kAmbienceDelay, kAmbienceWidth, kAmbience, kAmbienceDeep, kAmbienceAlgorithm,
    kAmbienceLock, kAmbienceGain, kAmbiencePreDelay, kAmbienceDamping, kAmbienceCrossfeed, kAmbienceERBalance};
constexpr ParamId kPanVariationOwned[] = {
    kPanVariationOn, kPanVariationFrequency, kPanVariationDepth, kPanVariationAlgorithm};
constexpr ParamId kAlignVariationOwned[] = {
    kAlignVariationOn, kAlignVariationLfoShape, kAlignVariationAlgorithm, kAlignVariationTorque,
    kAlignVariationDepth, kAlignVariationTimeMicro, kAlignVariationShifting, kAlignVarSafe};
constexpr ParamId kTriggerOwned[] = {
    kAudioTriggerOn, kTriggerSource, kTriggerMode, kTriggerThreshold, kTriggerSensitivity, kTriggerHold,
    kEnvelopeAttack, kEnvelopeDecay, kEnvelopeSustain, kEnvelopeRelease, kEnvelopeAmount, kTriggerLock,
    kTriggerLinkSpatial, kTriggerLinkGranular, kTriggerLinkAmbience, kTriggerLinkReverb};
// Reverb compressor values, opened only when both its own switch and Reverb B are open.
constexpr ParamId kReverbCompOwned[] = {
    kComp3ReverbABOn, kComp3Threshold, kComp3Ratio, kComp3Attack, kComp3Release, kComp3Mix, kSelfCompModel};
constexpr ParamId kReverbBOwned[] = {
    kFinishReverbOn, kFinishReverbMix, kFinishReverbSize, kFinishReverbWidth, kFinishReverbPreDelay,
    kFinishReverbBandwidth, kFinishReverbDamping, kFinishReverbModulation, kRevOutB, kFinishReverbAlgorithm,
    kReverbBPanorama, kReverbBInputGain};
constexpr ParamId kSelfDuckOwned[] = {
    kSelfDuckOn, kSelfDuckAmount, kSelfDuckThreshold, kSelfDuckRelease, kSoftDuckAttack};
constexpr ParamId kTrigger3DOwned[] = {
    kSidechain3DTriggerOn, k3DTriggerDepth, k3DTriggerWidth, k3DTriggerZDepth, k3DTriggerRotation, k3DTriggerTorque,
    k3DTriggerResponse, k3DTriggerRelease};
constexpr ParamId kComp2Owned[] = {kComp2Model, kComp2Threshold, kComp2Ratio, kComp2Attack, kComp2Release, kComp2Mix};

// Pairs an owner with its ids; a span lets lists of any length share one table.
struct OwnedSet
{
    Owner owner;
    std::span<const ParamId> ids;
};

// find_if returns the first set that holds an id, so an id listed under two owners would take the
// earlier owner's gate.
constexpr OwnedSet kOwners[] = {
    {Owner::Micro, kMicroOwned},
    {Owner::Clone, kCloneOwned},
    {Owner::Scatter, kScatterOwned},
    {Owner::Whisper, kWhisperOwned},
    {Owner::SpatialCommon, kSpatialCommonOwned},
    {Owner::Forge, kForgeOwned},
    {Owner::Slice, kSliceOwned},
    {Owner::Cloud, kCloudOwned},
    {Owner::Motion, kMotionOwned},
    {Owner::ReverbA, kReverbAOwned},
    {Owner::Transient, kTransientOwned},
    {Owner::PostComp, kPostCompOwned},
    {Owner::ForgeLayers, kForgeLayersOwned},
    {Owner::Sketch, kSketchOwned},
    {Owner::Ambience, kAmbienceOwned},
    {Owner::PanVariation, kPanVariationOwned},
    {Owner::AlignVariation, kAlignVariationOwned},
    {Owner::Trigger, kTriggerOwned},
    {Owner::ReverbComp, kReverbCompOwned},
    {Owner::ReverbB, kReverbBOwned},
    {Owner::SelfDuck, kSelfDuckOwned},
    {Owner::Trigger3D, kTrigger3DOwned},
    {Owner::Comp2, kComp2Owned},
};

// The EQ band gains and frequencies, which only the EQ randomiser draws.
constexpr std::span<const ParamId> kEqBandSets[] = {
    kSourceMidEQGains, kMicroCloneEQGains, kWetBusEQGains, kReverbEQGains, kSourceSideEQGains,
    kSourceMidEQFrequencies, kSourceSideEQFrequencies, kInputEQCommonGains, kPostEQSideGains, kPostEQMidFrequencies,
    kPostEQSideFrequencies, kReverbBEQGains};

// These ids are refused by isRandomizable, so neither pass of randomizeAll moves them; randomizeEq
// writes them by plain value.
bool isEqBandParam(std::uint32_t id) noexcept
{
    return std::any_of(std::begin(kEqBandSets), std::end(kEqBandSets),
                       [id](std::span<const ParamId> set) { return isIn(set, id); });
}

// The Cloud engine's values, which its own randomiser draws within "Randomize".
constexpr ParamId kCloudValues[] = {
    kCloudFeedback, kCloudPan, kCloudMix, kCloudGrainSize, kCloudDensity, kGranularAttackTime, kCloudHold,
    kCloudDecay, kCloudStart, kCloudJitter, kCloudPitch, kGranularDirection, kGranularStereo, kCloudWindow,
    kCloudSpray, kCloudStereo, kCloudInputFollow, kCloudRate, kCloudEnd, kCloudLevel, kCloudShift, kCloudDelay,
    kCloudTime, kCloudGrainCount, kCloudMidiFollow, kCloudMidiRoot, kCloudFine, kCloudHistoryFreeze, kCloudDiffusion,
    kCloudFeedbackBrightness, kCloudQuality, kCloudLayer1Pitch, kCloudLayer2Pitch, kCloudLayer3Pitch,
    kCloudLayer1Level, kCloudLayer2Level, kCloudLayer3Level, kCloudLayer1Direction, kCloudLayer2Direction,
    kCloudLayer3Direction};

// randomizeAll's first pass skips these so that randomizeCloud, run afterwards, sets them from its
// own ranges.
bool isCloudParam(std::uint32_t id) noexcept
{
    return isIn(kCloudValues, id);
}

// The distribution shape of the global randomiser's draws, by algorithm group.
double shaped(int shape, double u) noexcept
{
    switch (shape) {
    // Squeezes the draw into 0.25..0.75 around the centre.
    case 1: return (u - 0.5) * 0.5 + 0.5;
    // Leans low: u = 0.5 gives 0.25.
    case 2: return u * u;
    // Leans high: u = 0.5 gives 0.75.
    case 3: return 1.0 - (1.0 - u) * (1.0 - u);
    // Snaps to quarters: u = 0.3 gives round(1.2) / 4 = 0.25.
    case 4: return std::round(4.0 * u) / 4.0;
    // Only two outcomes, 0.25 or 0.75.
    case 5: return u < 0.5 ? 0.25 : 0.75;
    // Shape 0, and any value outside 1..5, leaves the draw uniform.
    default: return u;
    }
}

// The values of Reverb A and of Reverb B that the reverb randomiser draws.
constexpr ParamId kReverbAValues[] = {
    kReverbDryWet, kLateTailTime, kReverbPreDelay, kERPoints, kReverbDensity, kReverbDiffusion, kRoomSize,
    kTailModulation, kReverbWidth, kReverbDecorrelation, kTailDamping, kReverbLowCut, kReverbHighCut, kReverbEQ250,
    kReverbEQ1k, kReverbEQ3p5k, kReverbEQ8k, kEarlyTimeline, kTailBuildUp, kReverbType, kReverbModRate,
    kReverbLowDecay, kReverbHighDecay, kEchoFeedback, kEchoTime, kERLevel, kEchoLevel, kTailLevel, kERToTail,
    kEchoToTail, kTailSpace, kReverbAInputGain, kRevOutA, kReverbAPanorama};

// Reverb B's values, including its cuts and band controls, which randomizeReverb draws.
constexpr ParamId kReverbBValues[] = {
    kFinishReverbMix, kFinishReverbSize, kFinishReverbWidth, kFinishReverbPreDelay, kFinishReverbBandwidth,
    kFinishReverbDamping, kFinishReverbModulation, kRevOutB, kFinishReverbAlgorithm, kReverbBPanorama,
    kReverbBInputGain, kReverbBLowCut, kReverbBHighCut, kReverbBEQ250, kReverbBEQ1k, kReverbBEQ3p5k, kReverbBEQ8k};

// Membership tests for randomizeReverb, which draws a value only when that reverb passes its own
// gate.
bool isReverbAParam(std::uint32_t id) noexcept
{
    return isIn(kReverbAValues, id);
}

bool isReverbBParam(std::uint32_t id) noexcept
{
    return isIn(kReverbBValues, id);
}

}   // namespace

bool hasPitchTitle(std::uint32_t id) noexcept
{
    // A plain, case-sensitive substring search anywhere in the title, so any title containing
    // "Pitch", "Detune" or "Fine" matches; both passes of randomizeAll skip such values.
    const char* title = findParamDesc(id).title;
    return std::strstr(title, "Pitch") || std::strstr(title, "Detune") || std::strstr(title, "Fine");
}

bool EasyLayer::isRandomizable(std::uint32_t id)
{
    // Gains, outputs and the voice FX lock and button are never moved by the global pass, whatever
    // their module's state.
    switch (id) {
    case kWetMix:
    case kWetOutput:
    case kReverbAInputGain:
    case kRevOutA:
    case kDryMix:
    case kRevOutB:
    case kReverbBInputGain:
    case kVoicesFXLock:
    case kVoicesFXRandom:
    case kDozizOvadaInputGain: return false;
    default:
        break;
    }
    // Whole classes are refused next: EQ bands, filter cuts, voice values, toggles and momentary
    // buttons.
    if (isEqBandParam(id) || isFilterCutParam(id) || isVoicesParam(id) || findParamDesc(id).isToggle ||
        isMomentaryButton(id))
        return false;
    // An id in no owned list is refused.
    const OwnedSet* owned = std::find_if(std::begin(kOwners), std::end(kOwners),
                                         [id](const OwnedSet& set) { return isIn(set.ids, id); });
    if (owned == std::end(kOwners))
        return false;
    // The spatial master gate, shared by the four spatial owners and the common spatial values.
    const bool spatial = on(kSpatialOn) && !on(kSpatialLock);
    const bool forge = active(kDozizOvadaOn, kDozizOvadaLock);
    switch (owned->owner) {
    case Owner::Micro: return spatial && on(kMicroOn);
    case Owner::Clone: return spatial && on(kCloneOn);
    case Owner::Scatter: return spatial && on(kScatterOn);
    case Owner::Whisper: return spatial && on(kWhisperOn);
    // The common values open when any one of the four spatial modules is on.
    case Owner::SpatialCommon: return spatial && (on(kMicroOn) || on(kCloneOn) || on(kScatterOn) || on(kWhisperOn));
    case Owner::Forge: return forge;
    // Slice, Cloud, Forge Layers and Sketch also need the Forge gate to be open.
    case Owner::Slice: return forge && active(kSliceRepeatOn, kVariationLock);
    case Owner::Cloud: return forge && active(kCloudEngineOn, kCloudEngineLock);
    case Owner::Motion: return active(kMotionOn, kMotionLock);
    case Owner::ReverbA: return active(kReverbOn, kReverbLock);
    case Owner::Transient: return active(kTransientOn, kTransientLock);
    case Owner::PostComp: return active(kPostCompOn, kCompressorLock);
    case Owner::ForgeLayers: return forge && active(kForgeLayersOn, kForgeLayersLock);
    // Either of the two sketcher switches opens it, and the sketcher lock still closes it.
    case Owner::Sketch: return forge && (on(kTimeSketcherOn) || on(kTimeScatterType2On)) && !on(kTimeSketcherLock);
    case Owner::Ambience: return active(kAmbienceOn, kAmbienceLock);
    // Needs Motion and its own switch to be on, and Motion's lock closes it.
    case Owner::PanVariation: return on(kMotionOn) && on(kPanVariationOn) && !on(kMotionLock);
    // Shares Motion's lock but does not need Motion to be switched on.
    case Owner::AlignVariation: return active(kAlignVariationOn, kMotionLock);
    case Owner::Trigger: return active(kAudioTriggerOn, kTriggerLock);
    // Needs its own switch and an open Reverb B.
    case Owner::ReverbComp: return on(kComp3ReverbABOn) && active(kFinishReverbOn, kReverbBLock);
    case Owner::ReverbB: return active(kFinishReverbOn, kReverbBLock);
    case Owner::SelfDuck: return active(kSelfDuckOn, kSoftDuckLock);
    // Shares the trigger lock with the audio trigger.
    case Owner::Trigger3D: return active(kSidechain3DTriggerOn, kTriggerLock);
    case Owner::Comp2: return active(kComp2VocalOn, kComp2VocalLock);
    }
    return false;
}

// ---------------------------------------------------------------------------------
// Global "Randomize"

void EasyLayer::randomizeAll()
{
    // Held for the whole call, the nested randomisers included.
    const ScopedFlag bulk(bulkGenerate_);
    // An amount of 0.5 with mode factor 1 and algorithm amount 0.4 gives 0.2, so each free value
    // ends at most 0.2 from where it started.
    const double amount = value(kRandomAmount) * modeFactor() * value(kAlgorithmAmount);
    // Zero, negative and NaN amounts return before anything is drawn or written.
    if (!(amount > 0.0))
        return;

    // Taken before any write. The second pass pairs old[i] with kStateParamIds[i], so the snapshot
    // must follow that order.
    const auto old = snapshot();
    // Algorithm groups of six pick the draw shape: algorithm 1 gives shape 0 and algorithm 8 gives
    // shape 1.
    const int shape = (easyAlgorithm() - 1) % 6;

    // Every free value moves within the amount around its current value.
    for (const std::uint32_t id : kStateParamIds) {
        switch (id) {
        case kForgeLayer1Pitch:
        case kForgeLayer1Detune:
        case kForgeLayer2Pitch:
        case kForgeLayer2Detune:
        case kForgeLayer3Pitch:
        // These are redrawn by randomizeForgeLayers later in the call.
        case kForgeLayer3Detune: continue;   // Forge layer pitches, detunes
        default: break;
        }
        // Cloud values are left to randomizeCloud, and pitch-titled values stay where they are in
        // this pass.
        if (!isRandomizable(id) || isCloudParam(id) || hasPitchTitle(id))
            continue;
        const double c = value(id);
        const double lo = std::max(c - amount, 0.0);
        const double hi = std::min(c + amount, 1.0);
        // A window of ±amount around the current value, cut at 0 and 1: current 0.9 with amount
        // 0.2 gives 0.7..1.0, and u = 0.5 lands at 0.85 with shape 0 or at 0.775 with shape 2.
        const double x = lo + (hi - lo) * shaped(shape, draw());
        // The window draw is taken even for sync times. A value on a tempo step (negative plain)
        // takes a second draw for a new step instead of using x.
        if (!isSyncTimeParam(id))
            write(id, x);
        else if (plain(id) < 0.0)
            writeSyncStep(id, draw());
        else
            write(id, keepFreeTime(x));
    }

    // This order fixes which draws each module randomiser receives; cloud and reverb run scaled.
    randomizeCloud(true);
    randomizeSpatial();
    randomizeVariation();
    randomizeTimeSketcher();
    randomizeReverb(true);
    randomizeForgeLayers();

    // Nothing ends further than the amount from where it started.
    for (std::size_t i = 0; i < old.size(); ++i) {
        const std::uint32_t id = kStateParamIds[i];
        // Sync times and pitch-titled values keep what the module randomisers wrote.
        if (!isRandomizable(id) || isSyncTimeParam(id) || hasPitchTitle(id))
            continue;
        const double was = old[i];
        write(id, std::clamp(std::min(std::max(value(id), was - amount), was + amount), 0.0, 1.0));
    }

    // EQs come after the clamp pass, which skips EQ bands anyway. The Reverb A and Reverb B EQs
    // were already drawn inside randomizeReverb, and these draws write them again.
    for (int type = 0; type < 5; ++type)
        randomizeEq(type, true);
}

// ---------------------------------------------------------------------------------
// EQ randomiser: a smooth random curve over the bands of one EQ, centred on 0 dB.
// Types: 0 input EQ, 1 post EQ, 2 Reverb A EQ, 3 Reverb B EQ, 4 voice EQ.

void EasyLayer::randomizeEq(int type, bool scaled)
{
    // Each type opens on its own module's state; an unknown type stays closed and returns.
    bool open = false;
    switch (type) {
    case 0: open = active(kSourceEQToDirect, kInputEQLock); break;
    case 1: open = active(kPostEQOn, kPostEQLock); break;
    case 2: open = active(kReverbOn, kReverbLock); break;
    case 3: open = active(kFinishReverbOn, kReverbBLock); break;
    // The voice EQ follows the spatial gate with Micro or Clone on.
    case 4: open = on(kSpatialOn) && !on(kSpatialLock) && (on(kMicroOn) || on(kCloneOn)); break;
    default: break;
    }
    if (!open)
        return;
    // Unscaled runs use the mode factor alone; scaled runs also multiply in the random and
    // algorithm amounts.
    double d = modeFactor();
    if (scaled)
        d *= value(kRandomAmount) * value(kAlgorithmAmount);
    if (!(d > 0.0))
        return;

    // Three control points in -1..1, at the left end, the centre and the right end of the bands.
    double points[3];
    for (double& p : points)
        p = 2.0 * draw() - 1.0;
    // Six bands for the input EQ and four for the others; curve has room for six.
    const int bands = type == 0 ? 6 : 4;
    double curve[6] = {};
    double mean = 0.0;
    for (int i = 0; i < bands; ++i) {
        const double position = 2.0 * i / (bands - 1);
        // Linear between the points over positions 0..2, so four bands sit at 0, 0.67, 1.33 and 2.
        curve[i] = position < 1.0 ? points[0] + (points[1] - points[0]) * position
                                  : points[1] + (points[2] - points[1]) * (position - 1.0);
        // The mean is subtracted in gain, so the bands sum to zero before the ±6 clamp.
        mean += curve[i] / bands;
    }
    // With d = 1 and points -1, 0.5, 1 over four bands, the curve is -1, 0, 0.67, 1 with a mean of
    // 0.17, giving gains of about -4.67, -0.67, 2.0 and 3.33.
    const auto gain = [&](int i) { return std::clamp(4.0 * d * (curve[i] - mean), -6.0, 6.0); };
    // Each call takes one draw and moves the base by up to d / 4 octave either way: with d = 1, a
    // base of 1000 stays within about 841..1189.
    const auto frequency = [&](double base) { return base * std::exp2((2.0 * draw() - 1.0) * d / 4.0); };

    // Within each band the draws are taken in the order written below, so reordering the writes
    // changes the values.
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(bands); ++i) {
        const double g = gain(static_cast<int>(i));
        switch (type) {
        case 0: {
            static constexpr double kBases[] = {60.0, 350.0, 750.0, 1500.0, 3200.0, 7000.0};
            writePlain(kInputEQCommonGains[i], g);
            // For the input EQ, the common gains take the curve, the mid gains go to zero and the
            // side gains get a separate offset of up to ±d/2. Mid and side share one drawn
            // frequency.
            writePlain(kSourceMidEQGains[i], 0.0);
            writePlain(kSourceSideEQGains[i], (draw() - 0.5) * d);
            const double f = frequency(kBases[i]);
            writePlain(kSourceMidEQFrequencies[i], f);
            writePlain(kSourceSideEQFrequencies[i], f);
            break;
        }
        case 1: {
            static constexpr double kBases[] = {250.0, 1000.0, 3500.0, 8000.0};
            writePlain(kWetBusEQGains[i], g);
            // The post EQ side gain is the curve plus an offset of up to ±d/2.
            writePlain(kPostEQSideGains[i], g + (draw() - 0.5) * d);
            const double f = frequency(kBases[i]);
            writePlain(kPostEQMidFrequencies[i], f);
            writePlain(kPostEQSideFrequencies[i], f);
            break;
        }
        // The reverb and voice EQs take gains only, with no draws per band.
        case 2: writePlain(kReverbEQGains[i], g); break;
        case 3: writePlain(kReverbBEQGains[i], g); break;
        default: writePlain(kMicroCloneEQGains[i], g); break;
        }
    }
}

// ---------------------------------------------------------------------------------
// Module randomisers

// Three Forge layers on distinct octave slots where eight redraws allow.
void EasyLayer::randomizeForgeLayers()
{
    // Needs the Forge module and its layers on, and neither lock set.
    if (!on(kDozizOvadaOn) || on(kDozizOvadaLock) || on(kForgeLayersLock) || !on(kForgeLayersOn))
        return;
    static constexpr double kSlots[] = {-24.0, -12.0, 0.0, 12.0, 24.0};
    int used[3] = {-1, -1, -1};
    for (std::uint32_t k = 0; k < 3; ++k) {
        // min keeps a draw at the very top on the last slot.
        int slot = std::min(static_cast<int>(5.0 * draw()), 4);
        // Compares only against the layers placed so far.
        const auto taken = [&] { return std::find(used, used + k, slot) != used + k; };
        // Each move steps 1..4 slots around the five, so it always lands on a different slot;
        // after eight moves onto taken slots, the duplicate is kept. With slot 2 taken, a draw of
        // 0.6 steps by 3 to slot 0.
        for (int move = 0; move < 8 && taken(); ++move)
            slot = (slot + static_cast<int>(4.0 * draw()) + 1) % 5;
        used[k] = slot;
        const double pitch = kSlots[slot];
        const ForgeLayerIds& layer = kForgeLayers[k];
        writePlain(layer.pitch, pitch);
        drawPlain(layer.detune, 4.0, 13.0);
        drawScaled(layer.delay, 0.28, 0.002);
        // Layers spread left, centre and right: layer 0 lands in -80..-44, layer 1 in -18..18 and
        // layer 2 in 44..80.
        writePlain(layer.lr, std::clamp((draw() * 0.36 - 0.18 + 0.62 * k - 0.62) * 100.0, -100.0, 100.0));
        // Level 62..86, cut by 15 % on slots above unison.
        writePlain(layer.level, (62.0 + 24.0 * draw()) * (pitch > 0.0 ? 0.85 : 1.0));
    }
}

void EasyLayer::randomizeSpatial()
{
    const bool micro = on(kMicroOn), clone = on(kCloneOn), scatter = on(kScatterOn), whisper = on(kWhisperOn);
    // At least one spatial module must be on.
    if (!on(kSpatialOn) || on(kSpatialLock) || !(micro || clone || scatter || whisper))
        return;
    const Mode m = mode();
    // Rotation varies ±0.05 around the centre in Micro Blast, ±0.5 in Dead Space and ±0.25
    // otherwise. It is drawn before the Dead Space branch, so both paths take this draw first.
    write(kSpatial3DRotation, (draw() - 0.5) * (m == Mode::MicroBlast ? 0.1 : m == Mode::DeadSpace ? 1.0 : 0.5) + 0.5);
    if (m == Mode::DeadSpace) {
        randomizeSpatialDeadSpace();
        return;
    }

    using enum Draw;
    // Each module's table runs only when that module is on, in the order Micro, Clone, Scatter,
    // Whisper, followed by the common values.
    static constexpr DrawSpec kMicro[] = {{kMicroShiftDryWet, Scaled, 0.64, 0.18}, {kMicroDelayL, Time, 0.62, 0.06},
                                          {kMicroDelayR, Time, 0.68, 0.08},        {kMicroPitchL, Scaled, 0.58, 0.18},
                                          {kMicroPitchR, Scaled, 0.58, 0.24},      {kMicroLevelL, Scaled, 0.45, 0.52},
                                          {kMicroLevelR, Scaled, 0.45, 0.52}};
    static constexpr DrawSpec kClone[] = {{kCloneDryWet, Scaled, 0.62, 0.08},
                                          {kCloneDelayL, Time, 0.68, 0.08},
                                          {kCloneDelayR, Time, 0.72, 0.1},
                                          {kClonePitchL, Scaled, 0.56, 0.2},
                                          {kClonePitchR, Scaled, 0.56, 0.24}};
    static constexpr DrawSpec kScatter[] = {
        {kScatterDryWet, Scaled, 0.68, 0.1},  {kScatterDelayL, Time, 0.8, 0.06},
        {kScatterDelayR, Time, 0.82, 0.08},   {kScatterPitchL, Scaled, 0.72, 0.12},
        {kScatterPitchR, Scaled, 0.72, 0.16}, {kReflectionDecay, Scaled, 0.78, 0.18}};
    static constexpr DrawSpec kWhisper[] = {
        {kWhisperDryWet, Scaled, 0.6, 0.08},   {kWhisperDelayL, Time, 0.78, 0.1},
        {kWhisperDelayR, Time, 0.8, 0.12},     {kWhisperPitchL, Scaled, 0.64, 0.18},
        {kWhisperPitchR, Scaled, 0.64, 0.22},  {kWhisperAlgorithm, Scaled, 1.0, 0.0},
        {kWhisperBreath, Scaled, 0.75, 0.12},  {kWhisperDuck, Scaled, 0.72, 0.08},
        {kTailFollow, Scaled, 0.76, 0.12},     {kConsonants, Scaled, 0.76, 0.12},
        {kWhisperDecay, Plain, 100.0, 1050.0}, {kWhisperRelease, Plain, 150.0, 1800.0}};
    static constexpr DrawSpec kCommon[] = {{kStereoWidth, Scaled, 0.46, 0.52},
                                           {kDepth, Scaled, 0.78, 0.18},
                                           {kHumanize, Scaled, 0.76, 0.08},
                                           {kDelayDrift, Scaled, 0.72, 0.04},
                                           {kPitchDrift, Scaled, 0.68, 0.04}};
    // Micro Blast: tiny delays, pitches in cents and low mixes.
    static constexpr DrawSpec kMicroBlastMicro[] = {
        {kMicroShiftDryWet, Scaled, 0.26, 0.1}, {kMicroDelayL, PlainTime, 0.35, 5.55},
        {kMicroDelayR, PlainTime, 0.55, 7.95},  {kMicroPitchL, Plain, -1.5, -12.0},
        {kMicroPitchR, Plain, 1.5, 12.0},       {kMicroLevelL, Scaled, 0.3, 0.58},
        {kMicroLevelR, Scaled, 0.3, 0.58}};
    static constexpr DrawSpec kMicroBlastClone[] = {{kCloneDryWet, Scaled, 0.2, 0.04},
                                                    {kCloneDelayL, PlainTime, 1.2, 9.2},
                                                    {kCloneDelayR, PlainTime, 1.8, 12.8},
                                                    {kClonePitchL, Plain, -0.8, -7.3},
                                                    {kClonePitchR, Plain, 0.8, 7.3}};
    static constexpr DrawSpec kMicroBlastScatter[] = {
        {kScatterDryWet, Scaled, 0.15, 0.03},   {kScatterDelayL, PlainTime, 0.8, 7.8},
        {kScatterDelayR, PlainTime, 1.2, 10.2}, {kScatterPitchL, Plain, -1.0, -9.0},
        {kScatterPitchR, Plain, 1.0, 9.0},      {kReflectionDecay, Scaled, 0.15, 0.03}};
    static constexpr DrawSpec kMicroBlastWhisper[] = {
        {kWhisperDryWet, Scaled, 0.16, 0.04},   {kWhisperDelayL, PlainTime, 1.0, 8.0},
        {kWhisperDelayR, PlainTime, 1.0, 10.0}, {kWhisperPitchL, Plain, -3.0, 3.0},
        {kWhisperPitchR, Plain, -3.0, 3.0},     {kWhisperAlgorithm, Scaled, 1.0, 0.0},
        {kWhisperBreath, Scaled, 0.16, 0.04},   {kWhisperDuck, Scaled, 0.16, 0.04},
        {kTailFollow, Scaled, 0.16, 0.04},      {kConsonants, Scaled, 0.16, 0.04}};
    static constexpr DrawSpec kMicroBlastCommon[] = {{kStereoWidth, Scaled, 0.18, 0.54},
                                                     {kDepth, Scaled, 0.16, 0.04},
                                                     {kHumanize, Scaled, 0.1, 0.02},
                                                     {kDelayDrift, Plain, 0.05, 0.8},
                                                     {kPitchDrift, Plain, 0.1, 1.7}};
    const bool blast = m == Mode::MicroBlast;
    if (micro)
        run(blast ? std::span<const DrawSpec>(kMicroBlastMicro) : kMicro);
    if (clone)
        run(blast ? std::span<const DrawSpec>(kMicroBlastClone) : kClone);
    if (scatter)
        run(blast ? std::span<const DrawSpec>(kMicroBlastScatter) : kScatter);
    if (whisper)
        run(blast ? std::span<const DrawSpec>(kMicroBlastWhisper) : kWhisper);
    // The common values run once, since at least one module is on by this point.
    run(blast ? std::span<const DrawSpec>(kMicroBlastCommon) : kCommon);
}

// Dead Space: one zone sets the scale of every delay and pitch; each module's second
// delay follows its first by a drawn factor.
void EasyLayer::randomizeSpatialDeadSpace()
{
    struct Zone
    {
        double cents;
        double reach;
    };
    // Each zone pairs a pitch scale in cents with a reach for the first delays.
    static constexpr Zone kZones[] = {{22.0, 0.22}, {48.0, 0.46}, {78.0, 0.72}, {96.0, 0.92}};
    // One draw picks the zone for all modules; min keeps a top draw on the last zone.
    const Zone zone = kZones[std::min(static_cast<int>(4.0 * draw()), 3)];
    // Micro's second-delay factor is drawn here, before any module, so its place in the sequence
    // does not depend on which modules are on.
    const double microFactorDraw = draw();

    struct Module
    {
        std::uint32_t onId, mix;
        double mixA, mixB;
        std::uint32_t firstDelay;
        double reachMs, offsetMs;      // first delay: u x reachMs x zone reach + offsetMs
        double factorA, factorB;       // second delay: first x (u factorA + factorB) + addMs, at most maxMs
        double addMs, maxMs;
        double pitchA, pitchB, pitchMax;   // pitches: -/+ min((u pitchA + pitchB) x zone cents, pitchMax)
    };
    // Micro's pitch cap of 1e9 leaves its pitches uncapped.
    static constexpr Module kModules[] = {
        {kMicroOn, kMicroShiftDryWet, 0.54, 0.34, kMicroDelayL, 190.0, 8.0, 0.55, 0.72, 4.0, 3900.0, 0.55, 0.28, 1e9},
        {kCloneOn, kCloneDryWet, 0.58, 0.28, kCloneDelayL, 1850.0, 45.0, 0.62, 0.78, 18.0, 3950.0, 0.6, 0.35, 98.0},
        {kScatterOn, kScatterDryWet, 0.64, 0.24, kScatterDelayL, 2450.0, 35.0, 0.76, 0.72, 25.0, 3950.0, 0.58, 0.4,
         99.0},
        {kWhisperOn, kWhisperDryWet, 0.62, 0.25, kWhisperDelayL, 3300.0, 90.0, 0.66, 0.76, 30.0, 3980.0, 0.72, 0.18,
         96.0},
    };
    using enum Draw;
    static constexpr DrawSpec kMicroRest[] = {{kMicroLevelL, Scaled, 0.32, 0.64}, {kMicroLevelR, Scaled, 0.32, 0.64}};
    static constexpr DrawSpec kScatterRest[] = {{kReflectionDecay, Scaled, 0.39, 0.6}};
    static constexpr DrawSpec kWhisperRest[] = {{kWhisperAlgorithm, Scaled, 1.0, 0.0},
                                                {kWhisperBreath, Scaled, 0.58, 0.38},
                                                {kWhisperDuck, Scaled, 0.72, 0.08},
                                                {kTailFollow, Scaled, 0.55, 0.42},
                                                {kConsonants, Scaled, 0.76, 0.2}};
    static constexpr DrawSpec kCommon[] = {{kStereoWidth, Scaled, 0.21, 0.78},
                                           {kDepth, Scaled, 0.41, 0.58},
                                           {kHumanize, Scaled, 0.64, 0.34},
                                           {kDelayDrift, Plain, 4.0, 14.8},
                                           {kPitchDrift, Plain, 7.0, 29.5}};

    for (const Module& module : kModules) {
        if (!on(module.onId))
            continue;
        // The second delay and both pitches are found by offset from the first delay, so each
        // module's delay L, delay R, pitch L and pitch R ids must be consecutive.
        const std::uint32_t secondDelay = module.firstDelay + 1;
        // The delay draw comes before the mix draw.
        const double firstDraw = draw();
        drawScaled(module.mix, module.mixA, module.mixB);
        // For Clone in zone {48, 0.46} with u = 0.5: 0.5 × 1850 × 0.46 + 45 = 470.5 ms. A factor
        // draw of 0.5 then gives 470.5 × 1.09 + 18 ≈ 530.8 ms for the second delay, well under
        // 3950.
        const double first = firstDraw * module.reachMs * zone.reach + module.offsetMs;
        writeTime(module.firstDelay, firstDraw, toNormalized(module.firstDelay, first));
        const double factorDraw = module.onId == kMicroOn ? microFactorDraw : draw();
        const double second =
            std::min(first * (factorDraw * module.factorA + module.factorB) + module.addMs, module.maxMs);
        writeTime(secondDelay, factorDraw, toNormalized(secondDelay, second));
        // Each call draws again, so the left and right pitches differ in size as well as in sign.
        const auto pitch = [&] { return std::min((draw() * module.pitchA + module.pitchB) * zone.cents, module.pitchMax); };
        const std::uint32_t pitchL = secondDelay + 1;
        writePlain(pitchL, -pitch());
        writePlain(pitchL + 1, pitch());
        // Clone has no extra table.
        switch (module.onId) {
        case kMicroOn: run(kMicroRest); break;
        case kScatterOn: run(kScatterRest); break;
        case kWhisperOn: run(kWhisperRest); break;
        default: break;
        }
    }
    // The common values run after every module.
    run(kCommon);
}

void EasyLayer::randomizeCloud(bool scaled)
{
    // Needs both the Forge gate and the Cloud engine's own gate.
    if (!active(kDozizOvadaOn, kDozizOvadaLock) || !active(kCloudEngineOn, kCloudEngineLock))
        return;
    const Mode m = mode();
    const bool blast = m == Mode::MicroBlast;
    const bool dead = m == Mode::DeadSpace;
    // Scaled runs move only part of the way from the current value to the drawn one.
    const double blend = scaled && !dead ? (blast ? 0.2 : 0.5) : 1.0;
    const auto blended = [&](std::uint32_t id, double lo, double hi) {
        // The target is drawn uniformly between the plain ends and converted to normalized; with
        // blend 0.5, current 0.4 and target 0.8, the write is 0.6.
        const double target = toNormalized(id, lo + draw() * (hi - lo));
        const double current = value(id);
        write(id, current + (target - current) * blend);
    };

    // The main pitch and shift return to 0 on each run.
    writePlain(kCloudPitch, 0.0);
    writePlain(kCloudShift, 0.0);
    // The third layer's quarter-octave offset; Micro Blast keeps the layers near unison.
    const double sign = blast ? 0.0 : (draw() < 0.5 ? -12.0 : 12.0);
    static constexpr double kIntervals[] = {-12.0, -7.0, -5.0, 0.0, 5.0, 7.0, 12.0};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const double pitchDraw = draw();
        double pitch = 0.0;
        if (k > 0) {
            // Outside Micro Blast, a draw of 0.8 picks int(5.6) = 5, interval 7, and layer 2 then
            // adds ±3 from the sign, giving 10 or 4. In Micro Blast a further draw keeps the
            // layers within ±1.5.
            pitch = blast ? (draw() - 0.5) * 3.0 : kIntervals[std::min(static_cast<int>(7.0 * pitchDraw), 6)];
            if (k == 2)
                pitch += sign / 4.0;
        }
        const CloudLayerIds& layer = kCloudLayers[k];
        writePlain(layer.pitch, pitch);
        if (k == 0)
            blended(layer.level, 70.0, 85.0);
        else
            blended(layer.level, 35.0, 55.0);
        // The first layer takes direction 0; the others take a whole number 0..5, one per
        // direction name, with min keeping a top draw on 5.
        writePlain(layer.direction, k == 0 ? 0.0 : std::min(std::trunc(6.0 * draw()), 5.0));
    }

    struct Range
    {
        std::uint32_t id;
        double lo, hi;
        double deadLo, deadHi;
    };
    // The dead columns apply in Dead Space; most rows repeat the normal range.
    static constexpr Range kRanges[] = {
        {kCloudMix, 35, 50, 35, 50},        {kCloudLevel, 60, 80, 60, 80},    {kCloudGrainSize, 35, 110, 100, 350},
        {kCloudRate, 18, 40, 35, 70},       {kCloudDensity, 45, 75, 75, 100}, {kGranularAttackTime, 3, 18, 3, 18},
        {kCloudHold, 25, 60, 25, 60},       {kCloudDecay, 40, 70, 40, 70},    {kCloudStart, 10, 30, 10, 30},
        {kCloudEnd, 75, 95, 75, 95},        {kCloudJitter, 4, 16, 4, 16},     {kCloudSpray, 8, 28, 8, 28},
        {kGranularStereo, 55, 80, 55, 80},  {kCloudStereo, 65, 90, 65, 90},   {kCloudInputFollow, 20, 50, 20, 50},
        {kCloudGrainCount, 18, 30, 28, 36}, {kCloudFeedback, 3, 15, 3, 15},   {kCloudDelay, 5, 35, 5, 35},
        {kCloudTime, 120, 300, 120, 300},   {kCloudPan, -20, 20, -20, 20},
    };
    for (const Range& r : kRanges)
        blended(r.id, dead ? r.deadLo : r.lo, dead ? r.deadHi : r.hi);
    // Direction is reset to 0, shown as "PER LAYER".
    writePlain(kGranularDirection, 0.0);
    blended(kCloudDiffusion, 12.0, 60.0);
    blended(kCloudFeedbackBrightness, 24.0, 79.0);
    blended(kCloudFine, -9.0, 9.0);
}

void EasyLayer::randomizeMotion()
{
    if (!active(kMotionOn, kMotionLock))
        return;
    struct Range
    {
        std::uint32_t id;
        double a, b;
    };
    // In drawing order; "Align Variation Shifting" is drawn and then written at its centre by the guarded write.
    static constexpr Range kNormal[] = {{kTransientAttack, 0.72, 0.01},
                                        {kTransientDuration, 0.88, 0.02},
                                        {kTransientThreshold, 0.76, 0.08},
                                        {kTransientTone, 0.76, 0.12},
                                        {kTransientDepth, 0.66, 0.3},
                                        {kTransientFocus, 1.0, 0.0},
                                        {kTremoloDryWet, 0.76, 0.04},
                                        {kTremoloDepth, 0.8, 0.16},
                                        {kTremoloRate, 0.9, 0.03},
                                        {kTremoloStereoPhase, 0.88, 0.08},
                                        {kMotionPanDryWet, 0.82, 0.1},
                                        {kMotionPanDepth, 0.76, 0.22},
                                        {kMotionPanRate, 0.9, 0.03},
                                        {kMotionResponse, 0.7, 0.28},
                                        {kPanSelfDuck, 0.8, 0.06},
                                        {kPanSidechain, 0.8, 0.06},
                                        {kMotionGain, 0.28, 0.36},
                                        {kPanVariationFrequency, 0.86, 0.03},
                                        {kPanVariationDepth, 0.82, 0.14},
                                        {kPanVariationAlgorithm, 1.0, 0.0},
                                        {kAlignVariationLfoShape, 1.0, 0.0},
                                        {kAlignVariationAlgorithm, 1.0, 0.0},
                                        {kAlignVariationTorque, 0.82, 0.12},
                                        {kAlignVariationDepth, 0.62, 0.02},
                                        {kAlignVariationTimeMicro, 0.84, 0.08},
                                        {kAlignVariationShifting, 1.0, 0.0}};
    static constexpr Range kMicroBlast[] = {{kTransientAttack, 0.2, 0.01},
                                            {kTransientDuration, 0.22, 0.04},
                                            {kTransientThreshold, 0.24, 0.28},
                                            {kTransientTone, 0.2, 0.4},
                                            {kTransientDepth, 0.42, 0.22},
                                            {kTransientFocus, 1.0, 0.0},
                                            {kTremoloDryWet, 0.18, 0.03},
                                            {kTremoloDepth, 0.22, 0.05},
                                            {kTremoloRate, 0.26, 0.14},
                                            {kTremoloStereoPhase, 0.26, 0.36},
                                            {kMotionPanDryWet, 0.22, 0.04},
                                            {kMotionPanDepth, 0.28, 0.08},
                                            {kMotionPanRate, 0.3, 0.08},
                                            {kMotionResponse, 0.38, 0.42},
                                            {kPanSelfDuck, 0.18, 0.04},
                                            {kPanSidechain, 0.14, 0.02},
                                            {kMotionGain, 0.08, 0.47},
                                            {kPanVariationFrequency, 0.28, 0.04},
                                            {kPanVariationDepth, 0.26, 0.06},
                                            {kPanVariationAlgorithm, 1.0, 0.0},
                                            {kAlignVariationLfoShape, 1.0, 0.0},
                                            {kAlignVariationAlgorithm, 1.0, 0.0},
                                            {kAlignVariationTorque, 0.26, 0.08},
                                            {kAlignVariationDepth, 0.18, 0.01},
                                            {kAlignVariationTimeMicro, 0.28, 0.08},
                                            {kAlignVariationShifting, 1.0, 0.0}};
    static constexpr Range kDeadSpace[] = {{kTransientAttack, 0.62, 0.05},
                                           {kTransientDuration, 0.7, 0.28},
                                           {kTransientThreshold, 0.54, 0.1},
                                           {kTransientTone, 0.7, 0.2},
                                           {kTransientDepth, 0.37, 0.62},
                                           {kTransientFocus, 1.0, 0.0},
                                           {kTremoloDryWet, 0.62, 0.3},
                                           {kTremoloDepth, 0.56, 0.42},
                                           {kTremoloRate, 0.72, 0.24},
                                           {kTremoloStereoPhase, 0.52, 0.46},
                                           {kMotionPanDryWet, 0.46, 0.52},
                                           {kMotionPanDepth, 0.37, 0.62},
                                           {kMotionPanRate, 0.7, 0.22},
                                           {kMotionResponse, 0.37, 0.62},
                                           {kPanSelfDuck, 0.34, 0.02},
                                           {kPanSidechain, 0.6, 0.08},
                                           {kMotionGain, 0.18, 0.42},
                                           {kPanVariationFrequency, 0.74, 0.1},
                                           {kPanVariationDepth, 0.46, 0.52},
                                           {kPanVariationAlgorithm, 1.0, 0.0},
                                           {kAlignVariationLfoShape, 1.0, 0.0},
                                           {kAlignVariationAlgorithm, 1.0, 0.0},
                                           {kAlignVariationTorque, 0.5, 0.48},
                                           {kAlignVariationDepth, 0.62, 0.18},
                                           {kAlignVariationTimeMicro, 0.66, 0.32},
                                           {kAlignVariationShifting, 1.0, 0.0}};

    // One draw before the table: outside Dead Space it sets the attack, and in Dead Space it picks
    // the slow-rate overrides below.
    const double b0 = draw();
    const Mode m = mode();
    const bool dead = m == Mode::DeadSpace;
    std::span<const Range> ranges = kNormal;
    if (m == Mode::MicroBlast)
        ranges = kMicroBlast;
    else if (dead)
        ranges = kDeadSpace;
    for (Range r : ranges) {
        // Dead Space draws its attack like the other rows.
        if (r.id == kTransientAttack && !dead) {
            write(kTransientAttack, b0 * r.a + r.b);   // the first draw sets the attack
            continue;
        }
        // In Dead Space, b0 below 1/3 swaps in a slower tremolo range.
        if (dead && r.id == kTremoloRate && b0 < 1.0 / 3.0)
            r = {kTremoloRate, 0.18, 0.02};
        // A b0 in 1/3..2/3 swaps in a slower pan range instead; b0 = 0.5 gives trunc(1.5) = 1.
        if (dead && r.id == kMotionPanRate && std::trunc(3.0 * b0) == 1.0)
            r = {kMotionPanRate, 0.24, 0.04};
        drawScaled(r.id, r.a, r.b);
    }
}

// Only from its own button: "Randomize DOZIZ OVADA" and Auto Generate leave the voices alone.
void EasyLayer::randomizeForgeVoices(bool fromOwnButton)
{
    // Called with false, as randomizeDozizOvada does, it returns at once.
    if (!fromOwnButton || !on(kDozizOvadaOn) || !on(kVoicesOn) || on(kDozizOvadaLock) || on(kForgeVoicesLock))
        return;
    const ScopedFlag allowed(voicesWritesAllowed_);
    static constexpr double kThirdVoicePitches[] = {0.0, 12.0, 7.0, 0.0};
    static constexpr double kWaves[] = {0.0, 1.0, 6.0, 7.0, 18.0, 27.0, 28.0};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const ForgeVoiceIds& voice = kForgeVoices[k];
        // Voice 1 sits at -12 and voice 2 at 0. Only voice 3 takes a draw, and 0 appears twice in
        // its table, giving a one-in-two chance of unison.
        const double pitch = k == 0 ? -12.0 : k == 1 ? 0.0 : kThirdVoicePitches[std::min(static_cast<int>(4.0 * draw()), 3)];
        writePlain(voice.pitch, pitch);
        writePlain(voice.detune, (draw() - 0.5) * 3.0);
        drawPlain(voice.level, 50.0, 70.0);
        // Picks one of seven fixed wave values; min keeps a top draw on the last one.
        writePlain(voice.wave, kWaves[std::min(static_cast<int>(7.0 * draw()), 6)]);
    }
    using enum Draw;
    static constexpr DrawSpec kVoices[] = {{kVoicesAttack, Plain, 3, 18}, {kVoicesRelease, Plain, 90, 270},
                                           {kVoicesDecay, Plain, 80, 340}, {kVoicesSustain, Plain, 65, 100},
                                           {kVoicesBassBodyFrequency, Plain, 70, 160},
                                           {kVoicesDistortionDrive, Plain, 1, 6},
                                           {kVoicesDistortionAmount, Plain, 8, 28}, {kVoices808SubBoost, Plain, 2, 6},
                                           {kVoices808BodyBoost, Plain, 1, 4}};
    run(kVoices);
}

void EasyLayer::randomizeVariation()
{
    // Needs Forge and Slice Repeat on, and neither lock set.
    if (on(kVariationLock) || on(kDozizOvadaLock) || !on(kDozizOvadaOn) || !on(kSliceRepeatOn))
        return;
    using enum Draw;
    static constexpr DrawSpec kVariation[] = {
        {kSliceDirection, Scaled, 0.84, 0.08},   {kSliceLength, Plain, 8, 120},
        {kSliceRepeat, Scaled, 0.62, 0.08},      {kSliceDelay, Plain, 0, 90},
        {kSliceDensity, Scaled, 0.66, 0.3},      {kSliceGrainSize, Plain, 12, 180},
        {kSliceLevel, Scaled, 0.48, 0.42},       {kSliceTime, Plain, 120, 900},
        {kSliceDecay, Scaled, 0.78, 0.16},       {kSliceRate, Plain, 0.8, 16},
        {kSliceScatter, Scaled, 0.78, 0.1},      {kSliceStart, Scaled, 0.54, 0.01},
        {kSliceEnd, Scaled, 0.37, 0.62},         {kSliceReverse, Flag, 0.68, 0},
        {kSliceMix, Scaled, 0.62, 0.32},         {kSliceGate, Scaled, 0.66, 0.28},
        {kSliceFeedback, Scaled, 0.48, 0},       {kSliceStutter, Steps, 4, 3},
        {kSliceRepeatDecay, Scaled, 0.72, 0.18}, {kSlicePan, Scaled, 0.76, 0.12},
        {kSliceOffset, Plain, 0, 160},           {kSliceHold, Plain, 20, 250}};
    run(kVariation);
}

void EasyLayer::randomizeTimeSketcher()
{
    // Either sketcher switch opens it.
    if (!on(kDozizOvadaOn) || on(kDozizOvadaLock) || on(kTimeSketcherLock) ||
        !(on(kTimeSketcherOn) || on(kTimeScatterType2On)))
        return;
    using enum Draw;
    static constexpr DrawSpec kSketcher[] = {
        {kTimeSketcherDirection, Scaled, 0.84, 0.08},  {kTimeSketcherDelay, Scaled, 0.58, 0.01},
        {kTimeSketcherDensity, Scaled, 0.72, 0.2},     {kTimeSketcherPitch, Scaled, 0.56, 0.22},
        {kTimeSketcherPeriod, Scaled, 0.66, 0.03},     {kTimeSketcherTime, Scaled, 0.82, 0.04},
        {kTimeSketcherDecay, Scaled, 0.7, 0.24},       {kTimeSketcherLevel, Scaled, 0.54, 0.38},
        {kTimeSketcherPan, Scaled, 0.8, 0.1},          {kTimeSketcherSpread, Scaled, 0.56, 0.42},
        {kTimeSketcherJitter, Scaled, 0.78, 0.12},     {kTimeSketcherForward, Scaled, 0.72, 0.18},
        {kTimeSketcherBackward, Scaled, 0.62, 0.02},   {kTimeSketcherSize, Scaled, 0.72, 0.01},
        {kTimeSketcherFeedback, Scaled, 0.52, 0},      {kTimeSketcherMix, Scaled, 0.64, 0.3},
        {kTimeSketcherGrainCount, Scaled, 0.84, 0.14}, {kTimeSketcherScatterDirection, Scaled, 1, 0},
        {kTimeSketcherDelayTime, Scaled, 0.64, 0.01},  {kTimeSketcherDensityMod, Scaled, 0.76, 0.12},
        {kTimeSketcherPitchShift, Scaled, 0.56, 0.22}, {kTimeSketcherPeriodMod, Scaled, 0.78, 0.1},
        {kTimeSketcherDecayCurve, Scaled, 0.76, 0.12}, {kTimeSketcherLevelVariation, Scaled, 0.58, 0.04}};
    run(kSketcher);
}

void EasyLayer::randomizeAmbience()
{
    if (!active(kAmbienceOn, kAmbienceLock))
        return;
    using enum Draw;
    static constexpr DrawSpec kAmbienceDraws[] = {
        {kAmbienceL, Scaled, 0.52, 0.46},         {kAmbienceR, Scaled, 0.52, 0.46},
        {kAmbienceDelay, Scaled, 0.72, 0.04},     {kAmbienceWidth, Scaled, 0.7, 0.28},
        {kAmbience, Scaled, 0.7, 0.16},           {kAmbienceGain, Scaled, 0.34, 0.42},
        {kAmbienceDeep, Scaled, 0.88, 0.08},      {kAmbienceAlgorithm, Scaled, 1, 0},
        {kAmbiencePreDelay, Plain, 1, 20},        {kAmbienceDamping, Scaled, 0.6, 0.08},
        {kAmbienceCrossfeed, Scaled, 0.75, 0.25}, {kAmbienceERBalance, Scaled, 0.5, 0.25}};
    run(kAmbienceDraws);
}

// Both reverbs; unscaled (its own button, "Reverb Fast") with the louder gain ranges,
// scaled (within "Randomize" and Auto Generate) around the current values.
void EasyLayer::randomizeReverb(bool scaled)
{
    // Held for this call and read by the gain cases below: unscaled runs draw input gain 4..6 and
    // output 2..4, scaled runs 1..3 and 0..2.
    const ScopedFlag gainMode(reverbGainMode_, !scaled);
    const bool a = active(kReverbOn, kReverbLock);
    const bool b = active(kFinishReverbOn, kReverbBLock);
    const double f = modeFactor();
    // Walks all state ids in table order and keeps the ids of an open reverb; EQ gains are left to
    // randomizeEq at the end.
    for (const std::uint32_t id : kStateParamIds) {
        if (!((a && isReverbAParam(id)) || (b && isReverbBParam(id))) || isIn(kReverbEQGains, id) ||
            isIn(kReverbBEQGains, id))
            continue;
        switch (id) {
        case kReverbDryWet:
        case kFinishReverbMix: drawScaled(id, 0.24, 0.38); break;
        case kReverbPreDelay:
            // A tempo-synced pre-delay takes a new tempo step; a free one takes a time in 1..40.
            if (on(kReverbATempoSync))
                writeSyncStep(id, draw());
            else
                drawPlain(id, 1.0, 40.0);
            break;
        case kReverbLowCut:
        case kReverbBLowCut: drawPlain(id, 35.0, 220.0); break;
        case kReverbHighCut:
        case kReverbBHighCut: drawPlain(id, 6500.0, 16500.0); break;
        case kTailBuildUp: drawPlain(id, 3.0, 20.0); break;
        case kEchoTime: drawPlain(id, 8.0, 80.0); break;
        case kERLevel: drawPlain(id, 30.0, 70.0); break;
        case kTailLevel: drawPlain(id, 65.0, 105.0); break;
        case kReverbAInputGain:
        case kReverbBInputGain: writePlain(id, (reverbGainMode_ ? 4.0 : 1.0) + 2.0 * draw()); break;
        case kRevOutA:
        case kRevOutB: writePlain(id, (reverbGainMode_ ? 2.0 : 0.0) + 2.0 * draw()); break;
        case kFinishReverbPreDelay: drawPlain(id, 1.0, 40.0); break;
        case kReverbAPanorama:
        // Panorama takes a full-range draw in both modes.
        case kReverbBPanorama: write(id, draw()); break;
        default: {
            const double u = draw();
            // The named cases above draw fresh ranges even in scaled runs; only the rest move
            // around their current value, by up to ±f/2. Value 0.7 with f = 1 and u = 0.9 gives
            // 1.1, clamped to 1.
            write(id, scaled ? std::clamp(value(id) + (u - 0.5) * f, 0.0, 1.0) : u);
            break;
        }
        }
    }
    randomizeEq(2, scaled);
    randomizeEq(3, scaled);
}

void EasyLayer::randomizeTrigger()
{
    // Only the lock is checked, not the trigger switch.
    if (on(kTriggerLock))
        return;
    using enum Draw;
    static constexpr DrawSpec kTrigger[] = {{kTriggerMode, Scaled, 1, 0},
                                            {kTriggerThreshold, Scaled, 0.62, 0.14},
                                            {kTriggerSensitivity, Scaled, 0.64, 0.34},
                                            {kTriggerHold, Scaled, 0.7, 0.02},
                                            {kEnvelopeAttack, Scaled, 0.55, 0.01},
                                            {kEnvelopeDecay, Scaled, 0.72, 0.02},
                                            {kEnvelopeSustain, Scaled, 0.72, 0.2},
                                            {kEnvelopeRelease, Scaled, 0.76, 0.03}};
    run(kTrigger);
    // Depth is 0.11..0.46, and a second draw picks the side of the centre, so the amount lands in
    // 0.04..0.39 or 0.61..0.96 and never near 0.5.
    const double depth = (draw() * 0.7 + 0.22) * 0.5;
    write(kEnvelopeAmount, draw() > 0.5 ? 0.5 + depth : 0.5 - depth);
}

void EasyLayer::randomizeDozizOvada()
{
    if (on(kDozizOvadaLock) || !on(kDozizOvadaOn))
        return;
    using enum Draw;
    static constexpr DrawSpec kGroup[] = {
        {kDozizOvadaTexture, Scaled, 0.76, 0.16},  {kDozizOvadaDensity, Scaled, 0.76, 0.16},
        {kDozizOvadaTone, Scaled, 0.76, 0.12},     {kDozizOvadaSpread, Scaled, 0.72, 0.24},
        {kDozizOvadaMovement, Scaled, 0.78, 0.08}, {kDozizOvadaMix, Scaled, 0.54, 0.42}};
    run(kGroup);
    randomizeCloud(true);
    randomizeVariation();
    randomizeTimeSketcher();
    // Passes false, so the voices stay as they are.
    randomizeForgeVoices(false);
    randomizeForgeLayers();
}

void EasyLayer::randomizeTransient()
{
    using enum Draw;
    // The 3D trigger needs its switch on and neither the trigger lock nor the transient lock set.
    // The shaper below is gated separately, so either, both or neither may run.
    if (on(kSidechain3DTriggerOn) && !on(kTriggerLock) && !on(kTransientLock)) {
        static constexpr DrawSpec kTrigger3D[] = {
            {k3DTriggerDepth, Plain, 20, 70},   {k3DTriggerWidth, Plain, 15, 65},
            {k3DTriggerZDepth, Plain, 15, 65},  {k3DTriggerRotation, Plain, -40, 40},
            {k3DTriggerTorque, Plain, 15, 65},  {k3DTriggerResponse, Plain, 25, 75},
            {k3DTriggerRelease, Plain, 60, 300}};
        run(kTrigger3D);
    }
    if (active(kTransientOn, kTransientLock)) {
        static constexpr DrawSpec kShaper[] = {
            {kTransientAttack, Plain, 0.5, 12},     {kTransientDuration, Plain, 40, 300},
            {kTransientThreshold, Plain, -42, -16}, {kTransientTone, Plain, -4, 4},
            {kTransientDepth, Plain, 25, 75},       {kTransientFocus, Plain, 1, 4}};
        run(kShaper);
    }
}

void EasyLayer::randomizeSoftDuck()
{
    if (!active(kSelfDuckOn, kSoftDuckLock))
        return;
    using enum Draw;
    static constexpr DrawSpec kDuck[] = {{kSelfDuckThreshold, Plain, -36, -12}, {kSoftDuckAttack, Plain, 2, 18},
                                         {kSelfDuckRelease, Plain, 80, 450}, {kSelfDuckAmount, Plain, 15, 65}};
    run(kDuck);
}

void EasyLayer::randomizeCompressor()
{
    if (!active(kPostCompOn, kCompressorLock))
        return;
    using enum Draw;
    static constexpr DrawSpec kCompressor[] = {
        {kPostCompModel, Plain, 1, 5},   {kPostCompThreshold, Plain, -28, -12}, {kPostCompRatio, Plain, 1.5, 5},
        {kPostCompAttack, Plain, 3, 25}, {kPostCompRelease, Plain, 60, 300},    {kWetCompressorInput, Plain, -2, 3}};
    run(kCompressor);
}

void EasyLayer::randomizePanAlign()
{
    if (on(kMotionLock))
        return;
    // Pan variation needs Motion on, while align variation needs only its own switch; each id gets
    // a single draw written as its normalized value.
    if (on(kMotionOn) && on(kPanVariationOn))
        for (const std::uint32_t id : {kPanVariationFrequency, kPanVariationDepth, kPanVariationAlgorithm})
            write(id, draw());
    if (on(kAlignVariationOn))
        for (const std::uint32_t id : {kAlignVariationAlgorithm, kAlignVariationDepth, kAlignVariationLfoShape,
                                       kAlignVariationShifting, kAlignVariationTimeMicro, kAlignVariationTorque})
            write(id, draw());
}

void EasyLayer::randomizeVoicesFx()
{
    // The voice FX lock also closes it.
    if (!on(kDozizOvadaOn) || !on(kVoicesOn) || on(kDozizOvadaLock) || on(kForgeVoicesLock) || on(kVoicesFXLock))
        return;
    const ScopedFlag allowed(voicesWritesAllowed_);
    using enum Draw;
    static constexpr DrawSpec kVoicesFx[] = {{kVoicesDistortionDrive, Plain, 1, 12},
                                             {kVoicesDistortionAmount, Plain, 10, 65},
                                             {kVoicesDistortionType, Plain, 1, 8},
                                             {kVoicesDistortionTwoStep, Plain, 0, 55},
                                             {kVoicesDistortionIIType, Plain, 1, 8},
                                             {kVoicesDistortionIIDrive, Plain, 0, 10},
                                             {kVoicesDistortionIIAmount, Plain, 5, 65},
                                             {kVoicesDistortionTone, Plain, -3, 3},
                                             {kVoicesDistortionPhase, Plain, 0, 25},
                                             {kVoicesDistortionOverride, Plain, 0, 30},
                                             {kVoicesClipperDrive, Plain, 0, 9},
                                             {kVoices808SubFrequency, Plain, 25, 38}, {kVoices808SubBoost, Plain, 0, 5},
                                             {kVoices808BodyBoost, Plain, 0, 4}, {kVoices808Harmonics, Plain, 0, 35},
                                             {kVoicesBassBodyFrequency, Plain, 70, 160}, {kVoicesAttack, Plain, 5, 35},
                                             {kVoicesDecay, Plain, 70, 400}, {kVoicesSustain, Plain, 55, 90},
                                             {kVoicesRelease, Plain, 80, 400}, {kVoicesOutput, Plain, -12, -6}};
    run(kVoicesFx);
}

// "Reverb Fast": both reverbs on (unless locked) and a full new reverb setting.
void EasyLayer::reverbFast()
{
    // The reverb switches are written first, before randomizeReverb checks them.
    const ScopedFlag bulk(bulkGenerate_);
    if (!on(kReverbLock))
        write(kReverbOn, 1.0);
    if (!on(kReverbBLock))
        write(kFinishReverbOn, 1.0);
    // Unscaled, so values are drawn fresh and the louder gain ranges apply.
    randomizeReverb(false);
}

}   // namespace radiruzadir::vadorudeda::vst3
