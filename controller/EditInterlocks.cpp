// What follows a user's edit once it has gone to the host: macro moves, the interlocks
// that keep related parameters consistent, and the momentary buttons, which act when
// pressed and are written back to 0. Every follow-up value goes through the guarded
// write, which does not come back here.
//
// No latency restart is requested here: the reported latency depends on the oversampling
// factors alone, which the controller's endEdit configures, and a restart makes many hosts
// reactivate the plug-in (reset engine, cut tails, clicks).

#include "EasyLayer.h"

#include "core/ParamConversion.h"
#include "core/ParamGroups.h"

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

bool isMomentaryButton(std::uint32_t id) noexcept
{
    switch (id) {
    case kRandomize:
    case kAutoGenerate:
    case kRandomizeForgeLayers:
    case kRandomizeSpatial:
    case kRandomizeReverb:
    case kRandomizeCloudEngine:
    case kRandomizeMotion:
    case kRandomizeForgeVoices:
    case kRandomizeVariation:
    case kRandomizeAmbience:
    case kRandomizeTrigger:
    case kRandomizeDozizOvada:
    case kRandomizeTimeSketcher:
    case kInputEQRandomize:
    case kRandomTransient:
    case kRandomPostEQ:
    case kRandomSoftDuck:
    case kRandomCompressor:
    case kReverbFast:
    case kPanAlignRandom:
    case kVoicesFXRandom: return true;
    default:
        return false;
    }
}

void EasyLayer::afterUserEdit(std::uint32_t id, double editedValue)
{
    adoptLoadedState();
    if (!std::isfinite(editedValue))
        return;
    const bool pressed = editedValue >= 0.5;
    if (id == kEasyMode)
        refreshMacroCache();
    if (indexIn(kEasyMacros, id) >= 0)
        applyEasyMacro(id, editedValue);
    if (!applyInterlocks(id, pressed, editedValue))
        return;
    if (pressed && isMomentaryButton(id)) {
        pressButton(id);
        host_.writeInOpenGesture(id, 0.0);
    }
}

// Returns false when the edit was refused and undone.
bool EasyLayer::applyInterlocks(std::uint32_t id, bool pressed, double editedValue)
{
    switch (id) {
    case kMorphVoxPreFX:   // "Morph Vox Pre FX" needs the Voices synth and the creative group
        if (pressed) {
            {
                const ScopedFlag allowed(voicesWritesAllowed_);
                write(kVoicesOn, 1.0);
            }
            if (!on(kDozizOvadaLock))
                write(kDozizOvadaOn, 1.0);
        }
        break;
    case kVoicesOn:   // "Voices On" needs the creative group
        if (pressed && !on(kDozizOvadaLock))
            write(kDozizOvadaOn, 1.0);
        break;
    case kVocalToDistortion:   // "Vocal To Distortion" needs the distortion and some send
        if (pressed) {
            const ScopedFlag allowed(voicesWritesAllowed_);
            write(kVoicesDistortionOn, 1.0);
            if (value(kDryInputDistortionSend) < 1e-4)
                write(kDryInputDistortionSend, 0.25);
        }
        break;
    case kSpatialOn:   // "Spatial On": while it is off, "Spatial remembered modules" keeps the four switches
        if (pressed) {
            if (spatialRemembered_) {
                const auto bits = static_cast<unsigned>(std::lround(plain(kSpatialRememberedModules)));
                for (unsigned bit = 0; bit < kSpatialModuleSwitches.size(); ++bit)
                    write(kSpatialModuleSwitches[bit], (bits >> bit) & 1u ? 1.0 : 0.0);
                spatialRemembered_ = false;
            }
        } else {
            if (!spatialRemembered_) {
                unsigned bits = 0;
                for (unsigned bit = 0; bit < kSpatialModuleSwitches.size(); ++bit)
                    bits |= on(kSpatialModuleSwitches[bit]) ? 1u << bit : 0u;
                writePlain(kSpatialRememberedModules, bits);
            }
            spatialRemembered_ = true;
            for (const std::uint32_t s : kSpatialModuleSwitches)
                write(s, 0.0);
        }
        break;
    case kMicroBlastMode:   // "Micro Blast Mode" and "Dead Space Mode" exclude each other
        if (pressed && on(kDeadSpaceMode))
            write(kDeadSpaceMode, 0.0);
        break;
    case kDeadSpaceMode:
        if (pressed && on(kMicroBlastMode))
            write(kMicroBlastMode, 0.0);
        break;
    case kAudioTriggerOn:   // "Audio Trigger On" is refused while "Lo-CPU" is on
        if (pressed && on(kLoCpu)) {
            host_.writeInOpenGesture(kAudioTriggerOn, 0.0);
            return false;
        }
        break;
    case kLoCpu:   // "Lo-CPU" releases the audio trigger and restores it afterwards
        // Turning it off sets the trigger to what was remembered, off included: a trigger
        // switched on meanwhile (by automation, which no interlock refuses) goes off again.
        if (pressed) {
            if (on(kAudioTriggerOn))
                write(kLoCpuTriggerRestore, 1.0);
            write(kAudioTriggerOn, 0.0);
        } else {
            write(kAudioTriggerOn, value(kLoCpuTriggerRestore));
            write(kLoCpuTriggerRestore, 0.0);
        }
        break;
    case kReverbATempoSync: {   // "Reverb A Tempo Sync" keeps the free pre-delay to come back to
        const double p = plain(kReverbPreDelay);
        if (pressed) {
            if (p >= 0.0) {
                writePlain(kReverbAFreePreDelay, p);
                writePlain(kReverbPreDelay, -3.0);
            }
        } else {
            writePlain(kReverbPreDelay, plain(kReverbAFreePreDelay));
        }
        break;
    }
    case kReverbPreDelay: {   // "Reverb PreDelay" sets the sync switch and the free time
        const double p = toPlain(id, editedValue);
        write(kReverbATempoSync, p < 0.0 ? 1.0 : 0.0);
        if (p >= 0.0)
            writePlain(kReverbAFreePreDelay, p);
        break;
    }
    default:
        break;
    }
    return true;
}

void EasyLayer::pressButton(std::uint32_t id)
{
    switch (id) {
    case kRandomize: randomizeAll(); break;
    case kAutoGenerate: autoGenerate(); break;
    case kRandomizeForgeLayers: randomizeForgeLayers(); break;
    case kRandomizeSpatial: randomizeSpatial(); break;
    case kRandomizeReverb: randomizeReverb(false); break;
    case kRandomizeCloudEngine: randomizeCloud(false); break;
    case kRandomizeMotion: randomizeMotion(); break;
    case kRandomizeForgeVoices: randomizeForgeVoices(true); break;
    case kRandomizeVariation: randomizeVariation(); break;
    case kRandomizeAmbience: randomizeAmbience(); break;
    case kRandomizeTimeSketcher: randomizeTimeSketcher(); break;
    case kInputEQRandomize: randomizeEq(0, false); break;
    case kRandomPostEQ:
        if (active(kPostEQOn, kPostEQLock))
            randomizeEq(1, false);
        break;
    case kRandomizeTrigger: randomizeTrigger(); break;
    case kRandomizeDozizOvada: randomizeDozizOvada(); break;
    case kRandomTransient: randomizeTransient(); break;
    case kRandomSoftDuck: randomizeSoftDuck(); break;
    case kRandomCompressor: randomizeCompressor(); break;
    case kPanAlignRandom: randomizePanAlign(); break;
    case kVoicesFXRandom: randomizeVoicesFx(); break;
    case kReverbFast: reverbFast(); break;
    default: break;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
