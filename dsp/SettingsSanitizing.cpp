// The effective settings copy: every stage reads settings that lie in the ranges it was
// written for, with tempo-synchronised voice delays and the Reverb A pre-delay resolved
// to milliseconds at the host tempo and the "Dead Space Mode" time and pitch laws
// applied. Rebuilt completely from the raw copy at every application, so a value that a
// rule forced returns as soon as the rule no longer applies.
#include "DspEngine.h"

#include "core/DisplayLaws.h"
#include "core/EngineParams.h"
#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Note values of the seven tempo-sync steps ("1/64" .. "1/1"), in beats.
constexpr float kNoteValueBeats[7] = {0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};

// The longest pre-delay the main reverb holds: a synchronised pre-delay is limited to it
// as well, so the time the engine asks for is the time it plays.
constexpr float kMaxPreDelayMs = 4000.0f;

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
    if (!voiceModesKnown || voicesAtRest()) {
        deadSpaceInEffect = s.deadSpaceMode;
        lowLatencyInEffect = s.lowLatencyMode;
    }
    voiceModesKnown = true;
    voiceModePending = s.deadSpaceMode != deadSpaceInEffect || s.lowLatencyMode != lowLatencyInEffect;
    s.deadSpaceMode = deadSpaceInEffect;
    s.lowLatencyMode = lowLatencyInEffect;
    clampToStageRanges(s);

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
