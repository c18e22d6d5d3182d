// The passes that finish an active block over its buffers: wet-bus saturation, phase
// alignment, the output mix (with the saturator's latency compensation), alignment
// variation and delay alignment, the finish reverb with its EQ, compressor and safety
// limiter, the post compressor in its late position, the wet-bus EQ, the "Mono Safe" /
// "Phase Guard" side limiter, the output analysis, the output guard and the status
// values. From the output mix on, every pass acts on the whole mix.
#include "DspEngine.h"

#include "dsp/BlockUtils.h"
#include "dsp/DspMath.h"
#include "dsp/SafetyLimiter.h"
#include "dsp/SoftClip.h"
#include "dsp/VariationWaves.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// A fade within this of its end is taken as ended (a one-pole fade only nears its target).
constexpr float kFadeSnap = 1e-5f;

constexpr float kWetDrive = 1.08f;

// The reported depth: how much each source of distance weighs in it (the wet voices, the
// "Depth" setting, Reverb A's space, the cloud's stereo, Reverb B's size and the 3D trigger).
constexpr float kDepthOfVoices = 0.14f;
constexpr float kDepthOfSetting = 0.34f;
constexpr float kDepthOfReverbA = 0.3f;
constexpr float kDepthOfCloud = 0.22f;
constexpr float kDepthOfReverbB = 0.12f;
constexpr float kDepthOf3DTrigger = 0.08f;

}   // namespace

void DspEngine::saturateWetBus(int n) noexcept
{
    float* wetL = blockBuffers[kWetL].data();
    float* wetR = blockBuffers[kWetR].data();
    if (settings.osSat == 1) {
        softClipBlock(wetL, n, kWetDrive);
        softClipBlock(wetR, n, kWetDrive);
        return;
    }
    for (int j = 0; j < n; ++j) {
        wetL[j] = saturatorL.process(wetL[j], kWetDrive);
        wetR[j] = saturatorR.process(wetR[j], kWetDrive);
    }
}

// mix = wet x wet gain + dry x "Dry Mix" + "Wet Mix" x extra layer; the dry and extra
// layer wait 64 samples while the saturator oversamples.
void DspEngine::mixOutput(int n, float wetGain) noexcept
{
    const EngineParams& s = settings;
    const float* wetL = blockBuffers[kWetL].data();
    const float* wetR = blockBuffers[kWetR].data();
    const float* dryL = blockBuffers[kDryL].data();
    const float* dryR = blockBuffers[kDryR].data();
    const float* extraL = blockBuffers[kExtraL].data();
    const float* extraR = blockBuffers[kExtraR].data();
    float* mixL = blockBuffers[kMixL].data();
    float* mixR = blockBuffers[kMixR].data();
    const bool compensate = s.osSat > 1;
    const float layerGain = clamp01(s.wetMix);
    if (wetGainSmoothed < 0.0f)
        wetGainSmoothed = wetGainInner = wetGain;
    if (dryGainSmoothed < 0.0f)
        dryGainSmoothed = s.dryMix;
    if (!compensate && stepRests(wetGainInner, wetGain, glideCoef) &&
        stepRests(wetGainSmoothed, wetGainInner, glideCoef) && stepRests(dryGainSmoothed, s.dryMix, smoothCoef)) {
        // The gains rest on their settings: the same sums, with no glide to step.
        const float wet = wetGainSmoothed, dry = dryGainSmoothed;
        for (int j = 0; j < n; ++j) {
            mixL[j] = wetL[j] * wet + dryL[j] * dry + layerGain * extraL[j];
            mixR[j] = wetR[j] * wet + dryR[j] * dry + layerGain * extraR[j];
        }
        return;
    }
    for (int j = 0; j < n; ++j) {
        // The wet gain glides through two one-poles, as the gain glides do, so that a step
        // of "Wet Output" starts moving without a corner (a single one-pole's corner
        // clicks in a tone).
        wetGainInner += (wetGain - wetGainInner) * glideCoef;
        wetGainSmoothed += (wetGainInner - wetGainSmoothed) * glideCoef;
        dryGainSmoothed += (s.dryMix - dryGainSmoothed) * smoothCoef;
        float dL = dryL[j], dR = dryR[j], eL = extraL[j], eR = extraR[j];
        if (compensate) {
            dL = latencyDelays[0].process(dL);
            dR = latencyDelays[1].process(dR);
            eL = latencyDelays[2].process(eL);
            eR = latencyDelays[3].process(eR);
        }
        mixL[j] = wetL[j] * wetGainSmoothed + dL * dryGainSmoothed + layerGain * eL;
        mixR[j] = wetR[j] * wetGainSmoothed + dR * dryGainSmoothed + layerGain * eR;
    }
}

// The finish reverb takes the whole mix and adds its return to it. Returns the energy of
// its return over the block.
double DspEngine::processFinishReverb(const BlockIo& io) noexcept
{
    const EngineParams& s = settings;
    const int n = io.n;
    ReverbReturn& ret = reverbBReturn;
    const bool active = reverbBSent();
    if (ret.switchedOn(active))
        reverbB.clear();
    if (!active && ret.fadedOut())
        return 0.0;

    float* mixL = blockBuffers[kMixL].data();
    float* mixR = blockBuffers[kMixR].data();
    reverbBGains.set(kReverbBOut, dbToGain(s.revOutB) * s.finishReverbMix);
    reverbBGains.set(kReverbBIn, 3.0f * dbToGain(s.reverbBInputGain));
    reverbBGains.set(kReverbBWet, clamp01(s.wetMix));
    // Its EQ runs while a cut or a band is set; switched on or off, it crossfades with the
    // return it takes over the engine's smoothing time instead of stepping between them.
    const bool eqOn = s.reverbBLowCut > 20.001f || s.reverbBHighCut < 19999.9f || std::fabs(s.reverbBEq250) > 1e-4f ||
                      std::fabs(s.reverbBEq1000) > 1e-4f || std::fabs(s.reverbBEq3500) > 1e-4f ||
                      std::fabs(s.reverbBEq8000) > 1e-4f;
    const float eqTarget = eqOn ? 1.0f : 0.0f;
    if (finishEqFade < 0.0f)
        finishEqFade = eqTarget;
    // A run of samples at a time: what the reverb takes in (with the gains and fade of
    // each sample), the reverb over the run, then its return.
    constexpr int kRun = 64;
    double energy = 0.0;
    for (int start = 0; start < n; start += kRun) {
        const int count = std::min(kRun, n - start);
        alignas(32) float inL[kRun], inR[kRun], returnL[kRun], returnR[kRun], outGain[kRun], wetGain[kRun],
            fade[kRun];
        for (int k = 0; k < count; ++k) {
            const float ramp = ret.advance(active);
            reverbBGains.advance(glideCoef);
            const float in = reverbBGains[kReverbBIn];
            outGain[k] = reverbBGains[kReverbBOut];
            wetGain[k] = reverbBGains[kReverbBWet];
            fade[k] = ret.fade;
            inL[k] = in * mixL[start + k] * ramp;
            inR[k] = in * mixR[start + k] * ramp;
            ret.tailWatch.noteInput(inL[k], inR[k]);
        }
        reverbB.processBlock(inL, inR, returnL, returnR, count);
        for (int k = 0; k < count; ++k) {
            const int j = start + k;
            float oL = returnL[k], oR = returnR[k];
            if (finishEqFade == 1.0f && eqOn) {
                oL = finishEqL.process(oL);
                oR = finishEqR.process(oR);
            } else if (finishEqFade > 0.0f || eqOn) {
                finishEqFade += (eqTarget - finishEqFade) * smoothCoef;
                if (eqOn && finishEqFade > 1.0f - kFadeSnap)
                    finishEqFade = 1.0f;
                else if (!eqOn && finishEqFade < kFadeSnap)
                    finishEqFade = 0.0f;
                oL = lerp(oL, finishEqL.process(oL), finishEqFade);
                oR = lerp(oR, finishEqR.process(oR), finishEqFade);
            }
            ret.compress(oL, oR, io.sc3L, io.sc3R, io.sc3On, j, s);
            float panL, panR;
            ret.panGains(s.reverbBPanorama, panL, panR);
            oL *= outGain[k] * fade[k] * wetGain[k] * panL;
            oR *= outGain[k] * fade[k] * wetGain[k] * panR;
            ret.limit(oL, oR);
            energy += (static_cast<double>(oL) * oL + static_cast<double>(oR) * oR) / 2.0;
            mixL[j] += oL;
            mixR[j] += oR;
        }
    }
    return energy;
}

// The post compressor after the finish reverb: its gain applies to the whole mix,
// "Wet Compressor Input" scales only what its detector hears; keyed by "Comp1 Sidechain"
// with "Comp1 External SC".
void DspEngine::processLatePostComp(const BlockIo& io, float wetCompIn, bool postCompEnabled) noexcept
{
    const EngineParams& s = settings;
    float* mixL = blockBuffers[kMixL].data();
    float* mixR = blockBuffers[kMixR].data();
    const bool wetOn = s.wetMix > 1e-6f;
    const bool useSide = s.comp1ExternalSc && io.sc1On;
    lateCompInGain.set(0, wetCompIn);
    // Off and faded out, with its key's gain at rest: nothing would move.
    bool active = false;
    if (!lateCompInGain.anyMoving() && postCompSwitch.restsAt(postCompEnabled && wetOn ? 1.0f : 0.0f, active) &&
        !active) {
        if (io.n > 0)
            lateCompInGain.markLive();
        return;
    }
    for (int j = 0; j < io.n; ++j) {
        lateCompInGain.advance(glideCoef);
        if (postCompSwitch.process(postCompEnabled && wetOn ? 1.0f : 0.0f) == postCompSwitch.Off || !wetOn)
            continue;
        const float g = postCompSwitch.gain();
        float keyL, keyR;
        if (useSide) {
            keyL = readSample(io.sc1L, j);
            const float right = io.sc1R ? io.sc1R[j] : 0.0f;
            keyR = io.sc1R && std::isfinite(right) ? right : keyL;
        } else {
            keyL = mixL[j] * lateCompInGain[0];
            keyR = mixR[j] * lateCompInGain[0];
        }
        float cL = mixL[j], cR = mixR[j];
        postComp.process(mixL[j], mixR[j], keyL, keyR, true, s.postCompModel, s.postCompThreshold, s.postCompRatio,
                         s.postCompAttack, s.postCompRelease, &cL, &cR);
        if (g >= 1.0f) {
            mixL[j] = cL;
            mixR[j] = cR;
        } else {
            mixL[j] = lerp(mixL[j], cL, g);
            mixR[j] = lerp(mixR[j], cR, g);
        }
    }
}

// Once the post compressor has faded out with a changed position, the new position is
// latched and the compressor starts afresh.
void DspEngine::relatchPostComp() noexcept
{
    if (!postCompSwitch.isActive() && settings.comp1MasterMixPostReverb != postCompAfterReverb) {
        postCompAfterReverb = settings.comp1MasterMixPostReverb;
        postComp.reset();
    }
}

// The wet-bus EQ; switched on or off (target 1 or 0) it crossfades with the signal it
// takes over the engine's smoothing time instead of stepping between them.
void DspEngine::equaliseWetBus(int n, float target) noexcept
{
    float* mixL = blockBuffers[kMixL].data();
    float* mixR = blockBuffers[kMixR].data();
    if (wetBusEqFade < 0.0f)
        wetBusEqFade = target;
    if (wetBusEqFade == 1.0f && target == 1.0f) {
        for (int j = 0; j < n; ++j) {
            const float mid = wetBusEqMid.process((mixL[j] + mixR[j]) / 2.0f);
            const float side = wetBusEqSide.process((mixL[j] - mixR[j]) / 2.0f);
            mixL[j] = mid + side;
            mixR[j] = mid - side;
        }
        return;
    }
    for (int j = 0; j < n && (wetBusEqFade > 0.0f || target > 0.0f); ++j) {
        wetBusEqFade += (target - wetBusEqFade) * smoothCoef;
        if (target > 0.0f && wetBusEqFade > 1.0f - kFadeSnap)
            wetBusEqFade = 1.0f;
        else if (!(target > 0.0f) && wetBusEqFade < kFadeSnap)
            wetBusEqFade = 0.0f;
        const float mid = wetBusEqMid.process((mixL[j] + mixR[j]) / 2.0f);
        const float side = wetBusEqSide.process((mixL[j] - mixR[j]) / 2.0f);
        mixL[j] = lerp(mixL[j], mid + side, wetBusEqFade);
        mixR[j] = lerp(mixR[j], mid - side, wetBusEqFade);
    }
}

// Energies of the mix and, while the scope wants them, of the six analysis bands. A
// non-finite sample (left for the output guard) counts as silence here.
void DspEngine::analyseOutput(int n, OutputAnalysis& a) noexcept
{
    const float* mixL = blockBuffers[kMixL].data();
    const float* mixR = blockBuffers[kMixR].data();
    a.bandsRan = scopeActive && !settings.loCpu;
    for (int j = 0; j < n; ++j) {
        const float l = finiteOr(mixL[j], 0.0f);
        const float r = finiteOr(mixR[j], 0.0f);
        const float mid = (l + r) / 2.0f;
        const float side = (l - r) / 2.0f;
        a.energyL += static_cast<double>(l) * l;
        a.energyR += static_cast<double>(r) * r;
        a.energyMid += static_cast<double>(mid) * mid;
        a.energySide += static_cast<double>(side) * side;
        if (a.bandsRan) {
            float previous = 0.0f;
            for (int k = 0; k < 5; ++k) {
                bandState[k] += (mid - bandState[k]) * bandCoef[k];
                const float band = bandState[k] - previous;
                a.bandEnergy[k] += static_cast<double>(band) * band;
                previous = bandState[k];
            }
            const float air = mid - bandState[4];
            a.bandEnergy[5] += static_cast<double>(air) * air;
        }
    }
}

// True when every recursive scalar of the chain is finite. Some stages repair a
// non-finite sample on their own (a filter restarts from silence), so a value stuck in
// a smoother upstream of them would never show in the output; this looks at the state
// itself.
bool DspEngine::stateIsFinite() const noexcept
{
    // x * 0 is 0 for every finite x and NaN for an infinity or a NaN.
    float probe = 0.0f;
    auto add = [&probe](float x) { probe += x * 0.0f; };
    for (float x : {wetGainSmoothed, wetGainInner, dryGainSmoothed, drySend, layersFx, aux2Source, morphPreFx,
                    qualityFade, cloneSwitch.gain(), scatterSwitch.gain(), dryKeyMix, reverbAMix, wetBusEqFade,
                    rackSwitch.gain(), rackHeld[0], rackHeld[1], prevFastEnv, prevWetMid, triggerEnvelope,
                    sidechain3D, rotationPhase, duckEnvelope, correlation.powerL, correlation.powerR,
                    correlation.cross, sideGuard.midPower, sideGuard.sidePower, sideGuard.gain,
                    alignment.finiteProbe()})
        add(x);
    for (float x : bandState)
        add(x);
    for (float x : drift.outputs)
        add(x);
    for (const EnvelopeFollower* f : {&fastEnv, &slowEnv, &bodyEnv, &scopeEnv, &keyEnv})
        add(f->state);
    for (const Compressor* c : {&postComp, &vocalComp}) {
        add(c->envelope);
        add(c->gainDb);
    }
    return probe == 0.0f && whisper.stateIsFinite() && ambience.stateIsFinite() && spatial.stateIsFinite() &&
           motion.stateIsFinite() && trigger.stateIsFinite() && transientShaper.stateIsFinite() &&
           reverbAReturn.stateIsFinite() && reverbBReturn.stateIsFinite();
}

// The last line of defence. A healthy block is scaled down to a peak of 4 when louder;
// a block with a peak above 16 resets the reverbs and fades and is clamped. A block with
// a non-finite sample is repaired (each such sample replaced by the last finite one of
// its channel), and after it, or after any block that left a non-finite value in the
// engine's state, every recursive state starts again from silence, so a value stuck in
// a filter, compressor, delay line or smoother cannot keep the output bad past the block.
void DspEngine::guardOutput(const BlockIo& io) noexcept
{
    const int n = io.n;
    float* mixL = blockBuffers[kMixL].data();
    float* mixR = blockBuffers[kMixR].data();
    float peak = 0.0f;
    int bad = 0;
    for (int j = 0; j < n; ++j) {
        const float l = mixL[j], r = mixR[j];
        if (std::isfinite(l) && std::isfinite(r))
            peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
        else
            ++bad;
    }

    if (bad == 0 && peak <= 16.0f) {
        if (peak > 4.0f) {
            const float g = 4.0f / peak;
            for (int j = 0; j < n; ++j) {
                io.outL[j] = mixL[j] * g;
                io.outR[j] = mixR[j] * g;
            }
        } else {
            copyBlock(mixL, io.outL, n);
            copyBlock(mixR, io.outR, n);
        }
        if (!stateIsFinite())
            clearProcessingState();
        return;
    }

    if (bad > 0 || !stateIsFinite()) {
        clearProcessingState();
    } else {
        reverbA.reset();
        reverbB.clear();
        reverbAReturn.silence();
        reverbBReturn.silence();
        rackSwitch.stopAtOnce();
        rackHeld[0] = rackHeld[1] = 0.0f;
        sideGuard.gain = 0.0f;
    }
    float lastL = 0.0f, lastR = 0.0f;
    for (int j = 0; j < n; ++j) {
        if (std::isfinite(mixL[j]))
            lastL = mixL[j];
        if (std::isfinite(mixR[j]))
            lastR = mixR[j];
        io.outL[j] = std::clamp(lastL, -4.0f, 4.0f);
        io.outR[j] = std::clamp(lastR, -4.0f, 4.0f);
    }
}

// Panorama, width and the band levels from the output analysis.
void DspEngine::writeOutputStatus(const OutputAnalysis& a, int n) noexcept
{
    const double count = static_cast<double>(std::max(n, 1));
    const double rmsL = std::sqrt(a.energyL / count);
    const double rmsR = std::sqrt(a.energyR / count);
    const double midRms = std::sqrt(a.energyMid / count);
    const double sideRms = std::sqrt(a.energySide / count);
    status.panorama =
        finiteOr(static_cast<float>(std::clamp((rmsR - rmsL) / std::max(rmsR + rmsL, 1e-7), -1.0, 1.0)), 0.0f);
    status.width = finiteOr(static_cast<float>(std::clamp(2.0 * sideRms / (sideRms + midRms + 1e-7), 0.0, 1.0)), 0.0f);
    for (int k = 0; k < 6; ++k) {
        float& level = k < 5 ? status.bandLevels[k] : status.air;
        if (a.bandsRan) {
            const double e = std::clamp(1.0 - std::exp(-11.0 * std::sqrt(a.bandEnergy[k] / count)), 0.0, 1.0);
            level = finiteOr(static_cast<float>(0.72 * level + 0.28 * e), 0.0f);
        } else {
            level = 0.0f;
        }
    }
}

void DspEngine::runBlockStages(const BlockIo& io, const BlockValues& v, const BlockTotals& totals) noexcept
{
    const EngineParams& s = settings;
    const int n = io.n;
    const float* wetL = blockBuffers[kWetL].data();
    const float* wetR = blockBuffers[kWetR].data();

    // Saturation of the wet pair.
    saturateWetBus(n);

    // Phase alignment of the dry and the wet path.
    const float dryRms = static_cast<float>(std::sqrt(totals.dryEnergy / static_cast<double>(n)));
    alignment.alignPhases(blockBuffers[kDryL].data(), blockBuffers[kDryR].data(), blockBuffers[kWetL].data(),
                          blockBuffers[kWetR].data(), n, s,
                          s.motionOn && s.autoPhaseAlign ? minActiveDelay() : 0.0f);

    // Peak and level of the wet pair.
    const float wetPeak = std::max(blockPeak(wetR, n), blockPeak(wetL, n));
    const float wetLevel = std::sqrt(blockRms(wetL, n) * blockRms(wetL, n) + blockRms(wetR, n) * blockRms(wetR, n)) *
                           0.70710677f;

    // Output mix.
    mixOutput(n, v.wetGain);

    // Alignment variation and delay alignment.
    alignment.alignOutput(blockBuffers[kMixL].data(), blockBuffers[kMixR].data(), n, s);

    // Finish reverb.
    const double reverbBEnergy = processFinishReverb(io);

    // Post compressor in its late position, then the position latch.
    if (postCompAfterReverb)
        processLatePostComp(io, v.wetCompIn, v.postCompEnabled);
    relatchPostComp();

    // Wet-bus EQ.
    if ((v.wetBusEqActive && s.wetMix > 1e-6f) || wetBusEqFade > 0.0f)
        equaliseWetBus(n, v.wetBusEqActive && s.wetMix > 1e-6f ? 1.0f : 0.0f);

    // "Mono Safe" / "Phase Guard".
    sideGuard.process(blockBuffers[kMixL].data(), blockBuffers[kMixR].data(), n, s.monoSafe, s.phaseGuard);

    // Output analysis.
    OutputAnalysis analysis;
    analyseOutput(n, analysis);

    // Output guard.
    guardOutput(io);

    // Status values.
    const double count = static_cast<double>(std::max(n, 1));
    status.reverbALevel = finiteOr(static_cast<float>(std::sqrt(totals.reverbAEnergy / count)), 0.0f);
    status.reverbBLevel = finiteOr(static_cast<float>(std::sqrt(reverbBEnergy / count)), 0.0f);
    status.inputRms = finiteOr(dryRms, 0.0f);
    status.wetLevel = finiteOr(wetLevel, 0.0f);
    status.correlation = correlation.correlation();
    status.transientActivity = totals.transientActivity;
    status.motionPan = totals.motionPan;
    status.triggerEnvelope = totals.triggerPeak;
    status.sidechain3DActivity = totals.sidechain3DPeak;
    writeOutputStatus(analysis, n);
    {
        const float voices = clamp01(std::max({s.microShiftDryWet, s.scatterDryWet, s.whisperDryWet}));
        const float reverbA = s.reverbOn ? s.tailSpace * s.reverbDryWet : 0.0f;
        const float cloud = s.cloudEngineOn ? s.granularStereo * s.cloudMix : 0.0f;
        const float reverbB = s.finishReverbOn ? kDepthOfReverbB * s.finishReverbMix * s.finishReverbSize : 0.0f;
        const float trigger3D = s.sidechain3dTriggerOn ? kDepthOf3DTrigger * status.sidechain3DActivity : 0.0f;
        status.depth = clamp01(kDepthOfVoices * voices + kDepthOfSetting * s.depth + kDepthOfReverbA * reverbA +
                              kDepthOfCloud * cloud + reverbB + trigger3D);
    }
    status.inputAudible = totals.dryPeak > 5e-4f && status.inputRms > 8e-5f;
    status.wetAudible = wetPeak > 2e-4f && status.wetLevel > 5e-5f;
    status.algorithm = s.easyAlgorithm;
}

}   // namespace radiruzadir::vadorudeda::vst3
