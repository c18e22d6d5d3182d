// The active path's per-block preparation and per-sample chain: vocal compressor, Voices
// synth, dry path, wet input, input cuts and EQ, detectors, transient shaper, audio and
// 3D triggers, doublers, scatter and whisper voices, ambience, creative rack, transient
// tone, spatial stage, motion, position, width and depth, Reverb A with its compressor
// and safety limiter, the post compressor in its early position, self-duck and the
// trigger gain. It fills the dry, wet and extra-layer block buffers for the block stages.
#include "DspEngine.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"
#include "dsp/SafetyLimiter.h"
#include "dsp/voices/VoiceDelayLimits.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

// How far "Random Amount" drifts the delay times, in octaves at full drift: the doublers',
// the scatter voices' (the right one no shorter than its base over kScatterRightMinScale)
// and the whisper's (its two sides in opposite directions).
constexpr float kDoublerDriftOctaves = 0.82f;
constexpr float kScatterDriftOctaves = 0.58f;
constexpr float kScatterRightMinScale = 0.55f;
constexpr float kWhisperDriftOctaves = 0.35f;

// The 3D trigger's attack: from this slow time at "Trigger 3D Response" 0 to this fast one at 1.
constexpr float kTrigger3DSlowAttackMs = 28.0f;
constexpr float kTrigger3DFastAttackMs = 1.2f;
// The trigger gain's fade takes its end's exact value this close to it, so that a trigger
// held on applies exactly its full gain and one held off exactly none.
constexpr float kTriggerFadeSnap = 0.000001f;

}   // namespace

void DspEngine::prepareBlock(const BlockIo& io, BlockValues& v) noexcept
{
    const EngineParams& s = settings;
    const double fs = sampleRate;

    // Slow random drift, scaled by "Dead Space Mode" and "Random Amount".
    const float b = s.deadSpaceMode ? clamp01(s.randomAmount) : 0.0f;
    drift.update(io.n, b, fs);
    const float* d = drift.outputs;

    // The voices' delay times, drifted (tempo-synchronised values are already milliseconds).
    v.random = b;
    v.delayDrift[kMicroDelayL] = std::exp2(kDoublerDriftOctaves * b * d[0]);
    v.delayDrift[kMicroDelayR] = std::exp2(kDoublerDriftOctaves * b * d[1]);
    v.delayDrift[kCloneDelayL] = std::exp2(kDoublerDriftOctaves * b * d[1]);
    v.delayDrift[kCloneDelayR] = std::exp2(kDoublerDriftOctaves * b * d[0]);
    const float scatterScale = std::exp2(kScatterDriftOctaves * b * (d[0] + d[1]) / 2.0f);
    v.delayDrift[kScatterDelayL] = scatterScale;
    v.delayDrift[kScatterDelayR] = std::max(kScatterRightMinScale, scatterScale);
    v.delayDrift[kWhisperDelayL] = std::exp2(kWhisperDriftOctaves * b * d[2]);
    v.delayDrift[kWhisperDelayR] = std::exp2(-kWhisperDriftOctaves * b * d[2]);
    const float delaySettings[kVoiceDelayCount] = {s.microDelayL,   s.microDelayR,   s.cloneDelayL,   s.cloneDelayR,
                                              s.scatterDelayL, s.scatterDelayR, s.whisperDelayL, s.whisperDelayR};
    // Voices that do not sound start at their delays (they restart on cleared lines).
    if (voicesAtRest()) {
        voiceDelays.reset();
        delayDriftDepth.reset();
        voiceModulation.delayDriftMs = delayDriftDepth[0];
    }
    for (int k = 0; k < kVoiceDelayCount; ++k)
        voiceDelays.set(k, delaySettings[k]);
    glideVoiceTimes(v, v.microMs, v.cloneMs, v.scatterMs, v.whisperMs);
    if (b > 0.0f) {
        v.doublerReach = std::exp2(2.0f * kDoublerDriftOctaves * b);
        v.scatterReach = std::exp2(2.0f * kScatterDriftOctaves * b);
        v.whisperReach = std::exp2(2.0f * kWhisperDriftOctaves * b);
    }

    // Reverb A's shape, drifted.
    v.roomSize = clamp01(s.roomSize + 0.14f * b * d[5]);
    v.tailSpace = clamp01(s.tailSpace + 0.2f * b * d[6]);
    v.tailModulation = clamp01(s.tailModulation + 0.16f * b * std::fabs(d[7]));
    v.lateTail = std::clamp(s.lateTailTime * std::exp2(0.38f * b * d[5]), 0.08f, 20.0f);

    // Wet gain and the gains of the scatter voices' two reflections.
    v.wetGain = dbToGain(s.wetOutput) * s.wetMix;
    v.reflA = 0.72f * s.reflectionDecay;
    v.reflB = 0.52f * s.reflectionDecay * s.reflectionDecay;

    // Trigger coefficients (and the motion smoothers' targets).
    trigger.updateCoefficients(s);
    motion.beginBlock(s);
    const float trigger3DAttackMs =
        kTrigger3DSlowAttackMs + (kTrigger3DFastAttackMs - kTrigger3DSlowAttackMs) * s.trigger3dResponse;
    v.trigger3DAttack = smootherCoefFromMs(fs, std::max(trigger3DAttackMs, 0.05f));
    v.trigger3DRelease = smootherCoefFromMs(fs, std::max(s.trigger3dRelease, 0.05f));

    // Spatial rotation.
    spatial.beginBlock(s);

    // Coefficients of the whisper envelopes, self-duck and variation smoothing.
    whisper.beginBlock(s);
    v.selfDuckAttack = smootherCoefFromMs(fs, s.softDuckAttack);
    v.selfDuckRelease = smootherCoefFromMs(fs, s.selfDuckRelease);
    v.variationCoef = smootherCoefFromMs(fs, 20.0f);

    // Gains.
    v.transientThreshold = dbToGain(s.transientThreshold);
    v.toneGain = dbToGain(s.transientTone);
    v.ambienceGain = dbToGain(s.ambienceGain);
    v.reverbAIn = 3.0f * dbToGain(s.reverbAInputGain);
    v.reverbAOut = dbToGain(s.revOutA);
    v.wetCompIn = dbToGain(s.wetCompressorInput);
    v.duckThreshold = std::max(1e-6f, dbToGain(s.selfDuckThreshold));

    // Sends.
    v.drySendTarget = clamp01(s.dryInputSend);
    v.layersFxTarget = clamp01(s.voiceLayersFx);
    v.voicesSend = clamp01(s.vocSendVoices);
    v.layersSend = clamp01(s.vocSendLayers);

    // Stage targets.
    v.microTarget = s.spatialOn && s.microOn && !voiceModePending ? s.microShiftDryWet : 0.0f;
    v.whisperTarget = s.spatialOn && s.whisperOn && !voiceModePending ? s.whisperDryWet : 0.0f;

    // Wet output boost of the doublers and whisper.
    const float w = clamp01(std::max(0.0f, s.wetOutput) / 6.0f);
    v.doublerBoost = 1.0f + 1.15f * w;
    v.whisperBoost = 1.0f + 0.85f * w;

    // The chain's gains glide to these.
    chainGains.set(kToneGain, v.toneGain);
    chainGains.set(kTransientDepth, s.transientDepth);
    chainGains.set(kAmbienceGain, v.ambienceGain);
    chainGains.set(kReverbAIn, v.reverbAIn);
    chainGains.set(kReverbAOut, v.reverbAOut);
    chainGains.set(kTailLevel, s.tailLevel);
    chainGains.set(kWetCompIn, v.wetCompIn);
    chainGains.set(kDoublerBoost, v.doublerBoost);
    chainGains.set(kWhisperBoost, v.whisperBoost);
    chainGains.set(kReflA, v.reflA);
    chainGains.set(kReflB, v.reflB);
    chainGains.set(kMicroLevelL, s.microLevelL);
    chainGains.set(kMicroLevelR, s.microLevelR);
    chainGains.set(kDuckAmount, s.selfDuckAmount);
    chainGains.set(kEnvelopeAmount, s.envelopeAmount);
    const bool positioned = !s.trueDualLR;
    chainGains.set(kPositionLL, positioned ? positionMatrix[0] : 1.0f);
    chainGains.set(kPositionLR, positioned ? positionMatrix[1] : 0.0f);
    chainGains.set(kPositionRL, positioned ? positionMatrix[2] : 0.0f);
    chainGains.set(kPositionRR, positioned ? positionMatrix[3] : 1.0f);
    chainGains.set(kStereoWidth, s.stereoWidth);
    chainGains.set(kDepthGain, s.depth);
    chainGains.set(kMonoInput, s.trueDualLR ? 0.0f : 1.0f);

    // Creative rack.
    v.rackActive = s.forgeLayersOn || s.voicesOn ||
                   (s.dozizOvadaOn && (s.cloudEngineOn || s.sliceRepeatOn || s.timeSketcherOn || s.timeScatterType2On));
    rack.updateBlock(s);

}


// The stages of one sample, in the order the chain runs them. They are always inlined:
// the loop compiles to one body, in which the compiler schedules the stages' arithmetic
// and fuses multiply-adds across them as in one expression, which fixes the output to
// the bit.

// The vocal signal: the main input, or the "Comp2 Vocal Input SC" pair through the vocal
// compressor ("Comp2", keyed by its own bus as it arrives) as "VOC IN Host AUX 2 Source"
// fades to it.
[[gnu::always_inline]] inline DspEngine::Pair DspEngine::vocalSignal(const BlockIo& io, int i, Pair main) noexcept
{
    const EngineParams& s = settings;
    float s2L = 0.0f, s2R = 0.0f;
    if (io.sc2On) {
        s2L = readSample(io.sc2L, i);
        s2R = io.sc2R ? readSample(io.sc2R, i) : s2L;
    }
    if (!rests.vocalComp && vocalCompSwitch.process(s.comp2VocalOn && io.sc2On ? s.comp2Mix : 0.0f) != vocalCompSwitch.Off) {
        const float g2 = vocalCompSwitch.gain();
        const bool useSide = s.comp2SidechainEffect && io.sc2On;
        float cL = s2L, cR = s2R;
        vocalComp.process(s2L, s2R, s2L, s2R, useSide, s.comp2Model, s.comp2Threshold, s.comp2Ratio, s.comp2Attack,
                          s.comp2Release, &cL, &cR);
        s2L = lerp(s2L, cL, g2);
        s2R = lerp(s2R, cR, g2);
    }
    return {lerp(main.l, s2L, aux2Source), lerp(main.r, s2R, aux2Source)};
}

// The Voices synth on the vocal signal, keyed by the first two sidechains.
[[gnu::always_inline]] inline DspEngine::Pair DspEngine::runVoicesSynth(const BlockIo& io, int i, Pair vocal,
                                                                         const BlockValues& v) noexcept
{
    const EngineParams& s = settings;
    float keyL = 0.0f, keyR = 0.0f;
    if (rack.voicesSounding(s)) {
        if (io.sc1On) {
            keyL += readSample(io.sc1L, i);
            keyR += readSample(io.sc1R, i);
        }
        if (io.sc2On) {
            keyL += readSample(io.sc2L, i);
            keyR += readSample(io.sc2R, i);
        }
    }
    const float send = rack.voicesSounding(s) ? v.voicesSend : 0.0f;
    float voicesL = 0.0f, voicesR = 0.0f;
    rack.processVoices(vocal.l * send, vocal.r * send, s, voicesL, voicesR, keyL, keyR);
    return {voicesL, voicesR};
}

// The dry path: the main input, or the AUX 2 pair when that is the source, at "Dry Input
// Send"; written to the dry buffers and measured.
[[gnu::always_inline]] inline DspEngine::Pair DspEngine::dryPath(const BlockIo& io, int i, Pair main,
                                                                  bool aux2Selected, BlockTotals& totals) noexcept
{
    float dryL = main.l, dryR = main.r;
    if (aux2Selected) {
        dryL = io.sc2On ? readSample(io.sc2L, i) : 0.0f;
        dryR = io.sc2On ? readSample(io.sc2R, i) : 0.0f;
    }
    dryL *= drySend;
    dryR *= drySend;
    blockBuffers[kDryL][i] = dryL;
    blockBuffers[kDryR][i] = dryR;
    totals.dryPeak = std::max(totals.dryPeak, std::max(std::fabs(dryL), std::fabs(dryR)));
    totals.dryEnergy += (static_cast<double>(dryL) * dryL + static_cast<double>(dryR) * dryR) / 2.0;
    return {dryL, dryR};
}

// The wet input: the main input at the dry send, whatever feeds the dry path, with the
// Voices synth by "Morph Vox Pre FX"; mono unless "True Dual L/R"; then the input cuts
// (passed by when all four are the identity: "EQ In Low Cut" at 0 Hz, "EQ In High Cut" at
// 30 kHz) and EQ in mid/side.
[[gnu::always_inline]] inline DspEngine::Pair DspEngine::wetInput(Pair main, Pair voices, bool monoWetInput,
                                                                   bool stereoInput, bool inputCutsPass) noexcept
{
    float xL = main.l * drySend + voices.l * morphPreFx;
    float xR = main.r * drySend + voices.r * morphPreFx;
    // "True Dual L/R" switched: the mono sum fades in or out.
    const float mono = chainGains[kMonoInput];
    if (monoWetInput && mono == 1.0f) {
        xL = xR = (xL + xR) / 2.0f;
    } else if (stereoInput && mono > 0.0f) {
        const float m = (xL + xR) / 2.0f;
        xL = lerp(xL, m, mono);
        xR = lerp(xR, m, mono);
    }
    float mid, side;
    if (inputCutsPass) {
        mid = Biquad::passThrough((xL + xR) / 2.0f);
        side = Biquad::passThrough((xL - xR) / 2.0f);
    } else {
        if (inputCutsGliding) [[unlikely]]
            stepInputCutGlides();
        mid = inputLowPassMid.process(inputHighPassMid.process((xL + xR) / 2.0f));
        side = inputLowPassSide.process(inputHighPassSide.process((xL - xR) / 2.0f));
        if (inputLowPassWarped) {
            mid = inputLowPassWarpMid.process(mid);
            side = inputLowPassWarpSide.process(side);
        }
    }
    if (settings.sourceEqToDirect) {
        mid = sourceEqMid.process(mid);
        side = sourceEqSide.process(side);
    }
    return {mid + side, mid - side};
}

// The detectors on the wet input's mid: envelopes, consonants and onsets.
DspEngine::FollowerLanes DspEngine::takeFollowers() const noexcept
{
    const EnvelopeFollower* f[5] = {&fastEnv, &slowEnv, &bodyEnv, &scopeEnv, &keyEnv};
    FollowerLanes lanes{};
    for (int k = 0; k < 5; ++k) {
        lanes.state[k] = f[k]->state;
        lanes.attack[k] = f[k]->attackCoef;
        lanes.release[k] = f[k]->releaseCoef;
    }
    return lanes;
}

void DspEngine::returnFollowers(const FollowerLanes& lanes) noexcept
{
    EnvelopeFollower* f[5] = {&fastEnv, &slowEnv, &bodyEnv, &scopeEnv, &keyEnv};
    for (int k = 0; k < 5; ++k)
        f[k]->state = lanes.state[k];
}

[[gnu::always_inline]] inline DspEngine::Detection DspEngine::detect(Pair wetIn, Key& key,
                                                                     FollowerLanes& followers) noexcept
{
    using namespace lanes;
    Detection d;
    const float m = (wetIn.l + wetIn.r) / 2.0f;
    d.mid = m;
    // The five followers at once (EnvelopeFollower::process, lane by lane).
    const F8 x = F8{m, m, m, m, key.mono, 0.0f, 0.0f, 0.0f};
    const F8 a = finite(x) ? abs(x) : splat(0.0f);
    const F8 state = followers.state;
    const F8 coef = state < a ? followers.attack : followers.release;
    followers.state = (state - a) * coef + a;
    d.fast = followers.state[0];
    d.slow = followers.state[1];
    d.body = followers.state[2];
    d.scope = followers.state[3];
    key.envelope = followers.state[4];
    const float h = std::fabs(consonantHighPass.process(m));
    if (rests.detail) {
        const float c0 = clamp01(h / (d.slow + 1e-4f));
        const float c1 = clamp01((d.slow - d.fast) / (d.slow + 1e-4f));
        d.consonant = clamp01(0.35f * c1 + 0.65f * c0);
        d.onset = clamp01((d.fast - prevFastEnv) / (d.slow + 1e-4f) * 4.0f);
    }
    prevFastEnv = d.fast;
    return d;
}

// The key: the first sidechain and its envelope.
[[gnu::always_inline]] inline DspEngine::Key DspEngine::readKey(const BlockIo& io, int i) noexcept
{
    Key key;
    if (io.sc1On) {
        key.pair = {readSample(io.sc1L, i), readSample(io.sc1R, i)};
        key.mono = (key.pair.l + key.pair.r) / 2.0f;
    }
    return key;
}

// The transient shaper, listening to the wet input, the previous wet output or the key;
// it shapes the wet input in place.
[[gnu::always_inline]] inline TransientShaper::Sample DspEngine::shapeTransient(Pair& wetIn, const Detection& d,
                                                                                 const Key& key, const BlockValues& v,
                                                                                 BlockTotals& totals) noexcept
{
    const EngineParams& s = settings;
    const float source = s.transientDetector == 1 ? prevWetMid : (s.transientDetector == 2 ? key.mono : d.mid);
    float wetInL = wetIn.l, wetInR = wetIn.r;
    const TransientShaper::Sample transient = transientShaper.shape(wetInL, wetInR, source, v.transientThreshold,
                                                                    chainGains[kToneGain], chainGains[kTransientDepth],
                                                                    qualityFade);
    wetIn = {wetInL, wetInR};
    totals.transientActivity = std::max(totals.transientActivity, transient.activity);
    return transient;
}

// The audio trigger's envelope from its gate ("Envelope Amount", the "Lo-CPU" fade), and
// what of it the linked stages take.
[[gnu::always_inline]] inline void DspEngine::linkTriggerEnvelope(Triggers& out) noexcept
{
    const EngineParams& s = settings;
    triggerEnvelope = std::clamp(out.gate * chainGains[kEnvelopeAmount] * qualityFade, -1.0f, 1.0f);
    out.envelope = triggerEnvelope;
    out.linkSpatial = s.triggerLinkSpatial ? triggerEnvelope : 0.0f;
    out.linkGranular = s.triggerLinkGranular ? triggerEnvelope : 0.0f;
    out.linkAmbience = s.triggerLinkAmbience ? triggerEnvelope : 0.0f;
    out.linkReverb = s.triggerLinkReverb ? triggerEnvelope : 0.0f;
}

// The audio trigger, on the dry key and the stages' levels of the previous sample, with
// its links; then the 3D trigger on the key (or the wet input) and its rotation.
[[gnu::always_inline]] inline float DspEngine::triggerKey(Pair dry, PreviousLevels previous) noexcept
{
    const EngineParams& s = settings;
    dryKeyMix += ((s.triggerDryKey ? 1.0f : 0.0f) - dryKeyMix) * smoothCoef;
    float t = 0.0f;
    if (s.audioTriggerOn && !s.loCpu) {
        t = (dry.l + dry.r) * dryKeyMix / 2.0f;
        float count = dryKeyMix;
        if (s.triggerDetectMotion) {
            t += previous.motion;
            count += 1.0f;
        }
        if (s.triggerDetectAmbience) {
            t += previous.ambience;
            count += 1.0f;
        }
        if (s.triggerDetectReverb) {
            t += previous.reverbA;
            count += 1.0f;
        }
        if (count > 1.0f)
            t /= count;
    }
    return t;
}

[[gnu::always_inline]] inline DspEngine::Triggers DspEngine::runTriggers(const BlockIo& io, Pair dry,
                                                                          const Detection& d, const Key& key,
                                                                          PreviousLevels previous, float rotationStep,
                                                                          const BlockValues& v, BlockTotals& totals,
                                                                          bool triggerAhead) noexcept
{
    const EngineParams& s = settings;
    Triggers out;
    if (rests.triggers)
        return restingTriggers(rotationStep);
    // Ahead of the rest of its sample, the audio trigger takes only its envelope's step;
    // the key's waits for the levels of the sample before (hearTriggerKey).
    if (triggerAhead)
        out.gate = trigger.envelopeOpen(s);
    else
        out.gate = trigger.detect(triggerKey(dry, previous), key.mono, io.sc1On, s);
    totals.triggerPeak = std::max(totals.triggerPeak, out.gate);
    linkTriggerEnvelope(out);

    const float src = io.sc1On ? key.envelope : clamp01(0.35f * d.slow + 0.65f * d.fast);
    const float target = s.sidechain3dTriggerOn ? clamp01((s.trigger3dResponse * 6.8f + 2.2f) * src) : 0.0f;
    sidechain3D += (target - sidechain3D) * (sidechain3D < target ? v.trigger3DAttack : v.trigger3DRelease);
    totals.sidechain3DPeak = std::max(totals.sidechain3DPeak, sidechain3D);
    rotationPhase += rotationStep;
    rotationPhase -= std::floor(rotationPhase);
    out.rotationPhase = rotationPhase;
    out.sidechain3D = sidechain3D;
    out.rotation =
        sidechain3D != 0.0f ? fastSin(rotationPhase) * sidechain3D * (s.trigger3dTorque * 1.35f + 0.25f) : 0.0f;
    out.timeScale =
        std::clamp(sidechain3D * 0.55f * s.trigger3dZDepth + out.linkSpatial * 0.34f + 1.0f, 0.18f, 2.4f);
    return out;
}

// The triggers while both rest (rests.triggers): the audio trigger gives 0, the 3D
// trigger's envelope stays at 0; only the rotation's phase moves.
[[gnu::always_inline]] inline DspEngine::Triggers DspEngine::restingTriggers(float rotationStep) noexcept
{
    Triggers out;
    out.gate = 0.0f;
    linkTriggerEnvelope(out);
    rotationPhase += rotationStep;
    rotationPhase -= std::floor(rotationPhase);
    out.rotationPhase = rotationPhase;
    out.sidechain3D = 0.0f;
    out.rotation = 0.0f;
    out.timeScale = 1.0f;   // no 3D depth and no spatial link: the links are 0 at rest
    return out;
}

// The motion stage's modulation for this sample, from the controls alone: the detectors,
// the key and the triggers.
[[gnu::always_inline]] inline void DspEngine::modulateMotion(const BlockIo& io, const Detection& d, const Key& key,
                                                             const Triggers& t, BlockTotals& totals) noexcept
{
    if (rests.motion)
        return;
    MotionStage::Inputs in;
    in.onset = d.onset;
    in.scopeOut = d.scope;
    in.keyEnvOut = key.envelope;
    in.triggerEnvelope = t.envelope;
    in.sidechain3D = t.sidechain3D;
    in.rotVal = t.rotation;
    in.sc1On = io.sc1On;
    motion.modulate(in, settings, totals.motionPan);
}

void DspEngine::glideVoiceTimes(const BlockValues& v, float* microMs, float* cloneMs, float* scatterMs,
                                float* whisperMs) const noexcept
{
    const float* drift = v.delayDrift;
    auto scaled = [&](int k, float high) { return std::clamp(voiceDelays[k] * drift[k], 0.05f, high); };
    microMs[0] = scaled(kMicroDelayL, kMaxVoiceDelayMs);
    microMs[1] = scaled(kMicroDelayR, kMaxVoiceDelayMs);
    cloneMs[0] = scaled(kCloneDelayL, kMaxVoiceDelayMs);
    cloneMs[1] = scaled(kCloneDelayR, kMaxVoiceDelayMs);
    scatterMs[0] = scaled(kScatterDelayL, kMaxScatterDelayMs);
    scatterMs[1] = std::clamp(voiceDelays[kScatterDelayR] / drift[kScatterDelayR], 0.05f, kMaxScatterDelayMs);
    whisperMs[0] = scaled(kWhisperDelayL, kMaxVoiceDelayMs);
    whisperMs[1] = scaled(kWhisperDelayR, kMaxVoiceDelayMs);
}

// The micro and clone doublers (in lanes while three or four voices run). The micro
// doublers' switch ramps them in after a hold; the clone doublers' switch glides with
// "Clone Dry/Wet". Voices that start again after a stretch without running read stale
// lines: they start afresh and their gain waits until the lines hold their longest read.
[[gnu::always_inline]] inline void DspEngine::runDoublers(Pair wetIn, float timeScale, const float* microMs,
                                                          const float* cloneMs, const BlockValues& v,
                                                          VoiceOutputs& out, int planIndex) noexcept
{
    const EngineParams& s = settings;
    // A resting switch answers as it stands without a step.
    const auto microRun = rests.doublerSwitch ? (rests.doublerRuns ? doublerSwitch.Runs : doublerSwitch.Off)
                                              : doublerSwitch.process(v.microTarget);
    if (microRun == doublerSwitch.Starts) {
        restartMicroVoices();
        doublerSwitch.holdFor(
            doublerReadSamples(0, std::min(timeScale * microMs[0] * v.doublerReach, kMaxVoiceDelayMs),
                               std::min(timeScale * microMs[1] * v.doublerReach, kMaxVoiceDelayMs)));
    }
    out.microGain = doublerSwitch.gain();
    const auto cloneRun = rests.cloneSwitch ? (rests.cloneRuns ? cloneSwitch.Runs : cloneSwitch.Off)
                                            : cloneSwitch.process(cloneTarget());
    if (cloneRun == cloneSwitch.Starts) {
        restartCloneVoices();
        cloneSwitch.holdFor(
            doublerReadSamples(2, std::min(timeScale * cloneMs[0] * v.doublerReach, kMaxVoiceDelayMs),
                               std::min(timeScale * cloneMs[1] * v.doublerReach, kMaxVoiceDelayMs)));
    }

    const bool microRuns = microRun != doublerSwitch.Off;
    const bool cloneRuns = cloneRun != cloneSwitch.Off;
    if (!microRuns && !cloneRuns)
        return;
    DoublerBank::Input voicesIn;
    if (microRuns) {
        voicesIn.x[0] = wetIn.l;
        voicesIn.x[1] = wetIn.r;
        voicesIn.delayMs[0] = std::min(timeScale * microMs[0], kMaxVoiceDelayMs);
        voicesIn.delayMs[1] = std::min(timeScale * microMs[1], kMaxVoiceDelayMs);
        voicesIn.pitchCents[0] = s.microPitchL;
        voicesIn.pitchCents[1] = s.microPitchR;
        voicesIn.humanize[0] = voicesIn.humanize[1] = s.humanize;
    }
    if (cloneRuns) {
        voicesIn.x[2] = wetIn.l;
        voicesIn.x[3] = wetIn.r;
        voicesIn.delayMs[2] = std::min(timeScale * cloneMs[0], kMaxVoiceDelayMs);
        voicesIn.delayMs[3] = std::min(timeScale * cloneMs[1], kMaxVoiceDelayMs);
        voicesIn.pitchCents[2] = s.clonePitchL;
        voicesIn.pitchCents[3] = s.clonePitchR;
        voicesIn.humanize[2] = voicesIn.humanize[3] = 0.55f * s.humanize;
    }
    float voiceOut[4];
    voiceModulation.readBlend = 1.0f - qualityFade;
    const unsigned running = (microRuns ? 0x3u : 0u) | (cloneRuns ? 0xCu : 0u);
    if (planIndex >= 0)
        doublers.processPlanned(running, doublerPlan, planIndex, voicesIn, voiceModulation, voiceOut);
    else
        doublers.process(running, voicesIn, voiceModulation, voiceOut);
    if (microRuns) {
        out.micro.l = voiceOut[0] * chainGains[kMicroLevelL];
        out.micro.r = voiceOut[1] * chainGains[kMicroLevelR];
    }
    if (cloneRuns) {
        out.clone.l = voiceOut[2];
        out.clone.r = voiceOut[3];
    }
}

// The scatter voices, three on each side, with their switch gliding with "Scatter
// Dry/Wet" and starting afresh after a stretch without running, as the clone doublers'
// does. Consonants bring them forward.
[[gnu::always_inline]] inline void DspEngine::runScatter(Pair wetIn, float timeScale, const float* scatterMs,
                                                         float consonant, const BlockValues& v, VoiceOutputs& out,
                                                         int chunkIndex) noexcept
{
    if (rests.scatter)
        return;
    const auto scatterRun = scatterSwitch.process(scatterTarget());
    const float timeL = std::min(timeScale * scatterMs[0], kMaxScatterDelayMs);
    const float timeR = std::min(timeScale * scatterMs[1], kMaxScatterDelayMs);
    if (scatterRun == scatterSwitch.Starts) {
        restartScatterVoices();
        scatterSwitch.holdFor(scatterReadSamples(std::min(timeL * v.scatterReach, kMaxScatterDelayMs),
                                                 std::min(timeR * v.scatterReach, kMaxScatterDelayMs)));
    }
    if (scatterRun == scatterSwitch.Off)
        return;
    const float w = 0.66f * consonant + 0.34f;
    float outL[4], outR[4];
    if (chunkIndex >= 0) {
        for (int k = 0; k < 3; ++k) {
            outL[k] = voiceChunk.scatterOut[0][k][chunkIndex];
            outR[k] = voiceChunk.scatterOut[1][k][chunkIndex];
        }
        voiceModulation.readBlend = 1.0f - qualityFade;
    } else {
        processScatterVoices(wetIn.l, wetIn.r, timeL, timeR, outL, outR);
    }
    const float reflA = chainGains[kReflA], reflB = chainGains[kReflB];
    out.scatter.l = w * (outL[0] + reflA * outL[1] + reflB * outL[2]);
    out.scatter.r = w * (outR[0] + reflA * outR[1] + reflB * outR[2]);
    if (scatterReadLossRuns) {
        out.scatter.l = scatterReadLoss[0].process(out.scatter.l);
        out.scatter.r = scatterReadLoss[1].process(out.scatter.r);
    }
}

// The whisper stage, its delays scaled by the 3D trigger. Returns its switch's gain.
[[gnu::always_inline]] inline float DspEngine::runWhisper(Pair wetIn, const Detection& d, float timeScale,
                                                          const float* whisperMs, const BlockValues& v, float& outL,
                                                          float& outR) noexcept
{
    if (rests.whisper)
        return 0.0f;
    const auto run = whisperSwitch.process(v.whisperTarget);
    const float delayMs[2] = {std::min(timeScale * whisperMs[0], kMaxVoiceDelayMs),
                              std::min(timeScale * whisperMs[1], kMaxVoiceDelayMs)};
    if (run == whisperSwitch.Starts) {
        whisper.restart();
        float windowMs = 0.0f;
        for (const DelayPitchShifter& shifter : whisper.shifter)
            windowMs = std::max({windowMs, shifter.windowMs, shifter.windowTargetMs});
        whisperSwitch.holdFor(
            samplesOfMs(std::min(std::max(delayMs[0], delayMs[1]) * v.whisperReach, kMaxVoiceDelayMs) + windowMs));
    }
    if (run != whisperSwitch.Off) {
        whisper.process(wetIn.l, wetIn.r, {d.consonant, d.body, d.onset, d.fast}, delayMs, 1.0f - qualityFade,
                        settings, outL, outR);
    }
    return whisperSwitch.gain();
}

// The ambience stage on the wet input or the voices' sum ("Ambience Dry/Wet In"), which
// voicesSum() makes only while the stage runs. Its level is kept for the audio trigger of
// the next sample. Returns its switch's gain.
template <class VoicesSum>
[[gnu::always_inline]] inline float DspEngine::runAmbience(Pair wetIn, const VoicesSum& voicesSum, float linkAmbience,
                                                           const BlockValues& v, float& outL, float& outR) noexcept
{
    const EngineParams& s = settings;
    if (rests.ambience)
        return 0.0f;
    const float target =
        s.ambienceOn ? clamp01(sidechain3D * 0.22f * s.trigger3dDepth + linkAmbience * 0.28f + s.ambienceAmount)
                     : 0.0f;
    const auto run = ambienceSwitch.process(target);
    const float inputMix = ambience.advanceInputMix(s, smoothCoef);
    if (run == ambienceSwitch.Starts) {
        ambience.restart();
        const float longestTapMs = *std::max_element(std::begin(ambience.tapMs), std::end(ambience.tapMs));
        ambienceSwitch.holdFor(samplesOfMs(longestTapMs));
    }
    const float gain = ambienceSwitch.gain();
    if (run != ambienceSwitch.Off) {
        const Pair effect = voicesSum();
        ambience.process(lerp(wetIn.l, effect.l, inputMix), lerp(wetIn.r, effect.r, inputMix), 1.0f - qualityFade,
                         s, outL, outR);
        outL *= chainGains[kAmbienceGain];
        outR *= chainGains[kAmbienceGain];
        ambience.level = (outL + outR) / 2.0f * gain;
    } else {
        ambience.level = 0.0f;
    }
    return gain;
}

// The creative rack: the Forge layers on their own input (sent to the extra-layer
// buffers when AUX 2 is the source), the engines on the wet input; its output is held
// while it is bypassed and fades with its switch.
[[gnu::always_inline]] inline void DspEngine::runCreativeRack(int i, const ChainInput& in, const Detection& d,
                                                               const Triggers& t, bool aux2Selected,
                                                               const BlockValues& v, float& rackL,
                                                               float& rackR) noexcept
{
    const EngineParams& s = settings;
    float* extraBufL = blockBuffers[kExtraL].data();
    float* extraBufR = blockBuffers[kExtraR].data();
    if (rests.rack) {
        rackL = rackR = 0.0f;
        extraBufL[i] = 0.0f;
        extraBufR[i] = 0.0f;
        return;
    }
    if (rackSwitch.fadeOnly(v.rackActive ? 1.0f : 0.0f)) {
        float layerL = 0.0f, layerR = 0.0f;
        const bool layersRun = s.forgeLayersOn || rack.layersFading();
        if (layersRun) {
            float aL, aR;
            if (s.unisonV117SignalPath) {
                aL = (aux2Selected ? in.vocal.l : in.wetIn.l) * (1.0f + layersFx);
                aR = (aux2Selected ? in.vocal.r : in.wetIn.r) * (1.0f + layersFx);
            } else {
                aL = lerp(aux2Selected ? in.main.l : in.wetIn.l, in.vocal.l, layersFx);
                aR = lerp(aux2Selected ? in.main.r : in.wetIn.r, in.vocal.r, layersFx);
            }
            layerL = lerp(aux2Selected ? in.main.l : aL, s.layersTuneBypass ? in.vocal.l : in.voices.l, v.layersSend);
            layerR = lerp(aux2Selected ? in.main.r : aR, s.layersTuneBypass ? in.vocal.r : in.voices.r, v.layersSend);
        }
        float extraL = 0.0f, extraR = 0.0f;
        rack.processSample(in.wetIn.l, in.wetIn.r, clamp01(d.slow * 3.2f), d.onset,
                           std::clamp(t.envelope * 0.45f + t.linkGranular, -1.0f, 1.0f), s, rackL, rackR,
                           in.voices.l * (1.0f - morphPreFx), in.voices.r * (1.0f - morphPreFx), layerL, layerR,
                           aux2Selected ? &extraL : nullptr, aux2Selected ? &extraR : nullptr);
        const float dryGainLayer = layersRun && aux2Selected
                                       ? std::sin(layersFx * static_cast<float>(M_PI) / 2.0f) * drySend * v.layersSend
                                       : 0.0f;
        extraBufL[i] = extraL * dryGainLayer;
        extraBufR[i] = extraR * dryGainLayer;
        rackHeld[0] = rackL;
        rackHeld[1] = rackR;
    } else {
        rack.skipSample();
        rackL = rackHeld[0];
        rackR = rackHeld[1];
        extraBufL[i] = 0.0f;
        extraBufR[i] = 0.0f;
    }
    rackL *= rackSwitch.gain();
    rackR *= rackSwitch.gain();
    if (rackSwitch.fade.settleBelowFloor())
        rackHeld[0] = rackHeld[1] = 0.0f;
}

// The spatial stage on the doublers' sum and the whisper, both raised with the wet output.
// Returns its switch's gain.
[[gnu::always_inline]] inline float DspEngine::runSpatial(int i, Pair doublers, float whisperGain, Pair whisperOut,
                                                          Pair wetIn, const BlockValues& v, float& outL,
                                                          float& outR) noexcept
{
    const bool starts =
        !rests.spatialSwitch && spatialSwitch.process(settings.spatialOn ? 1.0f : 0.0f) == spatialSwitch.Starts;
    const float gain = rests.spatialSwitch ? rests.spatialGain : spatialSwitch.gain();
    const float whisperBoost = chainGains[kWhisperBoost], doublerBoost = chainGains[kDoublerBoost];
    const float baseL = whisperGain * whisperOut.l * whisperBoost + doublerBoost * doublers.l;
    const float baseR = whisperGain * whisperOut.r * whisperBoost + doublerBoost * doublers.r;
    if (starts)
        spatial.restart();
    outL = baseL;
    outR = baseR;
    if (rests.spatialStraight) {
        // The lines take the chunk's samples once it ends (nothing reads them meanwhile).
        const int k = i % kHeadChunk;
        spatial.passStraight(baseL, baseR, wetIn.l, wetIn.r, gain, outL, outR, spatialWrites[0][k],
                             spatialWrites[1][k]);
    } else if (spatialSwitch.isActive()) {
        spatial.process(baseL, baseR, wetIn.l, wetIn.r, gain, smoothCoef, outL, outR);
    }
    return gain;
}

// Where the effect sum stands: "True Dual L/R" width, the 3D trigger's rotation balance,
// the sources' position, the stereo width and the depth.
[[gnu::always_inline]] inline void DspEngine::placeInSpace(float& L, float& R, const Triggers& t,
                                                           float spatialGain) noexcept
{
    const EngineParams& s = settings;
    if (rests.triggers) {
        // No trigger envelope, 3D depth or rotation: the triggers' width and balance
        // leave the pair as it is, and their shares of the width and depth are 0.
        placeSources(L, R, spatialGain, chainGains[kStereoWidth], chainGains[kDepthGain]);
        return;
    }
    if (s.trueDualLR && (std::fabs(t.envelope) > 1e-5f || t.sidechain3D > 1e-5f)) {
        const float k = std::clamp(t.sidechain3D * 0.45f * s.trigger3dWidth + t.envelope * 0.3f + 1.0f, 0.25f, 2.0f);
        const float mm = (L + R) / 2.0f;
        const float ss = (L - R) / 2.0f * k;
        L = mm + ss;
        R = mm - ss;
    }

    {
        const float extra = t.envelope != 0.0f ? fastSin(rotationPhase * 0.37f) * 0.18f * t.envelope : 0.0f;
        const float bal = std::clamp((s.trigger3dDepth * 0.7f + 0.3f) * t.rotation + extra, -0.82f, 0.82f);
        if (bal > 1e-5f)
            L *= std::sqrt(std::max(0.0f, 1.0f - bal));
        else if (bal < -1e-5f)
            R *= std::sqrt(std::max(0.0f, 1.0f + bal));
    }

    placeSources(L, R, spatialGain,
                 t.sidechain3D * 0.32f * s.trigger3dWidth + t.linkSpatial * 0.24f + chainGains[kStereoWidth],
                 t.sidechain3D * 0.44f * s.trigger3dDepth + t.linkSpatial * 0.24f + chainGains[kDepthGain]);
}

// The sources' position, then the stereo width and the depth at the amounts given (each
// held in 0..1 here): the end of placeInSpace, with or without the triggers' shares.
[[gnu::always_inline]] inline void DspEngine::placeSources(float& L, float& R, float spatialGain, float width,
                                                           float depth) noexcept
{
    if (!settings.trueDualLR || (chainGains.moving & kPositionBits) != 0) {
        const float pL = chainGains[kPositionLL] * L + chainGains[kPositionLR] * R;
        const float pR = chainGains[kPositionRL] * L + chainGains[kPositionRR] * R;
        L = pL;
        R = pR;
    }

    if (spatialGain > 0.0f) {
        float k = 2.0f * clamp01(width);
        if (spatialGain < 1.0f)
            k = lerp(1.0f, k, spatialGain);
        const float mm = (L + R) / 2.0f;
        const float ss = (L - R) / 2.0f * k;
        L = mm + ss;
        R = mm - ss;
    }

    const float g = 1.0f - 0.18f * clamp01(depth);
    L *= g;
    R *= g;
}

// Reverb A with its return compressor ("Comp3", keyed by "Comp3 Reverb SC") and safety
// limiter, faded in after a warm-up when switched on and out when switched off. Returns
// the return's mono level (0 while faded out), which the audio trigger listens to.
[[gnu::always_inline]] inline float DspEngine::processReverbA(float& L, float& R, float wetInL, float wetInR, float linkReverb, const BlockIo& io,
                                int i, const BlockValues& v, BlockTotals& totals) noexcept
{
    const EngineParams& s = settings;
    ReverbReturn& ret = reverbAReturn;
    const bool on = s.reverbOn;
    if (ret.switchedOn(on)) {
        reverbA.reset();
        reverbAMix = s.reverbDryWet;
    }
    const float ramp = ret.advance(on);
    if (!on && ret.fadedOut()) {
        reverbAMix = s.reverbDryWet;
        return ret.level = 0.0f;
    }

    // "Reverb Dry/Wet" glides as the switch's fade does: a step of the mix would step the
    // output between the signal and the reverb's return.
    reverbAMix += (s.reverbDryWet - reverbAMix) * ret.fadeCoef;
    const float iL = L + wetInL;
    const float iR = R + wetInR;
    const float mix = clamp01(linkReverb * 0.24f + reverbAMix);
    const float tailLevel = std::clamp(linkReverb * 0.34f + chainGains[kTailLevel], 0.0f, 1.5f);
    const float space = clamp01(sidechain3D * 0.18f * s.trigger3dZDepth + linkReverb * 0.24f + v.tailSpace);
    const float room = clamp01(linkReverb * 0.16f + v.roomSize);

    float oL = 0.0f, oR = 0.0f;
    const float inL = iL * chainGains[kReverbAIn] * ramp;
    const float inR = iR * chainGains[kReverbAIn] * ramp;
    ret.tailWatch.noteInput(inL, inR);
    reverbA.process(inL, inR, v.lateTail, room, v.tailModulation, tailLevel, space, &oL, &oR);
    float panL, panR;
    ret.panGains(s.reverbAPanorama, panL, panR);
    oL *= chainGains[kReverbAOut] * panL;
    oR *= chainGains[kReverbAOut] * panR;
    ret.compress(oL, oR, io.sc3L, io.sc3R, io.sc3On, i, s);
    ret.limit(oL, oR);

    const float fade = ret.fade;
    const double weight = static_cast<double>(mix) * mix * v.wetGain * v.wetGain * fade * fade;
    totals.reverbAEnergy += (static_cast<double>(oL) * oL + static_cast<double>(oR) * oR) / 2.0 * weight;
    L = lerp(L, lerp(iL, oL, mix), fade);
    R = lerp(R, lerp(iR, oR, mix), fade);
    return ret.level = (oL + oR) / 2.0f * fade;
}


// The post compressor in its early position ("Comp1", keyed by "Comp1 Sidechain").
[[gnu::always_inline]] inline void DspEngine::compressEarly(float& L, float& R, const Key& key, bool useSidechain,
                                                            const BlockValues& v) noexcept
{
    const EngineParams& s = settings;
    if (rests.postComp)
        return;
    if (postCompSwitch.process(v.postCompEnabled ? 1.0f : 0.0f) == postCompSwitch.Off)
        return;
    const float gC = postCompSwitch.gain();
    float cL = L, cR = R;
    postComp.process(L * chainGains[kWetCompIn], R * chainGains[kWetCompIn], key.pair.l, key.pair.r, useSidechain, s.postCompModel,
                     s.postCompThreshold, s.postCompRatio, s.postCompAttack, s.postCompRelease, &cL, &cR);
    if (gC >= 1.0f) {
        L = cL;
        R = cR;
    } else {
        L = lerp(L, cL, gC);
        R = lerp(R, cR, gC);
    }
}

// Self duck: the wet signal ducks under the dry level.
[[gnu::always_inline]] inline void DspEngine::duckUnderDry(float& L, float& R, Pair dry, const BlockValues& v) noexcept
{
    const EngineParams& s = settings;
    if (rests.duck)
        return;
    const float amount = chainGains[kDuckAmount];
    if (s.selfDuckOn && amount > 1e-4f) {
        const float p = std::max(std::fabs(dry.l), std::fabs(dry.r));
        const float level = clamp01((p - v.duckThreshold) / std::max(3.0f * v.duckThreshold, 1e-6f));
        duckEnvelope += (level - duckEnvelope) * (duckEnvelope < level ? v.selfDuckAttack : v.selfDuckRelease);
        const float g = clamp01(1.0f - duckEnvelope * amount);
        L *= g;
        R *= g;
    } else {
        duckEnvelope *= 0.9995f;
    }
}

// The audio trigger's gain on the wet and the dry signal. It fades in and out with
// "Audio Trigger On" over the smoothing time: switched on, the envelope starts from rest,
// and switched off, the gain would otherwise step back to 1.
[[gnu::always_inline]] inline void DspEngine::applyTriggerGain(float& L, float& R, float gate, int i) noexcept
{
    const EngineParams& s = settings;
    if (rests.triggerGain)
        return;
    const float target = s.audioTriggerOn ? 1.0f : 0.0f;
    if (triggerGainFade < 0.0f || std::fabs(target - triggerGainFade) < kTriggerFadeSnap)
        triggerGainFade = target;
    else
        triggerGainFade += (target - triggerGainFade) * smoothCoef;
    if (!(triggerGainFade > 0.0f && qualityFade > 0.0f))
        return;
    const float amount = chainGains[kEnvelopeAmount];
    const float value = amount >= 0.0f ? gate : 1.0f - gate;
    const float g = lerp(1.0f, value, std::fabs(amount) * qualityFade * triggerGainFade);
    L *= g;
    R *= g;
    blockBuffers[kDryL][i] *= g;
    blockBuffers[kDryR][i] *= g;
}

DspEngine::ChainControls DspEngine::saveControls(const VoiceTimes& times) const noexcept
{
    return {chainGains, voiceDelays, delayDriftDepth, times, qualityFade, drySend, layersFx, aux2Source, morphPreFx};
}

void DspEngine::restoreControls(const ChainControls& c, VoiceTimes& times) noexcept
{
    chainGains = c.chainGains;
    voiceDelays = c.voiceDelays;
    delayDriftDepth = c.delayDriftDepth;
    voiceModulation.delayDriftMs = delayDriftDepth[0];
    times = c.times;
    qualityFade = c.qualityFade;
    drySend = c.drySend;
    layersFx = c.layersFx;
    aux2Source = c.aux2Source;
    morphPreFx = c.morphPreFx;
}

[[gnu::always_inline]] inline void DspEngine::advanceControls(const BlockValues& v, bool aux2Selected,
                                                              VoiceTimes& times) noexcept
{
    const EngineParams& s = settings;
    chainGains.advance(glideCoef);
    if (voiceDelays.anyMoving()) {
        voiceDelays.advance(glideCoef);
        glideVoiceTimes(v, times.microMs, times.cloneMs, times.scatterMs, times.whisperMs);
    }
    if (delayDriftDepth.anyMoving()) {
        delayDriftDepth.advance(glideCoef);
        voiceModulation.delayDriftMs = delayDriftDepth[0];
    }
    if (rests.controls)
        return;
    // Quality: "Lo-CPU" fades the costly detail out.
    qualityFade += ((s.loCpu ? 0.0f : 1.0f) - qualityFade) * smoothCoef;
    if (s.loCpu && qualityFade < 1e-6f)
        qualityFade = 0.0f;
    drySend += (v.drySendTarget - drySend) * smoothCoef;
    layersFx += (v.layersFxTarget - layersFx) * smoothCoef;
    aux2Source += ((aux2Selected ? 1.0f : 0.0f) - aux2Source) * smoothCoef;
    morphPreFx += ((s.morphVoxPreFx ? 1.0f : 0.0f) - morphPreFx) * smoothCoef;
}

[[gnu::always_inline]] inline void DspEngine::runHead(const BlockIo& io, int i, const BlockValues& v,
                                                      const HeadSettings& hs, BlockTotals& totals,
                                                      FollowerLanes& followers, HeadSample& h,
                                                      bool triggerAhead) noexcept
{
    const EngineParams& s = settings;
    h.transientOn = s.transientOn && qualityFade > 0.0f;

    // The inputs: main input, vocal signal, Voices synth, dry path and wet input.
    ChainInput& in = h.in;
    in.main.l = readSample(io.inL, i);
    in.main.r = io.mono ? in.main.l : readSample(io.inR, i);
    in.vocal = vocalSignal(io, i, in.main);
    in.voices = runVoicesSynth(io, i, in.vocal, v);
    in.dry = dryPath(io, i, in.main, hs.aux2Selected, totals);
    in.wetIn = wetInput(in.main, in.voices, hs.monoWetInput, !io.mono, hs.inputCutsPass);

    // What the chain listens to: the wet input's detectors, the key, the transient
    // shaper (which then shapes the wet input) and both triggers. The audio trigger
    // hears the levels the motion, ambience and Reverb A stages left at the previous
    // sample.
    h.key = readKey(io, i);
    h.d = detect(in.wetIn, h.key, followers);
    if (h.transientOn)
        h.transient = shapeTransient(in.wetIn, h.d, h.key, v, totals);
    const PreviousLevels previous{motion.level, ambience.level, reverbAReturn.level};
    h.t = runTriggers(io, in.dry, h.d, h.key, previous, hs.rotationStep, v, totals, triggerAhead);
}

// The audio trigger's step of its key, for a head that took only its envelope's step:
// the key made of the levels the stages left at the sample before.
[[gnu::always_inline]] inline void DspEngine::hearTriggerKey(const BlockIo& io, const HeadSample& h) noexcept
{
    const PreviousLevels previous{motion.level, ambience.level, reverbAReturn.level};
    trigger.hearKey(triggerKey(h.in.dry, previous), h.key.mono, io.sc1On, settings);
}

[[gnu::always_inline]] inline void DspEngine::runTail(const BlockIo& io, int i, const BlockValues& v,
                                                      const HeadSettings& hs, const VoiceTimes& times,
                                                      bool reverbAAtRest, bool comp1UsesSidechain,
                                                      const HeadSample& h, VoiceOutputs& voices,
                                                      BlockTotals& totals, int chunkIndex) noexcept
{
    const ChainInput& in = h.in;
    const Detection& d = h.d;
    const Triggers& t = h.t;
    const float zScale = t.timeScale;

    // The scatter voices.
    runScatter(in.wetIn, zScale, times.scatterMs, d.consonant, v, voices, chunkIndex);

    // The whisper, the ambience (on the wet input or the voices' sum) and the
    // creative rack.
    float whisperL = 0.0f, whisperR = 0.0f;
    const float gWhisper = runWhisper(in.wetIn, d, zScale, times.whisperMs, v, whisperL, whisperR);
    auto voicesSum = [&]() -> Pair {
        const Pair doublers = mixedVoices(voices);
        return {doublers.l + gWhisper * whisperL, doublers.r + gWhisper * whisperR};
    };
    float ambL = 0.0f, ambR = 0.0f;
    const float gAmb = runAmbience(in.wetIn, voicesSum, t.linkAmbience, v, ambL, ambR);
    float rackL = 0.0f, rackR = 0.0f;
    runCreativeRack(i, in, d, t, hs.aux2Selected, v, rackL, rackR);

    // The doublers' sum with the transient tone (its filter runs on every sample and
    // the transient gate blends its boost in at attacks), then the spatial stage.
    const Pair doublers = mixedVoices(voices);
    float dL = doublers.l, dR = doublers.r;
    if (h.transientOn)
        transientShaper.tone(dL, dR, h.transient.toneGate, qualityFade);
    float spatialL = 0.0f, spatialR = 0.0f;
    const float gSp = runSpatial(i, {dL, dR}, gWhisper, {whisperL, whisperR}, in.wetIn, v, spatialL, spatialR);

    // The effect sum, moved by the motion stage and placed in space.
    float L = spatialL + gAmb * ambL + rackL;
    float R = spatialR + gAmb * ambR + rackR;
    // Resting, the motion adds nothing and only its level (a trigger source) is made, for
    // the next block.
    if (!rests.motionPasses || i == io.n - 1)
        motion.apply(L, R, in.wetIn.l, in.wetIn.r);
    placeInSpace(L, R, t, gSp);

    // Reverb A, the post compressor in its early position, self duck, the correlation
    // for the status and the trigger's gain.
    if (!reverbAAtRest)
        processReverbA(L, R, in.wetIn.l, in.wetIn.r, t.linkReverb, io, i, v, totals);
    if (!postCompAfterReverb)
        compressEarly(L, R, h.key, comp1UsesSidechain, v);
    duckUnderDry(L, R, in.dry, v);
    correlation.process(L, R);
    applyTriggerGain(L, R, t.gate, i);

    // The wet pair out to the block stages; its mid is the transient shaper's
    // "previous wet output" source at the next sample.
    blockBuffers[kWetL][i] = L;
    blockBuffers[kWetR][i] = R;
    prevWetMid = (L + R) / 2.0f;
}

void DspEngine::runSamples(const BlockIo& io, int from, int to, const BlockValues& v, const HeadSettings& hs,
                           VoiceTimes& times, bool reverbAAtRest, bool comp1UsesSidechain,
                           BlockTotals& totals) noexcept
{
    const bool planned = planDoublers(v, to - from);
    FollowerLanes followers = takeFollowers();
    for (int i = from; i < to; ++i) {
        // Events due at this sample.
        if (eventCallback)
            eventCallback(eventContext);
        advanceControls(v, hs.aux2Selected, times);
        HeadSample h;
        runHead(io, i, v, hs, totals, followers, h);
        // The motion's modulation needs only controls known by now; it moves the effect
        // sum once that is made, in the tail.
        modulateMotion(io, h.d, h.key, h.t, totals);
        VoiceOutputs voices;
        runDoublers(h.in.wetIn, h.t.timeScale, times.microMs, times.cloneMs, v, voices, planned ? i - from : -1);
        runTail(io, i, v, hs, times, reverbAAtRest, comp1UsesSidechain, h, voices, totals);
    }
    returnFollowers(followers);
    writeSpatialLines(from, to);
}

void DspEngine::findRests(const BlockIo& io, const BlockValues& v, bool aux2Selected) noexcept
{
    const EngineParams& s = settings;
    ChainRests& r = rests;
    bool active = false;
    r.controls = stepRests(qualityFade, s.loCpu ? 0.0f : 1.0f, smoothCoef) &&
                 stepRests(drySend, v.drySendTarget, smoothCoef) && stepRests(layersFx, v.layersFxTarget, smoothCoef) &&
                 stepRests(aux2Source, aux2Selected ? 1.0f : 0.0f, smoothCoef) &&
                 stepRests(morphPreFx, s.morphVoxPreFx ? 1.0f : 0.0f, smoothCoef);
    r.vocalComp = vocalCompSwitch.restsAt(s.comp2VocalOn && io.sc2On ? s.comp2Mix : 0.0f, active) && !active;
    r.triggers = (!s.audioTriggerOn || s.loCpu) && trigger.restsOff() &&
                 stepRests(dryKeyMix, s.triggerDryKey ? 1.0f : 0.0f, smoothCoef) && !s.sidechain3dTriggerOn && sidechain3D == 0.0f;
    // Resting triggers give the motion no envelope, nor does a running audio trigger
    // while "Envelope Amount" rests at 0 (its envelope is the gate times 0) and the 3D
    // trigger rests. A motion that passes makes its level only at the block's last
    // sample, so not while the trigger hears it.
    const bool envelopeSilent =
        r.triggers || (s.envelopeAmount == 0.0f && !(chainGains.moving & (1u << kEnvelopeAmount)) &&
                       !s.sidechain3dTriggerOn && sidechain3D == 0.0f);
    const bool triggerHearsMotion = s.audioTriggerOn && !s.loCpu && s.triggerDetectMotion;
    r.motion = envelopeSilent && motion.rests(s);
    r.motionPasses = r.motion && !triggerHearsMotion && (!motion.moves.active || motion.moves.gain == 1.0f);
    r.doublerSwitch = doublerSwitch.restsAt(v.microTarget, r.doublerRuns);
    r.doublerGain = r.doublerSwitch ? doublerSwitch.gain() : 0.0f;
    r.cloneSwitch = cloneSwitch.restsAt(cloneTarget(), r.cloneRuns);
    const float scatterGoal = scatterTarget();
    r.scatter = scatterGoal == 0.0f && scatterSwitch.restsAt(scatterGoal, active);
    r.whisper = whisperSwitch.restsAt(v.whisperTarget, active) && !active;
    // Silent triggers leave the ambience's target at its setting.
    r.ambience = envelopeSilent && ambience.level == 0.0f &&
                 ambience.inputMix >= 0.0f && stepRests(ambience.inputMix, s.ambienceDryWetIn ? 1.0f : 0.0f, smoothCoef) &&
                 ambienceSwitch.restsAt(s.ambienceOn ? clamp01(s.ambienceAmount) : 0.0f, active) && !active;
    r.rack = !v.rackActive && rackSwitch.gain() == 0.0f && rackHeld[0] == 0.0f && rackHeld[1] == 0.0f;
    if (r.rack)
        rack.skipSample();
    r.spatialSwitch = spatialSwitch.restsAt(settings.spatialOn ? 1.0f : 0.0f, active);
    r.spatialGain = r.spatialSwitch ? spatialSwitch.gain() : 0.0f;
    r.spatialStraight = r.spatialSwitch && active && spatial.restsStraight();
    r.postComp = !postCompAfterReverb && postCompSwitch.restsAt(v.postCompEnabled ? 1.0f : 0.0f, active) && !active;
    r.duck = !s.selfDuckOn && duckEnvelope == 0.0f;
    r.triggerGain = !s.audioTriggerOn && triggerGainFade == 0.0f;
    r.detail = !r.motion || !r.scatter || !r.whisper || (!r.rack && rack.sketcherMayRun(s));
}

bool DspEngine::headsRunAhead(bool& aheadOfTrigger) const noexcept
{
    const EngineParams& s = settings;
    const bool transientHearsWet = s.transientOn && s.transientDetector == 1;
    // A motion switched off and faded out keeps its level at 0 through the block: a
    // trigger that hears only it need not wait for the end of each sample.
    const bool motionSilent = !s.motionOn && motion.onFade == 0.0f && motion.level == 0.0f;
    const bool triggerHearsStages =
        s.audioTriggerOn && !s.loCpu &&
        ((s.triggerDetectMotion && !motionSilent) || s.triggerDetectAmbience || s.triggerDetectReverb);
    aheadOfTrigger = !transientHearsWet && triggerHearsStages && !rests.triggers;
    return !transientHearsWet && !triggerHearsStages;
}

bool DspEngine::voicesSteady(const BlockValues& v, unsigned& running, bool& scatterRuns) const noexcept
{
    running = 0;
    scatterRuns = false;
    bool microRuns = false, cloneRuns = false;
    if (!doublerSwitch.answersSteadily(v.microTarget, microRuns) ||
        !cloneSwitch.answersSteadily(cloneTarget(), cloneRuns) ||
        !scatterSwitch.answersSteadily(scatterTarget(), scatterRuns))
        return false;
    running = (microRuns ? 0x3u : 0u) | (cloneRuns ? 0xCu : 0u);
    return true;
}

bool DspEngine::planDoublers(const BlockValues& v, int n) noexcept
{
    const EngineParams& s = settings;
    unsigned running = 0;
    bool scatterRuns = false;
    if (!voicesSteady(v, running, scatterRuns) || running == 0)
        return false;
    const float pitchCents[4] = {s.microPitchL, s.microPitchR, s.clonePitchL, s.clonePitchR};
    const float humanize[4] = {s.humanize, s.humanize, 0.55f * s.humanize, 0.55f * s.humanize};
    return doublers.planRun(running, n, pitchCents, humanize, voiceModulation, doublerPlan);
}

void DspEngine::runChunkHeadsFirst(const BlockIo& io, int from, int to, const BlockValues& v,
                                   const HeadSettings& hs, VoiceTimes& times, bool reverbAAtRest,
                                   bool comp1UsesSidechain, BlockTotals& totals, bool triggerAhead) noexcept
{
    const EngineParams& s = settings;
    unsigned running = 0;
    bool scatterRuns = false;
    voicesSteady(v, running, scatterRuns);
    const int n = to - from;
    VoiceChunk& dc = voiceChunk;

    // The heads, with the controls moved on as each sample moves them; the doublers'
    // inputs.
    const ChainControls before = saveControls(times);
    FollowerLanes followers = takeFollowers();
    for (int k = 0; k < n; ++k) {
        const int i = from + k;
        if (eventCallback)
            eventCallback(eventContext);
        advanceControls(v, hs.aux2Selected, times);
        HeadSample& h = heads[k];
        runHead(io, i, v, hs, totals, followers, h, triggerAhead);
        const float timeScale = h.t.timeScale;
        dc.x[0][k] = h.in.wetIn.l;
        dc.x[1][k] = h.in.wetIn.r;
        dc.delayMs[0][k] = std::min(timeScale * times.microMs[0], kMaxVoiceDelayMs);
        dc.delayMs[1][k] = std::min(timeScale * times.microMs[1], kMaxVoiceDelayMs);
        dc.delayMs[2][k] = std::min(timeScale * times.cloneMs[0], kMaxVoiceDelayMs);
        dc.delayMs[3][k] = std::min(timeScale * times.cloneMs[1], kMaxVoiceDelayMs);
        if (scatterRuns) {
            dc.scatterMs[0][k] = std::min(timeScale * times.scatterMs[0], kMaxScatterDelayMs);
            dc.scatterMs[1][k] = std::min(timeScale * times.scatterMs[1], kMaxScatterDelayMs);
        }
        dc.readBlend[k] = 1.0f - qualityFade;
    }
    returnFollowers(followers);

    // The motion's modulation over the chunk: it needs only the heads' controls.
    if (!rests.motion) {
        MotionStage::ChunkInputs& mc = motionChunk;
        mc.sc1On = io.sc1On;
        for (int k = 0; k < n; ++k) {
            const HeadSample& h = heads[k];
            mc.onset[k] = h.d.onset;
            mc.scopeOut[k] = h.d.scope;
            mc.keyEnvOut[k] = h.key.envelope;
            mc.triggerEnvelope[k] = h.t.envelope;
            mc.sidechain3D[k] = h.t.sidechain3D;
            mc.rotVal[k] = h.t.rotation;
        }
        motion.modulateChunk(n, mc, s, totals.motionPan, motionMoves);
    }

    // The doublers over the chunk.
    DoublerBank::Run run;
    run.x[0] = run.x[2] = dc.x[0];
    run.x[1] = run.x[3] = dc.x[1];
    for (int k = 0; k < 4; ++k) {
        run.delayMs[k] = dc.delayMs[k];
        run.out[k] = dc.out[k];
    }
    run.pitchCents[0] = s.microPitchL;
    run.pitchCents[1] = s.microPitchR;
    run.pitchCents[2] = s.clonePitchL;
    run.pitchCents[3] = s.clonePitchR;
    run.humanize[0] = run.humanize[1] = s.humanize;
    run.humanize[2] = run.humanize[3] = 0.55f * s.humanize;
    run.readBlend = dc.readBlend;
    doublers.processRun(running, n, run, voiceModulation);
    // The scatter voices over the chunk, each side's three.
    if (scatterRuns) {
        const float pitch[2] = {s.scatterPitchL, s.scatterPitchR};
        for (int side = 0; side < 2; ++side) {
            ScatterBank::Run sideRun;
            for (int k = 0; k < 3; ++k) {
                sideRun.x[k] = dc.x[side];
                sideRun.delayMs[k] = dc.scatterMs[side];
                sideRun.pitchCents[k] = pitch[side];
                sideRun.humanize[k] = s.humanize;
                sideRun.out[k] = dc.scatterOut[side][k];
            }
            sideRun.depth = clamp01(s.depth);
            sideRun.readBlend = dc.readBlend;
            scatter[side].processRun(0x7u, n, sideRun, voiceModulation);
        }
    }

    // The rest of each sample, with the controls moved on again from where they were.
    restoreControls(before, times);
    for (int k = 0; k < n; ++k) {
        const int i = from + k;
        advanceControls(v, hs.aux2Selected, times);
        const HeadSample& h = heads[k];
        // What the rest of the sample reads of the head's state, as the head left it here.
        sidechain3D = h.t.sidechain3D;
        rotationPhase = h.t.rotationPhase;
        if (triggerAhead)
            hearTriggerKey(io, h);
        if (!rests.motion)
            motion.moves = motionMoves[k];
        VoiceOutputs voices;
        if (!rests.doublerSwitch)
            doublerSwitch.process(v.microTarget);
        voices.microGain = rests.doublerSwitch ? rests.doublerGain : doublerSwitch.gain();
        if (!rests.cloneSwitch)
            cloneSwitch.process(cloneTarget());
        voiceModulation.readBlend = dc.readBlend[k];
        if (running & 0x3u) {
            voices.micro.l = dc.out[0][k] * chainGains[kMicroLevelL];
            voices.micro.r = dc.out[1][k] * chainGains[kMicroLevelR];
        }
        if (running & 0xCu) {
            voices.clone.l = dc.out[2][k];
            voices.clone.r = dc.out[3][k];
        }
        runTail(io, i, v, hs, times, reverbAAtRest, comp1UsesSidechain, h, voices, totals, scatterRuns ? k : -1);
    }
    writeSpatialLines(from, to);
}

void DspEngine::runSampleChain(const BlockIo& io, const BlockValues& v, BlockTotals& totals) noexcept
{
    const EngineParams& s = settings;
    const float fs = static_cast<float>(sampleRate);

    HeadSettings hs;
    hs.aux2Selected = s.vocInHostAux2Source != 0;
    hs.monoWetInput = !s.trueDualLR && !io.mono;
    const float rotationSign = s.trigger3dRotation < 0.0f ? -1.0f : 1.0f;
    hs.rotationStep = (std::fabs(s.trigger3dRotation) * 1.4f + 0.025f) * rotationSign / fs;
    hs.inputCutsPass = inputHighPassMid.isIdentity() && inputLowPassMid.isIdentity() &&
                       inputHighPassSide.isIdentity() && inputLowPassSide.isIdentity() && !inputCutsGliding;
    const bool comp1UsesSidechain = s.comp1ExternalSc && io.sc1On;
    // Reverb A switched off and at rest: a sample of it would change nothing.
    const bool reverbAAtRest = !s.reverbOn && reverbAReturn.restsOff() && reverbAMix == s.reverbDryWet;

    findRests(io, v, hs.aux2Selected);

    // The voices' delays, moving while their settings glide.
    voiceDelays.markLive();
    delayDriftDepth.markLive();
    VoiceTimes times;
    std::copy(v.microMs, v.microMs + 2, times.microMs);
    std::copy(v.cloneMs, v.cloneMs + 2, times.cloneMs);
    std::copy(v.scatterMs, v.scatterMs + 2, times.scatterMs);
    std::copy(v.whisperMs, v.whisperMs + 2, times.whisperMs);

    // While the head of a sample does not listen to the end of the one before, and the
    // doublers run steadily at a resting drift depth, a chunk's heads run first and the
    // doublers take the whole chunk at once; else each sample runs whole before the next.
    // While the audio trigger alone listens to the end of the sample before, a chunk over
    // which its gate stays open whatever it hears runs its heads first too: the heads
    // take the trigger's envelope, which does not depend on what it hears then, and the
    // rest of each sample its key.
    bool triggerAhead = false;
    const bool ahead = headsRunAhead(triggerAhead);
    for (int from = 0; from < io.n; from += kHeadChunk) {
        const int to = std::min(io.n, from + kHeadChunk);
        unsigned running = 0;
        bool scatterRuns = false;
        const bool chunkTriggerAhead = triggerAhead && trigger.staysOpen(to - from, s);
        if ((ahead || chunkTriggerAhead) && !delayDriftDepth.anyMoving() && voicesSteady(v, running, scatterRuns) &&
            (running != 0 || scatterRuns))
            runChunkHeadsFirst(io, from, to, v, hs, times, reverbAAtRest, comp1UsesSidechain, totals,
                               chunkTriggerAhead);
        else
            runSamples(io, from, to, v, hs, times, reverbAAtRest, comp1UsesSidechain, totals);
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
