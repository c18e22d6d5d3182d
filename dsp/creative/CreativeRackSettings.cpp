// The translation of the engine's effective settings into the parameter blocks of the
// creative modules. Runs in every settings application (after sanitising and the
// low-CPU caps); every block is built whole, every time. A module that is switched on
// (a rising enable between two applications) is restarted; the Voices synth on either
// edge of "Voices On".
#include "CreativeRack.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

// 1 reverse, 0 forward, otherwise `between`: a direction knob read with a dead band in
// its middle, or forced to reverse by its switch.
template <typename T>
T directionOf(bool reverse, float knob, T between)
{
    if (reverse || knob < -0.33f)
        return 1;
    if (knob > 0.33f)
        return 0;
    return between;
}

CloudParams cloudBlock(const EngineParams& p)
{
    CloudParams c;
    c.enabled = p.dozizOvadaOn && p.cloudEngineOn;
    c.freeze = p.cloudHistoryFreeze;
    c.quality = static_cast<std::uint8_t>(std::clamp(p.cloudQuality, 0, 2));
    c.grainCount = std::clamp(p.cloudGrainCount, 1, 36);
    c.attackMs = p.granularAttackTime;
    c.hold = p.cloudHold;
    c.decay = p.cloudDecay;
    c.mix = 1.0f;
    c.outputGainDb = 0.0f;
    c.historyMs = std::clamp(p.cloudDelay + 80.0f + 2.0f * p.cloudTime, 80.0f, 8000.0f);
    c.regionStart = std::clamp(p.cloudStart, 0.0f, 0.99f);
    c.regionEnd = std::clamp(std::max(p.cloudEnd, c.regionStart + 0.01f), 0.01f, 1.0f);
    c.grainSizeMs = std::clamp((0.3f * p.dozizOvadaTexture + 0.85f) * p.cloudGrainSize, 8.0f, 650.0f);
    c.densityHz = std::clamp((1.5f * p.cloudDensity + 0.5f) * p.cloudRate * (0.6f * p.dozizOvadaDensity + 0.7f),
                             0.1f, 150.0f);
    c.pitchSemitones = p.cloudShift + p.cloudPitch;
    c.fineCents = p.cloudFine;
    c.random = std::clamp(p.cloudSpray, 0.0f, 1.0f);
    c.positionJitter = p.cloudJitter;
    c.sizeJitter = 0.16f * p.dozizOvadaTexture + 0.04f;
    c.pitchJitterCents = 5.0f * p.cloudSpray + 1.0f;
    c.windowSoftness = std::clamp(0.15f * static_cast<float>(p.cloudWindow) + 0.3f, 0.0f, 1.0f);
    c.stereoWidth = std::clamp(p.granularStereo, 0.0f, 1.0f);
    c.feedback = std::clamp(p.cloudFeedback, 0.0f, 0.75f);
    c.feedbackDamping = p.cloudFeedbackBrightness;
    c.diffusion = p.cloudDiffusion;
    c.transientProtect = 0.2f;
    c.inputFollow = p.cloudInputFollow;
    c.travelTimeMs = std::clamp(4.0f * p.cloudTime, 40.0f, 8000.0f);
    c.seed = 0xC10D5EEDu;

    const float drift = 0.14f * p.cloudSpray + 0.04f;
    const float levels[3] = {p.cloudLayer1Level, p.cloudLayer2Level, p.cloudLayer3Level};
    const float pitches[3] = {p.cloudLayer1Pitch, p.cloudLayer2Pitch, p.cloudLayer3Pitch};
    const std::int32_t directions[3] = {p.cloudLayer1Direction, p.cloudLayer2Direction, p.cloudLayer3Direction};
    static constexpr float kDensityScale[3] = {1.0f, 0.78f, 0.56f};
    static constexpr float kGrainSizeScale[3] = {1.0f, 1.45f, 2.1f};
    static constexpr float kTimeScale[3] = {1.0f, 1.65f, 2.4f};
    static constexpr float kPositionOffset[3] = {0.0f, -0.1f, 0.14f};
    static constexpr float kStereoSpread[3] = {0.7f, 0.88f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        CloudLayerParams& layer = c.layers[k];
        layer.enabled = true;
        layer.level = levels[k];
        layer.densityScale = kDensityScale[k];
        layer.grainSizeScale = kGrainSizeScale[k];
        layer.timeScale = kTimeScale[k];
        layer.positionOffset = kPositionOffset[k];
        layer.pitchOffsetSemitones = pitches[k];
        layer.stereoSpread = kStereoSpread[k];
        layer.drift = drift;
        layer.direction = directionOf<std::uint8_t>(p.cloudReverse, p.granularDirection,
                                                    static_cast<std::uint8_t>(std::clamp(directions[k], 0, 5)));
    }
    return c;
}

SliceRepeatParams sliceBlock(const EngineParams& p)
{
    const bool lowQuality = p.lowLatencyMode || p.loCpu;
    static constexpr float kStutterBeats[8] = {4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
    SliceRepeatParams s;
    s.enabled = p.dozizOvadaOn && p.sliceRepeatOn;
    s.freezeCapture = false;
    s.autoTrigger = true;
    s.tempoSync = p.sliceTempoSync;
    s.randomizeEachRepeat = true;
    s.quality = lowQuality ? 0 : 1;
    s.direction = directionOf<std::uint8_t>(p.sliceReverse, p.sliceDirection, 2);
    s.positionMode = 2;
    s.mixMode = 2;
    s.pitchPattern = 0;
    s.sliceMs = p.sliceLength;
    s.repeatCount = static_cast<std::int32_t>(std::round(std::clamp(p.sliceRepeat, 0.0f, 1.0f) * 15.0f)) + 1;
    s.delayMs = p.sliceDelay;
    s.density = p.sliceDensity;
    s.pitchSemitones = p.slicePitch;
    s.sizeMs = p.sliceGrainSize;
    s.level = p.sliceLevel;
    s.timeMs = p.sliceTime;
    s.decay = p.sliceDecay;
    s.rateHz = p.sliceRate;
    s.scatter = p.sliceScatter;
    s.regionStart = p.sliceStart;
    s.regionEnd = p.sliceEnd;
    s.reverseProbability = 0.0f;
    s.mix = p.sliceMix;
    s.gate = p.sliceGate;
    s.feedback = p.sliceFeedback;
    s.stutterBeats = kStutterBeats[std::clamp(p.sliceStutter, 1, 8) - 1];
    s.repeatDecay = p.sliceRepeatDecay;
    s.pan = p.slicePan;
    s.pitchFineCents = p.sliceRepeatPitchFine;
    s.offsetMs = p.sliceOffset;
    s.holdMs = p.sliceHold;
    s.maxVoices = lowQuality ? 8 : 16;
    s.outputGainDb = 0.0f;
    s.chance = 1.0f;
    s.bpm = p.hostTempo;
    s.voiceSpread = std::clamp(p.dozizOvadaSpread, 0.0f, 1.0f);
    s.phaseShiftLDeg = 0.0f;
    s.phaseShiftRDeg = 0.0f;
    s.stereoPhaseRandom = 0.12f;
    s.pitchRandomSemitones = 0.0f;
    s.pitchStepSemitones = 0.0f;
    s.pitchGlideSemitones = 0.0f;
    s.playbackSpeed = 1.0f;
    s.feedbackDamping = 0.55f;
    s.feedbackDrive = 0.12f;
    s.softness = 0.82f;
    s.softInMs = 5.0f * p.dozizOvadaTexture + 5.0f;
    s.softOutMs = 8.0f * p.dozizOvadaTexture + 8.0f;
    s.seed = 0x511CE5EDu;
    return s;
}

// Both Time Sketcher engines share the "Time Sketcher" settings; this is the block of
// the second ("Time Scatter Type 2").
TimeScatterParams scatterBlock(const EngineParams& p)
{
    const float d = p.timeSketcherDelay;
    const float dt = p.timeSketcherDelayTime;
    const float h = std::clamp(d + p.timeSketcherTime + dt + 100.0f, 50.0f, 16000.0f);
    const float rate = std::clamp(1000.0f / std::max(p.timeSketcherPeriod, 20.0f), 0.01f, 30.0f);
    const float y = p.timeSketcherDecay;
    const float forward = p.timeSketcherForward + p.timeSketcherDirection - p.timeSketcherBackward;

    TimeScatterParams t;
    t.enabled = p.dozizOvadaOn && p.timeScatterType2On;
    t.wetOnly = 1;
    t.freezeHistory = 0;
    t.autoVoices = 1;
    t.rateTempoSync = 0;
    t.rightOffsetSelect = 0;
    t.quality = p.lowLatencyMode || p.loCpu ? 0 : 1;
    t.speedMode = p.timeSketcherScatterDirection > 0.5f ? 2 : 1;
    t.direction = forward < -0.33f ? 1 : (forward > 0.33f ? 0 : 2);
    t.positionMode = 3;

    t.maxVoices = std::clamp(p.timeSketcherGrainCount, 1, 16);
    t.mix = p.timeSketcherMix;
    t.level = p.timeSketcherLevel;
    t.outputGainDb = 0.0f;
    t.windowMs = h;
    t.rangeStart = 0.0f;
    t.rangeEnd = 1.0f;
    t.grainMs = p.timeSketcherSize;
    t.grainDuty = std::clamp(0.7f * y + 0.3f, 0.05f, 1.0f);
    t.crossfadeShape = 0.38f * p.timeSketcherDecayCurve + 0.6f;
    t.fadeInMs = 3.0f;
    t.fadeOutMs = 25.0f * y + 3.0f;
    t.positionJitter = p.timeSketcherJitter;
    t.feedback = p.timeSketcherFeedback;
    t.feedbackTone = y;
    t.speed = 1.0f;
    t.altSpeedAmount = 0.0f;
    t.altSpeed = 0.06f;
    t.speedModDepth = std::clamp(p.timeSketcherPeriodMod, 0.0f, 1.0f);

    t.speedModRateHz = rate;
    t.speedSmoothMs = 18.0f;
    t.wobbleDepth = 0.0f;
    t.wobbleRateHz = 0.35f;
    t.flutterDepth = 0.0f;
    t.flutterRateHz = 7.0f;
    t.pitchSemitones = p.timeSketcherPitch;
    t.fineCents = 0.0f;
    t.pitchModDepth = std::clamp(std::fabs(p.timeSketcherPitchShift), 0.0f, 24.0f);
    t.pitchModRateHz = rate;
    t.pitchRandom = 0.0f;
    t.pitchBend = 0.0f;
    t.offsetLeftDeg = 0.0f;
    t.offsetRightDeg = 0.0f;
    t.offsetModDepthDeg = 90.0f * p.timeSketcherScatterDirection;
    t.offsetModRateHz = rate;

    t.rightPhaseDeg = 90.0f;
    t.panSpread = p.timeSketcherSpread;
    t.oscillatorMix = 0.0f;
    t.attackMs = 4.0f;
    t.releaseMs = 90.0f;
    t.density = p.timeSketcherDensity;
    t.rateBeats = 1.0f;
    t.scanSpeed = 0.6f * p.timeSketcherDensityMod + 0.02f;
    t.pan = p.timeSketcherPan;
    t.seed = 0x0057A6E5u;
    return t;
}

VoicesSynthParams voicesBlock(const EngineParams& p)
{
    VoicesSynthParams v;
    v.voicesOn = p.voicesOn;
    v.distortionOn = p.voicesDistortionOn;
    v.bassOn = p.voices808BassOn;
    v.lowCpu = p.loCpu;
    v.vocalToDistortion = p.vocalToDistortion;
    v.clipperOn = p.voicesClipperOn;
    v.sidechainOn = p.voicesV117SidechainOn;
    v.limiterOn = p.voicesV117LimiterOn;
    v.sidechainDepth = p.voicesV117SidechainDepth;
    v.limiterCeilingDb = p.voicesV117LimiterCeiling;
    v.dryDistortionSend = p.dryInputDistortionSend;
    v.clipperDriveDb = p.voicesClipperDrive;
    v.distortionType = p.voicesDistortionType;
    v.distortion2Type = p.voicesDistortion2Type;
    v.trackingCharacter = p.voicesTrackingCharacter;
    v.autoTune = p.voicesAutoTune;
    v.autoTunePitch = p.synthAutoTunePitch;
    v.autoTuneReactionMs = p.synthAutoTuneReaction;
    v.twoStep = p.voicesDistortionTwoStep;
    v.distortion2DriveDb = p.voicesDistortion2Drive;
    v.distortion2Amount = p.voicesDistortion2Amount;
    v.toneDb = p.voicesDistortionTone;
    v.phase = p.voicesDistortionPhase;
    v.override = p.voicesDistortionOverride;
    v.distortionDriveDb = p.voicesDistortionDrive;
    v.distortionAmount = p.voicesDistortionAmount;
    v.subFreqHz = p.voices808SubFrequency;
    v.subBoostDb = p.voices808SubBoost;
    v.bodyBoostDb = p.voices808BodyBoost;
    v.harmonics = p.voices808Harmonics;
    v.attackMs = p.voicesAttack;
    v.releaseMs = p.voicesRelease;
    v.phaseGuard = p.voicesSyncPhaseGuard;
    v.decayMs = p.voicesDecay;
    v.sustain = p.voicesSustain;
    v.bodyFreqHz = p.voicesBassBodyFrequency;
    const std::int32_t waves[3] = {p.voxVoice1Wave, p.voxVoice2Wave, p.voxVoice3Wave};
    const float pitch[3] = {p.forgeVoice1Pitch, p.forgeVoice2Pitch, p.forgeVoice3Pitch};
    const float detune[3] = {p.forgeVoice1Detune, p.forgeVoice2Detune, p.forgeVoice3Detune};
    const float level[3] = {p.forgeVoice1Level, p.forgeVoice2Level, p.forgeVoice3Level};
    const float pan[3] = {p.forgeVoice1LR, p.forgeVoice2LR, p.forgeVoice3LR};
    const float delay[3] = {p.forgeVoice1Delay, p.forgeVoice2Delay, p.forgeVoice3Delay};
    for (int k = 0; k < 3; ++k)
        v.voice[k] = {std::clamp(waves[k], 0, 29), pitch[k], detune[k], level[k], pan[k], delay[k]};
    return v;
}

}   // namespace

void CreativeRack::applySettings(const EngineParams& p) noexcept
{
    rampsRest = false;
    AppliedSettings next;
    next.cloud = cloudBlock(p);
    next.slice = sliceBlock(p);
    next.scatter = scatterBlock(p);
    next.voices = voicesBlock(p);
    next.voices.voicesOn = voicesSounding(p);
    next.formant = p.layersFormant;
    next.formantThroat = p.layersFormantThroat;
    next.formantVowel = p.layersFormantVowel;
    next.inputGain = p.dozizOvadaInputGain;
    next.tempo = p.hostTempo;
    next.voicesOutput = p.voicesOutput;
    next.voicesOn = p.voicesOn;
    // Idle, no module runs between applications, and one that gives every module what the
    // last gave it leaves each as it stands: the same targets, designs and switches.
    if (appliedSettingsHold && idleWith(p) && layersConfigured && !layerSettingsChanged(p) &&
        next == appliedSettings)
        return;
    appliedSettings = next;
    appliedSettingsHold = true;

    // Formant filters: only their targets; they glide there on their own.
    formantShifter.target = std::clamp(p.layersFormant, -12.0f, 12.0f);
    throatFilter.target = std::clamp(p.layersFormantThroat, -1.0f, 1.0f);
    vowelFilter.target = std::clamp(p.layersFormantVowel, -1.0f, 1.0f);

    // Cloud.
    const CloudParams& cloudParams = next.cloud;
    cloud.apply(cloudParams);
    if (cloudParams.enabled && !cloudWasOn)
        cloud.reset();
    cloudWasOn = cloudParams.enabled;

    // Slice Repeat.
    const SliceRepeatParams& sliceParams = next.slice;
    sliceRepeat.apply(sliceParams);
    if (sliceParams.enabled && !sliceWasOn)
        sliceRepeat.reset();
    sliceWasOn = sliceParams.enabled;

    // The engines' input gain: +6 dB over "Doziz Ovada Input Gain".
    inputGainTarget = 2.0f * dbToGain(std::clamp(p.dozizOvadaInputGain, -24.0f, 12.0f));

    // Time Scatter, with the host tempo.
    const TimeScatterParams& scatterParams = next.scatter;
    timeScatter.apply(scatterParams);
    timeScatter.tempo = std::clamp(p.hostTempo, 20.0f, 400.0f);
    const bool scatterOn = scatterParams.enabled != 0;
    if (scatterOn && !timeScatterWasOn) {
        timeScatter.reset();
        // Its history starts empty; when signal went by unrecorded, the ramp waits until
        // the voices read only what is recorded from now on.
        timeScatterHolding = scatterHistoryStale;
        scatterHistoryStale = false;
    }
    timeScatterWasOn = scatterOn;

    // Voices: restarted when "Voices On" turns on (switched off, they play on under
    // their fade).
    voicesOutputGain = dbToGain(p.voicesOutput);
    voices.apply(next.voices);
    if (p.voicesOn && !voicesWasOn)
        voices.reset();
    voicesWasOn = p.voicesOn;

    // Forge layers.
    setupForgeLayers(p);
}

}   // namespace radiruzadir::vadorudeda::vst3
