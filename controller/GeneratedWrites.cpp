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

constexpr bool within(std::uint32_t id, std::uint32_t first, std::uint32_t last) noexcept
{
    return id >= first && id <= last;
}

// Parameters a generated value may change only while their module is on and unlocked.
struct ModuleGate
{
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t onId;
    std::uint32_t lockId;
};

constexpr ModuleGate kModuleGates[] = {
    // input EQ cuts: "Source EQ -> Direct" / "Input EQ Lock"
    {kEQInLowCut, kEQInHighCut, kSourceEQToDirect, kInputEQLock},
    // finish reverb cuts and EQ: "Finish Reverb On" / "Reverb B Lock"
    {kReverbBLowCut, kReverbBEQ8k, kFinishReverbOn, kReverbBLock},
    // transient shaper: "Transient On" / "Transient Lock"
    {kTransientAttack, kTransientTone, kTransientOn, kTransientLock},
    {kTransientDepth, kTransientFocus, kTransientOn, kTransientLock},
    // wet-bus cuts and EQ: "Post EQ On" / "Post EQ Lock"
    {kWetBusLowCut, kWetBusEQ8kHz, kPostEQOn, kPostEQLock},
    {kPostEQSideGain1, kPostEQSideFrequency4, kPostEQOn, kPostEQLock},
    // self duck: "Self Duck On" / "Soft Duck Lock"
    {kSelfDuckAmount, kSelfDuckRelease, kSelfDuckOn, kSoftDuckLock},
    {kSoftDuckAttack, kSoftDuckAttack, kSelfDuckOn, kSoftDuckLock},
    // post compressor: "Post Comp On" / "Compressor Lock"
    {kPostCompModel, kPostCompRelease, kPostCompOn, kCompressorLock},
    {kWetCompressorInput, kWetCompressorInput, kPostCompOn, kCompressorLock},
    // The reverb panoramas, which every generated write puts at the centre, follow their
    // reverb's switch and lock like the rest of it.
    {kReverbAPanorama, kReverbAPanorama, kReverbOn, kReverbLock},
    {kReverbBPanorama, kReverbBPanorama, kFinishReverbOn, kReverbBLock},
};

// Protected by "Voices FX Lock".
bool isVoicesFxParam(std::uint32_t id) noexcept
{
    return within(id, kVoicesDistortionDrive, kVoicesOutput) || id == kVoicesSyncPhaseGuard ||
           within(id, kVoicesDistortionTwoStep, kVoicesDistortionOverride) || id == kVoicesTrackingCharacter ||
           id == kVoicesAutoTune || within(id, kVoicesDecay, kVoicesBassBodyFrequency) || id == kVoicesClipperDrive;
}

// Protected by "Comp2 Vocal Lock".
bool isComp2Param(std::uint32_t id) noexcept
{
    return within(id, kComp2VocalOn, kComp2Mix);
}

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
    return within(id, kForgeVoice1Pitch, kForgeVoice3Level) || within(id, kVoxVoice1Wave, kVoxVoice3Wave) ||
           within(id, kVoicesDistortionDrive, kVoices808BassOn) || id == kVoicesSyncPhaseGuard ||
           within(id, kVoicesDistortionTwoStep, kVoicesDistortionOverride) ||
           within(id, kMorphVoxPreFX, kVoicesAutoTune) || within(id, kVoicesDecay, kVoicesBassBodyFrequency) ||
           within(id, kVocalToDistortion, kVoicesFXRandom);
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
        if (within(id, gate.first, gate.last) && !active(gate.onId, gate.lockId))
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
