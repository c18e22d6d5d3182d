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

void EasyLayer::applyEasyMacro(std::uint32_t id, double macroValue)
{
    double& cached = macroCache_[static_cast<std::size_t>(indexIn(kEasyMacros, id))];
    const double old = cached;
    cached = macroValue;
    if (!on(kEasyMode) || std::abs(macroValue - old) < 1e-9)
        return;

    const double delta = value(kAlgorithmAmount) * modeFactor() * (macroValue - old);
    const int n = easyAlgorithm();
    const double intensity = (((n - 1) % 6) * 0.1 + 0.65) * (((n - 1) / 6) * 0.05 + 0.65);

    // Module activity, read once per move.
    const bool spatial = active(kSpatialOn, kSpatialLock);
    const bool forge = active(kDozizOvadaOn, kDozizOvadaLock);
    const bool cloud = forge && active(kCloudEngineOn, kCloudEngineLock);
    const bool voices = forge && active(kVoicesOn, kForgeVoicesLock);
    const bool layers = forge && active(kForgeLayersOn, kForgeLayersLock);
    const bool slice = forge && active(kSliceRepeatOn, kVariationLock);
    const bool sketch = forge && !on(kTimeSketcherLock) && (on(kTimeSketcherOn) || on(kTimeScatterType2On));
    const bool reverbA = active(kReverbOn, kReverbLock);
    const bool reverbB = active(kFinishReverbOn, kReverbBLock);
    const bool motion = active(kMotionOn, kMotionLock);
    const bool ambience = active(kAmbienceOn, kAmbienceLock);

    const auto add = [&](std::uint32_t target, double weight) {
        const double next = std::clamp(value(target) + weight * delta, 0.0, 1.0);
        if (!isVoicesParam(target)) {
            write(target, next);
            return;
        }
        // Voices parameters go through the same guarded write (so "Voices FX Lock" holds),
        // allowed only while the Voices synth is on and unlocked.
        if (on(kDozizOvadaOn) && on(kVoicesOn) && !on(kDozizOvadaLock) && !on(kForgeVoicesLock)) {
            const ScopedFlag allowed(voicesWritesAllowed_);
            write(target, next);
        }
    };
    const auto addAll = [&](std::initializer_list<std::uint32_t> targets, double weight) {
        for (const std::uint32_t target : targets)
            add(target, weight);
    };
    // A tempo-syncable time moves only while it holds a time, and never into the step range.
    const auto addTime = [&](std::uint32_t target, double weight) {
        if (plain(target) < 0.0)
            return;
        const double current = value(target);
        double next = std::clamp(current + weight * delta, 0.0, 1.0);
        if (next > current)
            next = std::max(current, keepFreeTime(next));
        write(target, next);
    };

    if (id == kEasyMass) {
        if (spatial)
            addAll({kStereoWidth, kHumanize, kDelayDrift}, 0.35);
        if (ambience)
            add(kAmbience, 0.5);
        if (reverbA)
            addAll({kERLevel, kTailLevel, kReverbDensity}, 0.5);
        if (reverbB)
            add(kFinishReverbMix, 0.5);
        if (spatial) {
            if (on(kMicroOn))
                add(kMicroShiftDryWet, 0.5);
            if (on(kCloneOn))
                add(kCloneDryWet, 0.5);
            if (on(kScatterOn))
                add(kScatterDryWet, 0.45);
            if (on(kWhisperOn))
                add(kWhisperDryWet, 0.45);
        }
        if (forge)
            addAll({kDozizOvadaTexture, kDozizOvadaDensity}, 0.5);
        if (cloud)
            addAll({kCloudDensity, kCloudGrainCount, kCloudMix}, 0.6);
        if (voices)
            addAll({kForgeVoice1Level, kForgeVoice2Level, kForgeVoice3Level}, 0.5);
        if (layers)
            addAll({kForgeLayer1Level, kForgeLayer2Level, kForgeLayer3Level, kDozizOvadaMix}, 0.5);
        if (slice)
            add(kSliceMix, 0.4);
    }

    if (id == kEasySpace || id == kEasyChaos) {
        const double o = id == kEasySpace ? intensity : 1.7 * value(kRandomAmount) * intensity;
        if (spatial) {
            add(kStereoWidth, 0.6 * o);
            add(kHumanize, 0.2 * o);
            add(kDelayDrift, 0.15 * o);
            if (on(kMicroOn)) {
                addTime(kMicroDelayL, 0.18 * o);
                addTime(kMicroDelayR, 0.22 * o);
            }
            if (on(kCloneOn)) {
                addTime(kCloneDelayL, 0.2 * o);
                addTime(kCloneDelayR, 0.25 * o);
            }
            if (on(kScatterOn)) {
                addTime(kScatterDelayL, 0.3 * o);
                addTime(kScatterDelayR, 0.35 * o);
            }
            if (on(kWhisperOn)) {
                addTime(kWhisperDelayL, 0.2 * o);
                addTime(kWhisperDelayR, 0.25 * o);
                add(kTailFollow, 0.3 * o);
            }
        }
        if (reverbA) {
            addAll({kRoomSize, kEarlyTimeline, kReverbWidth, kLateTailTime}, 0.55 * o);
            addTime(kReverbPreDelay, 0.05 * o);
            add(kEchoTime, 0.15 * o);
        }
        if (reverbB) {
            addAll({kFinishReverbSize, kFinishReverbWidth}, 0.55 * o);
            add(kFinishReverbPreDelay, 0.08 * o);
        }
        if (ambience) {
            addAll({kAmbienceWidth, kAmbienceDeep}, 0.4 * o);
            add(kAmbiencePreDelay, 0.1 * o);
        }
        if (cloud) {
            addAll({kGranularStereo, kCloudJitter}, 0.35 * o);
            add(kCloudDelay, 0.1 * o);
        }
    }

    if (id == kEasyMotion || id == kEasyChaos) {
        const double a = id == kEasyMotion ? 1.0 : 1.4 * value(kRandomAmount);
        if (motion) {
            addAll({kMotionPanDepth, kMotionPanRate, kTremoloDepth, kTremoloRate}, 0.4 * a);
            add(kTremoloStereoPhase, 0.3 * a);
            if (on(kPanVariationOn))
                addAll({kPanVariationDepth, kPanVariationFrequency}, 0.4 * a);
        }
        if (spatial)
            add(kSpatial3DRotation, 0.6 * a);
        if (forge)
            add(kDozizOvadaMovement, 0.4 * a);
        if (reverbA)
            addAll({kTailModulation, kReverbModRate}, 0.4 * a);
        if (reverbB)
            add(kFinishReverbModulation, 0.4 * a);
    }

    if (id == kSpectralColor) {
        if (spatial) {
            add(kMicroCloneEQ250, -0.35);
            add(kMicroCloneEQ1kHz, -0.1);
            add(kMicroCloneEQ3p5kHz, 0.15);
            add(kMicroCloneEQ8kHz, 0.35);
        }
        if (on(kSourceEQToDirect) && !on(kInputEQLock))
            for (std::uint32_t i = 0; i < kInputEQBands; ++i)
                add(kInputEQCommonGains[i], (i / 5.0 - 0.5) * 0.7);
        if (on(kPostEQOn) && !on(kPostEQLock))
            for (std::uint32_t i = 0; i < kFourBandEQBands; ++i) {
                add(kWetBusEQGains[i], (i / 3.0 - 0.5) * 0.7);
                add(kPostEQSideGains[i], (i / 3.0 - 0.5) * 0.7);
            }
        if (reverbA) {
            add(kTailDamping, -0.4);
            add(kReverbEQ250, -0.25);
            add(kReverbEQ8k, 0.25);
        }
        if (reverbB) {
            add(kFinishReverbDamping, -0.4);
            add(kReverbBEQ250, -0.25);
            add(kReverbBEQ8k, 0.25);
        }
        if (ambience)
            add(kAmbienceDamping, -0.4);
    }

    const bool mass = id == kEasyMass || id == kEasyChaos;
    const bool space = id == kEasySpace || id == kEasyChaos;
    const bool movement = id == kEasyMotion || id == kEasyChaos;
    const bool colour = id == kSpectralColor || id == kEasyChaos;
    if (mass) {
        if (slice)
            addAll({kSliceDensity, kSliceLevel, kSliceMix}, 0.5);
        if (sketch)
            addAll({kTimeSketcherDensity, kTimeSketcherLevel, kTimeSketcherMix}, 0.5);
    }
    if (space) {
        if (slice) {
            add(kSliceDelay, 0.25);
            add(kSliceTime, 0.4);
        }
        if (sketch) {
            add(kTimeSketcherDelay, 0.25);
            add(kTimeSketcherSpread, 0.5);
        }
    }
    if (movement) {
        if (slice)
            add(kSliceRate, 0.4);
        if (sketch)
            addAll({kTimeSketcherPeriodMod, kTimeSketcherDensityMod}, 0.4);
        if (on(kAlignVariationOn) && !on(kMotionLock))
            addAll({kAlignVariationDepth, kAlignVariationTimeMicro, kAlignVariationTorque}, 0.4);
    }
    if (colour) {
        if (forge)
            add(kDozizOvadaTone, 0.4);
        if (voices)
            addAll({kVoicesDistortionDrive, kVoicesDistortionIIDrive, kVoices808BodyBoost}, 0.25);
    }
    if (mass || movement) {
        if (on(kAudioTriggerOn) && !on(kTriggerLock))
            addAll({kTriggerSensitivity, kEnvelopeAmount}, 0.35);
        if (active(kTransientOn, kTransientLock))
            addAll({kTransientDepth, kTransientDuration}, 0.35);
    }
    if (mass) {
        if (active(kSelfDuckOn, kSoftDuckLock))
            add(kSelfDuckAmount, 0.3);
        if (active(kPostCompOn, kCompressorLock))
            addAll({kPostCompRatio, kPostCompThreshold}, 0.25);
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
