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

// The range a field is held inside before a stage reads it (clampToStageRanges).
struct HeldRange
{
    enum Kind : std::uint8_t {
        None,        // the stage reads the stored value as it is
        Parameter,   // the parameter's own range, stored by the field's rule (engine units)
        Own,         // low..high in engine units, for a stage that takes more than the parameter gives
    };
    Kind kind = None;
    float low = 0.0f;
    float high = 0.0f;
};

constexpr HeldRange kUnheld{};
constexpr HeldRange kInParamRange{HeldRange::Parameter};

constexpr HeldRange heldIn(float low, float high)
{
    return {HeldRange::Own, low, high};
}

struct FieldTarget
{
    std::uint32_t id = 0;
    std::uint16_t offset = 0;
    StoreRule rule = StoreRule::None;
    HeldRange held = kUnheld;
    std::int16_t low = 0;    // RoundClamp: the plain range the rounded value is clamped to
    std::int16_t high = 0;
};

#define FIELD(member) static_cast<std::uint16_t>(offsetof(EngineParams, member))

// Every parameter-backed field, in record order.
constexpr FieldTarget kFieldTargets[] = {
    {kWetMix, FIELD(wetMix), StoreRule::Percent, kInParamRange},
    {kWetOutput, FIELD(wetOutput), StoreRule::Plain},
    {kDryMix, FIELD(dryMix), StoreRule::Percent, kInParamRange},
    {kMicroShiftDryWet, FIELD(microShiftDryWet), StoreRule::Percent, kInParamRange},
    {kCloneDryWet, FIELD(cloneDryWet), StoreRule::Percent, kInParamRange},
    {kScatterDryWet, FIELD(scatterDryWet), StoreRule::Percent, kInParamRange},
    {kWhisperDryWet, FIELD(whisperDryWet), StoreRule::Percent, kInParamRange},
    {kForgeLayersOn, FIELD(forgeLayersOn), StoreRule::Toggle},
    {kLowLatencyMode, FIELD(lowLatencyMode), StoreRule::Toggle},
    {kLoCpu, FIELD(loCpu), StoreRule::Toggle},
    {kOSGlobal, FIELD(osGlobal), StoreRule::Factor},
    {kOSSat, FIELD(osSat), StoreRule::Factor},
    {kAutoPhaseAlign, FIELD(autoPhaseAlign), StoreRule::Toggle},
    {kPhaseFine, FIELD(phaseFine), StoreRule::Plain, kInParamRange},
    {kEasyAlgorithm, FIELD(easyAlgorithm), StoreRule::RoundClamp, kInParamRange, 1, 48},
    {kRandomAmount, FIELD(randomAmount), StoreRule::Percent},
    {kDeadSpaceMode, FIELD(deadSpaceMode), StoreRule::Toggle},
    {kMicroBlastMode, FIELD(microBlastMode), StoreRule::Toggle},
    {kReverbAPanorama, FIELD(reverbAPanorama), StoreRule::PercentSingle, kInParamRange},
    {kReverbBPanorama, FIELD(reverbBPanorama), StoreRule::PercentSingle, kInParamRange},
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
    {kWhisperAlgorithm, FIELD(whisperAlgorithm), StoreRule::RoundClamp, kUnheld, 1, 10},
    {kAmbienceL, FIELD(ambienceL), StoreRule::Percent, kInParamRange},
    {kAmbienceR, FIELD(ambienceR), StoreRule::Percent, kInParamRange},
    {kAmbiencePreDelay, FIELD(ambiencePreDelay), StoreRule::Plain},
    {kAmbienceDamping, FIELD(ambienceDamping), StoreRule::Percent},
    {kAmbienceCrossfeed, FIELD(ambienceCrossfeed), StoreRule::Percent},
    {kAmbienceERBalance, FIELD(ambienceErBalance), StoreRule::Percent},
    {kAmbienceDelay, FIELD(ambienceDelay), StoreRule::Plain, kInParamRange},
    {kAmbienceWidth, FIELD(ambienceWidth), StoreRule::Percent, kInParamRange},
    {kAmbience, FIELD(ambienceAmount), StoreRule::Percent, kInParamRange},
    {kAmbienceGain, FIELD(ambienceGain), StoreRule::Plain, kInParamRange},
    {kAmbienceDeep, FIELD(ambienceDeep), StoreRule::Percent, kInParamRange},
    {kAmbienceAlgorithm, FIELD(ambienceAlgorithm), StoreRule::RoundClamp, kInParamRange, 1, 20},
    {kForgeLayer1Detune, FIELD(forgeLayerDetune[0]), StoreRule::Plain, kInParamRange},
    {kForgeLayer2Detune, FIELD(forgeLayerDetune[1]), StoreRule::Plain, kInParamRange},
    {kForgeLayer3Detune, FIELD(forgeLayerDetune[2]), StoreRule::Plain, kInParamRange},
    {kForgeLayer1Delay, FIELD(forgeLayerDelay[0]), StoreRule::Plain, kInParamRange},
    {kForgeLayer2Delay, FIELD(forgeLayerDelay[1]), StoreRule::Plain, kInParamRange},
    {kForgeLayer3Delay, FIELD(forgeLayerDelay[2]), StoreRule::Plain, kInParamRange},
    {kForgeLayer1Level, FIELD(forgeLayerLevel[0]), StoreRule::Percent, kInParamRange},
    {kForgeLayer2Level, FIELD(forgeLayerLevel[1]), StoreRule::Percent, kInParamRange},
    {kForgeLayer3Level, FIELD(forgeLayerLevel[2]), StoreRule::Percent, kInParamRange},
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
    {kVoxVoice1Wave, FIELD(voxVoice1Wave), StoreRule::RoundClamp, kUnheld, 0, 29},
    {kVoxVoice2Wave, FIELD(voxVoice2Wave), StoreRule::RoundClamp, kUnheld, 0, 29},
    {kVoxVoice3Wave, FIELD(voxVoice3Wave), StoreRule::RoundClamp, kUnheld, 0, 29},
    {kVoicesSyncPhaseGuard, FIELD(voicesSyncPhaseGuard), StoreRule::Percent},
    {kVoicesDistortionOn, FIELD(voicesDistortionOn), StoreRule::Toggle},
    {kVoices808BassOn, FIELD(voices808BassOn), StoreRule::Toggle},
    {kVoicesDistortionDrive, FIELD(voicesDistortionDrive), StoreRule::Plain},
    {kVoicesDistortionAmount, FIELD(voicesDistortionAmount), StoreRule::Percent},
    {kVoicesDistortionType, FIELD(voicesDistortionType), StoreRule::RoundClamp, kUnheld, 0, 11},
    {kVoicesDistortionIIType, FIELD(voicesDistortion2Type), StoreRule::RoundClamp, kUnheld, 0, 11},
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
    {kForgeVoice1Pitch, FIELD(forgeVoice1Pitch), StoreRule::Plain, kInParamRange},
    {kForgeVoice2Pitch, FIELD(forgeVoice2Pitch), StoreRule::Plain, kInParamRange},
    {kForgeVoice3Pitch, FIELD(forgeVoice3Pitch), StoreRule::Plain, kInParamRange},
    {kForgeVoice1Detune, FIELD(forgeVoice1Detune), StoreRule::Plain, kInParamRange},
    {kForgeVoice2Detune, FIELD(forgeVoice2Detune), StoreRule::Plain, kInParamRange},
    {kForgeVoice3Detune, FIELD(forgeVoice3Detune), StoreRule::Plain, kInParamRange},
    {kForgeVoice1Delay, FIELD(forgeVoice1Delay), StoreRule::Plain, kInParamRange},
    {kForgeVoice2Delay, FIELD(forgeVoice2Delay), StoreRule::Plain, kInParamRange},
    {kForgeVoice3Delay, FIELD(forgeVoice3Delay), StoreRule::Plain, kInParamRange},
    {kForgeVoice1Level, FIELD(forgeVoice1Level), StoreRule::Percent, kInParamRange},
    {kForgeVoice2Level, FIELD(forgeVoice2Level), StoreRule::Percent, kInParamRange},
    {kForgeVoice3Level, FIELD(forgeVoice3Level), StoreRule::Percent, kInParamRange},
    {kCloudEngineOn, FIELD(cloudEngineOn), StoreRule::Toggle},
    {kCloudMix, FIELD(cloudMix), StoreRule::Percent, kInParamRange},
    {kCloudGrainSize, FIELD(cloudGrainSize), StoreRule::Plain, heldIn(1.0f, 6000.0f)},
    {kCloudDensity, FIELD(cloudDensity), StoreRule::Percent},
    {kGranularAttackTime, FIELD(granularAttackTime), StoreRule::Plain, kInParamRange},
    {kCloudHold, FIELD(cloudHold), StoreRule::Percent},
    {kCloudDecay, FIELD(cloudDecay), StoreRule::Percent},
    {kCloudStart, FIELD(cloudStart), StoreRule::Percent},
    {kCloudJitter, FIELD(cloudJitter), StoreRule::Percent},
    {kCloudSpray, FIELD(cloudSpray), StoreRule::Percent, kInParamRange},
    {kCloudPitch, FIELD(cloudPitch), StoreRule::Plain, kInParamRange},
    {kGranularDirection, FIELD(granularDirection), StoreRule::Percent, kInParamRange},
    {kGranularStereo, FIELD(granularStereo), StoreRule::Percent},
    {kCloudInputFollow, FIELD(cloudInputFollow), StoreRule::Percent},
    {kCloudRate, FIELD(cloudRate), StoreRule::Plain, heldIn(1.0f, 240.0f)},
    {kCloudGrainCount, FIELD(cloudGrainCount), StoreRule::RoundClamp, kInParamRange, 1, 36},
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
    {kDozizOvadaTexture, FIELD(dozizOvadaTexture), StoreRule::Percent, kInParamRange},
    {kDozizOvadaDensity, FIELD(dozizOvadaDensity), StoreRule::Percent, kInParamRange},
    {kDozizOvadaTone, FIELD(dozizOvadaTone), StoreRule::Percent, kInParamRange},
    {kDozizOvadaSpread, FIELD(dozizOvadaSpread), StoreRule::Percent, kInParamRange},
    {kDozizOvadaMovement, FIELD(dozizOvadaMovement), StoreRule::Percent, kInParamRange},
    {kDozizOvadaMix, FIELD(dozizOvadaMix), StoreRule::Percent, kInParamRange},
    {kDozizOvadaInputGain, FIELD(dozizOvadaInputGain), StoreRule::Plain},
    {kSliceTempoSync, FIELD(sliceTempoSync), StoreRule::Toggle},
    {kTimeScatterType2On, FIELD(timeScatterType2On), StoreRule::Toggle},
    {kCloudDelay, FIELD(cloudDelay), StoreRule::Plain, kInParamRange},
    {kCloudTime, FIELD(cloudTime), StoreRule::Plain, kInParamRange},
    {kCloudLevel, FIELD(cloudLevel), StoreRule::Percent, kInParamRange},
    {kCloudReverse, FIELD(cloudReverse), StoreRule::Toggle},
    {kCloudPan, FIELD(cloudPan), StoreRule::Percent, kInParamRange},
    {kCloudFeedback, FIELD(cloudFeedback), StoreRule::Percent, heldIn(0.0f, 0.95f)},
    {kCloudWindow, FIELD(cloudWindow), StoreRule::RoundClamp, kInParamRange, 1, 4},
    {kCloudEnd, FIELD(cloudEnd), StoreRule::Percent, kInParamRange},
    {kCloudShift, FIELD(cloudShift), StoreRule::Plain, kInParamRange},
    {kCloudStereo, FIELD(cloudStereo), StoreRule::Percent, kInParamRange},
    {kCloudHistoryFreeze, FIELD(cloudHistoryFreeze), StoreRule::Toggle},
    {kCloudQuality, FIELD(cloudQuality), StoreRule::RoundClamp, kUnheld, 0, 2},
    {kCloudFine, FIELD(cloudFine), StoreRule::Plain},
    {kCloudDiffusion, FIELD(cloudDiffusion), StoreRule::Percent},
    {kCloudFeedbackBrightness, FIELD(cloudFeedbackBrightness), StoreRule::Percent},
    {kCloudLayer1Pitch, FIELD(cloudLayer1Pitch), StoreRule::Plain},
    {kCloudLayer2Pitch, FIELD(cloudLayer2Pitch), StoreRule::Plain},
    {kCloudLayer3Pitch, FIELD(cloudLayer3Pitch), StoreRule::Plain},
    {kCloudLayer1Level, FIELD(cloudLayer1Level), StoreRule::Percent},
    {kCloudLayer2Level, FIELD(cloudLayer2Level), StoreRule::Percent},
    {kCloudLayer3Level, FIELD(cloudLayer3Level), StoreRule::Percent},
    {kCloudLayer1Direction, FIELD(cloudLayer1Direction), StoreRule::RoundClamp, kUnheld, 0, 5},
    {kCloudLayer2Direction, FIELD(cloudLayer2Direction), StoreRule::RoundClamp, kUnheld, 0, 5},
    {kCloudLayer3Direction, FIELD(cloudLayer3Direction), StoreRule::RoundClamp, kUnheld, 0, 5},
    {kSliceDirection, FIELD(sliceDirection), StoreRule::Percent, kInParamRange},
    {kSliceLength, FIELD(sliceLength), StoreRule::Plain, kInParamRange},
    {kSliceRepeat, FIELD(sliceRepeat), StoreRule::SliceRepeat, kInParamRange},
    {kSliceDelay, FIELD(sliceDelay), StoreRule::Plain, kInParamRange},
    {kSliceDensity, FIELD(sliceDensity), StoreRule::Percent, kInParamRange},
    {kSlicePitch, FIELD(slicePitch), StoreRule::Plain, kInParamRange},
    {kSliceGrainSize, FIELD(sliceGrainSize), StoreRule::Plain, kInParamRange},
    {kSliceLevel, FIELD(sliceLevel), StoreRule::Percent, kInParamRange},
    {kSliceTime, FIELD(sliceTime), StoreRule::Plain, kInParamRange},
    {kSliceDecay, FIELD(sliceDecay), StoreRule::Percent, kInParamRange},
    {kSliceRate, FIELD(sliceRate), StoreRule::Plain, kInParamRange},
    {kSliceScatter, FIELD(sliceScatter), StoreRule::Percent, kInParamRange},
    {kSliceStart, FIELD(sliceStart), StoreRule::Percent, kInParamRange},
    {kSliceEnd, FIELD(sliceEnd), StoreRule::Percent, kInParamRange},
    {kSliceReverse, FIELD(sliceReverse), StoreRule::Toggle},
    {kSliceMix, FIELD(sliceMix), StoreRule::Percent, kInParamRange},
    {kSliceFeedback, FIELD(sliceFeedback), StoreRule::Percent, kInParamRange},
    {kSlicePan, FIELD(slicePan), StoreRule::Percent, kInParamRange},
    {kSliceOffset, FIELD(sliceOffset), StoreRule::Plain, kInParamRange},
    {kSliceHold, FIELD(sliceHold), StoreRule::Plain, kInParamRange},
    {kSliceRepeatPitchFine, FIELD(sliceRepeatPitchFine), StoreRule::Plain, kInParamRange},
    {kSliceRepeatDecay, FIELD(sliceRepeatDecay), StoreRule::Percent, kInParamRange},
    {kSliceGate, FIELD(sliceGate), StoreRule::Percent, kInParamRange},
    {kSliceStutter, FIELD(sliceStutter), StoreRule::RoundClamp, kInParamRange, 1, 8},
    {kTimeSketcherDirection, FIELD(timeSketcherDirection), StoreRule::Percent, kInParamRange},
    {kTimeSketcherDelay, FIELD(timeSketcherDelay), StoreRule::Plain, kInParamRange},
    {kTimeSketcherDensity, FIELD(timeSketcherDensity), StoreRule::Percent, kInParamRange},
    {kTimeSketcherPitch, FIELD(timeSketcherPitch), StoreRule::Plain, kInParamRange},
    {kTimeSketcherPeriod, FIELD(timeSketcherPeriod), StoreRule::Plain, kInParamRange},
    {kTimeSketcherTime, FIELD(timeSketcherTime), StoreRule::Plain, kInParamRange},
    {kTimeSketcherDecay, FIELD(timeSketcherDecay), StoreRule::Percent, kInParamRange},
    {kTimeSketcherLevel, FIELD(timeSketcherLevel), StoreRule::Percent, kInParamRange},
    {kTimeSketcherPan, FIELD(timeSketcherPan), StoreRule::Percent, kInParamRange},
    {kTimeSketcherSpread, FIELD(timeSketcherSpread), StoreRule::Percent, kInParamRange},
    {kTimeSketcherJitter, FIELD(timeSketcherJitter), StoreRule::Percent, kInParamRange},
    {kTimeSketcherForward, FIELD(timeSketcherForward), StoreRule::Percent, kInParamRange},
    {kTimeSketcherBackward, FIELD(timeSketcherBackward), StoreRule::Percent, kInParamRange},
    {kTimeSketcherSize, FIELD(timeSketcherSize), StoreRule::Plain, kInParamRange},
    {kTimeSketcherFeedback, FIELD(timeSketcherFeedback), StoreRule::Percent, kInParamRange},
    {kTimeSketcherMix, FIELD(timeSketcherMix), StoreRule::Percent, kInParamRange},
    {kTimeSketcherGrainCount, FIELD(timeSketcherGrainCount), StoreRule::RoundClamp, kInParamRange, 1, 36},
    {kTimeSketcherScatterDirection, FIELD(timeSketcherScatterDirection), StoreRule::Direction, kInParamRange},
    {kTimeSketcherDelayTime, FIELD(timeSketcherDelayTime), StoreRule::Plain, kInParamRange},
    {kTimeSketcherDensityMod, FIELD(timeSketcherDensityMod), StoreRule::Percent, kInParamRange},
    {kTimeSketcherPitchShift, FIELD(timeSketcherPitchShift), StoreRule::Plain, kInParamRange},
    {kTimeSketcherPeriodMod, FIELD(timeSketcherPeriodMod), StoreRule::Percent, kInParamRange},
    {kTimeSketcherDecayCurve, FIELD(timeSketcherDecayCurve), StoreRule::Percent, kInParamRange},
    {kTimeSketcherLevelVariation, FIELD(timeSketcherLevelVariation), StoreRule::Percent, kInParamRange},
    {kForgeVoice1LR, FIELD(forgeVoice1LR), StoreRule::Percent, kInParamRange},
    {kForgeVoice2LR, FIELD(forgeVoice2LR), StoreRule::Percent, kInParamRange},
    {kForgeVoice3LR, FIELD(forgeVoice3LR), StoreRule::Percent, kInParamRange},
    {kForgeLayer1Pitch, FIELD(forgeLayer1Pitch), StoreRule::Plain, kInParamRange},
    {kForgeLayer2Pitch, FIELD(forgeLayer2Pitch), StoreRule::Plain, kInParamRange},
    {kForgeLayer3Pitch, FIELD(forgeLayer3Pitch), StoreRule::Plain, kInParamRange},
    {kForgeLayer1LR, FIELD(forgeLayer1LR), StoreRule::Percent, kInParamRange},
    {kForgeLayer2LR, FIELD(forgeLayer2LR), StoreRule::Percent, kInParamRange},
    {kForgeLayer3LR, FIELD(forgeLayer3LR), StoreRule::Percent, kInParamRange},
    {kReverbOn, FIELD(reverbOn), StoreRule::Toggle},
    {kReverbDryWet, FIELD(reverbDryWet), StoreRule::Percent, kInParamRange},
    {kReverbAInputGain, FIELD(reverbAInputGain), StoreRule::Plain, kInParamRange},
    {kRevOutA, FIELD(revOutA), StoreRule::Plain, kInParamRange},
    {kWetCompressorInput, FIELD(wetCompressorInput), StoreRule::Plain, kInParamRange},
    {kReverbType, FIELD(reverbType), StoreRule::RoundClamp, kUnheld, 1, 16},
    {kLateTailTime, FIELD(lateTailTime), StoreRule::Plain, kInParamRange},
    {kReverbPreDelay, FIELD(reverbPreDelay), StoreRule::Plain},
    {kERPoints, FIELD(erPoints), StoreRule::RoundClamp, kUnheld, 1, 32},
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
    {kERLevel, FIELD(erLevel), StoreRule::Percent, kInParamRange},
    {kEchoLevel, FIELD(echoLevel), StoreRule::Percent, kInParamRange},
    {kTailLevel, FIELD(tailLevel), StoreRule::Percent, kInParamRange},
    {kERToTail, FIELD(erToTail), StoreRule::Percent, kInParamRange},
    {kEchoToTail, FIELD(echoToTail), StoreRule::Percent, kInParamRange},
    {kTailSpace, FIELD(tailSpace), StoreRule::Percent, kInParamRange},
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
    {kFinishReverbMix, FIELD(finishReverbMix), StoreRule::Percent, kInParamRange},
    {kFinishReverbSize, FIELD(finishReverbSize), StoreRule::Percent, kInParamRange},
    {kFinishReverbWidth, FIELD(finishReverbWidth), StoreRule::Percent, kInParamRange},
    {kFinishReverbPreDelay, FIELD(finishReverbPreDelay), StoreRule::Plain, kInParamRange},
    {kFinishReverbBandwidth, FIELD(finishReverbBandwidth), StoreRule::Percent, kInParamRange},
    {kFinishReverbDamping, FIELD(finishReverbDamping), StoreRule::Percent, kInParamRange},
    {kFinishReverbModulation, FIELD(finishReverbModulation), StoreRule::Percent, kInParamRange},
    {kReverbBInputGain, FIELD(reverbBInputGain), StoreRule::Plain},
    {kRevOutB, FIELD(revOutB), StoreRule::Plain, kInParamRange},
    {kFinishReverbAlgorithm, FIELD(finishReverbAlgorithm), StoreRule::RoundClamp, kInParamRange, 1, 6},
    {kPostCompOn, FIELD(postCompOn), StoreRule::Toggle},
    {kPostCompModel, FIELD(postCompModel), StoreRule::RoundClamp, kInParamRange, 1, 5},
    {kPostCompThreshold, FIELD(postCompThreshold), StoreRule::Plain, kInParamRange},
    {kPostCompRatio, FIELD(postCompRatio), StoreRule::Plain, kInParamRange},
    {kPostCompAttack, FIELD(postCompAttack), StoreRule::Plain, kInParamRange},
    {kPostCompRelease, FIELD(postCompRelease), StoreRule::Plain, kInParamRange},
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
    {kMotionGain, FIELD(motionGain), StoreRule::Plain, kInParamRange},
    {kPanVariationOn, FIELD(panVariationOn), StoreRule::Toggle},
    {kPanVariationFrequency, FIELD(panVariationFrequency), StoreRule::Plain, kInParamRange},
    {kPanVariationDepth, FIELD(panVariationDepth), StoreRule::Percent, kInParamRange},
    {kPanVariationAlgorithm, FIELD(panVariationAlgorithm), StoreRule::RoundClamp, kInParamRange, 1, 50},
    {kDelayAlignmentL, FIELD(delayAlignmentL), StoreRule::Plain, heldIn(0.0f, 60.0f)},
    {kDelayAlignmentR, FIELD(delayAlignmentR), StoreRule::Plain, heldIn(0.0f, 60.0f)},
    {kAlignVariationOn, FIELD(alignVariationOn), StoreRule::Toggle},
    {kAlignVariationLfoShape, FIELD(alignVariationLfoShape), StoreRule::RoundClamp, kInParamRange, 1, 20},
    {kAlignVariationAlgorithm, FIELD(alignVariationAlgorithm), StoreRule::RoundClamp, kInParamRange, 1, 50},
    {kAlignVariationTorque, FIELD(alignVariationTorque), StoreRule::Percent, kInParamRange},
    {kAlignVariationDepth, FIELD(alignVariationDepth), StoreRule::Plain, kInParamRange},
    {kAlignVariationTimeMicro, FIELD(alignVariationTimeMicro), StoreRule::Plain, kInParamRange},
    {kAlignVariationShifting, FIELD(alignVariationShifting), StoreRule::Percent, kInParamRange},
    {kAlignVarSafe, FIELD(alignVarSafe), StoreRule::Toggle},
    {kAudioTriggerOn, FIELD(audioTriggerOn), StoreRule::Toggle},
    {kTriggerDryKey, FIELD(triggerDryKey), StoreRule::Toggle},
    {kTriggerDetectMotion, FIELD(triggerDetectMotion), StoreRule::Toggle},
    {kTriggerDetectAmbience, FIELD(triggerDetectAmbience), StoreRule::Toggle},
    {kTriggerDetectReverb, FIELD(triggerDetectReverb), StoreRule::Toggle},
    {kTriggerSource, FIELD(triggerSource), StoreRule::RoundClamp, kInParamRange, 1, 2},
    {kTriggerMode, FIELD(triggerMode), StoreRule::RoundClamp, kInParamRange, 1, 5},
    {kTriggerThreshold, FIELD(triggerThreshold), StoreRule::Plain, kInParamRange},
    {kTriggerSensitivity, FIELD(triggerSensitivity), StoreRule::Percent, kInParamRange},
    {kTriggerHold, FIELD(triggerHold), StoreRule::Plain, kInParamRange},
    {kEnvelopeAttack, FIELD(envelopeAttack), StoreRule::Plain, kInParamRange},
    {kEnvelopeDecay, FIELD(envelopeDecay), StoreRule::Plain, kInParamRange},
    {kEnvelopeSustain, FIELD(envelopeSustain), StoreRule::Percent, kInParamRange},
    {kEnvelopeRelease, FIELD(envelopeRelease), StoreRule::Plain, kInParamRange},
    {kEnvelopeAmount, FIELD(envelopeAmount), StoreRule::Percent, kInParamRange},
    {kTriggerLinkSpatial, FIELD(triggerLinkSpatial), StoreRule::Toggle},
    {kTriggerLinkGranular, FIELD(triggerLinkGranular), StoreRule::Toggle},
    {kTriggerToMotion, FIELD(triggerToMotion), StoreRule::Toggle},
    {kTriggerLinkAmbience, FIELD(triggerLinkAmbience), StoreRule::Toggle},
    {kTriggerLinkReverb, FIELD(triggerLinkReverb), StoreRule::Toggle},
    {kComp3ReverbABOn, FIELD(comp3ReverbABOn), StoreRule::Toggle},
    {kComp3ReverbSidechain, FIELD(comp3ReverbSidechain), StoreRule::Toggle},
    {kSelfCompModel, FIELD(selfCompModel), StoreRule::RoundClamp, kInParamRange, 1, 5},
    {kComp3Threshold, FIELD(comp3Threshold), StoreRule::Plain, kInParamRange},
    {kComp3Ratio, FIELD(comp3Ratio), StoreRule::Plain, kInParamRange},
    {kComp3Attack, FIELD(comp3Attack), StoreRule::Plain, kInParamRange},
    {kComp3Release, FIELD(comp3Release), StoreRule::Plain, kInParamRange},
    {kComp3Mix, FIELD(comp3Mix), StoreRule::Percent, kInParamRange},
    {kComp2VocalOn, FIELD(comp2VocalOn), StoreRule::Toggle},
    {kComp2SidechainEffect, FIELD(comp2SidechainEffect), StoreRule::Toggle},
    {kComp2Model, FIELD(comp2Model), StoreRule::Truncate, kInParamRange},
    {kComp2Threshold, FIELD(comp2Threshold), StoreRule::Plain, kInParamRange},
    {kComp2Ratio, FIELD(comp2Ratio), StoreRule::Plain, kInParamRange},
    {kComp2Attack, FIELD(comp2Attack), StoreRule::Plain, kInParamRange},
    {kComp2Release, FIELD(comp2Release), StoreRule::Plain, kInParamRange},
    {kComp2Mix, FIELD(comp2Mix), StoreRule::Percent, kInParamRange},
    {kSelfDuckOn, FIELD(selfDuckOn), StoreRule::Toggle},
    {kSelfDuckAmount, FIELD(selfDuckAmount), StoreRule::Percent, kInParamRange},
    {kSelfDuckThreshold, FIELD(selfDuckThreshold), StoreRule::Plain, kInParamRange},
    {kSelfDuckRelease, FIELD(selfDuckRelease), StoreRule::Plain, kInParamRange},
    {kSidechain3DTriggerOn, FIELD(sidechain3dTriggerOn), StoreRule::Toggle},
    {k3DTriggerDepth, FIELD(trigger3dDepth), StoreRule::Percent, kInParamRange},
    {k3DTriggerWidth, FIELD(trigger3dWidth), StoreRule::Percent, kInParamRange},
    {k3DTriggerZDepth, FIELD(trigger3dZDepth), StoreRule::Percent, kInParamRange},
    {k3DTriggerRotation, FIELD(trigger3dRotation), StoreRule::Percent, kInParamRange},
    {k3DTriggerTorque, FIELD(trigger3dTorque), StoreRule::Percent, kInParamRange},
    {k3DTriggerResponse, FIELD(trigger3dResponse), StoreRule::Percent, kInParamRange},
    {k3DTriggerRelease, FIELD(trigger3dRelease), StoreRule::Plain, kInParamRange},
    {kStereoWidth, FIELD(stereoWidth), StoreRule::Percent, kInParamRange},
    {kHumanize, FIELD(humanize), StoreRule::Percent, kInParamRange},
    {kDelayDrift, FIELD(delayDrift), StoreRule::Plain},
    {kPitchDrift, FIELD(pitchDrift), StoreRule::Plain},
    {kPositionL, FIELD(positionL), StoreRule::Percent},
    {kPositionR, FIELD(positionR), StoreRule::Percent},
    {kDepth, FIELD(depth), StoreRule::Percent},
    {kTransientOn, FIELD(transientOn), StoreRule::Toggle},
    {kTransientDetector, FIELD(transientDetector), StoreRule::RoundClamp, kUnheld, 0, 2},
    {kTransientAttack, FIELD(transientAttack), StoreRule::Plain},
    {kTransientDuration, FIELD(transientDuration), StoreRule::Plain},
    {kTransientThreshold, FIELD(transientThreshold), StoreRule::Plain},
    {kTransientTone, FIELD(transientTone), StoreRule::Plain},
    {kTransientDepth, FIELD(transientDepth), StoreRule::Percent, kInParamRange},
    {kTransientFocus, FIELD(transientFocus), StoreRule::RoundClamp, kInParamRange, 1, 4},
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

// The IDs with a field lie in two dense runs far apart; each run gets a table indexed by
// ID. The runs are split at the widest gap between neighbouring IDs.
struct IdRuns
{
    std::uint32_t lowFirst;
    std::uint32_t lowLast;
    std::uint32_t highFirst;
    std::uint32_t highLast;
};

constexpr IdRuns findIdRuns()
{
    std::array<std::uint32_t, std::size(kFieldTargets)> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = kFieldTargets[i].id;
    std::sort(ids.begin(), ids.end());
    std::size_t split = 1;
    for (std::size_t i = 1; i < ids.size(); ++i)
        if (ids[i] - ids[i - 1] > ids[split] - ids[split - 1])
            split = i;
    return {ids.front(), ids[split - 1], ids[split], ids.back()};
}

constexpr IdRuns kIdRuns = findIdRuns();

template <std::uint32_t First, std::uint32_t Last>
constexpr std::array<FieldTarget, Last - First + 1> makeRunTargets()
{
    std::array<FieldTarget, Last - First + 1> table{};
    for (const FieldTarget& t : kFieldTargets)
        if (t.id >= First && t.id <= Last)
            table[t.id - First] = t;
    return table;
}

constexpr bool targetsAreUnique()
{
    for (std::size_t i = 0; i < std::size(kFieldTargets); ++i)
        for (std::size_t j = i + 1; j < std::size(kFieldTargets); ++j)
            if (kFieldTargets[i].id == kFieldTargets[j].id || kFieldTargets[i].offset == kFieldTargets[j].offset)
                return false;
    return true;
}

constexpr auto kLowTargets = makeRunTargets<kIdRuns.lowFirst, kIdRuns.lowLast>();
constexpr auto kHighTargets = makeRunTargets<kIdRuns.highFirst, kIdRuns.highLast>();

static_assert(std::size(kFieldTargets) == 461, "461 parameters have a field");
static_assert(targetsAreUnique(), "one field per parameter, one parameter per field");
static_assert(kLowTargets.size() + kHighTargets.size() <= 2 * std::size(kFieldTargets),
              "the two runs of IDs stay dense enough for tables indexed by ID");

const FieldTarget* targetOf(std::uint32_t id) noexcept
{
    const FieldTarget* t = nullptr;
    if (id - kIdRuns.lowFirst <= kIdRuns.lowLast - kIdRuns.lowFirst)
        t = &kLowTargets[id - kIdRuns.lowFirst];
    else if (id - kIdRuns.highFirst <= kIdRuns.highLast - kIdRuns.highFirst)
        t = &kHighTargets[id - kIdRuns.highFirst];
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

template <typename T>
T load(const EngineParams& params, std::uint16_t offset) noexcept
{
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&params) + offset, sizeof(T));
    return value;
}

bool storesInt(StoreRule rule) noexcept
{
    return rule == StoreRule::Factor || rule == StoreRule::RoundClamp || rule == StoreRule::Round ||
           rule == StoreRule::Truncate;
}

// A held field with its range in engine units.
struct FieldClamp
{
    std::uint16_t offset = 0;
    bool isInt = false;
    float low = 0.0f;
    float high = 0.0f;
};

constexpr std::size_t countHeldFields()
{
    std::size_t n = 0;
    for (const FieldTarget& t : kFieldTargets)
        n += t.held.kind != HeldRange::None ? 1 : 0;
    return n;
}

constexpr std::size_t kHeldFieldCount = countHeldFields();

// A parameter range becomes engine units the way the processor stores a plain value, so
// it holds whatever the field's store rule.
std::array<FieldClamp, kHeldFieldCount> buildClamps() noexcept
{
    std::array<FieldClamp, kHeldFieldCount> clamps{};
    EngineParams scratch;
    const auto stored = [&scratch](const FieldTarget& t, double plain) {
        applyParamValue(scratch, t.id, static_cast<float>(plain));
        return storesInt(t.rule) ? static_cast<float>(load<std::int32_t>(scratch, t.offset))
                                 : load<float>(scratch, t.offset);
    };
    std::size_t k = 0;
    for (const FieldTarget& t : kFieldTargets) {
        if (t.held.kind == HeldRange::None)
            continue;
        FieldClamp& c = clamps[k++];
        c.offset = t.offset;
        c.isInt = storesInt(t.rule);
        if (t.held.kind == HeldRange::Own) {
            c.low = t.held.low;
            c.high = t.held.high;
        } else {
            const ParamDesc& desc = findParamDesc(t.id);
            c.low = stored(t, desc.minValue);
            c.high = stored(t, desc.maxValue);
        }
    }
    return clamps;
}

const std::array<FieldClamp, kHeldFieldCount> kClamps = buildClamps();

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

void clampToStageRanges(EngineParams& params) noexcept
{
    for (const FieldClamp& c : kClamps) {
        if (c.isInt) {
            const auto v = load<std::int32_t>(params, c.offset);
            store(params, c.offset, std::clamp(v, static_cast<std::int32_t>(c.low), static_cast<std::int32_t>(c.high)));
        } else {
            store(params, c.offset, clampOrLow(load<float>(params, c.offset), c.low, c.high));
        }
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
