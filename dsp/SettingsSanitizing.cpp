// The effective settings copy: every stage reads settings that lie in the ranges it was
// written for, with tempo-synchronised voice delays and the Reverb A pre-delay resolved
// to milliseconds at the host tempo and the "Dead Space Mode" time and pitch laws
// applied. Rebuilt completely from the raw copy at every application, so a value that a
// rule forced returns as soon as the rule no longer applies.
#include "DspEngine.h"

#include "core/DisplayLaws.h"
#include "core/ParamTable.h"
#include "dsp/DspMath.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Note values of the seven tempo-sync steps ("1/64" .. "1/1"), in beats.
constexpr float kNoteValueBeats[7] = {0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};

// The longest pre-delay the main reverb holds: a synchronised pre-delay is limited to it
// as well, so the time the engine asks for is the time it plays.
constexpr float kMaxPreDelayMs = 4000.0f;

struct ClampedField
{
    std::uint32_t id;
    std::uint16_t offset;
    bool isInt;
};

#define FLOAT(id, member) ClampedField{id, static_cast<std::uint16_t>(offsetof(EngineParams, member)), false}
#define INT(id, member) ClampedField{id, static_cast<std::uint16_t>(offsetof(EngineParams, member)), true}

// The settings held inside their parameter range (in engine units).
constexpr ClampedField kRangeClampedFields[] = {
    FLOAT(0, wetMix), FLOAT(2, microShiftDryWet), FLOAT(3, cloneDryWet), FLOAT(4, scatterDryWet),
    FLOAT(5, whisperDryWet), FLOAT(29, stereoWidth), FLOAT(30, humanize), FLOAT(58, dozizOvadaMix),
    FLOAT(59, dozizOvadaDensity), FLOAT(61, dozizOvadaSpread), FLOAT(62, dozizOvadaTexture),
    FLOAT(64, sliceRepeatPitchFine), FLOAT(67, sliceGrainSize), FLOAT(68, cloudPan), INT(86, easyAlgorithm),
    FLOAT(98, phaseFine), FLOAT(102, cloudMix), FLOAT(105, granularAttackTime), FLOAT(110, cloudPitch),
    FLOAT(111, granularDirection), FLOAT(115, reverbDryWet), FLOAT(116, lateTailTime),
    FLOAT(140, dozizOvadaMovement), INT(142, cloudWindow), FLOAT(150, erLevel), FLOAT(151, echoLevel),
    FLOAT(152, tailLevel), FLOAT(153, erToTail), FLOAT(154, echoToTail), FLOAT(155, tailSpace),
    FLOAT(156, cloudSpray), INT(158, postCompModel), FLOAT(159, postCompThreshold), FLOAT(160, postCompRatio),
    FLOAT(161, postCompAttack), FLOAT(162, postCompRelease), FLOAT(164, forgeLayer1Pitch),
    FLOAT(165, forgeLayerDetune[0]), FLOAT(166, forgeLayer1LR), FLOAT(167, forgeLayerLevel[0]),
    FLOAT(168, forgeLayer2Pitch), FLOAT(169, forgeLayerDetune[1]), FLOAT(170, forgeLayer2LR),
    FLOAT(171, forgeLayerLevel[1]), FLOAT(172, forgeLayer3Pitch), FLOAT(173, forgeLayerDetune[2]),
    FLOAT(174, forgeLayer3LR), FLOAT(175, forgeLayerLevel[2]), FLOAT(180, cloudStereo),
    FLOAT(183, reverbAInputGain), FLOAT(184, revOutA), FLOAT(185, wetCompressorInput), FLOAT(189, dryMix),
    FLOAT(191, finishReverbMix), FLOAT(192, finishReverbSize), FLOAT(193, finishReverbWidth),
    FLOAT(194, finishReverbPreDelay), FLOAT(195, finishReverbBandwidth), FLOAT(196, finishReverbDamping),
    FLOAT(197, finishReverbModulation), FLOAT(198, sliceRepeat), FLOAT(200, timeSketcherPitchShift),
    FLOAT(207, cloudEnd), FLOAT(208, dozizOvadaTone), FLOAT(209, forgeVoice1Pitch), FLOAT(210, forgeVoice1Detune),
    FLOAT(211, forgeVoice1LR), FLOAT(212, forgeVoice1Delay), FLOAT(213, forgeVoice1Level),
    FLOAT(214, forgeVoice2Pitch), FLOAT(215, forgeVoice2Detune), FLOAT(216, forgeVoice2LR),
    FLOAT(217, forgeVoice2Delay), FLOAT(218, forgeVoice2Level), FLOAT(219, forgeVoice3Pitch),
    FLOAT(220, forgeVoice3Detune), FLOAT(221, forgeVoice3LR), FLOAT(222, forgeVoice3Delay),
    FLOAT(223, forgeVoice3Level), FLOAT(224, ambienceL), FLOAT(225, ambienceR), FLOAT(226, ambienceDelay),
    FLOAT(227, ambienceWidth), FLOAT(228, ambienceAmount), FLOAT(229, revOutB), FLOAT(230, cloudLevel),
    FLOAT(233, sliceRepeatDecay), FLOAT(234, sliceScatter), FLOAT(235, sliceGate), INT(236, sliceStutter),
    FLOAT(238, ambienceDeep), INT(239, ambienceAlgorithm), FLOAT(240, cloudShift), FLOAT(241, cloudDelay),
    FLOAT(242, cloudTime), INT(250, finishReverbAlgorithm), FLOAT(251, forgeLayerDelay[0]),
    FLOAT(252, forgeLayerDelay[1]), FLOAT(253, forgeLayerDelay[2]), FLOAT(256, timeSketcherScatterDirection),
    FLOAT(257, timeSketcherPeriodMod), FLOAT(258, timeSketcherDensityMod), FLOAT(259, motionGain),
    FLOAT(261, panVariationFrequency), FLOAT(262, panVariationDepth), INT(263, panVariationAlgorithm),
    INT(265, alignVariationLfoShape), INT(266, alignVariationAlgorithm), FLOAT(267, alignVariationTorque),
    FLOAT(268, alignVariationDepth), FLOAT(269, alignVariationTimeMicro), FLOAT(270, alignVariationShifting),
    INT(352, triggerSource), INT(353, triggerMode), FLOAT(354, triggerThreshold), FLOAT(355, triggerSensitivity),
    FLOAT(356, triggerHold), FLOAT(357, envelopeAttack), FLOAT(358, envelopeDecay), FLOAT(359, envelopeSustain),
    FLOAT(360, envelopeRelease), FLOAT(361, envelopeAmount), FLOAT(363, comp3Threshold), FLOAT(364, comp3Ratio),
    FLOAT(365, comp3Attack), FLOAT(366, comp3Release), FLOAT(367, comp3Mix), FLOAT(369, selfDuckAmount),
    FLOAT(370, selfDuckThreshold), FLOAT(371, selfDuckRelease), FLOAT(373, trigger3dDepth),
    FLOAT(374, trigger3dWidth), FLOAT(375, trigger3dZDepth), FLOAT(376, trigger3dRotation),
    FLOAT(377, trigger3dTorque), FLOAT(378, trigger3dResponse), FLOAT(379, trigger3dRelease),
    FLOAT(391, transientDepth), INT(392, transientFocus), INT(393, cloudGrainCount), INT(394, selfCompModel),
    FLOAT(395, ambienceGain), FLOAT(403, sliceDirection), FLOAT(404, sliceLength),
    FLOAT(405, sliceDelay), FLOAT(406, sliceDensity), FLOAT(407, slicePitch), FLOAT(408, sliceLevel),
    FLOAT(409, sliceTime), FLOAT(410, sliceDecay), FLOAT(411, sliceRate), FLOAT(412, sliceStart),
    FLOAT(413, sliceEnd), FLOAT(414, sliceMix), FLOAT(415, sliceFeedback), FLOAT(416, slicePan),
    FLOAT(417, sliceOffset), FLOAT(418, sliceHold), FLOAT(421, timeSketcherDirection),
    FLOAT(422, timeSketcherDelay), FLOAT(423, timeSketcherDensity), FLOAT(424, timeSketcherPitch),
    FLOAT(425, timeSketcherPeriod), FLOAT(426, timeSketcherTime), FLOAT(427, timeSketcherDecay),
    FLOAT(428, timeSketcherLevel), FLOAT(429, timeSketcherPan), FLOAT(430, timeSketcherSpread),
    FLOAT(431, timeSketcherJitter), FLOAT(432, timeSketcherForward), FLOAT(433, timeSketcherBackward),
    FLOAT(434, timeSketcherSize), FLOAT(435, timeSketcherFeedback), FLOAT(436, timeSketcherMix),
    INT(437, timeSketcherGrainCount), FLOAT(438, timeSketcherDelayTime), FLOAT(439, timeSketcherDecayCurve),
    FLOAT(440, timeSketcherLevelVariation), FLOAT(6034, reverbAPanorama), FLOAT(6035, reverbBPanorama),
    INT(6157, comp2Model), FLOAT(6158, comp2Threshold), FLOAT(6159, comp2Ratio), FLOAT(6160, comp2Attack),
    FLOAT(6161, comp2Release), FLOAT(6162, comp2Mix),
};

#undef FLOAT
#undef INT

struct FieldClamp
{
    std::uint16_t offset = 0;
    bool isInt = false;
    float low = 0.0f;
    float high = 0.0f;
};

constexpr std::size_t kSpecialClampCount = 5;
constexpr std::size_t kClampCount = std::size(kRangeClampedFields) + kSpecialClampCount;

template <typename T>
T fieldValue(const EngineParams& p, std::uint16_t offset) noexcept
{
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&p) + offset, sizeof(T));
    return value;
}

template <typename T>
void setField(EngineParams& p, std::uint16_t offset, T value) noexcept
{
    std::memcpy(reinterpret_cast<unsigned char*>(&p) + offset, &value, sizeof(T));
}

// Each range is the parameter's own range stored the way the processor stores a plain
// value, so it is in engine units whatever the field's store rule. Five settings get
// ranges of their own.
std::array<FieldClamp, kClampCount> buildClamps()
{
    std::array<FieldClamp, kClampCount> clamps{};
    EngineParams scratch;
    std::size_t k = 0;
    for (const ClampedField& f : kRangeClampedFields) {
        const ParamDesc& desc = findParamDesc(f.id);
        FieldClamp& c = clamps[k++];
        c.offset = f.offset;
        c.isInt = f.isInt;
        applyParamValue(scratch, f.id, static_cast<float>(desc.minValue));
        c.low = f.isInt ? static_cast<float>(fieldValue<std::int32_t>(scratch, f.offset))
                        : fieldValue<float>(scratch, f.offset);
        applyParamValue(scratch, f.id, static_cast<float>(desc.maxValue));
        c.high = f.isInt ? static_cast<float>(fieldValue<std::int32_t>(scratch, f.offset))
                         : fieldValue<float>(scratch, f.offset);
    }
    auto special = [&](std::size_t offset, float low, float high) {
        clamps[k++] = FieldClamp{static_cast<std::uint16_t>(offset), false, low, high};
    };
    special(offsetof(EngineParams, cloudGrainSize), 1.0f, 6000.0f);
    special(offsetof(EngineParams, cloudRate), 1.0f, 240.0f);
    special(offsetof(EngineParams, cloudFeedback), 0.0f, 0.95f);
    special(offsetof(EngineParams, delayAlignmentL), 0.0f, 60.0f);
    special(offsetof(EngineParams, delayAlignmentR), 0.0f, 60.0f);
    return clamps;
}

const std::array<FieldClamp, kClampCount> kClamps = buildClamps();

// A tempo-sync step (-1 .. -7) in milliseconds at tempo T; steps outside pull to the ends.
float syncStepMs(float value, float tempo) noexcept
{
    const double step = std::round(-static_cast<double>(value));   // halves away from zero
    const int index = static_cast<int>(std::clamp(step - 1.0, 0.0, 6.0));
    return 60000.0f / tempo * kNoteValueBeats[index];
}

float resolveVoiceDelay(float value, float tempo, bool deadSpace) noexcept
{
    if (value < 0.0f)
        return clampOrLow(syncStepMs(value, tempo), 0.05f, 8000.0f);
    if (deadSpace)
        return clampOrLow(static_cast<float>(deadSpaceTimeSkew(value)), 0.05f, 8000.0f);
    return clampOrLow(value, 0.05f, 120.0f);
}

}   // namespace

void DspEngine::sanitizeSettings() noexcept
{
    EngineParams& s = settings;
    s = rawSettings;

    if (s.microBlastMode)
        s.deadSpaceMode = false;
    s.easyAlgorithm = std::clamp(s.easyAlgorithm, 1, 48);

    for (const FieldClamp& c : kClamps) {
        if (c.isInt) {
            const auto v = fieldValue<std::int32_t>(s, c.offset);
            setField(s, c.offset, std::clamp(v, static_cast<std::int32_t>(c.low), static_cast<std::int32_t>(c.high)));
        } else {
            setField(s, c.offset, clampOrLow(fieldValue<float>(s, c.offset), c.low, c.high));
        }
    }

    const float tempo = clampOrLow(s.hostTempo, 30.0f, 400.0f);
    for (float* delay : {&s.microDelayL, &s.microDelayR, &s.cloneDelayL, &s.cloneDelayR, &s.scatterDelayL,
                         &s.scatterDelayR, &s.whisperDelayL, &s.whisperDelayR})
        *delay = resolveVoiceDelay(*delay, tempo, s.deadSpaceMode);

    float preDelay = 0.0f;
    if (s.reverbATempoSync)
        preDelay = s.reverbPreDelay < 0.0f ? s.reverbPreDelay : -3.0f;
    else
        preDelay = s.reverbPreDelay >= 0.0f ? s.reverbPreDelay : s.reverbAFreePreDelay;
    s.reverbPreDelay = preDelay < 0.0f ? clampOrLow(syncStepMs(preDelay, tempo), 0.05f, kMaxPreDelayMs)
                                       : clampOrLow(preDelay, 0.05f, kMaxPreDelayMs);

    if (s.deadSpaceMode) {
        for (float* pitch : {&s.microPitchL, &s.microPitchR, &s.clonePitchL, &s.clonePitchR, &s.scatterPitchL,
                             &s.scatterPitchR, &s.whisperPitchL, &s.whisperPitchR})
            *pitch = static_cast<float>(pitchSkew(*pitch));
    }

    s.osSat = quantizeOversamplingFactor(s.osSat);

    if (!s.motionOn) {
        s.autoPhaseAlign = false;
        s.phaseFine = 0.0f;
        s.alignVariationOn = false;
        s.alignVarSafe = false;
        s.alignVariationDepth = 0.0f;
        s.alignVariationLfoShape = 1;
        s.alignVariationAlgorithm = 1;
        s.alignVariationTorque = 0.35f;
        s.alignVariationTimeMicro = 320.0f;
        s.alignVariationShifting = 0.5f;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
