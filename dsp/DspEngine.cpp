#include "DspEngine.h"

#include "core/DenormalGuard.h"
#include "dsp/DspMath.h"
#include "dsp/SafetyLimiter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr double kBandFrequencies[5] = {120.0, 400.0, 1200.0, 4000.0, 10000.0};
constexpr float kButterworthQ = 0.70710677f;

inline const float* advanced(const float* p, int offset) noexcept
{
    return p ? p + offset : nullptr;
}

// The rate-dependent constants of the engine record at rate r (no allocation).
void setRateCoefficients(DspEngine& e, double r) noexcept
{
    e.smoothCoef = smootherCoefFromSeconds(r, 0.008);
    e.glideCoef = smootherCoefFromSeconds(r, 0.004);
    e.motion.prepare(r);
    for (int k = 0; k < 5; ++k)
        e.bandCoef[k] = lowPassCoefFromHz(r, std::min(0.45 * r, kBandFrequencies[k]));

    for (StageSwitch<RampFade>* sw : {&e.doublerSwitch, &e.whisperSwitch, &e.ambienceSwitch, &e.vocalCompSwitch,
                                      &e.postCompSwitch, &e.spatialSwitch}) {
        sw->fade.init(r, 8.0f, 2.0f);
        sw->reset();
    }
    // The voices fade out and in again under a new "Dead Space Mode" or "Low Latency Mode"
    // while a tone may play on them: without a corner.
    e.doublerSwitch.fade.smooth = e.whisperSwitch.fade.smooth = true;
    for (StageSwitch<GlideFade>* sw : {&e.rackSwitch, &e.cloneSwitch, &e.scatterSwitch})
        sw->fade.coef = e.smoothCoef;

    designHighPass(e.consonantHighPass, r, 2500.0f, kButterworthQ);
    e.transientShaper.prepare(r);
    e.trigger.prepare(r);

    e.fastEnv.prepare(r, 2.0f, 22.0f);
    e.slowEnv.prepare(r, 25.0f, 150.0f);
    e.bodyEnv.prepare(r, 4.0f, 80.0f);
    e.scopeEnv.prepare(r, 3.0f, 90.0f);
    e.keyEnv.prepare(r, 3.0f, 110.0f);
    e.whisper.setRate(r);
}

}   // namespace

DspEngine::DspEngine() noexcept
{
    setRateCoefficients(*this, sampleRate);
    // The fixed voice constants (LFO start phases) are set once here and on every
    // prepare and reset, never by a settings application.
    resetVoices();
}

void DspEngine::prepare(double engineRate, int maxBlock)
{
    if (!std::isfinite(engineRate) || engineRate <= 0.0 || maxBlock < 1)
        throw std::invalid_argument("Unsupported audio preparation");
    const double r = engineRate;

    setRateCoefficients(*this, r);
    sampleRate = r;
    filterGlideSamples = static_cast<int>(std::lround(kFilterGlideSeconds * r));
    ranSinceReset = false;
    inputLowPassDesigns = r > 48000.0 ? &lowPassAsAt48kHz(r, kButterworthQ) : nullptr;

    const std::size_t length = static_cast<std::size_t>(std::max(16, maxBlock));
    for (auto& buffer : blockBuffers)
        buffer.assign(length, 0.0f);

    sourceEqMid.prepare(r, true);
    sourceEqSide.prepare(r, true);
    for (FilterStrip* strip : {&wetBusEqMid, &wetBusEqSide, &finishEqL, &finishEqR})
        strip->prepare(r);

    whisper.prepare(r);
    spatial.prepare(r);
    ambience.prepare(r);
    alignment.prepare(r);
    sideGuard.prepare(r);

    for (auto& delay : latencyDelays)
        delay.clear();
    saturatorL.prepare();
    saturatorR.prepare();
    rack.prepare(r);
    prepareVoices(r);
    reverbA.prepare(r);
    reverbB.prepare(r);
    reverbAReturn.prepare(r);
    reverbBReturn.prepare(r);
    for (Compressor* c : {&postComp, &vocalComp})
        c->prepare(r);

    applySettings(&rawSettings);
    reset();
}

void DspEngine::reset() noexcept
{
    clearProcessingState();
    status = EngineStatus{};
    rack.reset();
    // An idle rack takes the settings again here, off the audio thread: its reset leaves
    // the modules in a state no application gives them, so otherwise the first
    // application in a block would run every module's in full, even one that changes
    // nothing the rack reads. An idle rack runs no module until then, so it plays the
    // same either way.
    if (rack.idleWith(settings))
        rack.applySettings(settings);
}

// Everything that carries signal or follows it, back to its starting point: the
// switches, smoothers, filters, lines, detectors and generators. Settings and what is
// derived from them stay. Allocation-free.
void DspEngine::clearProcessingState() noexcept
{
    const EngineParams& s = settings;

    for (StageSwitch<RampFade>* sw : {&doublerSwitch, &whisperSwitch, &ambienceSwitch, &vocalCompSwitch,
                                      &postCompSwitch, &spatialSwitch})
        sw->reset();
    postCompLatched = false;

    wetGainSmoothed = wetGainInner = -1.0f;
    dryGainSmoothed = -1.0f;
    chainGains.reset();
    voiceDelays.reset();
    delayDriftDepth.reset();
    voiceModulation.delayDriftMs = delayDriftDepth[0];
    reverbBGains.reset();
    lateCompInGain.reset();
    sourceEqMid.clear();
    sourceEqSide.clear();
    finishInputCutGlides();
    ranSinceReset = false;
    for (Biquad* b : {&inputHighPassMid, &inputHighPassSide, &inputLowPassMid, &inputLowPassSide, &inputLowPassWarpMid,
                      &inputLowPassWarpSide, &consonantHighPass})
        b->clear();
    transientShaper.reset();
    for (FilterStrip* strip : {&wetBusEqMid, &wetBusEqSide, &finishEqL, &finishEqR})
        strip->clear();

    qualityFade = s.loCpu ? 0.0f : 1.0f;
    morphPreFx = s.morphVoxPreFx ? 1.0f : 0.0f;
    drySend = s.dryInputSend;
    aux2Source = s.vocInHostAux2Source != 0 ? 1.0f : 0.0f;
    layersFx = std::clamp(s.voiceLayersFx, 0.0f, 1.0f);
    cloneSwitch.reset();
    scatterSwitch.reset();
    dryKeyMix = 0.0f;
    triggerGainFade = -1.0f;
    reverbAMix = s.reverbDryWet;
    wetBusEqFade = -1.0f;
    finishEqFade = -1.0f;

    reverbAReturn.reset();
    reverbBReturn.reset();

    whisper.reset();
    spatial.reset();
    ambience.reset();
    alignment.reset(s);
    for (EnvelopeFollower* f : {&fastEnv, &slowEnv, &bodyEnv, &scopeEnv, &keyEnv})
        f->state = 0.0f;

    for (auto& delay : latencyDelays)
        delay.clear();
    saturatorL.reset();
    saturatorR.reset();
    for (Compressor* c : {&postComp, &vocalComp})
        c->reset();
    rackSwitch.reset();
    rackHeld[0] = rackHeld[1] = 0.0f;
    resetVoices();
    reverbA.resetAll();
    reverbB.reset();

    motion.reset(s);
    rotationPhase = 0.0f;

    trigger.reset();
    triggerEnvelope = sidechain3D = duckEnvelope = 0.0f;
    prevFastEnv = prevWetMid = 0.0f;

    correlation.reset();
    sideGuard.reset();
    drift.reset();
    std::fill(std::begin(bandState), std::end(bandState), 0.0f);
}

void DspEngine::setEventCallback(EventCallback fn, void* context) noexcept
{
    eventCallback = fn;
    eventContext = fn ? context : nullptr;
}

void DspEngine::setScopeActive(bool on) noexcept
{
    if (on && !scopeActive) {
        std::fill(std::begin(bandState), std::end(bandState), 0.0f);
        std::fill(std::begin(status.bandLevels), std::end(status.bandLevels), 0.0f);
        status.air = 0.0f;
    }
    scopeActive = on;
}

void DspEngine::processBlock(const float* inL, const float* inR, const float* sc1L, const float* sc1R, float* outL,
                             float* outR, int n, bool mono, bool sc1On, const float* sc2L, const float* sc2R,
                             bool sc2On, const float* sc3L, const float* sc3R, bool sc3On) noexcept
{
    if (n <= 0 || !outL || !outR)
        return;
    DenormalGuard denormals;

    BlockIo io;
    io.inL = inL;
    io.inR = mono ? inL : inR;
    io.sc1L = sc1L;
    io.sc1R = sc1R;
    io.sc2L = sc2L;
    io.sc2R = sc2R;
    io.sc3L = sc3L;
    io.sc3R = sc3R;
    io.outL = outL;
    io.outR = outR;
    io.mono = mono;
    io.sc1On = sc1On;
    io.sc2On = sc2On;
    io.sc3On = sc3On;

    const int length = preparedBlockLength();
    if (length <= 0) {
        // Never prepared: nothing to process with.
        std::fill(outL, outL + n, 0.0f);
        std::fill(outR, outR + n, 0.0f);
        return;
    }
    if (n <= length) {
        io.n = n;
        processChunk(io);
        return;
    }

    // Over-long block: consecutive chunks; peaks and levels are the largest of the
    // chunks, the audible flags any chunk's, everything else the last chunk's.
    EngineStatus whole{};
    for (int start = 0; start < n; start += length) {
        BlockIo chunk = io;
        chunk.n = std::min(length, n - start);
        chunk.inL = advanced(io.inL, start);
        chunk.inR = advanced(io.inR, start);
        chunk.sc1L = advanced(io.sc1L, start);
        chunk.sc1R = advanced(io.sc1R, start);
        chunk.sc2L = advanced(io.sc2L, start);
        chunk.sc2R = advanced(io.sc2R, start);
        chunk.sc3L = advanced(io.sc3L, start);
        chunk.sc3R = advanced(io.sc3R, start);
        chunk.outL = outL + start;
        chunk.outR = outR + start;
        processChunk(chunk);

        const EngineStatus& s = status;
        if (start == 0) {
            whole = s;
            continue;
        }
        const EngineStatus previous = whole;
        whole = s;
        whole.reverbALevel = std::max(previous.reverbALevel, s.reverbALevel);
        whole.reverbBLevel = std::max(previous.reverbBLevel, s.reverbBLevel);
        whole.transientActivity = std::max(previous.transientActivity, s.transientActivity);
        whole.inputRms = std::max(previous.inputRms, s.inputRms);
        whole.wetLevel = std::max(previous.wetLevel, s.wetLevel);
        whole.triggerEnvelope = std::max(previous.triggerEnvelope, s.triggerEnvelope);
        whole.sidechain3DActivity = std::max(previous.sidechain3DActivity, s.sidechain3DActivity);
        whole.inputAudible = previous.inputAudible || s.inputAudible;
        whole.wetAudible = previous.wetAudible || s.wetAudible;
    }
    status = whole;
}

bool DspEngine::wetBusEqIsActive() const noexcept
{
    const EngineParams& s = settings;
    if (!s.postEqOn)
        return false;
    const float gains[8] = {s.wetBusEq250,     s.wetBusEq1000,    s.wetBusEq3500,    s.wetBusEq8000,
                            s.postEqSideGain1, s.postEqSideGain2, s.postEqSideGain3, s.postEqSideGain4};
    bool any = s.wetBusLowCut > 0.001f || s.wetBusHighCut < 29999.9f;
    for (float g : gains)
        any = any || std::fabs(g) > 1e-4f;
    return any;
}

// A block takes the dry-only path when the wet chain has nothing to add and when that
// path gives what the full chain would give: no trigger gain on the dry signal, no
// phase-alignment delay of the dry path and no alignment variation. "Dry Input Send"
// and the "Mono Safe"/"Phase Guard" side limiter are applied on both paths alike.
bool DspEngine::blockIsIdle(bool wetBusEqActive) const noexcept
{
    const EngineParams& s = settings;
    const bool wetSilent = wetGainSmoothed <= 1e-6f && reverbBReturn.fade < ReverbReturn::kFadedOut && s.vocInHostAux2Source == 0 &&
                           !s.alignVariationOn && s.wetMix <= 1e-6f && !s.finishReverbOn && !wetBusEqActive &&
                           !s.postCompOn;
    if (!wetSilent)
        return false;
    const bool envelopeAmountRests = s.envelopeAmount == 0.0f && !(chainGains.moving & (1u << kEnvelopeAmount));
    const bool triggerGainIsOne = envelopeAmountRests || (!s.audioTriggerOn && triggerGainFade <= 0.0f);
    const bool autoPhaseIdle = !(s.motionOn && s.autoPhaseAlign) || minActiveDelay() <= 0.0f;
    return triggerGainIsOne && alignment.allowsDryOnly(s, autoPhaseIdle);
}

void DspEngine::startChunk(bool wetBusEqActive) noexcept
{
    ranSinceReset = true;
    // The post compressor's position is latched once after each reset.
    if (!postCompLatched) {
        postCompAfterReverb = settings.comp1MasterMixPostReverb;
        postCompLatched = true;
    }
    lastBlockIdle = blockIsIdle(wetBusEqActive);
}

void DspEngine::processChunk(const BlockIo& io) noexcept
{
    // A new "Dead Space Mode" takes effect once the voices have faded out under the old one.
    if (voiceModePending && voicesAtRest())
        applySettings(&rawSettings);
    const bool wetBusEqActive = wetBusEqIsActive();
    startChunk(wetBusEqActive);
    if (lastBlockIdle) {
        // The trigger's gain is one here whatever its fade, so the fade rests at its end.
        triggerGainFade = settings.audioTriggerOn ? 1.0f : 0.0f;
        processIdle(io);
        return;
    }

    BlockValues values;
    values.postCompEnabled = settings.postCompOn && settings.comp1MasterMixPostReverb == postCompAfterReverb;
    values.wetBusEqActive = wetBusEqActive;
    prepareBlock(io, values);
    BlockTotals totals;
    runSampleChain(io, values, totals);
    runBlockStages(io, values, totals);
    watchReverbTails(io.n);
}

}   // namespace radiruzadir::vadorudeda::vst3
