// The five Easy macros: "Easy Mass", "Easy Space", "Easy Motion", "Spectral Color" and
// "Easy Chaos". While "Easy Mode" is on, moving a macro moves a
// fixed set of parameters of the active modules by the macro's change, each with its own
// weight, scaled by "Algorithm Amount", the Easy mode and (for Space and Chaos) the
// selected algorithm.

#include "EasyLayer.h"

#include "core/ParamGroups.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace radiruzadir::vadorudeda::vst3 {

// Every call records the macro's new value first, so the next move is measured from the last value
// seen, even when this call moves nothing. The shared targets follow at the end for every macro.
void EasyLayer::applyEasyMacro(std::uint32_t id, double macroValue)
{
    // Callers reach this only for ids found in kEasyMacros, so the index is that macro's slot.
    // passesGuards also refreshes the slot when generated values set a macro.
    double& cached = macroCache_[static_cast<std::size_t>(indexIn(kEasyMacros, id))];
    const double old = cached;
    cached = macroValue;
    // The cache is already updated, so macro moves made while Easy Mode is off are absorbed:
    // switching it on later does not replay them as one jump. Changes under 1e-9 count as no move.
    if (!on(kEasyMode) || std::abs(macroValue - old) < 1e-9)
        return;

    // Example: an Algorithm Amount of 0.5, a mode factor of 1 and a macro going from 0.2 to 0.6
    // give a delta of 0.2, which every weight below multiplies.
    const MacroMove move = macroMove(value(kAlgorithmAmount) * modeFactor() * (macroValue - old));
    const int n = easyAlgorithm();
    // Group (n - 1) % 6 sets the first factor from 0.65 to 1.15 in steps of 0.1. Rank (n - 1) / 6
    // raises the second from 0.65 by 0.05 a step. Algorithm 1 gives 0.65 × 0.65 = 0.4225, and
    // algorithm 14 gives 0.75 × 0.75 = 0.5625.
    const double intensity = (((n - 1) % 6) * 0.1 + 0.65) * (((n - 1) / 6) * 0.05 + 0.65);

    if (id == kEasyMass)
        moveMass(move);
    // Easy Chaos reuses the Space and Motion weights, scaled by Random Amount, so at Random Amount
    // 0 those two passes add nothing. It has no direct Mass or Colour pass, only their shared
    // targets.
    if (id == kEasySpace || id == kEasyChaos)
        moveSpace(move, id == kEasySpace ? intensity : 1.7 * value(kRandomAmount) * intensity);
    if (id == kEasyMotion || id == kEasyChaos)
        moveMotion(move, id == kEasyMotion ? 1.0 : 1.4 * value(kRandomAmount));
    if (id == kSpectralColor)
        moveColour(move);
    moveSharedTargets(id, move);
}

// The module switches are read once per move, so every target of one move is gated by the same
// states while its writes go on.
EasyLayer::MacroMove EasyLayer::macroMove(double delta)
{
    MacroMove move{};
    move.delta = delta;
    move.spatial = active(kSpatialOn, kSpatialLock);
    move.forge = active(kDozizOvadaOn, kDozizOvadaLock);
    // Each Forge sub-module counts only while the Forge group itself is on and unlocked.
    move.cloud = move.forge && active(kCloudEngineOn, kCloudEngineLock);
    move.voices = move.forge && active(kVoicesOn, kForgeVoicesLock);
    move.layers = move.forge && active(kForgeLayersOn, kForgeLayersLock);
    move.slice = move.forge && active(kSliceRepeatOn, kVariationLock);
    move.sketch = move.forge && !on(kTimeSketcherLock) && (on(kTimeSketcherOn) || on(kTimeScatterType2On));
    move.reverbA = active(kReverbOn, kReverbLock);
    move.reverbB = active(kFinishReverbOn, kReverbBLock);
    move.motion = active(kMotionOn, kMotionLock);
    move.ambience = active(kAmbienceOn, kAmbienceLock);
    return move;
}

void EasyLayer::addMacroChange(const MacroMove& move, std::uint32_t target, double weight)
{
    // Negative weights move a target against the macro. Example: a value of 0.9, a weight of 0.5
    // and a delta of 0.4 give 1.1, which is written as 1.0.
    const double next = std::clamp(value(target) + weight * move.delta, 0.0, 1.0);
    if (!isVoicesParam(target)) {
        write(target, next);
        return;
    }
    // Voices parameters go through the same guarded write (so "Voices FX Lock" holds),
    // allowed only while the Voices synth is on and unlocked.
    if (on(kDozizOvadaOn) && on(kVoicesOn) && !on(kDozizOvadaLock) && !on(kForgeVoicesLock)) {
        // The flag is raised for this write alone; without it the guarded write refuses any Voices
        // parameter.
        const ScopedFlag allowed(voicesWritesAllowed_);
        write(target, next);
    }
}

void EasyLayer::addMacroChange(const MacroMove& move, std::initializer_list<std::uint32_t> targets, double weight)
{
    for (const std::uint32_t target : targets)
        addMacroChange(move, target, weight);
}

void EasyLayer::addMacroTime(const MacroMove& move, std::uint32_t target, double weight)
{
    // A negative plain value marks a tempo-synced step, which the macro leaves where it is.
    if (plain(target) < 0.0)
        return;
    const double current = value(target);
    double next = std::clamp(current + weight * move.delta, 0.0, 1.0);
    // Only a rise is capped by keepFreeTime, so a free time stops just under kSyncSplit instead of
    // turning into a synced step. If the current value already lies above the cap, it is kept
    // rather than lowered.
    if (next > current)
        next = std::max(current, keepFreeTime(next));
    write(target, next);
}

void EasyLayer::moveMass(const MacroMove& move)
{
    if (move.spatial)
        addMacroChange(move, {kStereoWidth, kHumanize, kDelayDrift}, 0.35);
    if (move.ambience)
        addMacroChange(move, kAmbience, 0.5);
    if (move.reverbA)
        addMacroChange(move, {kERLevel, kTailLevel, kReverbDensity}, 0.5);
    if (move.reverbB)
        addMacroChange(move, kFinishReverbMix, 0.5);
    // The dry/wet of each spatial sub-module moves only while that sub-module's own switch is on.
    if (move.spatial) {
        if (on(kMicroOn))
            addMacroChange(move, kMicroShiftDryWet, 0.5);
        if (on(kCloneOn))
            addMacroChange(move, kCloneDryWet, 0.5);
        if (on(kScatterOn))
            addMacroChange(move, kScatterDryWet, 0.45);
        if (on(kWhisperOn))
            addMacroChange(move, kWhisperDryWet, 0.45);
    }
    if (move.forge)
        addMacroChange(move, {kDozizOvadaTexture, kDozizOvadaDensity}, 0.5);
    if (move.cloud)
        addMacroChange(move, {kCloudDensity, kCloudGrainCount, kCloudMix}, 0.6);
    if (move.voices)
        addMacroChange(move, {kForgeVoice1Level, kForgeVoice2Level, kForgeVoice3Level}, 0.5);
    if (move.layers)
        addMacroChange(move, {kForgeLayer1Level, kForgeLayer2Level, kForgeLayer3Level, kDozizOvadaMix}, 0.5);
    // Easy Mass also adds 0.5 to kSliceMix in moveSharedTargets, so one Mass move shifts it by 0.9
    // × delta in two clamped steps.
    if (move.slice)
        addMacroChange(move, kSliceMix, 0.4);
}

// scale is the algorithm intensity for Easy Space, and 1.7 × Random Amount × intensity for Easy
// Chaos.
void EasyLayer::moveSpace(const MacroMove& move, double scale)
{
    if (move.spatial) {
        addMacroChange(move, kStereoWidth, 0.6 * scale);
        addMacroChange(move, kHumanize, 0.2 * scale);
        addMacroChange(move, kDelayDrift, 0.15 * scale);
        if (on(kMicroOn)) {
            // Left and right get different weights, so widening also pulls the two delay times
            // apart.
            addMacroTime(move, kMicroDelayL, 0.18 * scale);
            addMacroTime(move, kMicroDelayR, 0.22 * scale);
        }
        if (on(kCloneOn)) {
            addMacroTime(move, kCloneDelayL, 0.2 * scale);
            addMacroTime(move, kCloneDelayR, 0.25 * scale);
        }
        if (on(kScatterOn)) {
            addMacroTime(move, kScatterDelayL, 0.3 * scale);
            addMacroTime(move, kScatterDelayR, 0.35 * scale);
        }
        if (on(kWhisperOn)) {
            addMacroTime(move, kWhisperDelayL, 0.2 * scale);
            addMacroTime(move, kWhisperDelayR, 0.25 * scale);
            addMacroChange(move, kTailFollow, 0.3 * scale);
        }
    }
    if (move.reverbA) {
        addMacroChange(move, {kRoomSize, kEarlyTimeline, kReverbWidth, kLateTailTime}, 0.55 * scale);
        // The pre-delay goes through addMacroTime, so a tempo-synced pre-delay stays on its step.
        addMacroTime(move, kReverbPreDelay, 0.05 * scale);
        addMacroChange(move, kEchoTime, 0.15 * scale);
    }
    if (move.reverbB) {
        addMacroChange(move, {kFinishReverbSize, kFinishReverbWidth}, 0.55 * scale);
        addMacroChange(move, kFinishReverbPreDelay, 0.08 * scale);
    }
    if (move.ambience) {
        addMacroChange(move, {kAmbienceWidth, kAmbienceDeep}, 0.4 * scale);
        addMacroChange(move, kAmbiencePreDelay, 0.1 * scale);
    }
    if (move.cloud) {
        addMacroChange(move, {kGranularStereo, kCloudJitter}, 0.35 * scale);
        addMacroChange(move, kCloudDelay, 0.1 * scale);
    }
}

// scale is 1.0 for Easy Motion and 1.4 × Random Amount for Easy Chaos, with no algorithm
// intensity.
void EasyLayer::moveMotion(const MacroMove& move, double scale)
{
    if (move.motion) {
        addMacroChange(move, {kMotionPanDepth, kMotionPanRate, kTremoloDepth, kTremoloRate}, 0.4 * scale);
        addMacroChange(move, kTremoloStereoPhase, 0.3 * scale);
        if (on(kPanVariationOn))
            addMacroChange(move, {kPanVariationDepth, kPanVariationFrequency}, 0.4 * scale);
    }
    if (move.spatial)
        addMacroChange(move, kSpatial3DRotation, 0.6 * scale);
    if (move.forge)
        addMacroChange(move, kDozizOvadaMovement, 0.4 * scale);
    if (move.reverbA)
        addMacroChange(move, {kTailModulation, kReverbModRate}, 0.4 * scale);
    if (move.reverbB)
        addMacroChange(move, kFinishReverbModulation, 0.4 * scale);
}

void EasyLayer::moveColour(const MacroMove& move)
{
    if (move.spatial) {
        // The weights tilt the spectrum: low bands fall and high bands rise as the macro goes up.
        addMacroChange(move, kMicroCloneEQ250, -0.35);
        addMacroChange(move, kMicroCloneEQ1kHz, -0.1);
        addMacroChange(move, kMicroCloneEQ3p5kHz, 0.15);
        addMacroChange(move, kMicroCloneEQ8kHz, 0.35);
    }
    if (on(kSourceEQToDirect) && !on(kInputEQLock))
        for (std::uint32_t i = 0; i < kInputEQBands; ++i)
            addMacroChange(move, kInputEQCommonGains[i], (i / 5.0 - 0.5) * 0.7);
    if (on(kPostEQOn) && !on(kPostEQLock))
        for (std::uint32_t i = 0; i < kFourBandEQBands; ++i) {
            // With four bands the weights are −0.35, −0.117, 0.117 and 0.35; the wet bus and the
            // side EQ get the same tilt.
            addMacroChange(move, kWetBusEQGains[i], (i / 3.0 - 0.5) * 0.7);
            addMacroChange(move, kPostEQSideGains[i], (i / 3.0 - 0.5) * 0.7);
        }
    if (move.reverbA) {
        addMacroChange(move, kTailDamping, -0.4);
        addMacroChange(move, kReverbEQ250, -0.25);
        addMacroChange(move, kReverbEQ8k, 0.25);
    }
    if (move.reverbB) {
        addMacroChange(move, kFinishReverbDamping, -0.4);
        addMacroChange(move, kReverbBEQ250, -0.25);
        addMacroChange(move, kReverbBEQ8k, 0.25);
    }
    if (move.ambience)
        addMacroChange(move, kAmbienceDamping, -0.4);
}

// Easy Chaos sets all four flags, so it reaches every target here. Mass and Motion also share the
// trigger and transient targets.
void EasyLayer::moveSharedTargets(std::uint32_t id, const MacroMove& move)
{
    const bool mass = id == kEasyMass || id == kEasyChaos;
    const bool space = id == kEasySpace || id == kEasyChaos;
    const bool movement = id == kEasyMotion || id == kEasyChaos;
    const bool colour = id == kSpectralColor || id == kEasyChaos;
    if (mass) {
        if (move.slice)
            addMacroChange(move, {kSliceDensity, kSliceLevel, kSliceMix}, 0.5);
        if (move.sketch)
            addMacroChange(move, {kTimeSketcherDensity, kTimeSketcherLevel, kTimeSketcherMix}, 0.5);
    }
    if (space) {
        if (move.slice) {
            addMacroChange(move, kSliceDelay, 0.25);
            addMacroChange(move, kSliceTime, 0.4);
        }
        if (move.sketch) {
            addMacroChange(move, kTimeSketcherDelay, 0.25);
            addMacroChange(move, kTimeSketcherSpread, 0.5);
        }
    }
    if (movement) {
        if (move.slice)
            addMacroChange(move, kSliceRate, 0.4);
        if (move.sketch)
            addMacroChange(move, {kTimeSketcherPeriodMod, kTimeSketcherDensityMod}, 0.4);
        if (on(kAlignVariationOn) && !on(kMotionLock))
            addMacroChange(move, {kAlignVariationDepth, kAlignVariationTimeMicro, kAlignVariationTorque}, 0.4);
    }
    if (colour) {
        if (move.forge)
            addMacroChange(move, kDozizOvadaTone, 0.4);
        if (move.voices)
            addMacroChange(move, {kVoicesDistortionDrive, kVoicesDistortionIIDrive, kVoices808BodyBoost}, 0.25);
    }
    if (mass || movement) {
        if (on(kAudioTriggerOn) && !on(kTriggerLock))
            addMacroChange(move, {kTriggerSensitivity, kEnvelopeAmount}, 0.35);
        if (active(kTransientOn, kTransientLock))
            addMacroChange(move, {kTransientDepth, kTransientDuration}, 0.35);
    }
    // Self duck and the post compressor follow only Easy Mass and Easy Chaos.
    if (mass) {
        if (active(kSelfDuckOn, kSoftDuckLock))
            addMacroChange(move, kSelfDuckAmount, 0.3);
        if (active(kPostCompOn, kCompressorLock))
            addMacroChange(move, {kPostCompRatio, kPostCompThreshold}, 0.25);
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
