#include "EngineParams.h"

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
    {0, FIELD(wetMix), StoreRule::Percent},
    {1, FIELD(wetOutput), StoreRule::Plain},
    {189, FIELD(dryMix), StoreRule::Percent},
    {2, FIELD(microShiftDryWet), StoreRule::Percent},
    {3, FIELD(cloneDryWet), StoreRule::Percent},
    {4, FIELD(scatterDryWet), StoreRule::Percent},
    {5, FIELD(whisperDryWet), StoreRule::Percent},
    {83, FIELD(forgeLayersOn), StoreRule::Toggle},
    {82, FIELD(lowLatencyMode), StoreRule::Toggle},
    {6117, FIELD(loCpu), StoreRule::Toggle},
    {6116, FIELD(osGlobal), StoreRule::Factor},
    {84, FIELD(osSat), StoreRule::Factor},
    {97, FIELD(autoPhaseAlign), StoreRule::Toggle},
    {98, FIELD(phaseFine), StoreRule::Plain},
    {86, FIELD(easyAlgorithm), StoreRule::RoundClamp, 1, 48},
    {92, FIELD(randomAmount), StoreRule::Percent},
    {100, FIELD(deadSpaceMode), StoreRule::Toggle},
    {237, FIELD(microBlastMode), StoreRule::Toggle},
    {6034, FIELD(reverbAPanorama), StoreRule::PercentSingle},
    {6035, FIELD(reverbBPanorama), StoreRule::PercentSingle},
    {6031, FIELD(reverbATempoSync), StoreRule::Toggle},
    {6032, FIELD(reverbAFreePreDelay), StoreRule::Plain},
    {6019, FIELD(motionOn), StoreRule::Toggle},
    {6020, FIELD(motionDryWetIn), StoreRule::Toggle},
    {6021, FIELD(ambienceOn), StoreRule::Toggle},
    {6022, FIELD(ambienceDryWetIn), StoreRule::Toggle},
    {6042, FIELD(microOn), StoreRule::Toggle},
    {6043, FIELD(cloneOn), StoreRule::Toggle},
    {6044, FIELD(spatial3dRotation), StoreRule::Plain},
    {441, FIELD(scatterOn), StoreRule::Toggle},
    {442, FIELD(whisperOn), StoreRule::Toggle},
    {249, FIELD(spatialOn), StoreRule::Toggle},
    {6, FIELD(microDelayL), StoreRule::Plain},
    {7, FIELD(microDelayR), StoreRule::Plain},
    {8, FIELD(microPitchL), StoreRule::Plain},
    {9, FIELD(microPitchR), StoreRule::Plain},
    {10, FIELD(microLevelL), StoreRule::Percent},
    {11, FIELD(microLevelR), StoreRule::Percent},
    {12, FIELD(cloneDelayL), StoreRule::Plain},
    {13, FIELD(cloneDelayR), StoreRule::Plain},
    {14, FIELD(clonePitchL), StoreRule::Plain},
    {15, FIELD(clonePitchR), StoreRule::Plain},
    {16, FIELD(scatterDelayL), StoreRule::Plain},
    {17, FIELD(scatterDelayR), StoreRule::Plain},
    {18, FIELD(scatterPitchL), StoreRule::Plain},
    {19, FIELD(scatterPitchR), StoreRule::Plain},
    {20, FIELD(reflectionDecay), StoreRule::Percent},
    {21, FIELD(whisperDelayL), StoreRule::Plain},
    {22, FIELD(whisperDelayR), StoreRule::Plain},
    {23, FIELD(whisperPitchL), StoreRule::Plain},
    {24, FIELD(whisperPitchR), StoreRule::Plain},
    {25, FIELD(whisperBreath), StoreRule::Percent},
    {26, FIELD(whisperDuck), StoreRule::Percent},
    {27, FIELD(tailFollow), StoreRule::Percent},
    {28, FIELD(consonants), StoreRule::Percent},
    {6170, FIELD(whisperDecay), StoreRule::Plain},
    {6171, FIELD(whisperRelease), StoreRule::Plain},
    {201, FIELD(whisperAlgorithm), StoreRule::RoundClamp, 1, 10},
    {224, FIELD(ambienceL), StoreRule::Percent},
    {225, FIELD(ambienceR), StoreRule::Percent},
    {6047, FIELD(ambiencePreDelay), StoreRule::Plain},
    {6048, FIELD(ambienceDamping), StoreRule::Percent},
    {6049, FIELD(ambienceCrossfeed), StoreRule::Percent},
    {6050, FIELD(ambienceErBalance), StoreRule::Percent},
    {226, FIELD(ambienceDelay), StoreRule::Plain},
    {227, FIELD(ambienceWidth), StoreRule::Percent},
    {228, FIELD(ambienceAmount), StoreRule::Percent},
    {395, FIELD(ambienceGain), StoreRule::Plain},
    {238, FIELD(ambienceDeep), StoreRule::Percent},
    {239, FIELD(ambienceAlgorithm), StoreRule::RoundClamp, 1, 20},
    {165, FIELD(forgeLayerDetune[0]), StoreRule::Plain},
    {169, FIELD(forgeLayerDetune[1]), StoreRule::Plain},
    {173, FIELD(forgeLayerDetune[2]), StoreRule::Plain},
    {251, FIELD(forgeLayerDelay[0]), StoreRule::Plain},
    {252, FIELD(forgeLayerDelay[1]), StoreRule::Plain},
    {253, FIELD(forgeLayerDelay[2]), StoreRule::Plain},
    {167, FIELD(forgeLayerLevel[0]), StoreRule::Percent},
    {171, FIELD(forgeLayerLevel[1]), StoreRule::Percent},
    {175, FIELD(forgeLayerLevel[2]), StoreRule::Percent},
    {204, FIELD(voicesOn), StoreRule::Toggle},
    {6136, FIELD(morphVoxPreFx), StoreRule::Toggle},
    {6147, FIELD(vocalToDistortion), StoreRule::Toggle},
    {6149, FIELD(voicesClipperOn), StoreRule::Toggle},
    {6148, FIELD(dryInputDistortionSend), StoreRule::Percent},
    {6150, FIELD(voicesClipperDrive), StoreRule::Plain},
    {6137, FIELD(vocInHostAux2Source), StoreRule::Round},
    {6140, FIELD(voicesTrackingCharacter), StoreRule::Round},
    {6138, FIELD(dryInputSend), StoreRule::Percent},
    {6139, FIELD(voiceSynthFx), StoreRule::Percent},
    {6141, FIELD(voicesAutoTune), StoreRule::Percent},
    {6176, FIELD(synthAutoTunePitch), StoreRule::Plain},
    {6177, FIELD(synthAutoTuneReaction), StoreRule::Plain},
    {6172, FIELD(layersFormant), StoreRule::Plain},
    {6179, FIELD(layersFormantThroat), StoreRule::Percent},
    {6180, FIELD(layersFormantVowel), StoreRule::Percent},
    {6200, FIELD(vocSendVoices), StoreRule::Percent},
    {6201, FIELD(vocSendLayers), StoreRule::Percent},
    {6202, FIELD(layersTuneBypass), StoreRule::Toggle},
    {6164, FIELD(voiceLayersFx), StoreRule::Percent},
    {6165, FIELD(unisonV117SignalPath), StoreRule::Toggle},
    {6166, FIELD(voicesV117SidechainOn), StoreRule::Toggle},
    {6168, FIELD(voicesV117LimiterOn), StoreRule::Toggle},
    {6167, FIELD(voicesV117SidechainDepth), StoreRule::PercentClamped},
    {6169, FIELD(voicesV117LimiterCeiling), StoreRule::Plain},
    {6052, FIELD(voxVoice1Wave), StoreRule::RoundClamp, 0, 29},
    {6053, FIELD(voxVoice2Wave), StoreRule::RoundClamp, 0, 29},
    {6054, FIELD(voxVoice3Wave), StoreRule::RoundClamp, 0, 29},
    {6089, FIELD(voicesSyncPhaseGuard), StoreRule::Percent},
    {6071, FIELD(voicesDistortionOn), StoreRule::Toggle},
    {6072, FIELD(voices808BassOn), StoreRule::Toggle},
    {6061, FIELD(voicesDistortionDrive), StoreRule::Plain},
    {6062, FIELD(voicesDistortionAmount), StoreRule::Percent},
    {6063, FIELD(voicesDistortionType), StoreRule::RoundClamp, 0, 11},
    {6129, FIELD(voicesDistortion2Type), StoreRule::RoundClamp, 0, 11},
    {6132, FIELD(voicesDistortionTone), StoreRule::Plain},
    {6133, FIELD(voicesDistortionPhase), StoreRule::PercentSingle},
    {6134, FIELD(voicesDistortionOverride), StoreRule::PercentSingle},
    {6128, FIELD(voicesDistortionTwoStep), StoreRule::PercentSingle},
    {6130, FIELD(voicesDistortion2Drive), StoreRule::Plain},
    {6131, FIELD(voicesDistortion2Amount), StoreRule::PercentSingle},
    {6064, FIELD(voices808SubFrequency), StoreRule::Plain},
    {6065, FIELD(voices808SubBoost), StoreRule::Plain},
    {6066, FIELD(voices808BodyBoost), StoreRule::Plain},
    {6067, FIELD(voices808Harmonics), StoreRule::Percent},
    {6068, FIELD(voicesAttack), StoreRule::Plain},
    {6069, FIELD(voicesRelease), StoreRule::Plain},
    {6070, FIELD(voicesOutput), StoreRule::Plain},
    {6143, FIELD(voicesDecay), StoreRule::Plain},
    {6144, FIELD(voicesSustain), StoreRule::Percent},
    {6145, FIELD(voicesBassBodyFrequency), StoreRule::Plain},
    {209, FIELD(forgeVoice1Pitch), StoreRule::Plain},
    {214, FIELD(forgeVoice2Pitch), StoreRule::Plain},
    {219, FIELD(forgeVoice3Pitch), StoreRule::Plain},
    {210, FIELD(forgeVoice1Detune), StoreRule::Plain},
    {215, FIELD(forgeVoice2Detune), StoreRule::Plain},
    {220, FIELD(forgeVoice3Detune), StoreRule::Plain},
    {212, FIELD(forgeVoice1Delay), StoreRule::Plain},
    {217, FIELD(forgeVoice2Delay), StoreRule::Plain},
    {222, FIELD(forgeVoice3Delay), StoreRule::Plain},
    {213, FIELD(forgeVoice1Level), StoreRule::Percent},
    {218, FIELD(forgeVoice2Level), StoreRule::Percent},
    {223, FIELD(forgeVoice3Level), StoreRule::Percent},
    {101, FIELD(cloudEngineOn), StoreRule::Toggle},
    {102, FIELD(cloudMix), StoreRule::Percent},
    {103, FIELD(cloudGrainSize), StoreRule::Plain},
    {104, FIELD(cloudDensity), StoreRule::Percent},
    {105, FIELD(granularAttackTime), StoreRule::Plain},
    {106, FIELD(cloudHold), StoreRule::Percent},
    {107, FIELD(cloudDecay), StoreRule::Percent},
    {108, FIELD(cloudStart), StoreRule::Percent},
    {109, FIELD(cloudJitter), StoreRule::Percent},
    {156, FIELD(cloudSpray), StoreRule::Percent},
    {110, FIELD(cloudPitch), StoreRule::Plain},
    {111, FIELD(granularDirection), StoreRule::Percent},
    {112, FIELD(granularStereo), StoreRule::Percent},
    {182, FIELD(cloudInputFollow), StoreRule::Percent},
    {199, FIELD(cloudRate), StoreRule::Plain},
    {393, FIELD(cloudGrainCount), StoreRule::RoundClamp, 1, 36},
    {231, FIELD(sliceRepeatOn), StoreRule::Toggle},
    {255, FIELD(timeSketcherOn), StoreRule::Toggle},
    {6095, FIELD(postEqOn), StoreRule::Toggle},
    {6100, FIELD(softDuckAttack), StoreRule::Plain},
    {6104, FIELD(postEqSideGain1), StoreRule::Plain},
    {6105, FIELD(postEqSideGain2), StoreRule::Plain},
    {6106, FIELD(postEqSideGain3), StoreRule::Plain},
    {6107, FIELD(postEqSideGain4), StoreRule::Plain},
    {6108, FIELD(postEqMidFrequency1), StoreRule::Plain},
    {6109, FIELD(postEqMidFrequency2), StoreRule::Plain},
    {6110, FIELD(postEqMidFrequency3), StoreRule::Plain},
    {6111, FIELD(postEqMidFrequency4), StoreRule::Plain},
    {6112, FIELD(postEqSideFrequency1), StoreRule::Plain},
    {6113, FIELD(postEqSideFrequency2), StoreRule::Plain},
    {6114, FIELD(postEqSideFrequency3), StoreRule::Plain},
    {6115, FIELD(postEqSideFrequency4), StoreRule::Plain},
    {400, FIELD(dozizOvadaOn), StoreRule::Toggle},
    {62, FIELD(dozizOvadaTexture), StoreRule::Percent},
    {59, FIELD(dozizOvadaDensity), StoreRule::Percent},
    {208, FIELD(dozizOvadaTone), StoreRule::Percent},
    {61, FIELD(dozizOvadaSpread), StoreRule::Percent},
    {140, FIELD(dozizOvadaMovement), StoreRule::Percent},
    {58, FIELD(dozizOvadaMix), StoreRule::Percent},
    {6090, FIELD(dozizOvadaInputGain), StoreRule::Plain},
    {6091, FIELD(sliceTempoSync), StoreRule::Toggle},
    {6092, FIELD(timeScatterType2On), StoreRule::Toggle},
    {241, FIELD(cloudDelay), StoreRule::Plain},
    {242, FIELD(cloudTime), StoreRule::Plain},
    {230, FIELD(cloudLevel), StoreRule::Percent},
    {113, FIELD(cloudReverse), StoreRule::Toggle},
    {68, FIELD(cloudPan), StoreRule::Percent},
    {66, FIELD(cloudFeedback), StoreRule::Percent},
    {142, FIELD(cloudWindow), StoreRule::RoundClamp, 1, 4},
    {207, FIELD(cloudEnd), StoreRule::Percent},
    {240, FIELD(cloudShift), StoreRule::Plain},
    {180, FIELD(cloudStereo), StoreRule::Percent},
    {6076, FIELD(cloudHistoryFreeze), StoreRule::Toggle},
    {6079, FIELD(cloudQuality), StoreRule::RoundClamp, 0, 2},
    {6075, FIELD(cloudFine), StoreRule::Plain},
    {6077, FIELD(cloudDiffusion), StoreRule::Percent},
    {6078, FIELD(cloudFeedbackBrightness), StoreRule::Percent},
    {6080, FIELD(cloudLayer1Pitch), StoreRule::Plain},
    {6081, FIELD(cloudLayer2Pitch), StoreRule::Plain},
    {6082, FIELD(cloudLayer3Pitch), StoreRule::Plain},
    {6083, FIELD(cloudLayer1Level), StoreRule::Percent},
    {6084, FIELD(cloudLayer2Level), StoreRule::Percent},
    {6085, FIELD(cloudLayer3Level), StoreRule::Percent},
    {6086, FIELD(cloudLayer1Direction), StoreRule::RoundClamp, 0, 5},
    {6087, FIELD(cloudLayer2Direction), StoreRule::RoundClamp, 0, 5},
    {6088, FIELD(cloudLayer3Direction), StoreRule::RoundClamp, 0, 5},
    {403, FIELD(sliceDirection), StoreRule::Percent},
    {404, FIELD(sliceLength), StoreRule::Plain},
    {198, FIELD(sliceRepeat), StoreRule::SliceRepeat},
    {405, FIELD(sliceDelay), StoreRule::Plain},
    {406, FIELD(sliceDensity), StoreRule::Percent},
    {407, FIELD(slicePitch), StoreRule::Plain},
    {67, FIELD(sliceGrainSize), StoreRule::Plain},
    {408, FIELD(sliceLevel), StoreRule::Percent},
    {409, FIELD(sliceTime), StoreRule::Plain},
    {410, FIELD(sliceDecay), StoreRule::Percent},
    {411, FIELD(sliceRate), StoreRule::Plain},
    {234, FIELD(sliceScatter), StoreRule::Percent},
    {412, FIELD(sliceStart), StoreRule::Percent},
    {413, FIELD(sliceEnd), StoreRule::Percent},
    {232, FIELD(sliceReverse), StoreRule::Toggle},
    {414, FIELD(sliceMix), StoreRule::Percent},
    {415, FIELD(sliceFeedback), StoreRule::Percent},
    {416, FIELD(slicePan), StoreRule::Percent},
    {417, FIELD(sliceOffset), StoreRule::Plain},
    {418, FIELD(sliceHold), StoreRule::Plain},
    {64, FIELD(sliceRepeatPitchFine), StoreRule::Plain},
    {233, FIELD(sliceRepeatDecay), StoreRule::Percent},
    {235, FIELD(sliceGate), StoreRule::Percent},
    {236, FIELD(sliceStutter), StoreRule::RoundClamp, 1, 8},
    {421, FIELD(timeSketcherDirection), StoreRule::Percent},
    {422, FIELD(timeSketcherDelay), StoreRule::Plain},
    {423, FIELD(timeSketcherDensity), StoreRule::Percent},
    {424, FIELD(timeSketcherPitch), StoreRule::Plain},
    {425, FIELD(timeSketcherPeriod), StoreRule::Plain},
    {426, FIELD(timeSketcherTime), StoreRule::Plain},
    {427, FIELD(timeSketcherDecay), StoreRule::Percent},
    {428, FIELD(timeSketcherLevel), StoreRule::Percent},
    {429, FIELD(timeSketcherPan), StoreRule::Percent},
    {430, FIELD(timeSketcherSpread), StoreRule::Percent},
    {431, FIELD(timeSketcherJitter), StoreRule::Percent},
    {432, FIELD(timeSketcherForward), StoreRule::Percent},
    {433, FIELD(timeSketcherBackward), StoreRule::Percent},
    {434, FIELD(timeSketcherSize), StoreRule::Plain},
    {435, FIELD(timeSketcherFeedback), StoreRule::Percent},
    {436, FIELD(timeSketcherMix), StoreRule::Percent},
    {437, FIELD(timeSketcherGrainCount), StoreRule::RoundClamp, 1, 36},
    {256, FIELD(timeSketcherScatterDirection), StoreRule::Direction},
    {438, FIELD(timeSketcherDelayTime), StoreRule::Plain},
    {258, FIELD(timeSketcherDensityMod), StoreRule::Percent},
    {200, FIELD(timeSketcherPitchShift), StoreRule::Plain},
    {257, FIELD(timeSketcherPeriodMod), StoreRule::Percent},
    {439, FIELD(timeSketcherDecayCurve), StoreRule::Percent},
    {440, FIELD(timeSketcherLevelVariation), StoreRule::Percent},
    {211, FIELD(forgeVoice1LR), StoreRule::Percent},
    {216, FIELD(forgeVoice2LR), StoreRule::Percent},
    {221, FIELD(forgeVoice3LR), StoreRule::Percent},
    {164, FIELD(forgeLayer1Pitch), StoreRule::Plain},
    {168, FIELD(forgeLayer2Pitch), StoreRule::Plain},
    {172, FIELD(forgeLayer3Pitch), StoreRule::Plain},
    {166, FIELD(forgeLayer1LR), StoreRule::Percent},
    {170, FIELD(forgeLayer2LR), StoreRule::Percent},
    {174, FIELD(forgeLayer3LR), StoreRule::Percent},
    {114, FIELD(reverbOn), StoreRule::Toggle},
    {115, FIELD(reverbDryWet), StoreRule::Percent},
    {183, FIELD(reverbAInputGain), StoreRule::Plain},
    {184, FIELD(revOutA), StoreRule::Plain},
    {185, FIELD(wetCompressorInput), StoreRule::Plain},
    {144, FIELD(reverbType), StoreRule::RoundClamp, 1, 16},
    {116, FIELD(lateTailTime), StoreRule::Plain},
    {117, FIELD(reverbPreDelay), StoreRule::Plain},
    {118, FIELD(erPoints), StoreRule::RoundClamp, 1, 32},
    {132, FIELD(earlyTimeline), StoreRule::Percent},
    {133, FIELD(tailBuildUp), StoreRule::Percent},
    {119, FIELD(reverbDensity), StoreRule::Percent},
    {120, FIELD(reverbDiffusion), StoreRule::Percent},
    {121, FIELD(roomSize), StoreRule::Percent},
    {122, FIELD(tailModulation), StoreRule::Percent},
    {145, FIELD(reverbModRate), StoreRule::Plain},
    {123, FIELD(reverbWidth), StoreRule::Percent},
    {124, FIELD(reverbDecorrelation), StoreRule::Percent},
    {125, FIELD(tailDamping), StoreRule::Percent},
    {146, FIELD(reverbLowDecay), StoreRule::Plain},
    {147, FIELD(reverbHighDecay), StoreRule::Plain},
    {148, FIELD(echoFeedback), StoreRule::Percent},
    {149, FIELD(echoTime), StoreRule::Plain},
    {150, FIELD(erLevel), StoreRule::Percent},
    {151, FIELD(echoLevel), StoreRule::Percent},
    {152, FIELD(tailLevel), StoreRule::Percent},
    {153, FIELD(erToTail), StoreRule::Percent},
    {154, FIELD(echoToTail), StoreRule::Percent},
    {155, FIELD(tailSpace), StoreRule::Percent},
    {126, FIELD(reverbLowCut), StoreRule::Plain},
    {127, FIELD(reverbHighCut), StoreRule::Plain},
    {128, FIELD(reverbEq250), StoreRule::Plain},
    {129, FIELD(reverbEq1000), StoreRule::Plain},
    {130, FIELD(reverbEq3500), StoreRule::Plain},
    {131, FIELD(reverbEq8000), StoreRule::Plain},
    {6120, FIELD(reverbBLowCut), StoreRule::Plain},
    {6121, FIELD(reverbBHighCut), StoreRule::Plain},
    {6122, FIELD(reverbBEq250), StoreRule::Plain},
    {6123, FIELD(reverbBEq1000), StoreRule::Plain},
    {6124, FIELD(reverbBEq3500), StoreRule::Plain},
    {6125, FIELD(reverbBEq8000), StoreRule::Plain},
    {190, FIELD(finishReverbOn), StoreRule::Toggle},
    {191, FIELD(finishReverbMix), StoreRule::Percent},
    {192, FIELD(finishReverbSize), StoreRule::Percent},
    {193, FIELD(finishReverbWidth), StoreRule::Percent},
    {194, FIELD(finishReverbPreDelay), StoreRule::Plain},
    {195, FIELD(finishReverbBandwidth), StoreRule::Percent},
    {196, FIELD(finishReverbDamping), StoreRule::Percent},
    {197, FIELD(finishReverbModulation), StoreRule::Percent},
    {6046, FIELD(reverbBInputGain), StoreRule::Plain},
    {229, FIELD(revOutB), StoreRule::Plain},
    {250, FIELD(finishReverbAlgorithm), StoreRule::RoundClamp, 1, 6},
    {157, FIELD(postCompOn), StoreRule::Toggle},
    {158, FIELD(postCompModel), StoreRule::RoundClamp, 1, 5},
    {159, FIELD(postCompThreshold), StoreRule::Plain},
    {160, FIELD(postCompRatio), StoreRule::Plain},
    {161, FIELD(postCompAttack), StoreRule::Plain},
    {162, FIELD(postCompRelease), StoreRule::Plain},
    {163, FIELD(comp1ExternalSc), StoreRule::Toggle},
    {6154, FIELD(comp1MasterMixPostReverb), StoreRule::Toggle},
    {70, FIELD(tremoloDryWet), StoreRule::Percent},
    {71, FIELD(tremoloDepth), StoreRule::Percent},
    {72, FIELD(tremoloRate), StoreRule::Plain},
    {73, FIELD(tremoloStereoPhase), StoreRule::Percent},
    {74, FIELD(motionPanDryWet), StoreRule::Percent},
    {75, FIELD(motionPanDepth), StoreRule::Percent},
    {76, FIELD(motionPanRate), StoreRule::Plain},
    {77, FIELD(motionResponse), StoreRule::Percent},
    {78, FIELD(panSelfDuck), StoreRule::Percent},
    {79, FIELD(panSidechain), StoreRule::Percent},
    {259, FIELD(motionGain), StoreRule::Plain},
    {260, FIELD(panVariationOn), StoreRule::Toggle},
    {261, FIELD(panVariationFrequency), StoreRule::Plain},
    {262, FIELD(panVariationDepth), StoreRule::Percent},
    {263, FIELD(panVariationAlgorithm), StoreRule::RoundClamp, 1, 50},
    {80, FIELD(delayAlignmentL), StoreRule::Plain},
    {81, FIELD(delayAlignmentR), StoreRule::Plain},
    {264, FIELD(alignVariationOn), StoreRule::Toggle},
    {265, FIELD(alignVariationLfoShape), StoreRule::RoundClamp, 1, 20},
    {266, FIELD(alignVariationAlgorithm), StoreRule::RoundClamp, 1, 50},
    {267, FIELD(alignVariationTorque), StoreRule::Percent},
    {268, FIELD(alignVariationDepth), StoreRule::Plain},
    {269, FIELD(alignVariationTimeMicro), StoreRule::Plain},
    {270, FIELD(alignVariationShifting), StoreRule::Percent},
    {350, FIELD(alignVarSafe), StoreRule::Toggle},
    {351, FIELD(audioTriggerOn), StoreRule::Toggle},
    {6025, FIELD(triggerDryKey), StoreRule::Toggle},
    {6026, FIELD(triggerDetectMotion), StoreRule::Toggle},
    {6027, FIELD(triggerDetectAmbience), StoreRule::Toggle},
    {6028, FIELD(triggerDetectReverb), StoreRule::Toggle},
    {352, FIELD(triggerSource), StoreRule::RoundClamp, 1, 2},
    {353, FIELD(triggerMode), StoreRule::RoundClamp, 1, 5},
    {354, FIELD(triggerThreshold), StoreRule::Plain},
    {355, FIELD(triggerSensitivity), StoreRule::Percent},
    {356, FIELD(triggerHold), StoreRule::Plain},
    {357, FIELD(envelopeAttack), StoreRule::Plain},
    {358, FIELD(envelopeDecay), StoreRule::Plain},
    {359, FIELD(envelopeSustain), StoreRule::Percent},
    {360, FIELD(envelopeRelease), StoreRule::Plain},
    {361, FIELD(envelopeAmount), StoreRule::Percent},
    {387, FIELD(triggerLinkSpatial), StoreRule::Toggle},
    {388, FIELD(triggerLinkGranular), StoreRule::Toggle},
    {6051, FIELD(triggerToMotion), StoreRule::Toggle},
    {389, FIELD(triggerLinkAmbience), StoreRule::Toggle},
    {390, FIELD(triggerLinkReverb), StoreRule::Toggle},
    {362, FIELD(comp3ReverbABOn), StoreRule::Toggle},
    {6163, FIELD(comp3ReverbSidechain), StoreRule::Toggle},
    {394, FIELD(selfCompModel), StoreRule::RoundClamp, 1, 5},
    {363, FIELD(comp3Threshold), StoreRule::Plain},
    {364, FIELD(comp3Ratio), StoreRule::Plain},
    {365, FIELD(comp3Attack), StoreRule::Plain},
    {366, FIELD(comp3Release), StoreRule::Plain},
    {367, FIELD(comp3Mix), StoreRule::Percent},
    {6155, FIELD(comp2VocalOn), StoreRule::Toggle},
    {6156, FIELD(comp2SidechainEffect), StoreRule::Toggle},
    {6157, FIELD(comp2Model), StoreRule::Truncate},
    {6158, FIELD(comp2Threshold), StoreRule::Plain},
    {6159, FIELD(comp2Ratio), StoreRule::Plain},
    {6160, FIELD(comp2Attack), StoreRule::Plain},
    {6161, FIELD(comp2Release), StoreRule::Plain},
    {6162, FIELD(comp2Mix), StoreRule::Percent},
    {368, FIELD(selfDuckOn), StoreRule::Toggle},
    {369, FIELD(selfDuckAmount), StoreRule::Percent},
    {370, FIELD(selfDuckThreshold), StoreRule::Plain},
    {371, FIELD(selfDuckRelease), StoreRule::Plain},
    {372, FIELD(sidechain3dTriggerOn), StoreRule::Toggle},
    {373, FIELD(trigger3dDepth), StoreRule::Percent},
    {374, FIELD(trigger3dWidth), StoreRule::Percent},
    {375, FIELD(trigger3dZDepth), StoreRule::Percent},
    {376, FIELD(trigger3dRotation), StoreRule::Percent},
    {377, FIELD(trigger3dTorque), StoreRule::Percent},
    {378, FIELD(trigger3dResponse), StoreRule::Percent},
    {379, FIELD(trigger3dRelease), StoreRule::Plain},
    {29, FIELD(stereoWidth), StoreRule::Percent},
    {30, FIELD(humanize), StoreRule::Percent},
    {31, FIELD(delayDrift), StoreRule::Plain},
    {32, FIELD(pitchDrift), StoreRule::Plain},
    {33, FIELD(positionL), StoreRule::Percent},
    {34, FIELD(positionR), StoreRule::Percent},
    {35, FIELD(depth), StoreRule::Percent},
    {134, FIELD(transientOn), StoreRule::Toggle},
    {6127, FIELD(transientDetector), StoreRule::RoundClamp, 0, 2},
    {135, FIELD(transientAttack), StoreRule::Plain},
    {136, FIELD(transientDuration), StoreRule::Plain},
    {137, FIELD(transientThreshold), StoreRule::Plain},
    {138, FIELD(transientTone), StoreRule::Plain},
    {391, FIELD(transientDepth), StoreRule::Percent},
    {392, FIELD(transientFocus), StoreRule::RoundClamp, 1, 4},
    {36, FIELD(trueDualLR), StoreRule::Toggle},
    {37, FIELD(monoSafe), StoreRule::Toggle},
    {38, FIELD(phaseGuard), StoreRule::Toggle},
    {39, FIELD(sourceEqToDirect), StoreRule::Toggle},
    {6118, FIELD(eqInLowCut), StoreRule::Plain},
    {6119, FIELD(eqInHighCut), StoreRule::Plain},
    {40, FIELD(sourceMidEq60Hz), StoreRule::Plain},
    {41, FIELD(sourceMidEq350Hz), StoreRule::Plain},
    {42, FIELD(sourceMidEq750Hz), StoreRule::Plain},
    {43, FIELD(sourceMidEq1500Hz), StoreRule::Plain},
    {44, FIELD(sourceMidEq3200Hz), StoreRule::Plain},
    {45, FIELD(sourceMidEq7000Hz), StoreRule::Plain},
    {6000, FIELD(sourceSideEqBand1), StoreRule::Plain},
    {6001, FIELD(sourceSideEqBand2), StoreRule::Plain},
    {6002, FIELD(sourceSideEqBand3), StoreRule::Plain},
    {6003, FIELD(sourceSideEqBand4), StoreRule::Plain},
    {6004, FIELD(sourceSideEqBand5), StoreRule::Plain},
    {6005, FIELD(sourceSideEqBand6), StoreRule::Plain},
    {6036, FIELD(inputEqCommon60Hz), StoreRule::Plain},
    {6037, FIELD(inputEqCommon350Hz), StoreRule::Plain},
    {6038, FIELD(inputEqCommon750Hz), StoreRule::Plain},
    {6039, FIELD(inputEqCommon1500Hz), StoreRule::Plain},
    {6040, FIELD(inputEqCommon3200Hz), StoreRule::Plain},
    {6041, FIELD(inputEqCommon7000Hz), StoreRule::Plain},
    {6006, FIELD(sourceMidEqFrequency1), StoreRule::Plain},
    {6007, FIELD(sourceMidEqFrequency2), StoreRule::Plain},
    {6008, FIELD(sourceMidEqFrequency3), StoreRule::Plain},
    {6009, FIELD(sourceMidEqFrequency4), StoreRule::Plain},
    {6010, FIELD(sourceMidEqFrequency5), StoreRule::Plain},
    {6011, FIELD(sourceMidEqFrequency6), StoreRule::Plain},
    {6012, FIELD(sourceSideEqFrequency1), StoreRule::Plain},
    {6013, FIELD(sourceSideEqFrequency2), StoreRule::Plain},
    {6014, FIELD(sourceSideEqFrequency3), StoreRule::Plain},
    {6015, FIELD(sourceSideEqFrequency4), StoreRule::Plain},
    {6016, FIELD(sourceSideEqFrequency5), StoreRule::Plain},
    {6017, FIELD(sourceSideEqFrequency6), StoreRule::Plain},
    {46, FIELD(microCloneLowCut), StoreRule::Plain},
    {47, FIELD(microCloneHighCut), StoreRule::Plain},
    {48, FIELD(microCloneEq250), StoreRule::Plain},
    {49, FIELD(microCloneEq1000), StoreRule::Plain},
    {50, FIELD(microCloneEq3500), StoreRule::Plain},
    {51, FIELD(microCloneEq8000), StoreRule::Plain},
    {52, FIELD(wetBusLowCut), StoreRule::Plain},
    {53, FIELD(wetBusHighCut), StoreRule::Plain},
    {54, FIELD(wetBusEq250), StoreRule::Plain},
    {55, FIELD(wetBusEq1000), StoreRule::Plain},
    {56, FIELD(wetBusEq3500), StoreRule::Plain},
    {57, FIELD(wetBusEq8000), StoreRule::Plain},
};

#undef FIELD

constexpr std::uint32_t kLowLast = 442;      // IDs 0..442: dense table
constexpr std::uint32_t kHighFirst = 6001;   // IDs 6001..6202: dense table
constexpr std::uint32_t kHighLast = 6202;    // ID 6000 has a target of its own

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

constexpr FieldTarget makeTarget6000()
{
    for (const FieldTarget& t : kFieldTargets)
        if (t.id == 6000)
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
        if (!(t.id <= kLowLast || t.id == 6000 || (t.id >= kHighFirst && t.id <= kHighLast)))
            return false;
    return true;
}

static_assert(std::size(kFieldTargets) == 461, "461 parameters have a field");
static_assert(targetsAreUnique(), "one field per parameter, one parameter per field");
static_assert(targetsAreReachable(), "every target lies in a dispatch range");

constexpr auto kLowTargets = makeLowTargets();
constexpr auto kHighTargets = makeHighTargets();
constexpr FieldTarget kTarget6000 = makeTarget6000();

const FieldTarget* targetOf(std::uint32_t id) noexcept
{
    const FieldTarget* t = nullptr;
    if (id <= kLowLast)
        t = &kLowTargets[id];
    else if (id >= kHighFirst && id <= kHighLast)
        t = &kHighTargets[id - kHighFirst];
    else if (id == 6000)
        t = &kTarget6000;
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
