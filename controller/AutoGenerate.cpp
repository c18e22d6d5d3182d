// "Auto Generate": turns on every unlocked module and draws a complete new setting shaped
// by the Easy mode and algorithm, then blends it with the previous one by "Algorithm
// Amount" x "Random Amount".

#include "EasyLayer.h"

#include "core/ParamConversion.h"
#include "core/ParamGroups.h"
#include "core/ParamTable.h"

#include <initializer_list>

namespace radiruzadir::vadorudeda::vst3 {

// Runs the whole generation in a fixed order while the bulk flag is raised for its duration. It
// snapshots every state value first so the blend can pull back toward them. The blend amount is
// the product of the two normalized knobs: 0.5 × 0.8 = 0.4 keeps 40 % of each change. The five EQ
// types are randomized only after the blend, so their draws are not scaled back by it.
void EasyLayer::autoGenerate()
{
    const ScopedFlag bulk(bulkGenerate_);

    const auto before = snapshot();
    const double amount = value(kAlgorithmAmount) * value(kRandomAmount);
    const int n = easyAlgorithm();
    AutoGenerateStyle style{};
    style.micro = on(kMicroBlastMode);
    // Micro blast wins over dead space: with both modes on, dead is forced false and only the
    // micro shaping applies.
    style.dead = on(kDeadSpaceMode) && !style.micro;
    // The algorithm picks a base from 0.8 to 1.2 in steps of 0.08, repeating every six algorithms
    // (1 gives 0.8, 6 gives 1.2, 7 gives 0.8 again). The mode then scales it by 1.0 in dead space,
    // 0.2 in micro and 0.5 otherwise. Algorithm 3 in the normal mode gives (2 × 0.08 + 0.8) × 0.5
    // = 0.48.
    style.spread = (((n - 1) % 6) * 0.08 + 0.8) * (style.dead ? 1.0 : style.micro ? 0.2 : 0.5);

    generateMacros(style);
    generateSpatial(style);
    switchModulesOn();
    generateCreative();
    generateModulationAndDynamics();
    generateEqGains();
    generateReverbs(style);
    blendWithPrevious(before, amount);
    for (int type = 0; type < 5; ++type)
        randomizeEq(type, true);
}

// A locked module keeps whatever state it had, and nothing here ever switches a module off.
void EasyLayer::switchOnUnlocked(std::uint32_t id, std::uint32_t lock)
{
    if (!on(lock))
        write(id, 1.0);
}

void EasyLayer::generateMacros(const AutoGenerateStyle& style)
{
    // Easy mode with new macro positions.
    write(kEasyMode, 1.0);
    // In dead space each macro is a bare draw. Otherwise it is scaled and offset into a narrower
    // band, e.g. mass is 0.2 × draw + 0.32, so a draw of 0.5 gives 0.42.
    write(kEasyMass, style.dead ? draw() : 0.2 * draw() + 0.32);
    // Space also grows with spread: with spread 0.48 and a draw of 1.0 the normal mode gives 0.25
    // × 0.48 + 0.42 = 0.54.
    write(kEasySpace, style.dead ? draw() : 0.25 * style.spread * draw() + (style.micro ? 0.12 : 0.42));
    write(kEasyMotion, style.dead ? draw() : 0.25 * style.spread * draw() + 0.1);
    write(kSpectralColor, style.dead ? draw() : 0.2 * draw() + 0.4);
    write(kEasyChaos, style.dead ? draw() : 0.18 * style.spread * draw() + 0.04);
}

void EasyLayer::generateSpatial(const AutoGenerateStyle& style)
{
    // A locked spatial section returns before anything, including the pitch and mix draws below.
    if (on(kSpatialLock))
        return;
    write(kSpatialOn, 1.0);
    // The remembered-modules word is set to the full mask, so it matches the switches turned on
    // just above.
    spatialRemembered_ = false;
    for (const std::uint32_t id : kSpatialModuleSwitches)
        write(id, 1.0);
    writePlain(kSpatialRememberedModules, kAllSpatialModulesBits);
    randomizeSpatial();
    // The six pitch ranges scale with spread: spread 0.48 draws each in −0.96..0.96.
    for (const std::uint32_t id :
         {kMicroPitchL, kMicroPitchR, kClonePitchL, kClonePitchR, kScatterPitchL, kScatterPitchR})
        drawPlain(id, -2.0 * style.spread, 2.0 * style.spread);
    drawPlain(kStereoWidth, 82.0, 100.0);
    drawPlain(kMicroShiftDryWet, 12.0, 22.0);
    drawPlain(kCloneDryWet, 10.0, 20.0);
    drawPlain(kScatterDryWet, 10.0, 22.0);
    drawPlain(kWhisperDryWet, 8.0, 18.0);
    drawPlain(kHumanize, 2.0, 8.0);
    drawPlain(kDelayDrift, 0.1, 0.5);
    drawPlain(kPitchDrift, 0.0, 0.8);
}

void EasyLayer::switchModulesOn()
{
    switchOnUnlocked(kMotionOn, kMotionLock);
    switchOnUnlocked(kPanVariationOn, kMotionLock);
    switchOnUnlocked(kAmbienceOn, kAmbienceLock);
    // With LoCpu on, the audio trigger stays as it was, while the sidechain trigger under the same
    // lock still switches on.
    if (!on(kLoCpu))
        switchOnUnlocked(kAudioTriggerOn, kTriggerLock);
    switchOnUnlocked(kSidechain3DTriggerOn, kTriggerLock);
    switchOnUnlocked(kTransientOn, kTransientLock);
    switchOnUnlocked(kSourceEQToDirect, kInputEQLock);
    switchOnUnlocked(kPostEQOn, kPostEQLock);
    switchOnUnlocked(kSelfDuckOn, kSoftDuckLock);
    switchOnUnlocked(kPostCompOn, kCompressorLock);
    switchOnUnlocked(kReverbOn, kReverbLock);
    // The finish reverb and the Comp3 stage both follow the reverb B lock.
    switchOnUnlocked(kFinishReverbOn, kReverbBLock);
    switchOnUnlocked(kComp3ReverbABOn, kReverbBLock);
}

// The creative group. The Voices synth is one of its modules: it is switched on and
// its three voices set to an octave below, unison and an octave above like the others,
// so these writes are allowed through the guarded write.
void EasyLayer::generateCreative()
{
    // A locked group returns early, so even the group mix and spread draws at the end are skipped.
    if (on(kDozizOvadaLock))
        return;
    write(kDozizOvadaOn, 1.0);
    switchOnUnlocked(kCloudEngineOn, kCloudEngineLock);
    switchOnUnlocked(kSliceRepeatOn, kVariationLock);
    switchOnUnlocked(kTimeSketcherOn, kTimeSketcherLock);
    switchOnUnlocked(kTimeScatterType2On, kTimeSketcherLock);
    if (!on(kForgeVoicesLock)) {
        const ScopedFlag allowed(voicesWritesAllowed_);
        write(kVoicesOn, 1.0);
    }
    switchOnUnlocked(kForgeLayersOn, kForgeLayersLock);
    // The randomizers run before the fixed values below, so those values override whatever the
    // randomizers drew for the same parameters.
    randomizeCloud(true);
    randomizeVariation();
    randomizeForgeVoices(false);
    randomizeForgeLayers();
    if (!on(kCloudEngineLock)) {
        // Cloud fine and delay are pinned to 0 and only the mix is drawn.
        writePlain(kCloudFine, 0.0);
        writePlain(kCloudDelay, 0.0);
        drawPlain(kCloudMix, 15.0, 25.0);
    }
    if (!on(kVariationLock))
        drawPlain(kSliceMix, 12.0, 22.0);
    if (!on(kForgeVoicesLock)) {
        const ScopedFlag allowed(voicesWritesAllowed_);
        writePlain(kForgeVoice1Pitch, -12.0);
        writePlain(kForgeVoice1Detune, 0.0);
        writePlain(kForgeVoice2Pitch, 0.0);
        writePlain(kForgeVoice2Detune, 0.0);
        writePlain(kForgeVoice3Pitch, 12.0);
        writePlain(kForgeVoice3Detune, 0.0);
    }
    if (!on(kTimeSketcherLock)) {
        writePlain(kTimeSketcherPitch, 0.0);
        writePlain(kTimeSketcherPitchShift, 0.0);
        writePlain(kTimeSketcherDensityMod, 0.0);
        drawPlain(kTimeSketcherMix, 10.0, 20.0);
        drawPlain(kTimeSketcherFeedback, 5.0, 18.0);
        drawPlain(kTimeSketcherSpread, 65.0, 90.0);
        drawPlain(kTimeSketcherDelay, 5.0, 35.0);
        drawPlain(kTimeSketcherJitter, 2.0, 8.0);
        drawPlain(kTimeSketcherDensity, 25.0, 45.0);
    }
    // These two draws depend on no sub-lock, so they happen whenever the group lock is off.
    drawPlain(kDozizOvadaMix, 25.0, 40.0);
    drawPlain(kDozizOvadaSpread, 65.0, 90.0);
}

void EasyLayer::generateModulationAndDynamics()
{
    if (!on(kMotionLock)) {
        drawPlain(kMotionPanDryWet, 15.0, 30.0);
        drawPlain(kMotionPanDepth, 25.0, 45.0);
        drawPlain(kMotionPanRate, 0.08, 0.35);
        drawPlain(kTremoloDryWet, 3.0, 8.0);
        drawPlain(kTremoloDepth, 5.0, 12.0);
        // Motion gain is pinned to 0 while the other motion values are drawn.
        writePlain(kMotionGain, 0.0);
        drawPlain(kPanVariationDepth, 10.0, 25.0);
        drawPlain(kPanVariationFrequency, 0.08, 0.30);
        drawPlain(kAlignVariationDepth, 2.0, 8.0);
        drawPlain(kAlignVariationTimeMicro, 12.0, 40.0);
    }

    if (!on(kAmbienceLock)) {
        // The ambience randomizer runs first; the amount, gain, pre-delay and width written after
        // it replace its values.
        randomizeAmbience();
        drawPlain(kAmbience, 12.0, 25.0);
        writePlain(kAmbienceGain, 0.0);
        drawPlain(kAmbiencePreDelay, 1.0, 12.0);
        drawPlain(kAmbienceWidth, 70.0, 95.0);
    }

    if (!on(kTriggerLock)) {
        drawPlain(kEnvelopeAttack, 3.0, 12.0);
        drawPlain(kEnvelopeRelease, 60.0, 150.0);
        drawPlain(kEnvelopeAmount, 5.0, 15.0);
    }
    if (!on(kTransientLock)) {
        drawPlain(kTransientDepth, 8.0, 20.0);
        drawPlain(kTransientAttack, 2.0, 8.0);
    }
    if (!on(kSoftDuckLock))
        drawPlain(kSelfDuckAmount, 5.0, 12.0);
    if (!on(kCompressorLock)) {
        drawPlain(kPostCompRatio, 1.2, 1.8);
        drawPlain(kPostCompThreshold, -10.0, -5.0);
        // The wet compressor input is written as a fixed 1.0 plain value, not drawn.
        writePlain(kWetCompressorInput, 1.0);
    }
}

void EasyLayer::generateEqGains()
{
    // Input EQ common gains and both post EQ gain sets are each drawn within ±1.5.
    if (!on(kInputEQLock))
        for (const ParamId id : kInputEQCommonGains)
            drawPlain(id, -1.5, 1.5);
    if (!on(kPostEQLock))
    {
        for (const ParamId id : kWetBusEQGains)
            drawPlain(id, -1.5, 1.5);
        for (const ParamId id : kPostEQSideGains)
            drawPlain(id, -1.5, 1.5);
    }
}

void EasyLayer::generateReverbs(const AutoGenerateStyle& style)
{
    // The reverb randomizer is called whatever the locks; the fixed values and draws that follow
    // are applied only to the unlocked side.
    randomizeReverb(true);
    if (!on(kReverbLock)) {
        // Input 4.0 and output 2.0 here; these four gains are later blended from their defaults,
        // not from the snapshot.
        writePlain(kReverbAInputGain, 4.0);
        writePlain(kRevOutA, 2.0);
    }
    if (!on(kReverbBLock)) {
        writePlain(kReverbBInputGain, 4.0);
        writePlain(kRevOutB, 2.0);
    }
    if (!on(kReverbLock)) {
        drawPlain(kReverbDryWet, 38.0, 56.0);
        // The late tail's upper bound is 20 in dead space and 5 otherwise.
        drawPlain(kLateTailTime, 2.0, style.dead ? 20.0 : 5.0);
        drawPlain(kReverbWidth, 75.0, 100.0);
        // With tempo sync on, the pre-delay keeps its value untouched.
        if (!on(kReverbATempoSync))
            drawPlain(kReverbPreDelay, 2.0, 18.0);
        for (const ParamId id : kReverbEQGains)
            drawPlain(id, -2.0, 2.0);
    }
    if (!on(kReverbBLock)) {
        drawPlain(kFinishReverbMix, 35.0, 52.0);
        drawPlain(kFinishReverbWidth, 75.0, 100.0);
        drawPlain(kFinishReverbPreDelay, 2.0, 18.0);
        for (const ParamId id : kReverbBEQGains)
            drawPlain(id, -2.0, 2.0);
        drawPlain(kComp3Mix, 10.0, 25.0);
        drawPlain(kComp3Ratio, 1.4, 2.0);
        drawPlain(kComp3Threshold, -12.0, -6.0);
        drawPlain(kComp3Attack, 8.0, 20.0);
        drawPlain(kComp3Release, 120.0, 300.0);
    }
}

// Blend the new setting with the previous one: "amount" keeps that share of the
// change; times and pitches keep their new values unless the amount is 0. The reverb
// gains blend from their defaults.
void EasyLayer::blendWithPrevious(const std::array<double, kParamCount>& before, double amount)
{
    // The flag stays raised for the whole loop, so blended voice parameters are written too.
    const ScopedFlag allowed(voicesWritesAllowed_);
    for (std::size_t i = 0; i < before.size(); ++i) {
        const std::uint32_t id = kStateParamIds[i];
        // Toggles, momentary buttons and the remembered-modules bitfield keep their generated
        // values, since a fraction between on and off or between bit patterns is no valid value.
        if (findParamDesc(id).isToggle || isMomentaryButton(id) || id == kSpatialRememberedModules)
            continue;
        const bool gain = id == kReverbAInputGain || id == kRevOutA || id == kRevOutB || id == kReverbBInputGain;
        // For the four reverb gains the start point is their default plain value converted to
        // normalized, not the snapshot.
        const double from = gain ? toNormalized(id, defaultPlainValue(id)) : before[i];
        // A NaN amount also fails this test, so it too restores every blendable value. With amount
        // 0.25, a value that went from 0.2 to 0.6 ends at 0.2 + 0.4 × 0.25 = 0.3. Times and
        // pitches are not written, so they keep their new values.
        if (!(amount > 0.0))
            write(id, from);
        else if (!isSyncTimeParam(id) && !hasPitchTitle(id))
            write(id, from + (value(id) - from) * amount);
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
