// The guarded write of every value the controller's own logic produces, and the drawing
// helpers the randomisers build on.

#include "EasyLayer.h"

#include "core/ParamConversion.h"
#include "core/ParamGroups.h"
#include "core/ParamTable.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Parameters a generated value may change only while their module is on and unlocked.
constexpr ParamId kInputEQCuts[] = {kEQInLowCut, kEQInHighCut};
constexpr ParamId kReverbBFilters[] = {
    kReverbBLowCut, kReverbBHighCut, kReverbBEQ250, kReverbBEQ1k, kReverbBEQ3p5k, kReverbBEQ8k};
constexpr ParamId kTransientShape[] = {
    kTransientAttack, kTransientDuration, kTransientThreshold, kTransientTone, kTransientDepth, kTransientFocus};
constexpr ParamId kWetBusFilters[] = {
    kWetBusLowCut, kWetBusHighCut, kWetBusEQ250, kWetBusEQ1kHz, kWetBusEQ3p5kHz, kWetBusEQ8kHz, kPostEQSideGain1,
    kPostEQSideGain2, kPostEQSideGain3, kPostEQSideGain4, kPostEQMidFrequency1, kPostEQMidFrequency2,
    kPostEQMidFrequency3, kPostEQMidFrequency4, kPostEQSideFrequency1, kPostEQSideFrequency2, kPostEQSideFrequency3,
    kPostEQSideFrequency4};
constexpr ParamId kSelfDuckValues[] = {kSelfDuckAmount, kSelfDuckThreshold, kSelfDuckRelease, kSoftDuckAttack};
constexpr ParamId kPostCompValues[] = {
    kPostCompModel, kPostCompThreshold, kPostCompRatio, kPostCompAttack, kPostCompRelease, kWetCompressorInput};
constexpr ParamId kReverbAPan[] = {kReverbAPanorama};
constexpr ParamId kReverbBPan[] = {kReverbBPanorama};

struct ModuleGate
{
    std::span<const ParamId> ids;
    ParamId onId;
    ParamId lockId;
};

constexpr ModuleGate kModuleGates[] = {
    {kInputEQCuts, kSourceEQToDirect, kInputEQLock},
    {kReverbBFilters, kFinishReverbOn, kReverbBLock},
    {kTransientShape, kTransientOn, kTransientLock},
    {kWetBusFilters, kPostEQOn, kPostEQLock},
    {kSelfDuckValues, kSelfDuckOn, kSoftDuckLock},
    {kPostCompValues, kPostCompOn, kCompressorLock},
    // The reverb panoramas, which every generated write puts at the centre, follow their
    // reverb's switch and lock like the rest of it.
    {kReverbAPan, kReverbOn, kReverbLock},
    {kReverbBPan, kFinishReverbOn, kReverbBLock},
};

// Protected by "Voices FX Lock".
constexpr ParamId kVoicesFxValues[] = {
    kVoicesDistortionDrive, kVoicesDistortionAmount, kVoicesDistortionType, kVoices808SubFrequency,
    kVoices808SubBoost, kVoices808BodyBoost, kVoices808Harmonics, kVoicesAttack, kVoicesRelease, kVoicesOutput,
    kVoicesSyncPhaseGuard, kVoicesDistortionTwoStep, kVoicesDistortionIIType, kVoicesDistortionIIDrive,
    kVoicesDistortionIIAmount, kVoicesDistortionTone, kVoicesDistortionPhase, kVoicesDistortionOverride,
    kVoicesTrackingCharacter, kVoicesAutoTune, kVoicesDecay, kVoicesSustain, kVoicesBassBodyFrequency,
    kVoicesClipperDrive};

bool isVoicesFxParam(std::uint32_t id) noexcept
{
    return isIn(kVoicesFxValues, id);
}

// Protected by "Comp2 Vocal Lock".
constexpr ParamId kComp2Values[] = {
    kComp2VocalOn, kComp2SidechainEffect, kComp2Model, kComp2Threshold, kComp2Ratio, kComp2Attack, kComp2Release,
    kComp2Mix};

bool isComp2Param(std::uint32_t id) noexcept
{
    return isIn(kComp2Values, id);
}

// The Voices synth's parameters, which only its own handlers write.
constexpr ParamId kVoicesValues[] = {
    kForgeVoice1Pitch, kForgeVoice1Detune, kForgeVoice1LR, kForgeVoice1Delay, kForgeVoice1Level, kForgeVoice2Pitch,
    kForgeVoice2Detune, kForgeVoice2LR, kForgeVoice2Delay, kForgeVoice2Level, kForgeVoice3Pitch, kForgeVoice3Detune,
    kForgeVoice3LR, kForgeVoice3Delay, kForgeVoice3Level, kVoxVoice1Wave, kVoxVoice2Wave, kVoxVoice3Wave,
    kVoicesDistortionDrive, kVoicesDistortionAmount, kVoicesDistortionType, kVoices808SubFrequency,
    kVoices808SubBoost, kVoices808BodyBoost, kVoices808Harmonics, kVoicesAttack, kVoicesRelease, kVoicesOutput,
    kVoicesDistortionOn, kVoices808BassOn, kVoicesSyncPhaseGuard, kVoicesDistortionTwoStep, kVoicesDistortionIIType,
    kVoicesDistortionIIDrive, kVoicesDistortionIIAmount, kVoicesDistortionTone, kVoicesDistortionPhase,
    kVoicesDistortionOverride, kMorphVoxPreFX, kVocINHostAux2Source, kDryInputSend, kVoiceSynthFX,
    kVoicesTrackingCharacter, kVoicesAutoTune, kVoicesDecay, kVoicesSustain, kVoicesBassBodyFrequency,
    kVocalToDistortion, kDryInputDistortionSend, kVoicesClipperOn, kVoicesClipperDrive, kVoicesFXLock,
    kVoicesFXRandom};

}   // namespace

bool isFilterCutParam(std::uint32_t id) noexcept
{
    switch (id) {
    case kMicroCloneLowCut:
    case kMicroCloneHighCut:
    case kWetBusLowCut:
    case kWetBusHighCut:
    case kReverbLowCut:
    case kReverbHighCut:
    case kEQInLowCut:
    case kEQInHighCut:
    case kReverbBLowCut:
    case kReverbBHighCut: return true;
    default:
        return false;
    }
}

bool isVoicesParam(std::uint32_t id) noexcept
{
    return isIn(kVoicesValues, id);
}

void EasyLayer::applyGeneratedValue(std::uint32_t id, double x)
{
    adoptLoadedState();
    if (!passesGuards(id, x))
        return;
    // A value the parameter already holds is not sent again: the host would record a
    // gesture (an automation pass in touch mode) for nothing.
    if (x != value(id))
        host_.writeWithGesture(id, x);
    // The pre-delay's tempo-sync switch and free time follow a generated pre-delay.
    if (id == kReverbPreDelay) {
        const double p = toPlain(id, x);
        applyGeneratedValue(kReverbATempoSync, p < 0.0 ? 1.0 : 0.0);
        if (p >= 0.0)
            applyGeneratedValue(kReverbAFreePreDelay, toNormalized(kReverbAFreePreDelay, p));
    }
}

// The checks of the guarded write in their order; x is limited where a safe range applies.
bool EasyLayer::passesGuards(std::uint32_t id, double& x)
{
    if (stateIndexOf(id) < 0 || isOversamplingParam(id))
        return false;
    if (bulkGenerate_ && isFilterCutParam(id))
        return false;
    if ((isVoicesParam(id) || id == kVoicesOn) && !voicesWritesAllowed_)
        return false;
    if (!std::isfinite(x))
        return false;
    x = std::clamp(x, 0.0, 1.0);
    if (const int macro = indexIn(kEasyMacros, id); macro >= 0)
        macroCache_[static_cast<std::size_t>(macro)] = x;   // even when a later check skips the write
    if ((isVoicesFxParam(id) && on(kVoicesFXLock)) || (isComp2Param(id) && on(kComp2VocalLock)))
        return false;
    for (const ModuleGate& gate : kModuleGates)
        if (isIn(gate.ids, id) && !active(gate.onId, gate.lockId))
            return false;

    if (bulkGenerate_) {
        switch (id) {
        case kSelfDuckAmount:
            x = std::min(x, toNormalized(kSelfDuckAmount, 18.0));
            break;   // "Self Duck Amount" at most 18 %
        case kSelfDuckThreshold:
            x = std::max(x, toNormalized(kSelfDuckThreshold, -22.0));
            break;   // "Self Duck Threshold" from -22 dB
        case kPostCompRatio:
            x = std::min(x, toNormalized(kPostCompRatio, 1.8));
            break;   // "Post Comp Ratio" at most 1.8
        case kPostCompThreshold:
            x = std::max(x, toNormalized(kPostCompThreshold, -10.0));
            break;   // "Post Comp Threshold" from -10 dB
        case kWetCompressorInput:
            x = std::clamp(x, toNormalized(kWetCompressorInput, 0.0), toNormalized(kWetCompressorInput, 2.0));
            break;
        default: break;
        }
    }

    // The reverb input and output gains, always within their safe ranges.
    const auto reverbGain = [&](std::uint32_t onId, std::uint32_t lockId, double lowDb, double highDb) {
        if (!active(onId, lockId))
            return false;
        x = std::clamp(x, toNormalized(id, lowDb), toNormalized(id, highDb));
        return true;
    };
    switch (id) {
    case kReverbAInputGain:
        return reverbGain(kReverbOn, kReverbLock, reverbGainMode_ ? 4.0 : 1.0, reverbGainMode_ ? 6.0 : 4.0);
    case kRevOutA: return reverbGain(kReverbOn, kReverbLock, reverbGainMode_ ? 2.0 : 0.0, reverbGainMode_ ? 4.0 : 2.0);
    case kReverbBInputGain:
        return reverbGain(kFinishReverbOn, kReverbBLock, reverbGainMode_ ? 4.0 : 1.0, reverbGainMode_ ? 6.0 : 4.0);
    case kRevOutB:
        return reverbGain(kFinishReverbOn, kReverbBLock, reverbGainMode_ ? 2.0 : 0.0, reverbGainMode_ ? 4.0 : 2.0);
    // The two reverb panoramas and the alignment shift are always generated at their
    // centre; the shift belongs to the motion module and keeps still while it is locked.
    case kAlignVariationShifting:
        if (on(kMotionLock))
            return false;
        x = toNormalized(id, 0.0);
        return true;
    case kReverbAPanorama:
    case kReverbBPanorama: x = toNormalized(id, 0.0); return true;
    default: return true;
    }
}

// ---------------------------------------------------------------------------------
// Drawing helpers

double EasyLayer::keepFreeTime(double normalized) noexcept
{
    return std::min(normalized, std::nextafter(kSyncSplit, 0.0));
}

void EasyLayer::writePlain(std::uint32_t id, double plainValue)
{
    write(id, toNormalized(id, plainValue));
}

void EasyLayer::drawPlain(std::uint32_t id, double lo, double hi)
{
    const double u = draw();
    writePlain(id, lo + u * (hi - lo));
}

void EasyLayer::drawScaled(std::uint32_t id, double a, double b)
{
    write(id, b + a * draw());
}

void EasyLayer::writeSyncStep(std::uint32_t id, double u)
{
    writePlain(id, -(std::min(std::trunc(5.0 * u), 4.0) + 3.0));
}

void EasyLayer::writeTime(std::uint32_t id, double u, double freeNormalized)
{
    if (plain(id) < 0.0)
        writeSyncStep(id, u);
    else
        write(id, keepFreeTime(freeNormalized));
}

void EasyLayer::run(std::span<const DrawSpec> draws)
{
    for (const DrawSpec& d : draws) {
        switch (d.kind) {
        case Draw::Scaled: drawScaled(d.id, d.a, d.b); break;
        case Draw::Plain: drawPlain(d.id, d.a, d.b); break;
        case Draw::Time: {
            const double u = draw();
            writeTime(d.id, u, d.b + d.a * u);
            break;
        }
        case Draw::PlainTime: {
            const double u = draw();
            writeTime(d.id, u, toNormalized(d.id, d.a + u * (d.b - d.a)));
            break;
        }
        case Draw::Flag: writePlain(d.id, draw() > d.a ? 1.0 : 0.0); break;
        case Draw::Steps: writePlain(d.id, std::floor(d.a * draw()) + d.b); break;
        }
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
