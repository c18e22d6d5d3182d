// The five Easy macros: a move changes exactly the parameters of the active modules, each by
// its weight times the scaled change of the macro.
#include "EasyLayerFixture.h"

#include "core/ParamIds.h"

#include <map>
#include <set>

using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

using Weights = std::map<std::uint32_t, double>;

class EasyMacros : public EasyLayerFixture
{
protected:
    void SetUp() override
    {
        EasyLayerFixture::SetUp();
        easyMacrosStart();
    }

    static constexpr double kIntensity = 0.75 * 0.75;

    // Moves a macro by +0.2 (a change of 0.1 at the normal mode factor 0.5) and checks that
    // exactly the weighted parameters moved, each by its weight x 0.1.
    void expectMove(std::uint32_t macro, const Weights& weights)
    {
        easyMacrosStart();
        const auto before = values();
        edits.clear();
        edit(macro, 0.7);
        std::set<std::uint32_t> expected{macro};
        for (const auto& [id, w] : weights) {
            expected.insert(id);
            EXPECT_NEAR(value(id), 0.5 + w * 0.1, 1e-12) << "macro " << macro << " parameter " << id;
        }
        auto changed = changedSince(before);
        changed.erase(6032);   // follows a moved "Reverb PreDelay"
        EXPECT_EQ(changed, expected) << "macro " << macro;
        expectWellFormedGestures(macro);
    }
};

}   // namespace

TEST_F(EasyMacros, EachMacroMovesItsParametersByTheirWeights)
{
    expectMove(kEasyMass, {{kStereoWidth, 0.35}, {kHumanize, 0.35}, {kDelayDrift, 0.35}, {kAmbience, 0.5},
                           {kERLevel, 0.5}, {kTailLevel, 0.5}, {kReverbDensity, 0.5}, {kFinishReverbMix, 0.5},
                           {kMicroShiftDryWet, 0.5}, {kCloneDryWet, 0.5}, {kScatterDryWet, 0.45},
                           {kWhisperDryWet, 0.45}, {kDozizOvadaTexture, 0.5}, {kDozizOvadaDensity, 0.5},
                           {kCloudDensity, 0.6}, {kCloudGrainCount, 0.6}, {kCloudMix, 0.6}, {kForgeVoice1Level, 0.5},
                           {kForgeVoice2Level, 0.5}, {kForgeVoice3Level, 0.5}, {kForgeLayer1Level, 0.5},
                           {kForgeLayer2Level, 0.5}, {kForgeLayer3Level, 0.5}, {kDozizOvadaMix, 0.5}, {kSliceMix, 0.9},
                           {kSliceDensity, 0.5}, {kSliceLevel, 0.5}, {kTimeSketcherDensity, 0.5},
                           {kTimeSketcherLevel, 0.5}, {kTimeSketcherMix, 0.5}, {kTriggerSensitivity, 0.35},
                           {kEnvelopeAmount, 0.35}, {kTransientDepth, 0.35}, {kTransientDuration, 0.35},
                           {kSelfDuckAmount, 0.3}, {kPostCompRatio, 0.25}, {kPostCompThreshold, 0.25}});

    const double o = kIntensity;
    expectMove(kEasySpace, {{kStereoWidth, 0.6 * o}, {kHumanize, 0.2 * o}, {kDelayDrift, 0.15 * o},
                            {kMicroDelayL, 0.18 * o}, {kMicroDelayR, 0.22 * o}, {kCloneDelayL, 0.2 * o},
                            {kCloneDelayR, 0.25 * o}, {kScatterDelayL, 0.3 * o}, {kScatterDelayR, 0.35 * o},
                            {kWhisperDelayL, 0.2 * o}, {kWhisperDelayR, 0.25 * o}, {kTailFollow, 0.3 * o},
                            {kRoomSize, 0.55 * o}, {kEarlyTimeline, 0.55 * o}, {kReverbWidth, 0.55 * o},
                            {kLateTailTime, 0.55 * o}, {kReverbPreDelay, 0.05 * o}, {kEchoTime, 0.15 * o},
                            {kFinishReverbSize, 0.55 * o}, {kFinishReverbWidth, 0.55 * o},
                            {kFinishReverbPreDelay, 0.08 * o}, {kAmbienceWidth, 0.4 * o}, {kAmbienceDeep, 0.4 * o},
                            {kAmbiencePreDelay, 0.1 * o}, {kGranularStereo, 0.35 * o}, {kCloudJitter, 0.35 * o},
                            {kCloudDelay, 0.1 * o}, {kSliceDelay, 0.25}, {kSliceTime, 0.4}, {kTimeSketcherDelay, 0.25},
                            {kTimeSketcherSpread, 0.5}});
    EXPECT_NEAR(plain(kReverbAFreePreDelay), plain(kReverbPreDelay), 1e-6);

    expectMove(kEasyMotion, {{kMotionPanDepth, 0.4}, {kMotionPanRate, 0.4}, {kTremoloDepth, 0.4}, {kTremoloRate, 0.4},
                             {kTremoloStereoPhase, 0.3}, {kPanVariationDepth, 0.4}, {kPanVariationFrequency, 0.4},
                             {kSpatial3DRotation, 0.6}, {kDozizOvadaMovement, 0.4}, {kTailModulation, 0.4},
                             {kReverbModRate, 0.4}, {kFinishReverbModulation, 0.4}, {kSliceRate, 0.4},
                             {kTimeSketcherPeriodMod, 0.4}, {kTimeSketcherDensityMod, 0.4}, {kAlignVariationDepth, 0.4},
                             {kAlignVariationTimeMicro, 0.4}, {kAlignVariationTorque, 0.4}, {kTriggerSensitivity, 0.35},
                             {kEnvelopeAmount, 0.35}, {kTransientDepth, 0.35}, {kTransientDuration, 0.35}});

    const double t = 0.35 / 3.0;
    expectMove(kSpectralColor, {{kMicroCloneEQ250, -0.35}, {kMicroCloneEQ1kHz, -0.1}, {kMicroCloneEQ3p5kHz, 0.15},
                                {kMicroCloneEQ8kHz, 0.35}, {kInputEQMidSideCommon60Hz, -0.35},
                                {kInputEQMidSideCommon350Hz, -0.21}, {kInputEQMidSideCommon750Hz, -0.07},
                                {kInputEQMidSideCommon1p5kHz, 0.07}, {kInputEQMidSideCommon3p2kHz, 0.21},
                                {kInputEQMidSideCommon7kHz, 0.35}, {kWetBusEQ250, -0.35}, {kPostEQSideGain1, -0.35},
                                {kWetBusEQ1kHz, -t}, {kPostEQSideGain2, -t}, {kWetBusEQ3p5kHz, t},
                                {kPostEQSideGain3, t}, {kWetBusEQ8kHz, 0.35}, {kPostEQSideGain4, 0.35},
                                {kTailDamping, -0.4}, {kReverbEQ250, -0.25}, {kReverbEQ8k, 0.25},
                                {kFinishReverbDamping, -0.4}, {kReverbBEQ250, -0.25}, {kReverbBEQ8k, 0.25},
                                {kAmbienceDamping, -0.4}, {kDozizOvadaTone, 0.4}, {kVoicesDistortionDrive, 0.25},
                                {kVoicesDistortionIIDrive, 0.25}, {kVoices808BodyBoost, 0.25}});

    // "Easy Chaos" combines Space (scaled by 1.7 x "Random Amount") and Motion (1.4 x), and
    // the slice, sketcher, colour and dynamics groups; nothing of Mass's own or Colour's own.
    easyMacrosStart();
    edit(kEasyChaos, 0.7);
    const double chaosSpace = 1.7 * 0.5 * kIntensity;
    const double chaosMotion = 1.4 * 0.5;
    for (const auto& [id, w] : Weights{{kStereoWidth, 0.6 * chaosSpace}, {kRoomSize, 0.55 * chaosSpace},
                                       {kMotionPanDepth, 0.4 * chaosMotion}, {kSpatial3DRotation, 0.6 * chaosMotion},
                                       {kSliceMix, 0.5}, {kSliceDelay, 0.25}, {kSliceRate, 0.4}, {kDozizOvadaTone, 0.4},
                                       {kVoicesDistortionDrive, 0.25}, {kTriggerSensitivity, 0.35},
                                       {kPostCompRatio, 0.25}, {kAmbience, 0.0}, {kMicroCloneEQ250, 0.0}})
        EXPECT_NEAR(value(id), 0.5 + w * 0.1, 1e-12) << "Easy Chaos, parameter " << id;
}

TEST_F(EasyMacros, MovesFollowTheModeTheCacheAndTheLimits)
{
    // Easy Mode off: only the cache follows; back on, only the change from there applies.
    edit(kEasyMode, 0.0);
    edit(kEasyMass, 0.9);
    EXPECT_EQ(value(kStereoWidth), 0.5);
    edit(kEasyMode, 1.0);
    edit(kEasyMass, 0.8);
    EXPECT_NEAR(value(kStereoWidth), 0.5 - 0.35 * 0.05, 1e-12);

    // A move below 1e-9 does nothing; with "Algorithm Amount" at 0 nothing reaches the host.
    auto before = values();
    edit(kEasyMass, 0.8 + 5e-10);
    EXPECT_EQ(changedSince(before), (std::set<std::uint32_t>{kEasyMass}));
    set(kAlgorithmAmount, 0.0);
    before = values();
    edits.clear();
    edit(kEasyMass, 0.2);
    EXPECT_EQ(changedSince(before), (std::set<std::uint32_t>{kEasyMass}));
    EXPECT_EQ(edits.size(), 3u);
    set(kAlgorithmAmount, 1.0);

    // Micro Blast scales a move by 0.2 and Dead Space by 1 (instead of 0.5).
    set(kMicroBlastMode, 1.0);
    edit(kEasyMass, 0.4);
    EXPECT_NEAR(value(kStereoWidth), 0.4825 + 0.35 * 0.2 * 0.2, 1e-12);
    set(kMicroBlastMode, 0.0);
    set(kDeadSpaceMode, 1.0);
    edit(kEasyMass, 0.5);
    EXPECT_NEAR(value(kStereoWidth), 0.4965 + 0.35 * 0.1, 1e-12);
    set(kDeadSpaceMode, 0.0);

    // Values clamp at 1, and moving back does not restore what was clamped.
    set(kMicroShiftDryWet, 0.98);
    edit(kEasyMass, 1.0);
    EXPECT_EQ(value(kMicroShiftDryWet), 1.0);
    edit(kEasyMass, 0.5);
    EXPECT_NEAR(value(kMicroShiftDryWet), 1.0 - 0.5 * 0.25, 1e-12);

    // A synced delay is not moved; a free one is never pushed into the tempo steps.
    setPlain(kMicroDelayR, -2.0);
    set(kMicroDelayL, 0.77);
    const double synced = value(kMicroDelayR);
    edit(kEasySpace, 0.0);
    edit(kEasySpace, 1.0);
    EXPECT_EQ(value(kMicroDelayR), synced);
    EXPECT_LT(value(kMicroDelayL), kSyncSplit);
    EXPECT_GT(plain(kMicroDelayL), 100.0);
}

TEST_F(EasyMacros, VoicesParametersKeepTheirLocks)
{
    // "Voices FX Lock" protects the distortion and body values; the voice levels still move.
    set(kVoicesFXLock, 1.0);
    edit(kSpectralColor, 0.9);
    EXPECT_EQ(value(kVoicesDistortionDrive), 0.5);
    EXPECT_EQ(value(kVoicesDistortionIIDrive), 0.5);
    EXPECT_EQ(value(kVoices808BodyBoost), 0.5);
    EXPECT_NEAR(value(kDozizOvadaTone), 0.5 + 0.4 * 0.2, 1e-12);
    edits.clear();
    edit(kEasyMass, 0.9);
    EXPECT_NEAR(value(kForgeVoice1Level), 0.5 + 0.5 * 0.2, 1e-12);
    expectWellFormedGestures(87);

    // "Forge Voices Lock" keeps every Voices value where it is.
    set(kVoicesFXLock, 0.0);
    set(kForgeVoicesLock, 1.0);
    const auto before = values();
    edit(kEasyMass, 0.3);
    edit(kSpectralColor, 0.3);
    for (const std::uint32_t id : {kForgeVoice1Level, kForgeVoice2Level, kForgeVoice3Level, kVoicesDistortionDrive,
                                 kVoicesDistortionIIDrive, kVoices808BodyBoost})
        EXPECT_EQ(value(id), before[static_cast<std::size_t>(stateIndexOf(id))]) << id;
}
