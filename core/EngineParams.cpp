#include "EngineParams.h"

#include "ParamIds.h"
#include "ParamTable.h"
#include "dsp/DspMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// How a plain value becomes the content of its field.
enum class StoreRule : std::uint8_t {
    None,             // the ID has no field
    Plain,            // float: the value unchanged
    Percent,          // float: value / 100
    PercentSingle,    // float: value x 0.01f (differs from the division in the last bit)
    PercentClamped,   // float: value clamped to 0..100, x 0.01f
    Toggle,           // bool: value >= 0.5
    Factor,           // int32: oversampling factor 1, 2, 4 or 8
    RoundClamp,       // int32: nearest integer (halves away from zero), clamped to low..high
    Round,            // int32: nearest integer, not clamped
    Truncate,         // int32: truncated toward zero, not clamped
    SliceRepeat,      // float: (value - 1) / 15 clamped to 0..1
    Direction,        // float: nearest integer clamped to 1..3, stored as -1, 0 or +1
};

struct FieldTarget
{
    std::uint32_t id = 0;
    std::uint16_t offset = 0;
    StoreRule rule = StoreRule::None;
    std::int16_t low = 0;
    std::int16_t high = 0;
};

#define FIELD(member) static_cast<std::uint16_t>(offsetof(EngineParams, member))

// Every parameter-backed field, in record order.
constexpr FieldTarget kFieldTargets[] = {
    {kWetMix, FIELD(wetMix), StoreRule::Percent},
    {kWetOutput, FIELD(wetOutput), StoreRule::Plain},
    {kDryMix, FIELD(dryMix), StoreRule::Percent},
    {kMicroShiftDryWet, FIELD(microShiftDryWet), StoreRule::Percent},
    {kCloneDryWet, FIELD(cloneDryWet), StoreRule::Percent},
    {kScatterDryWet, FIELD(scatterDryWet), StoreRule::Percent},
    {kWhisperDryWet, FIELD(whisperDryWet), StoreRule::Percent},
    {kForgeLayersOn, FIELD(forgeLayersOn), StoreRule::Toggle},
    {kLowLatencyMode, FIELD(lowLatencyMode), StoreRule::Toggle},
    {kLoCpu, FIELD(loCpu), StoreRule::Toggle},
    {kOSGlobal, FIELD(osGlobal), StoreRule::Factor},
    {kOSSat, FIELD(osSat), StoreRule::Factor},
    {kAutoPhaseAlign, FIELD(autoPhaseAlign), StoreRule::Toggle},
    {kPhaseFine, FIELD(phaseFine), StoreRule::Plain},
    {kEasyAlgorithm, FIELD(easyAlgorithm), StoreRule::RoundClamp, 1, 48},
    {kRandomAmount, FIELD(randomAmount), StoreRule::Percent},
    {kDeadSpaceMode, FIELD(deadSpaceMode), StoreRule::Toggle},
    {kMicroBlastMode, FIELD(microBlastMode), StoreRule::Toggle},
    {kReverbAPanorama, FIELD(reverbAPanorama), StoreRule::PercentSingle},
    {kReverbBPanorama, FIELD(reverbBPanorama), StoreRule::PercentSingle},
    {kReverbATempoSync, FIELD(reverbATempoSync), StoreRule::Toggle},
    {kReverbAFreePreDelay, FIELD(reverbAFreePreDelay), StoreRule::Plain},
    {kMotionOn, FIELD(motionOn), StoreRule::Toggle},
    {kMotionDryWetIn, FIELD(motionDryWetIn), StoreRule::Toggle},
    {kAmbienceOn, FIELD(ambienceOn), StoreRule::Toggle},
    {kAmbienceDryWetIn, FIELD(ambienceDryWetIn), StoreRule::Toggle},
    {kMicroOn, FIELD(microOn), StoreRule::Toggle},
    {kCloneOn, FIELD(cloneOn), StoreRule::Toggle},
    {kSpatial3DRotation, FIELD(spatial3dRotation), StoreRule::Plain},
    {kScatterOn, FIELD(scatterOn), StoreRule::Toggle},
    {kWhisperOn, FIELD(whisperOn), StoreRule::Toggle},
    {kSpatialOn, FIELD(spatialOn), StoreRule::Toggle},
    {kMicroDelayL, FIELD(microDelayL), StoreRule::Plain},
    {kMicroDelayR, FIELD(microDelayR), StoreRule::Plain},
    {kMicroPitchL, FIELD(microPitchL), StoreRule::Plain},
    {kMicroPitchR, FIELD(microPitchR), StoreRule::Plain},
    {kMicroLevelL, FIELD(microLevelL), StoreRule::Percent},
    {kMicroLevelR, FIELD(microLevelR), StoreRule::Percent},
    {kCloneDelayL, FIELD(cloneDelayL), StoreRule::Plain},
    {kCloneDelayR, FIELD(cloneDelayR), StoreRule::Plain},
    {kClonePitchL, FIELD(clonePitchL), StoreRule::Plain},
    {kClonePitchR, FIELD(clonePitchR), StoreRule::Plain},
    {kScatterDelayL, FIELD(scatterDelayL), StoreRule::Plain},
    {kScatterDelayR, FIELD(scatterDelayR), StoreRule::Plain},
    {kScatterPitchL, FIELD(scatterPitchL), StoreRule::Plain},
    {kScatterPitchR, FIELD(scatterPitchR), StoreRule::Plain},
    {kReflectionDecay, FIELD(reflectionDecay), StoreRule::Percent},
    {kWhisperDelayL, FIELD(whisperDelayL), StoreRule::Plain},
    {kWhisperDelayR, FIELD(whisperDelayR), StoreRule::Plain},
    {kWhisperPitchL, FIELD(whisperPitchL), StoreRule::Plain},
    {kWhisperPitchR, FIELD(whisperPitchR), StoreRule::Plain},
    {kWhisperBreath, FIELD(whisperBreath), StoreRule::Percent},
    {kWhisperDuck, FIELD(whisperDuck), StoreRule::Percent},
    {kTailFollow, FIELD(tailFollow), StoreRule::Percent},
    {kConsonants, FIELD(consonants), StoreRule::Percent},
    {kWhisperDecay, FIELD(whisperDecay), StoreRule::Plain},
    {kWhisperRelease, FIELD(whisperRelease), StoreRule::Plain},
    {kWhisperAlgorithm, FIELD(whisperAlgorithm), StoreRule::RoundClamp, 1, 10},
    {kAmbienceL, FIELD(ambienceL), StoreRule::Percent},
    {kAmbienceR, FIELD(ambienceR), StoreRule::Percent},
    {kAmbiencePreDelay, FIELD(ambiencePreDelay), StoreRule::Plain},
    {kAmbienceDamping, FIELD(ambienceDamping), StoreRule::Percent},
    {kAmbienceCrossfeed, FIELD(ambienceCrossfeed), StoreRule::Percent},
    {kAmbienceERBalance, FIELD(ambienceErBalance), StoreRule::Percent},
    {kAmbienceDelay, FIELD(ambienceDelay), StoreRule::Plain},
    {kAmbienceWidth, FIELD(ambienceWidth), StoreRule::Percent},
    {kAmbience, FIELD(ambienceAmount), StoreRule::Percent},
    {kAmbienceGain, FIELD(ambienceGain), StoreRule::Plain},
    {kAmbienceDeep, FIELD(ambienceDeep), StoreRule::Percent},
    {kAmbienceAlgorithm, FIELD(ambienceAlgorithm), StoreRule::RoundClamp, 1, 20},
    {kForgeLayer1Detune, FIELD(forgeLayerDetune[0]), StoreRule::Plain},
    {kForgeLayer2Detune, FIELD(forgeLayerDetune[1]), StoreRule::Plain},
    {kForgeLayer3Detune, FIELD(forgeLayerDetune[2]), StoreRule::Plain},
    {kForgeLayer1Delay, FIELD(forgeLayerDelay[0]), StoreRule::Plain},
    {kForgeLayer2Delay, FIELD(forgeLayerDelay[1]), StoreRule::Plain},
    {kForgeLayer3Delay, FIELD(forgeLayerDelay[2]), StoreRule::Plain},
    {kForgeLayer1Level, FIELD(forgeLayerLevel[0]), StoreRule::Percent},
    {kForgeLayer2Level, FIELD(forgeLayerLevel[1]), StoreRule::Percent},
    {kForgeLayer3Level, FIELD(forgeLayerLevel[2]), StoreRule::Percent},
    {kVoicesOn, FIELD(voicesOn), StoreRule::Toggle},
    {kMorphVoxPreFX, FIELD(morphVoxPreFx), StoreRule::Toggle},
    {kVocalToDistortion, FIELD(vocalToDistortion), StoreRule::Toggle},
    {kVoicesClipperOn, FIELD(voicesClipperOn), StoreRule::Toggle},
    {kDryInputDistortionSend, FIELD(dryInputDistortionSend), StoreRule::Percent},
    {kVoicesClipperDrive, FIELD(voicesClipperDrive), StoreRule::Plain},
    {kVocINHostAux2Source, FIELD(vocInHostAux2Source), StoreRule::Round},
    {kVoicesTrackingCharacter, FIELD(voicesTrackingCharacter), StoreRule::Round},
    {kDryInputSend, FIELD(dryInputSend), StoreRule::Percent},
    {kVoiceSynthFX, FIELD(voiceSynthFx), StoreRule::Percent},
    {kVoicesAutoTune, FIELD(voicesAutoTune), StoreRule::Percent},
    {kSynthAutoTunePitch, FIELD(synthAutoTunePitch), StoreRule::Plain},
    {kSynthAutoTuneReaction, FIELD(synthAutoTuneReaction), StoreRule::Plain},
    {kLayersFormant, FIELD(layersFormant), StoreRule::Plain},
    {kLayersFormantThroat, FIELD(layersFormantThroat), StoreRule::Percent},
    {kLayersFormantVowel, FIELD(layersFormantVowel), StoreRule::Percent},
    {kVocSendVoices, FIELD(vocSendVoices), StoreRule::Percent},
    {kVocSendLayers, FIELD(vocSendLayers), StoreRule::Percent},
    {kLayersTuneBypass, FIELD(layersTuneBypass), StoreRule::Toggle},
    {kVoiceLayersFX, FIELD(voiceLayersFx), StoreRule::Percent},
    {kUnisonV117SignalPath, FIELD(unisonV117SignalPath), StoreRule::Toggle},
    {kVoicesV117SidechainOn, FIELD(voicesV117SidechainOn), StoreRule::Toggle},
    {kVoicesV117LimiterOn, FIELD(voicesV117LimiterOn), StoreRule::Toggle},
    {kVoicesV117SidechainDepth, FIELD(voicesV117SidechainDepth), StoreRule::PercentClamped},
    {kVoicesV117LimiterCeiling, FIELD(voicesV117LimiterCeiling), StoreRule::Plain},
    {kVoxVoice1Wave, FIELD(voxVoice1Wave), StoreRule::RoundClamp, 0, 29},
    {kVoxVoice2Wave, FIELD(voxVoice2Wave), StoreRule::RoundClamp, 0, 29},
    {kVoxVoice3Wave, FIELD(voxVoice3Wave), StoreRule::RoundClamp, 0, 29},
    {kVoicesSyncPhaseGuard, FIELD(voicesSyncPhaseGuard), StoreRule::Percent},
    {kVoicesDistortionOn, FIELD(voicesDistortionOn), StoreRule::Toggle},
    {kVoices808BassOn, FIELD(voices808BassOn), StoreRule::Toggle},
    {kVoicesDistortionDrive, FIELD(voicesDistortionDrive), StoreRule::Plain},
    {kVoicesDistortionAmount, FIELD(voicesDistortionAmount), StoreRule::Percent},
    {kVoicesDistortionType, FIELD(voicesDistortionType), StoreRule::RoundClamp, 0, 11},
    {kVoicesDistortionIIType, FIELD(voicesDistortion2Type), StoreRule::RoundClamp, 0, 11},
    {kVoicesDistortionTone, FIELD(voicesDistortionTone), StoreRule::Plain},
    {kVoicesDistortionPhase, FIELD(voicesDistortionPhase), StoreRule::PercentSingle},
    {kVoicesDistortionOverride, FIELD(voicesDistortionOverride), StoreRule::PercentSingle},
    {kVoicesDistortionTwoStep, FIELD(voicesDistortionTwoStep), StoreRule::PercentSingle},
    {kVoicesDistortionIIDrive, FIELD(voicesDistortion2Drive), StoreRule::Plain},
    {kVoicesDistortionIIAmount, FIELD(voicesDistortion2Amount), StoreRule::PercentSingle},
    {kVoices808SubFrequency, FIELD(voices808SubFrequency), StoreRule::Plain},
    {kVoices808SubBoost, FIELD(voices808SubBoost), StoreRule::Plain},
    {kVoices808BodyBoost, FIELD(voices808BodyBoost), StoreRule::Plain},
    {kVoices808Harmonics, FIELD(voices808Harmonics), StoreRule::Percent},
    {kVoicesAttack, FIELD(voicesAttack), StoreRule::Plain},
    {kVoicesRelease, FIELD(voicesRelease), StoreRule::Plain},
    {kVoicesOutput, FIELD(voicesOutput), StoreRule::Plain},
    {kVoicesDecay, FIELD(voicesDecay), StoreRule::Plain},
    {kVoicesSustain, FIELD(voicesSustain), StoreRule::Percent},
    {kVoicesBassBodyFrequency, FIELD(voicesBassBodyFrequency), StoreRule::Plain},
    {kForgeVoice1Pitch, FIELD(forgeVoice1Pitch), StoreRule::Plain},
    {kForgeVoice2Pitch, FIELD(forgeVoice2Pitch), StoreRule::Plain},
    {kForgeVoice3Pitch, FIELD(forgeVoice3Pitch), StoreRule::Plain},
    {kForgeVoice1Detune, FIELD(forgeVoice1Detune), StoreRule::Plain},
    {kForgeVoice2Detune, FIELD(forgeVoice2Detune), StoreRule::Plain},
    {kForgeVoice3Detune, FIELD(forgeVoice3Detune), StoreRule::Plain},
    {kForgeVoice1Delay, FIELD(forgeVoice1Delay), StoreRule::Plain},
    {kForgeVoice2Delay, FIELD(forgeVoice2Delay), StoreRule::Plain},
    {kForgeVoice3Delay, FIELD(forgeVoice3Delay), StoreRule::Plain},
    {kForgeVoice1Level, FIELD(forgeVoice1Level), StoreRule::Percent},
    {kForgeVoice2Level, FIELD(forgeVoice2Level), StoreRule::Percent},
    {kForgeVoice3Level, FIELD(forgeVoice3Level), StoreRule::Percent},
    {kCloudEngineOn, FIELD(cloudEngineOn), StoreRule::Toggle},
    {kCloudMix, FIELD(cloudMix), StoreRule::Percent},
    {kCloudGrainSize, FIELD(cloudGrainSize), StoreRule::Plain},
    {kCloudDensity, FIELD(cloudDensity), StoreRule::Percent},
    {kGranularAttackTime, FIELD(granularAttackTime), StoreRule::Plain},
    {kCloudHold, FIELD(cloudHold), StoreRule::Percent},
    {kCloudDecay, FIELD(cloudDecay), StoreRule::Percent},
    {kCloudStart, FIELD(cloudStart), StoreRule::Percent},
    {kCloudJitter, FIELD(cloudJitter), StoreRule::Percent},
    {kCloudSpray, FIELD(cloudSpray), StoreRule::Percent},
    {kCloudPitch, FIELD(cloudPitch), StoreRule::Plain},
    {kGranularDirection, FIELD(granularDirection), StoreRule::Percent},
    {kGranularStereo, FIELD(granularStereo), StoreRule::Percent},
    {kCloudInputFollow, FIELD(cloudInputFollow), StoreRule::Percent},
    {kCloudRate, FIELD(cloudRate), StoreRule::Plain},
    {kCloudGrainCount, FIELD(cloudGrainCount), StoreRule::RoundClamp, 1, 36},
    {kSliceRepeatOn, FIELD(sliceRepeatOn), StoreRule::Toggle},
    {kTimeSketcherOn, FIELD(timeSketcherOn), StoreRule::Toggle},
    {kPostEQOn, FIELD(postEqOn), StoreRule::Toggle},
    {kSoftDuckAttack, FIELD(softDuckAttack), StoreRule::Plain},
    {kPostEQSideGain1, FIELD(postEqSideGain1), StoreRule::Plain},
    {kPostEQSideGain2, FIELD(postEqSideGain2), StoreRule::Plain},
    {kPostEQSideGain3, FIELD(postEqSideGain3), StoreRule::Plain},
    {kPostEQSideGain4, FIELD(postEqSideGain4), StoreRule::Plain},
    {kPostEQMidFrequency1, FIELD(postEqMidFrequency1), StoreRule::Plain},
    {kPostEQMidFrequency2, FIELD(postEqMidFrequency2), StoreRule::Plain},
    {kPostEQMidFrequency3, FIELD(postEqMidFrequency3), StoreRule::Plain},
    {kPostEQMidFrequency4, FIELD(postEqMidFrequency4), StoreRule::Plain},
    {kPostEQSideFrequency1, FIELD(postEqSideFrequency1), StoreRule::Plain},
    {kPostEQSideFrequency2, FIELD(postEqSideFrequency2), StoreRule::Plain},
    {kPostEQSideFrequency3, FIELD(postEqSideFrequency3), StoreRule::Plain},
    {kPostEQSideFrequency4, FIELD(postEqSideFrequency4), StoreRule::Plain},
    {kDozizOvadaOn, FIELD(dozizOvadaOn), StoreRule::Toggle},
    {kDozizOvadaTexture, FIELD(dozizOvadaTexture), StoreRule::Percent},
    {kDozizOvadaDensity, FIELD(dozizOvadaDensity), StoreRule::Percent},
    {kDozizOvadaTone, FIELD(dozizOvadaTone), StoreRule::Percent},
    {kDozizOvadaSpread, FIELD(dozizOvadaSpread), StoreRule::Percent},
    {kDozizOvadaMovement, FIELD(dozizOvadaMovement), StoreRule::Percent},
    {kDozizOvadaMix, FIELD(dozizOvadaMix), StoreRule::Percent},
    {kDozizOvadaInputGain, FIELD(dozizOvadaInputGain), StoreRule::Plain},
    {kSliceTempoSync, FIELD(sliceTempoSync), StoreRule::Toggle},
    {kTimeScatterType2On, FIELD(timeScatterType2On), StoreRule::Toggle},
    {kCloudDelay, FIELD(cloudDelay), StoreRule::Plain},
    {kCloudTime, FIELD(cloudTime), StoreRule::Plain},
    {kCloudLevel, FIELD(cloudLevel), StoreRule::Percent},
    {kCloudReverse, FIELD(cloudReverse), StoreRule::Toggle},
    {kCloudPan, FIELD(cloudPan), StoreRule::Percent},
    {kCloudFeedback, FIELD(cloudFeedback), StoreRule::Percent},
    {kCloudWindow, FIELD(cloudWindow), StoreRule::RoundClamp, 1, 4},
    {kCloudEnd, FIELD(cloudEnd), StoreRule::Percent},
    {kCloudShift, FIELD(cloudShift), StoreRule::Plain},
    {kCloudStereo, FIELD(cloudStereo), StoreRule::Percent},
    {kCloudHistoryFreeze, FIELD(cloudHistoryFreeze), StoreRule::Toggle},
    {kCloudQuality, FIELD(cloudQuality), StoreRule::RoundClamp, 0, 2},
    {kCloudFine, FIELD(cloudFine), StoreRule::Plain},
    {kCloudDiffusion, FIELD(cloudDiffusion), StoreRule::Percent},
    {kCloudFeedbackBrightness, FIELD(cloudFeedbackBrightness), StoreRule::Percent},
    {kCloudLayer1Pitch, FIELD(cloudLayer1Pitch), StoreRule::Plain},
    {kCloudLayer2Pitch, FIELD(cloudLayer2Pitch), StoreRule::Plain},
    {kCloudLayer3Pitch, FIELD(cloudLayer3Pitch), StoreRule::Plain},
    {kCloudLayer1Level, FIELD(cloudLayer1Level), StoreRule::Percent},
    {kCloudLayer2Level, FIELD(cloudLayer2Level), StoreRule::Percent},
    {kCloudLayer3Level, FIELD(cloudLayer3Level), StoreRule::Percent},
    {kCloudLayer1Direction, FIELD(cloudLayer1Direction), StoreRule::RoundClamp, 0, 5},
    {kCloudLayer2Direction, FIELD(cloudLayer2Direction), StoreRule::RoundClamp, 0, 5},
    {kCloudLayer3Direction, FIELD(cloudLayer3Direction), StoreRule::RoundClamp, 0, 5},
    {kSliceDirection, FIELD(sliceDirection), StoreRule::Percent},
    {kSliceLength, FIELD(sliceLength), StoreRule::Plain},
    {kSliceRepeat, FIELD(sliceRepeat), StoreRule::SliceRepeat},
    {kSliceDelay, FIELD(sliceDelay), StoreRule::Plain},
    {kSliceDensity, FIELD(sliceDensity), StoreRule::Percent},
    {kSlicePitch, FIELD(slicePitch), StoreRule::Plain},
    {kSliceGrainSize, FIELD(sliceGrainSize), StoreRule::Plain},
    {kSliceLevel, FIELD(sliceLevel), StoreRule::Percent},
    {kSliceTime, FIELD(sliceTime), StoreRule::Plain},
    {kSliceDecay, FIELD(sliceDecay), StoreRule::Percent},
    {kSliceRate, FIELD(sliceRate), StoreRule::Plain},
    {kSliceScatter, FIELD(sliceScatter), StoreRule::Percent},
    {kSliceStart, FIELD(sliceStart), StoreRule::Percent},
    {kSliceEnd, FIELD(sliceEnd), StoreRule::Percent},
    {kSliceReverse, FIELD(sliceReverse), StoreRule::Toggle},
    {kSliceMix, FIELD(sliceMix), StoreRule::Percent},
    {kSliceFeedback, FIELD(sliceFeedback), StoreRule::Percent},
    {kSlicePan, FIELD(slicePan), StoreRule::Percent},
    {kSliceOffset, FIELD(sliceOffset), StoreRule::Plain},
    {kSliceHold, FIELD(sliceHold), StoreRule::Plain},
    {kSliceRepeatPitchFine, FIELD(sliceRepeatPitchFine), StoreRule::Plain},
    {kSliceRepeatDecay, FIELD(sliceRepeatDecay), StoreRule::Percent},
    {kSliceGate, FIELD(sliceGate), StoreRule::Percent},
    {kSliceStutter, FIELD(sliceStutter), StoreRule::RoundClamp, 1, 8},
    {kTimeSketcherDirection, FIELD(timeSketcherDirection), StoreRule::Percent},
    {kTimeSketcherDelay, FIELD(timeSketcherDelay), StoreRule::Plain},
    {kTimeSketcherDensity, FIELD(timeSketcherDensity), StoreRule::Percent},
    {kTimeSketcherPitch, FIELD(timeSketcherPitch), StoreRule::Plain},
    {kTimeSketcherPeriod, FIELD(timeSketcherPeriod), StoreRule::Plain},
    {kTimeSketcherTime, FIELD(timeSketcherTime), StoreRule::Plain},
    {kTimeSketcherDecay, FIELD(timeSketcherDecay), StoreRule::Percent},
    {kTimeSketcherLevel, FIELD(timeSketcherLevel), StoreRule::Percent},
    {kTimeSketcherPan, FIELD(timeSketcherPan), StoreRule::Percent},
    {kTimeSketcherSpread, FIELD(timeSketcherSpread), StoreRule::Percent},
    {kTimeSketcherJitter, FIELD(timeSketcherJitter), StoreRule::Percent},
    {kTimeSketcherForward, FIELD(timeSketcherForward), StoreRule::Percent},
    {kTimeSketcherBackward, FIELD(timeSketcherBackward), StoreRule::Percent},
    {kTimeSketcherSize, FIELD(timeSketcherSize), StoreRule::Plain},
    {kTimeSketcherFeedback, FIELD(timeSketcherFeedback), StoreRule::Percent},
    {kTimeSketcherMix, FIELD(timeSketcherMix), StoreRule::Percent},
    {kTimeSketcherGrainCount, FIELD(timeSketcherGrainCount), StoreRule::RoundClamp, 1, 36},
    {kTimeSketcherScatterDirection, FIELD(timeSketcherScatterDirection), StoreRule::Direction},
    {kTimeSketcherDelayTime, FIELD(timeSketcherDelayTime), StoreRule::Plain},
    {kTimeSketcherDensityMod, FIELD(timeSketcherDensityMod), StoreRule::Percent},
    {kTimeSketcherPitchShift, FIELD(timeSketcherPitchShift), StoreRule::Plain},
    {kTimeSketcherPeriodMod, FIELD(timeSketcherPeriodMod), StoreRule::Percent},
    {kTimeSketcherDecayCurve, FIELD(timeSketcherDecayCurve), StoreRule::Percent},
    {kTimeSketcherLevelVariation, FIELD(timeSketcherLevelVariation), StoreRule::Percent},
    {kForgeVoice1LR, FIELD(forgeVoice1LR), StoreRule::Percent},
    {kForgeVoice2LR, FIELD(forgeVoice2LR), StoreRule::Percent},
    {kForgeVoice3LR, FIELD(forgeVoice3LR), StoreRule::Percent},
    {kForgeLayer1Pitch, FIELD(forgeLayer1Pitch), StoreRule::Plain},
    {kForgeLayer2Pitch, FIELD(forgeLayer2Pitch), StoreRule::Plain},
    {kForgeLayer3Pitch, FIELD(forgeLayer3Pitch), StoreRule::Plain},
    {kForgeLayer1LR, FIELD(forgeLayer1LR), StoreRule::Percent},
    {kForgeLayer2LR, FIELD(forgeLayer2LR), StoreRule::Percent},
    {kForgeLayer3LR, FIELD(forgeLayer3LR), StoreRule::Percent},
    {kReverbOn, FIELD(reverbOn), StoreRule::Toggle},
    {kReverbDryWet, FIELD(reverbDryWet), StoreRule::Percent},
    {kReverbAInputGain, FIELD(reverbAInputGain), StoreRule::Plain},
    {kRevOutA, FIELD(revOutA), StoreRule::Plain},
    {kWetCompressorInput, FIELD(wetCompressorInput), StoreRule::Plain},
    {kReverbType, FIELD(reverbType), StoreRule::RoundClamp, 1, 16},
    {kLateTailTime, FIELD(lateTailTime), StoreRule::Plain},
    {kReverbPreDelay, FIELD(reverbPreDelay), StoreRule::Plain},
    {kERPoints, FIELD(erPoints), StoreRule::RoundClamp, 1, 32},
    {kEarlyTimeline, FIELD(earlyTimeline), StoreRule::Percent},
    {kTailBuildUp, FIELD(tailBuildUp), StoreRule::Percent},
    {kReverbDensity, FIELD(reverbDensity), StoreRule::Percent},
    {kReverbDiffusion, FIELD(reverbDiffusion), StoreRule::Percent},
    {kRoomSize, FIELD(roomSize), StoreRule::Percent},
    {kTailModulation, FIELD(tailModulation), StoreRule::Percent},
    {kReverbModRate, FIELD(reverbModRate), StoreRule::Plain},
    {kReverbWidth, FIELD(reverbWidth), StoreRule::Percent},
    {kReverbDecorrelation, FIELD(reverbDecorrelation), StoreRule::Percent},
    {kTailDamping, FIELD(tailDamping), StoreRule::Percent},
    {kReverbLowDecay, FIELD(reverbLowDecay), StoreRule::Plain},
    {kReverbHighDecay, FIELD(reverbHighDecay), StoreRule::Plain},
    {kEchoFeedback, FIELD(echoFeedback), StoreRule::Percent},
    {kEchoTime, FIELD(echoTime), StoreRule::Plain},
    {kERLevel, FIELD(erLevel), StoreRule::Percent},
    {kEchoLevel, FIELD(echoLevel), StoreRule::Percent},
    {kTailLevel, FIELD(tailLevel), StoreRule::Percent},
    {kERToTail, FIELD(erToTail), StoreRule::Percent},
    {kEchoToTail, FIELD(echoToTail), StoreRule::Percent},
    {kTailSpace, FIELD(tailSpace), StoreRule::Percent},
    {kReverbLowCut, FIELD(reverbLowCut), StoreRule::Plain},
    {kReverbHighCut, FIELD(reverbHighCut), StoreRule::Plain},
    {kReverbEQ250, FIELD(reverbEq250), StoreRule::Plain},
    {kReverbEQ1k, FIELD(reverbEq1000), StoreRule::Plain},
    {kReverbEQ3p5k, FIELD(reverbEq3500), StoreRule::Plain},
    {kReverbEQ8k, FIELD(reverbEq8000), StoreRule::Plain},
    {kReverbBLowCut, FIELD(reverbBLowCut), StoreRule::Plain},
    {kReverbBHighCut, FIELD(reverbBHighCut), StoreRule::Plain},
    {kReverbBEQ250, FIELD(reverbBEq250), StoreRule::Plain},
    {kReverbBEQ1k, FIELD(reverbBEq1000), StoreRule::Plain},
    {kReverbBEQ3p5k, FIELD(reverbBEq3500), StoreRule::Plain},
    {kReverbBEQ8k, FIELD(reverbBEq8000), StoreRule::Plain},
    {kFinishReverbOn, FIELD(finishReverbOn), StoreRule::Toggle},
    {kFinishReverbMix, FIELD(finishReverbMix), StoreRule::Percent},
    {kFinishReverbSize, FIELD(finishReverbSize), StoreRule::Percent},
    {kFinishReverbWidth, FIELD(finishReverbWidth), StoreRule::Percent},
    {kFinishReverbPreDelay, FIELD(finishReverbPreDelay), StoreRule::Plain},
    {kFinishReverbBandwidth, FIELD(finishReverbBandwidth), StoreRule::Percent},
    {kFinishReverbDamping, FIELD(finishReverbDamping), StoreRule::Percent},
    {kFinishReverbModulation, FIELD(finishReverbModulation), StoreRule::Percent},
    {kReverbBInputGain, FIELD(reverbBInputGain), StoreRule::Plain},
    {kRevOutB, FIELD(revOutB), StoreRule::Plain},
    {kFinishReverbAlgorithm, FIELD(finishReverbAlgorithm), StoreRule::RoundClamp, 1, 6},
    {kPostCompOn, FIELD(postCompOn), StoreRule::Toggle},
    {kPostCompModel, FIELD(postCompModel), StoreRule::RoundClamp, 1, 5},
    {kPostCompThreshold, FIELD(postCompThreshold), StoreRule::Plain},
    {kPostCompRatio, FIELD(postCompRatio), StoreRule::Plain},
    {kPostCompAttack, FIELD(postCompAttack), StoreRule::Plain},
    {kPostCompRelease, FIELD(postCompRelease), StoreRule::Plain},
    {kComp1ExternalSC, FIELD(comp1ExternalSc), StoreRule::Toggle},
    {kComp1MasterMixPostReverb, FIELD(comp1MasterMixPostReverb), StoreRule::Toggle},
    {kTremoloDryWet, FIELD(tremoloDryWet), StoreRule::Percent},
    {kTremoloDepth, FIELD(tremoloDepth), StoreRule::Percent},
    {kTremoloRate, FIELD(tremoloRate), StoreRule::Plain},
    {kTremoloStereoPhase, FIELD(tremoloStereoPhase), StoreRule::Percent},
    {kMotionPanDryWet, FIELD(motionPanDryWet), StoreRule::Percent},
    {kMotionPanDepth, FIELD(motionPanDepth), StoreRule::Percent},
    {kMotionPanRate, FIELD(motionPanRate), StoreRule::Plain},
    {kMotionResponse, FIELD(motionResponse), StoreRule::Percent},
    {kPanSelfDuck, FIELD(panSelfDuck), StoreRule::Percent},
    {kPanSidechain, FIELD(panSidechain), StoreRule::Percent},
    {kMotionGain, FIELD(motionGain), StoreRule::Plain},
    {kPanVariationOn, FIELD(panVariationOn), StoreRule::Toggle},
    {kPanVariationFrequency, FIELD(panVariationFrequency), StoreRule::Plain},
    {kPanVariationDepth, FIELD(panVariationDepth), StoreRule::Percent},
    {kPanVariationAlgorithm, FIELD(panVariationAlgorithm), StoreRule::RoundClamp, 1, 50},
    {kDelayAlignmentL, FIELD(delayAlignmentL), StoreRule::Plain},
    {kDelayAlignmentR, FIELD(delayAlignmentR), StoreRule::Plain},
    {kAlignVariationOn, FIELD(alignVariationOn), StoreRule::Toggle},
    {kAlignVariationLfoShape, FIELD(alignVariationLfoShape), StoreRule::RoundClamp, 1, 20},
    {kAlignVariationAlgorithm, FIELD(alignVariationAlgorithm), StoreRule::RoundClamp, 1, 50},
    {kAlignVariationTorque, FIELD(alignVariationTorque), StoreRule::Percent},
    {kAlignVariationDepth, FIELD(alignVariationDepth), StoreRule::Plain},
    {kAlignVariationTimeMicro, FIELD(alignVariationTimeMicro), StoreRule::Plain},
    {kAlignVariationShifting, FIELD(alignVariationShifting), StoreRule::Percent},
    {kAlignVarSafe, FIELD(alignVarSafe), StoreRule::Toggle},
    {kAudioTriggerOn, FIELD(audioTriggerOn), StoreRule::Toggle},
    {kTriggerDryKey, FIELD(triggerDryKey), StoreRule::Toggle},
    {kTriggerDetectMotion, FIELD(triggerDetectMotion), StoreRule::Toggle},
    {kTriggerDetectAmbience, FIELD(triggerDetectAmbience), StoreRule::Toggle},
    {kTriggerDetectReverb, FIELD(triggerDetectReverb), StoreRule::Toggle},
    {kTriggerSource, FIELD(triggerSource), StoreRule::RoundClamp, 1, 2},
    {kTriggerMode, FIELD(triggerMode), StoreRule::RoundClamp, 1, 5},
    {kTriggerThreshold, FIELD(triggerThreshold), StoreRule::Plain},
    {kTriggerSensitivity, FIELD(triggerSensitivity), StoreRule::Percent},
    {kTriggerHold, FIELD(triggerHold), StoreRule::Plain},
    {kEnvelopeAttack, FIELD(envelopeAttack), StoreRule::Plain},
    {kEnvelopeDecay, FIELD(envelopeDecay), StoreRule::Plain},
    {kEnvelopeSustain, FIELD(envelopeSustain), StoreRule::Percent},
    {kEnvelopeRelease, FIELD(envelopeRelease), StoreRule::Plain},
    {kEnvelopeAmount, FIELD(envelopeAmount), StoreRule::Percent},
    {kTriggerLinkSpatial, FIELD(triggerLinkSpatial), StoreRule::Toggle},
    {kTriggerLinkGranular, FIELD(triggerLinkGranular), StoreRule::Toggle},
    {kTriggerToMotion, FIELD(triggerToMotion), StoreRule::Toggle},
    {kTriggerLinkAmbience, FIELD(triggerLinkAmbience), StoreRule::Toggle},
    {kTriggerLinkReverb, FIELD(triggerLinkReverb), StoreRule::Toggle},
    {kComp3ReverbABOn, FIELD(comp3ReverbABOn), StoreRule::Toggle},
    {kComp3ReverbSidechain, FIELD(comp3ReverbSidechain), StoreRule::Toggle},
    {kSelfCompModel, FIELD(selfCompModel), StoreRule::RoundClamp, 1, 5},
    {kComp3Threshold, FIELD(comp3Threshold), StoreRule::Plain},
    {kComp3Ratio, FIELD(comp3Ratio), StoreRule::Plain},
    {kComp3Attack, FIELD(comp3Attack), StoreRule::Plain},
    {kComp3Release, FIELD(comp3Release), StoreRule::Plain},
    {kComp3Mix, FIELD(comp3Mix), StoreRule::Percent},
    {kComp2VocalOn, FIELD(comp2VocalOn), StoreRule::Toggle},
    {kComp2SidechainEffect, FIELD(comp2SidechainEffect), StoreRule::Toggle},
    {kComp2Model, FIELD(comp2Model), StoreRule::Truncate},
    {kComp2Threshold, FIELD(comp2Threshold), StoreRule::Plain},
    {kComp2Ratio, FIELD(comp2Ratio), StoreRule::Plain},
    {kComp2Attack, FIELD(comp2Attack), StoreRule::Plain},
    {kComp2Release, FIELD(comp2Release), StoreRule::Plain},
    {kComp2Mix, FIELD(comp2Mix), StoreRule::Percent},
    {kSelfDuckOn, FIELD(selfDuckOn), StoreRule::Toggle},
    {kSelfDuckAmount, FIELD(selfDuckAmount), StoreRule::Percent},
    {kSelfDuckThreshold, FIELD(selfDuckThreshold), StoreRule::Plain},
    {kSelfDuckRelease, FIELD(selfDuckRelease), StoreRule::Plain},
    {kSidechain3DTriggerOn, FIELD(sidechain3dTriggerOn), StoreRule::Toggle},
    {k3DTriggerDepth, FIELD(trigger3dDepth), StoreRule::Percent},
    {k3DTriggerWidth, FIELD(trigger3dWidth), StoreRule::Percent},
    {k3DTriggerZDepth, FIELD(trigger3dZDepth), StoreRule::Percent},
    {k3DTriggerRotation, FIELD(trigger3dRotation), StoreRule::Percent},
    {k3DTriggerTorque, FIELD(trigger3dTorque), StoreRule::Percent},
    {k3DTriggerResponse, FIELD(trigger3dResponse), StoreRule::Percent},
    {k3DTriggerRelease, FIELD(trigger3dRelease), StoreRule::Plain},
    {kStereoWidth, FIELD(stereoWidth), StoreRule::Percent},
    {kHumanize, FIELD(humanize), StoreRule::Percent},
    {kDelayDrift, FIELD(delayDrift), StoreRule::Plain},
    {kPitchDrift, FIELD(pitchDrift), StoreRule::Plain},
    {kPositionL, FIELD(positionL), StoreRule::Percent},
    {kPositionR, FIELD(positionR), StoreRule::Percent},
    {kDepth, FIELD(depth), StoreRule::Percent},
    {kTransientOn, FIELD(transientOn), StoreRule::Toggle},
    {kTransientDetector, FIELD(transientDetector), StoreRule::RoundClamp, 0, 2},
    {kTransientAttack, FIELD(transientAttack), StoreRule::Plain},
    {kTransientDuration, FIELD(transientDuration), StoreRule::Plain},
    {kTransientThreshold, FIELD(transientThreshold), StoreRule::Plain},
    {kTransientTone, FIELD(transientTone), StoreRule::Plain},
    {kTransientDepth, FIELD(transientDepth), StoreRule::Percent},
    {kTransientFocus, FIELD(transientFocus), StoreRule::RoundClamp, 1, 4},
    {kTrueDualLR, FIELD(trueDualLR), StoreRule::Toggle},
    {kMonoSafe, FIELD(monoSafe), StoreRule::Toggle},
    {kPhaseGuard, FIELD(phaseGuard), StoreRule::Toggle},
    {kSourceEQToDirect, FIELD(sourceEqToDirect), StoreRule::Toggle},
    {kEQInLowCut, FIELD(eqInLowCut), StoreRule::Plain},
    {kEQInHighCut, FIELD(eqInHighCut), StoreRule::Plain},
    {kSourceMidEQ60Hz, FIELD(sourceMidEq60Hz), StoreRule::Plain},
    {kSourceMidEQ350Hz, FIELD(sourceMidEq350Hz), StoreRule::Plain},
    {kSourceMidEQ750Hz, FIELD(sourceMidEq750Hz), StoreRule::Plain},
    {kSourceMidEQ1p5kHz, FIELD(sourceMidEq1500Hz), StoreRule::Plain},
    {kSourceMidEQ3p2kHz, FIELD(sourceMidEq3200Hz), StoreRule::Plain},
    {kSourceMidEQ7kHz, FIELD(sourceMidEq7000Hz), StoreRule::Plain},
    {kSourceSideEQBand1, FIELD(sourceSideEqBand1), StoreRule::Plain},
    {kSourceSideEQBand2, FIELD(sourceSideEqBand2), StoreRule::Plain},
    {kSourceSideEQBand3, FIELD(sourceSideEqBand3), StoreRule::Plain},
    {kSourceSideEQBand4, FIELD(sourceSideEqBand4), StoreRule::Plain},
    {kSourceSideEQBand5, FIELD(sourceSideEqBand5), StoreRule::Plain},
    {kSourceSideEQBand6, FIELD(sourceSideEqBand6), StoreRule::Plain},
    {kInputEQMidSideCommon60Hz, FIELD(inputEqCommon60Hz), StoreRule::Plain},
    {kInputEQMidSideCommon350Hz, FIELD(inputEqCommon350Hz), StoreRule::Plain},
    {kInputEQMidSideCommon750Hz, FIELD(inputEqCommon750Hz), StoreRule::Plain},
    {kInputEQMidSideCommon1p5kHz, FIELD(inputEqCommon1500Hz), StoreRule::Plain},
    {kInputEQMidSideCommon3p2kHz, FIELD(inputEqCommon3200Hz), StoreRule::Plain},
    {kInputEQMidSideCommon7kHz, FIELD(inputEqCommon7000Hz), StoreRule::Plain},
    {kSourceMidEQFrequency1, FIELD(sourceMidEqFrequency1), StoreRule::Plain},
    {kSourceMidEQFrequency2, FIELD(sourceMidEqFrequency2), StoreRule::Plain},
    {kSourceMidEQFrequency3, FIELD(sourceMidEqFrequency3), StoreRule::Plain},
    {kSourceMidEQFrequency4, FIELD(sourceMidEqFrequency4), StoreRule::Plain},
    {kSourceMidEQFrequency5, FIELD(sourceMidEqFrequency5), StoreRule::Plain},
    {kSourceMidEQFrequency6, FIELD(sourceMidEqFrequency6), StoreRule::Plain},
    {kSourceSideEQFrequency1, FIELD(sourceSideEqFrequency1), StoreRule::Plain},
    {kSourceSideEQFrequency2, FIELD(sourceSideEqFrequency2), StoreRule::Plain},
    {kSourceSideEQFrequency3, FIELD(sourceSideEqFrequency3), StoreRule::Plain},
    {kSourceSideEQFrequency4, FIELD(sourceSideEqFrequency4), StoreRule::Plain},
    {kSourceSideEQFrequency5, FIELD(sourceSideEqFrequency5), StoreRule::Plain},
    {kSourceSideEQFrequency6, FIELD(sourceSideEqFrequency6), StoreRule::Plain},
    {kMicroCloneLowCut, FIELD(microCloneLowCut), StoreRule::Plain},
    {kMicroCloneHighCut, FIELD(microCloneHighCut), StoreRule::Plain},
    {kMicroCloneEQ250, FIELD(microCloneEq250), StoreRule::Plain},
    {kMicroCloneEQ1kHz, FIELD(microCloneEq1000), StoreRule::Plain},
    {kMicroCloneEQ3p5kHz, FIELD(microCloneEq3500), StoreRule::Plain},
    {kMicroCloneEQ8kHz, FIELD(microCloneEq8000), StoreRule::Plain},
    {kWetBusLowCut, FIELD(wetBusLowCut), StoreRule::Plain},
    {kWetBusHighCut, FIELD(wetBusHighCut), StoreRule::Plain},
    {kWetBusEQ250, FIELD(wetBusEq250), StoreRule::Plain},
    {kWetBusEQ1kHz, FIELD(wetBusEq1000), StoreRule::Plain},
    {kWetBusEQ3p5kHz, FIELD(wetBusEq3500), StoreRule::Plain},
    {kWetBusEQ8kHz, FIELD(wetBusEq8000), StoreRule::Plain},
};

#undef FIELD

constexpr std::uint32_t kLowLast = 442;      // IDs 0..442: dense table
constexpr std::uint32_t kHighFirst = 6001;   // IDs 6001..6202: dense table
constexpr std::uint32_t kHighLast = 6202;    // ID 6000 (kSourceSideEQBand1) has a target of its own

constexpr std::array<FieldTarget, kLowLast + 1> makeLowTargets()
{
    std::array<FieldTarget, kLowLast + 1> table{};
    for (const FieldTarget& t : kFieldTargets)
        if (t.id <= kLowLast)
            table[t.id] = t;
    return table;
}

constexpr std::array<FieldTarget, kHighLast - kHighFirst + 1> makeHighTargets()
{
    std::array<FieldTarget, kHighLast - kHighFirst + 1> table{};
    for (const FieldTarget& t : kFieldTargets)
        if (t.id >= kHighFirst && t.id <= kHighLast)
            table[t.id - kHighFirst] = t;
    return table;
}

constexpr FieldTarget makeSourceSideEQBand1Target()
{
    for (const FieldTarget& t : kFieldTargets)
        if (t.id == kSourceSideEQBand1)
            return t;
    return {};
}

constexpr bool targetsAreUnique()
{
    for (std::size_t i = 0; i < std::size(kFieldTargets); ++i)
        for (std::size_t j = i + 1; j < std::size(kFieldTargets); ++j)
            if (kFieldTargets[i].id == kFieldTargets[j].id || kFieldTargets[i].offset == kFieldTargets[j].offset)
                return false;
    return true;
}

constexpr bool targetsAreReachable()
{
    for (const FieldTarget& t : kFieldTargets)
        if (!(t.id <= kLowLast || t.id == kSourceSideEQBand1 || (t.id >= kHighFirst && t.id <= kHighLast)))
            return false;
    return true;
}

static_assert(std::size(kFieldTargets) == 461, "461 parameters have a field");
static_assert(targetsAreUnique(), "one field per parameter, one parameter per field");
static_assert(targetsAreReachable(), "every target lies in a dispatch range");

constexpr auto kLowTargets = makeLowTargets();
constexpr auto kHighTargets = makeHighTargets();
constexpr FieldTarget kSourceSideEQBand1Target = makeSourceSideEQBand1Target();

const FieldTarget* targetOf(std::uint32_t id) noexcept
{
    const FieldTarget* t = nullptr;
    if (id <= kLowLast)
        t = &kLowTargets[id];
    else if (id >= kHighFirst && id <= kHighLast)
        t = &kHighTargets[id - kHighFirst];
    else if (id == kSourceSideEQBand1)
        t = &kSourceSideEQBand1Target;
    return (t && t->rule != StoreRule::None) ? t : nullptr;
}

// Nearest integer with halves away from zero, within the int32 range; NaN gives 0.
std::int32_t roundToInt(float v) noexcept
{
    if (std::isnan(v))
        return 0;
    const double r = std::round(static_cast<double>(v));
    return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

std::int32_t truncateToInt(float v) noexcept
{
    if (std::isnan(v))
        return 0;
    const double r = std::trunc(static_cast<double>(v));
    return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

template <typename T>
void store(EngineParams& params, std::uint16_t offset, T value) noexcept
{
    std::memcpy(reinterpret_cast<unsigned char*>(&params) + offset, &value, sizeof(T));
}

}   // namespace

EngineParams::EngineParams() noexcept
{
    applyTableDefaults(*this);
}

int quantizeOversamplingFactor(double requested) noexcept
{
    if (!std::isfinite(requested))
        return 1;
    const int f = static_cast<int>(std::clamp(requested, 1.0, 8.0));
    return f >= 8 ? 8 : f >= 4 ? 4 : f >= 2 ? 2 : 1;
}

void applyParamValue(EngineParams& params, std::uint32_t id, float plain) noexcept
{
    const FieldTarget* t = targetOf(id);
    if (!t)
        return;
    switch (t->rule) {
    case StoreRule::None:
        break;
    case StoreRule::Plain:
        store(params, t->offset, plain);
        break;
    case StoreRule::Percent:
        store(params, t->offset, plain / 100.0f);
        break;
    case StoreRule::PercentSingle:
        store(params, t->offset, plain * 0.01f);
        break;
    case StoreRule::PercentClamped:
        store(params, t->offset, clampOrLow(plain, 0.0f, 100.0f) * 0.01f);
        break;
    case StoreRule::Toggle:
        store(params, t->offset, plain >= 0.5f);
        break;
    case StoreRule::Factor:
        store(params, t->offset, static_cast<std::int32_t>(quantizeOversamplingFactor(plain)));
        break;
    case StoreRule::RoundClamp:
        store(params, t->offset, roundToInt(clampOrLow(plain, t->low, t->high)));
        break;
    case StoreRule::Round:
        store(params, t->offset, roundToInt(plain));
        break;
    case StoreRule::Truncate:
        store(params, t->offset, truncateToInt(plain));
        break;
    case StoreRule::SliceRepeat:
        store(params, t->offset, clampOrLow((plain - 1.0f) / 15.0f, 0.0f, 1.0f));
        break;
    case StoreRule::Direction:
        store(params, t->offset, static_cast<float>(roundToInt(clampOrLow(plain, 1.0f, 3.0f)) - 2));
        break;
    }
}

void applyTableDefaults(EngineParams& params) noexcept
{
    for (const std::uint32_t id : kStateParamIds)
        applyParamValue(params, id, static_cast<float>(defaultPlainValue(id)));
}

bool hasEngineField(std::uint32_t id) noexcept
{
    return targetOf(id) != nullptr;
}

}   // namespace radiruzadir::vadorudeda::vst3
