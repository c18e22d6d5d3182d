#include "CreativeRack.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

// The history lengths the modules are prepared for, in ms.
constexpr float kCloudHistoryMs = 8200.0f;
constexpr float kSliceHistoryMs = 12500.0f;
constexpr float kSketcherHistoryMs = 12000.0f;
constexpr float kScatterHistoryMs = 16500.0f;
constexpr float kLayerWindowMs = 34.0f;
constexpr float kLayerLineMs = 900.0f;
// The pitch shifters' range; a layer's pitch is limited to it where it is computed, so
// that its window follows the pitch it really plays.
constexpr float kMaxLayerCents = DelayPitchShifter::kMaxCents;

// Exact comparison in which a NaN counts as different.
bool same(float a, float b) { return a == b; }

}   // namespace

// --- Lifecycle ----------------------------------------------------------------------

void CreativeRack::prepare(double rate)
{
    rampCoef = smootherCoefFromSeconds(rate, 0.008);
    for (StageSwitch<GlideFade>* sw : {&cloudSwitch, &sliceSwitch, &timeScatterSwitch, &timeSketcherSwitch}) {
        sw->fade.coef = rampCoef;
        sw->fade.floor = kRampFloor;
    }
    sketcherRecordFadeStep = static_cast<float>(1000.0 / (kSketcherRecordFadeMs * rate));
    settingGlideCoef = smootherCoefFromSeconds(rate, 0.004);
    sampleRate = std::max(rate, 8000.0);
    layersAttackCoef = smootherCoefFromSeconds(sampleRate, 0.015);
    layersReleaseCoef = smootherCoefFromSeconds(sampleRate, 0.18);
    layersRampCoef = inputGainCoef = smootherCoefFromSeconds(sampleRate, 0.012);
    layersSwitch.fade.coef = layersRampCoef;
    // The layers run while their fade is at kRampFloor or more.
    layersSwitch.fade.floor = std::nextafter(kRampFloor, 0.0f);
    layerWindowCoef = smootherCoefFromSeconds(sampleRate, 0.02);
    voicesSwitch.fade.coef = rampCoef;
    voicesSwitch.fade.floor = std::nextafter(kVoicesFadeFloor, 0.0f);

    cloud.prepare(sampleRate, kCloudHistoryMs);
    sliceRepeat.prepare(sampleRate, kSliceHistoryMs);
    timeSketcher.prepare(sampleRate, kSketcherHistoryMs);
    timeScatter.prepare(sampleRate, kScatterHistoryMs);
    voices.prepare(sampleRate);
    formantShifter.sampleRate = throatFilter.sampleRate = vowelFilter.sampleRate = sampleRate;
    formantShifter.prepare();
    throatFilter.prepare();
    vowelFilter.prepare();
    for (ForgeLayer& layer : layers) {
        layer.shifterL.prepare(sampleRate, kLayerWindowMs);
        layer.shifterR.prepare(sampleRate, kLayerWindowMs);
        layer.lineL.prepare(sampleRate, kLayerLineMs);
        layer.lineR.prepare(sampleRate, kLayerLineMs);
    }
    layersMonoSettle = layers[0].shifterL.line.size() + layers[0].lineL.size();
    reset();
}

void CreativeRack::reset() noexcept
{
    // The formant filters restart from their neutral state and glide back to the
    // targets the last settings application gave them.
    formantShifter.reset();
    throatFilter.reset();
    vowelFilter.reset();
    voices.reset();
    // The smoothed gains start where a new rack's start, so that a reset rack sounds as a
    // new one does.
    inputGain = 1.0f;
    voicesGain = kVoicesStartGain;
    voicesFxSend = 1.0f;
    voicesSwitch.reset();
    voicesLast[0] = voicesLast[1] = 0.0f;
    // The modules' reset state is not what an application gives them: the next one runs.
    appliedSettingsHold = false;

    cloud.reset();
    sliceRepeat.reset();
    timeSketcher.reset();
    timeScatter.reset();

    std::memset(noteStamps, 0, sizeof noteStamps);
    std::memset(heldCounts, 0, sizeof heldCounts);
    std::memset(noteVelocities, 0, sizeof noteVelocities);
    currentNote = -1;
    stampCounter = 0;

    // The layers' pitches and windows are set again by the retune below, from no pitch and
    // the window of prepare, as in a new rack.
    for (ForgeLayer& layer : layers) {
        for (DelayPitchShifter* shifter : {&layer.shifterL, &layer.shifterR}) {
            shifter->setWindow(kLayerWindowMs);
            shifter->resetToZeroPitch();
        }
        layer.lineL.clear();
        layer.lineR.clear();
        layer.delayGlideMs = layer.delayGlideInnerMs = layer.panGlide[0] = layer.panGlide[1] = -1.0f;
    }

    layersRetune = true;
    layerWindows.reset();
    std::fill(std::begin(layerLevelSmoothed), std::end(layerLevelSmoothed), 0.0f);
    layerControlsRest = false;
    layersEnvelope = layersFadeIn = 0.0f;
    layersSwitch.reset();
    layersAtRest = false;
    scatterHistoryStale = timeScatterHolding = sketcherHistoryStale = false;
    sketcherRecordFade = 1.0f;
    for (StageSwitch<GlideFade>* sw : {&cloudSwitch, &sliceSwitch, &timeScatterSwitch, &timeSketcherSwitch})
        sw->reset();
    cloudMix = sketcherMix = -1.0f;
    layersSendGain = forgeOutputGain = -1.0f;
    rampsRest = false;
    settingGlides.reset();
    followToneGlide();
    sketcherFeedback[0] = sketcherFeedback[1] = 0.0f;
    toneState[0] = toneState[1] = 0.0f;
    movementPhase = sketcherPeriodPhase = scatterPeriodPhase = 0.0f;
    movementStep.forget();
    scatterPeriodStep.forget();
    scatterNorm.forget();
    for (Remembered* value : {&sumNorm, &sketcherPanLeft, &sketcherPanRight})
        value->forget();
    layersMonoRun = 0;
    layersShared = false;
}

// --- Forge layers ---------------------------------------------------------------------

namespace {

void readLayerSettings(const EngineParams& p, CreativeRack::LayerSnapshot& s) noexcept
{
    s.loCpu = p.loCpu;
    s.lowLatency = p.lowLatencyMode;
    s.pitch[0] = p.forgeLayer1Pitch;
    s.pitch[1] = p.forgeLayer2Pitch;
    s.pitch[2] = p.forgeLayer3Pitch;
    s.pan[0] = p.forgeLayer1LR;
    s.pan[1] = p.forgeLayer2LR;
    s.pan[2] = p.forgeLayer3LR;
    std::copy(std::begin(p.forgeLayerDetune), std::end(p.forgeLayerDetune), s.detune);
    std::copy(std::begin(p.forgeLayerDelay), std::end(p.forgeLayerDelay), s.delay);
}

}   // namespace

void CreativeRack::setupForgeLayers(const EngineParams& p) noexcept
{
    layersConfigured = true;
    readLayerSettings(p, layerSnapshot);
    const LayerSnapshot& s = layerSnapshot;
    for (int k = 0; k < kLayers; ++k) {
        ForgeLayer& layer = layers[k];
        const float cents = std::clamp(100.0f * s.pitch[k] + s.detune[k], -kMaxLayerCents, kMaxLayerCents);
        layer.layerCents = std::isnan(cents) ? 0.0f : cents;
        const float magnitude = std::fabs(layer.layerCents);
        layer.layerWindowMs = s.lowLatency ? std::clamp(magnitude / 900.0f + 1.6f, 1.6f, 7.0f)
                                           : std::clamp(magnitude / 300.0f + 15.0f, 15.0f, 28.0f);
        layerWindows.set(k, layer.layerWindowMs);
        layer.layerDelayMs = std::clamp(s.delay[k], 0.0f, 650.0f);
        const float q = std::clamp(s.pan[k], -1.0f, 1.0f);
        layer.layerPanGains[0] = std::sqrt((1.0f - q) * 0.5f);
        layer.layerPanGains[1] = std::sqrt((1.0f + q) * 0.5f);
        layer.shifterL.setLinearInterpolation(s.loCpu);
        layer.shifterR.setLinearInterpolation(s.loCpu);
    }
    layersRetune = true;
    layerControlsRest = false;
}

bool CreativeRack::layerSettingsChanged(const EngineParams& p) const noexcept
{
    LayerSnapshot now;
    readLayerSettings(p, now);
    const LayerSnapshot& was = layerSnapshot;
    if (now.loCpu != was.loCpu || now.lowLatency != was.lowLatency)
        return true;
    for (int k = 0; k < kLayers; ++k)
        if (!same(now.pitch[k], was.pitch[k]) || !same(now.pan[k], was.pan[k]))
            return true;
    for (int k = 0; k < 4; ++k)
        if (!same(now.detune[k], was.detune[k]) || !same(now.delay[k], was.delay[k]))
            return true;
    return false;
}

// --- Per block ------------------------------------------------------------------------

void CreativeRack::updateBlock(const EngineParams& p) noexcept
{
    if ((p.forgeLayersOn || layersSwitch.gain() * (1.0f - layersRampCoef) > 0.0001f) &&
        (!layersConfigured || layerSettingsChanged(p)))
        setupForgeLayers(p);

    const bool engineOn = p.cloudEngineOn || p.sliceRepeatOn || p.timeSketcherOn || p.timeScatterType2On;
    modulesActive = (p.dozizOvadaOn && engineOn) || cloudSwitch.gain() != 0.0f || sliceSwitch.gain() != 0.0f ||
                    timeScatterSwitch.gain() != 0.0f || timeSketcherSwitch.gain() != 0.0f;
    layersDrive = p.unisonV117SignalPath ? 3.0f : 3.8f;
    layersSendTarget = std::clamp(p.dozizOvadaMix * 1.65f, 0.0f, 1.25f);
    settingGlides.set(kTone, std::clamp(p.dozizOvadaTone, 0.0f, 1.0f));
    followToneGlide();
    settingGlides.set(kCloudPan, p.cloudPan);
    settingGlides.set(kCloudStereo, p.cloudStereo);
    settingGlides.set(kCloudLevel, p.cloudLevel);
    settingGlides.set(kSketcherLevel, p.timeSketcherLevel);
    settingGlides.set(kSketcherPan, p.timeSketcherPan);
    forgeWidth = std::clamp(p.dozizOvadaSpread * 1.65f + 0.35f, 0.0f, 2.0f);
    forgeOutputTarget = std::clamp(p.dozizOvadaMix, 0.0f, 1.0f);
    for (int k = 0; k < kLayers; ++k) {
        const float level = std::clamp(p.forgeLayerLevel[k], 0.0f, 1.5f);
        if (!(level == layerLevel[k]))
            layerControlsRest = false;
        layerLevel[k] = level;
    }
    // Read only while the engines run (a power is not free: the rack switched off costs
    // next to nothing per sample).
    if (modulesActive)
        sketcherDecay = std::clamp(
            std::pow(std::clamp(p.timeSketcherDecay, 0.0f, 1.0f), 2.0f * (1.0f - p.timeSketcherDecayCurve) + 0.35f),
            0.0f, 1.0f);
    SketcherSettings& k = sketcherSettings;
    k.sizeMs = std::clamp(0.12f * p.timeSketcherTime + p.timeSketcherSize, 2.0f, 6000.0f);
    k.attackMs = std::max(0.05f * p.timeSketcherSize, 0.1f);
    k.spread = std::clamp(p.timeSketcherSpread, 0.0f, 1.0f);
    k.grainCount = std::clamp(p.timeSketcherGrainCount, 1, 36);
    k.feedback = std::clamp(p.timeSketcherFeedback, 0.0f, 0.85f);
    k.positionSpan = 0.58f * std::clamp(p.timeSketcherTime / 8000.0f, 0.0f, 1.0f) + 0.25f;
    k.positionBase = (p.timeSketcherDelayTime + p.timeSketcherDelay) / 12000.0f;
    k.directionBase = p.timeSketcherForward - p.timeSketcherBackward + p.timeSketcherDirection;
    k.directionSwing = 0.55f * p.timeSketcherScatterDirection;
    rampsRest = rampsRestUnder(p);
}

void CreativeRack::followToneGlide() noexcept
{
    forgeTone = settingGlides[kTone];
    forgeToneCoef = std::clamp(0.18f * forgeTone * forgeTone + 0.003f, 0.003f, 0.19f);
}

// --- Voices ---------------------------------------------------------------------------

void CreativeRack::runVoices(float inL, float inR, const EngineParams& p, float& outL, float& outR, float sidechainL,
                             float sidechainR) noexcept
{
    const bool runs = voicesSwitch.fadeOnly(p.voicesOn ? 1.0f : 0.0f);
    voicesFxSend += (std::clamp(p.voiceSynthFx, 0.0f, 1.0f) - voicesFxSend) * rampCoef;
    voicesGain += (voicesOutputGain - voicesGain) * rampCoef;
    if (runs) {
        // Switched off, the synth plays on under its fade: holding its last sample instead
        // would stop the waveform with a kink.
        float left = 0.0f, right = 0.0f;
        voices.trackPitch(inL, inR);
        voices.render(&left, &right, inL, inR, voicesFxSend, sidechainL, sidechainR);
        voicesLast[0] = voicesGain * left;
        voicesLast[1] = voicesGain * right;
    } else {
        // Switched off and faded out: silence from here on.
        voicesSwitch.stopAtOnce();
        voicesLast[0] = voicesLast[1] = 0.0f;
    }
    const float fade = voicesSwitch.gain();
    outL = voicesLast[0] * fade;
    outR = voicesLast[1] * fade;
}

// --- Note table -----------------------------------------------------------------------

void CreativeRack::noteEvent(std::uint32_t channel, std::uint32_t key, bool on, float velocity) noexcept
{
    if (channel >= kChannels || key >= kKeys)
        return;
    std::uint16_t& held = heldCounts[channel][key];
    if (on) {
        noteVelocities[channel][key] = std::isnan(velocity) ? 0.0f : std::clamp(velocity, 0.0f, 1.0f);
        if (held < 65535)
            ++held;
        // The stamp counts on modulo 2^32 and is compared as unsigned.
        stampCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(stampCounter) + 1u);
        noteStamps[channel][key] = stampCounter;
    } else if (held > 0) {
        --held;
    }
    updateCurrentNote();
}

void CreativeRack::allNotesOff(std::int32_t channel) noexcept
{
    if (channel < 0)
        std::memset(heldCounts, 0, sizeof heldCounts);
    else if (channel < kChannels)
        std::memset(heldCounts[channel], 0, sizeof heldCounts[channel]);
    updateCurrentNote();
}

// Scans the whole table in order; the latest entry with the largest stamp wins. Four
// held counts are tested at a time, so an empty stretch of the table costs one compare.
void CreativeRack::updateCurrentNote() noexcept
{
    constexpr int kEntries = kChannels * kKeys;
    constexpr int kPerWord = sizeof(std::uint64_t) / sizeof(std::uint16_t);
    const std::uint16_t* held = &heldCounts[0][0];
    const std::int32_t* stamps = &noteStamps[0][0];
    currentNote = -1;
    std::uint32_t best = 0;
    for (int i = 0; i < kEntries; i += kPerWord) {
        std::uint64_t word = 0;
        std::memcpy(&word, held + i, sizeof word);
        if (word == 0)
            continue;
        for (int k = i; k < i + kPerWord; ++k) {
            const auto stamp = static_cast<std::uint32_t>(stamps[k]);
            if (held[k] != 0 && stamp >= best) {
                best = stamp;
                currentNote = k % kKeys;
            }
        }
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
