// The per-sample chain through the creative modules: the enable ramps, the Movement
// oscillator, the Cloud, Slice Repeat and both Time Sketcher engines with their pans,
// levels and sum, the Forge layers with their ducking and formant filters, and the
// rack's tone tilt, width, output gain and output guard.
#include "CreativeRack.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"
#include "dsp/SoftClip.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr float kSqrt2 = 1.4142135f;
// Pitch limit of the Time Sketcher's shifters (plus or minus 24 semitones).
constexpr float kMaxSketcherSemitones = DelayPitchShifter::kMaxCents / 100.0f;

inline void rampStep(float& value, float target, float coef) noexcept { value += (target - value) * coef; }
// A value that glides to its setting with the ramps and takes it exactly within `snap`
// of it; a negative (unset) value takes it at once.
inline void glideToSetting(float& value, float target, float coef, float snap) noexcept
{
    if (value == target)
        return;
    if (value < 0.0f) {
        value = target;
        return;
    }
    rampStep(value, target, coef);
    if (std::fabs(target - value) <= snap)
        value = target;
}
// Within these of the setting a layer's delay (ms) and pan gains rest on it.
constexpr float kLayerDelaySnapMs = 1e-5f;
constexpr float kLayerPanSnap = 1e-6f;
// An engine's mix that glides with the enable ramps while the engine sounds (a step of it
// steps the engine's output) and sits at its setting while the engine is silent or the
// mix is unset (negative).
inline void glideMixWhileSounding(float& mix, float target, bool sounds, float coef) noexcept
{
    if (!sounds || mix < 0.0f)
        mix = target;
    else
        rampStep(mix, target, coef);
}

// Each lane of x, or 0 where it is not finite (finiteOr of four at once): a lane is kept
// where its magnitude is at most the largest finite float, which an infinity and a NaN
// are not.
inline __m128 finiteOrZero(__m128 x) noexcept
{
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    return _mm_and_ps(x, _mm_cmple_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::max())));
}

// Advances a phase 0..1 by `step`, wrapping at 1.
inline void advancePhase(float& phase, float step) noexcept
{
    phase += step;
    if (phase >= 1.0f)
        phase -= 1.0f;
}


}   // namespace

void CreativeRack::processSample(float inL, float inR, float inputLevel, float onset, float modulation,
                                 const EngineParams& p, float& outL, float& outR, float voicesL, float voicesR,
                                 float layersInL, float layersInR, float* layersSendL, float* layersSendR) noexcept
{
    // Idle: nothing switched on and every ramp settled.
    outL = outR = 0.0f;
    const bool sends = layersSendL != nullptr && layersSendR != nullptr;
    if (sends)
        *layersSendL = *layersSendR = 0.0f;
    if (idleWith(p)) {
        skipSample();
        layersSendGain = layersSendTarget;
        forgeOutputGain = forgeOutputTarget;
        rampsRest = false;
        return;
    }

    // "DOZIZ OVADA Mix" glides (a step of it would step the rack's whole output).
    if (!rampsRest) {
        if (forgeOutputGain < 0.0f) {
            layersSendGain = layersSendTarget;
            forgeOutputGain = forgeOutputTarget;
        } else {
            rampStep(layersSendGain, layersSendTarget, rampCoef);
            rampStep(forgeOutputGain, forgeOutputTarget, rampCoef);
        }
    }

    // A non-finite input sample would stay in the modules' histories and followers for
    // good: it enters as silence.
    {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, finiteOrZero(_mm_setr_ps(inL, inR, voicesL, voicesR)));
        inL = lanes[0];
        inR = lanes[1];
        voicesL = lanes[2];
        voicesR = lanes[3];
    }

    // Input gain of the engines.
    if (!rampsRest)
        rampStep(inputGain, inputGainTarget, inputGainCoef);

    // The settings that glide instead of stepping.
    if (settingGlides.anyMoving()) {
        const bool toneMoves = (settingGlides.moving & (1u << kTone)) != 0;
        settingGlides.advance(settingGlideCoef);
        if (toneMoves)
            followToneGlide();
    } else {
        settingGlides.markLive();
    }

    // The Movement oscillator, 0.025 to 0.745 Hz.
    const float fs = static_cast<float>(sampleRate);
    const float m = std::isnan(modulation) ? 0.0f : std::clamp(modulation, -1.0f, 1.0f);
    const float movementAmount = std::clamp(0.15f * std::fabs(m) + p.dozizOvadaMovement, 0.0f, 1.0f);
    advancePhase(movementPhase, movementStep.of(movementAmount, [&] { return (0.72f * movementAmount + 0.025f) / fs; }));
    // Its wave moves the width when the amount is above 0, and the Time Sketcher's period
    // while that can run; otherwise it would be multiplied by 0, and it is not worked out.
    const float movementLfo = movementAmount != 0.0f || sketcherMayRun(p) ? fastSin(movementPhase) : 0.0f;

    // The four engines.
    float L = 0.0f, R = 0.0f;
    if (modulesActive)
        processModules(inL, inR, inputLevel, onset, m, movementLfo, p, L, R);
    else
        scatterHistoryStale = sketcherHistoryStale = true;

    // The Forge layers, into the sum or onto their sends.
    float accL = 0.0f, accR = 0.0f;
    if (p.forgeLayersOn || !layersAtRest)
        processLayers(finiteOr(layersInL, 0.0f), finiteOr(layersInR, 0.0f), p, accL, accR);
    if (sends) {
        *layersSendL = finiteClamp(layersSendGain * accL, 4.0f);
        *layersSendR = finiteClamp(layersSendGain * accR, 4.0f);
    } else {
        L += accL;
        R += accR;
    }

    // Voices, tone tilt, width with movement, output gain.
    L += voicesL;
    R += voicesR;
    rampStep(toneState[0], L, forgeToneCoef);
    rampStep(toneState[1], R, forgeToneCoef);
    float toneL, toneR;
    if (forgeTone >= 0.5f) {
        const float bright = 0.55f * 2.0f * (forgeTone - 0.5f);
        toneL = L + (L - toneState[0]) * bright;
        toneR = R + (R - toneState[1]) * bright;
    } else {
        const float keep = 2.0f * forgeTone;
        toneL = toneState[0] + (L - toneState[0]) * keep;
        toneR = toneState[1] + (R - toneState[1]) * keep;
    }
    const float w = movementLfo * movementAmount * 0.55f;
    const float a = std::sqrt(std::clamp(1.0f - w, 0.05f, 1.95f)) * toneL;
    const float b = std::sqrt(std::clamp(1.0f + w, 0.05f, 1.95f)) * toneR;
    const float mid = (a + b) * 0.5f;
    const float side = (a - b) * 0.5f * forgeWidth;
    outL = (mid + side) * forgeOutputGain;
    outR = (mid - side) * forgeOutputGain;

    // Guard: no non-finite sample and no peak above 6 leaves the rack; the tone filter
    // forgets what made it.
    if (!std::isfinite(outL) || !std::isfinite(outR)) {
        outL = outR = 0.0f;
        toneState[0] = toneState[1] = 0.0f;
        return;
    }
    const float peak = std::max(std::fabs(outL), std::fabs(outR));
    if (peak > 6.0f) {
        const float scale = 6.0f / peak;
        outL = std::clamp(outL * scale, -6.0f, 6.0f);
        outR = std::clamp(outR * scale, -6.0f, 6.0f);
    }
}

// Inline: processSample calls it on every sample the engines run.
[[gnu::always_inline]] inline void CreativeRack::processModules(float inL, float inR, float inputLevel, float onset,
                                                                float m, float movementLfo, const EngineParams& p,
                                                                float& sumL, float& sumR) noexcept
{
    const float fs = static_cast<float>(sampleRate);
    const bool of = p.dozizOvadaOn;
    const bool cloudOn = of && p.cloudEngineOn;
    const bool sliceOn = of && p.sliceRepeatOn;
    const bool sketcherOn = of && p.timeSketcherOn;
    const bool scatterOn = of && p.timeScatterType2On;

    // Input gain (a sample it carries beyond the float range is silence) and the
    // enable ramps (8 ms).
    const float gL = finiteOr(inputGain * inL, 0.0f);
    const float gR = finiteOr(inputGain * inR, 0.0f);
    if (!rampsRest) {
        cloudSwitch.fadeOnly(cloudOn ? 1.0f : 0.0f);
        sliceSwitch.fadeOnly(sliceOn ? 1.0f : 0.0f);
        timeScatterSwitch.fadeOnly(scatterOn && !timeScatterHolding ? 1.0f : 0.0f);
        timeSketcherSwitch.fadeOnly(sketcherOn ? 1.0f : 0.0f);
    }
    const float cloudRamp = cloudSwitch.gain();
    const float sliceRamp = sliceSwitch.gain();
    const float timeScatterRamp = timeScatterSwitch.gain();
    const float timeSketcherRamp = timeSketcherSwitch.gain();

    // Cloud: panned, widened and levelled. "Cloud Mix" glides with the enable ramps (a step
    // of it steps the grains' sum); it sits at its setting while the Cloud is silent.
    float cloudL = 0.0f, cloudR = 0.0f;
    const bool cloudSounds = cloudOn || cloudRamp > kRampFloor;
    glideMixWhileSounding(cloudMix, p.cloudMix, cloudSounds, rampCoef);
    if (cloudSounds && cloudMix > 0.00001f) {
        float cL = 0.0f, cR = 0.0f;
        cloud.process(&gL, &gR, &cL, &cR, 1);
        const float pan = std::clamp(settingGlides[kCloudPan], -1.0f, 1.0f);
        const float a = std::sqrt((1.0f - pan) * 0.5f) * kSqrt2 * cL;
        const float b = std::sqrt((1.0f + pan) * 0.5f) * kSqrt2 * cR;
        const float mid = (a + b) * 0.5f;
        const float side = (a - b) * 0.5f * std::clamp(1.35f * settingGlides[kCloudStereo], 0.0f, 1.5f);
        const float k = 2.0f * settingGlides[kCloudLevel] * cloudMix * cloudRamp;
        cloudL = (mid + side) * k;
        cloudR = (mid - side) * k;
    }

    // Slice Repeat.
    float sliceL = 0.0f, sliceR = 0.0f;
    if (sliceOn || sliceRamp > kRampFloor) {
        float sL = 0.0f, sR = 0.0f;
        sliceRepeat.process(&gL, &gR, &sL, &sR, 1);
        sliceL = sL * sliceRamp;
        sliceR = sR * sliceRamp;
    }

    // Time Sketcher (type 1), fed back through a soft clipper. "Time Sketcher Mix" glides
    // with the enable ramps (a step of it steps the engine's output, and at 0 the engine
    // stops at once); it sits at its setting while the engine is silent.
    float sketchL = 0.0f, sketchR = 0.0f;
    const bool sketcherSounds = sketcherOn || timeSketcherRamp > kRampFloor;
    glideMixWhileSounding(sketcherMix, p.timeSketcherMix, sketcherSounds, rampCoef);
    if (sketcherSounds && sketcherMix > 0.00001f) {
        const float texture = std::clamp(0.1f * std::fabs(m) + p.dozizOvadaTexture, 0.0f, 1.0f);
        const float forgeDensity = std::clamp(0.12f * m + p.dozizOvadaDensity, 0.0f, 1.0f);
        const float periodMs =
            std::max((0.65f * p.timeSketcherPeriodMod * movementLfo + 1.0f) * p.timeSketcherPeriod, 20.0f);
        const float rate = 1000.0f / periodMs;
        advancePhase(sketcherPeriodPhase, rate / fs);
        const float periodLfo = fastSin(sketcherPeriodPhase);
        const SketcherSettings& k = sketcherSettings;
        const float fb = k.feedback;
        const float fbL = std::clamp(fb * sketcherFeedback[0], -3.0f, 3.0f);
        const float fbR = std::clamp(fb * sketcherFeedback[1], -3.0f, 3.0f);
        timeSketcher.setLinearInterpolation(p.loCpu);
        if (sketcherHistoryStale) {
            sketcherHistoryStale = false;
            sketcherRecordFade = 0.0f;
        }
        float record = 1.0f;
        if (sketcherRecordFade < 1.0f) {
            const float f = sketcherRecordFade;
            record = f * f * (3.0f - 2.0f * f);
            sketcherRecordFade = std::min(sketcherRecordFade + sketcherRecordFadeStep, 1.0f);
        }

        const float density = std::clamp(0.65f * periodLfo * p.timeSketcherDensityMod + p.timeSketcherDensity, 0.0f, 1.0f) *
                              (0.9f * forgeDensity + 0.55f);
        const float position =
            std::clamp(k.positionSpan * (0.5f * periodLfo + 0.5f) + k.positionBase + 0.08f, 0.0f, 1.0f);
        // The pitch is limited to what the engine's shifters can play, so that its window
        // and dry share follow the pitch heard.
        const float pitch = std::clamp(periodLfo * p.timeSketcherPitchShift + p.timeSketcherPitch,
                                       -kMaxSketcherSemitones, kMaxSketcherSemitones);
        const float direction = std::clamp(k.directionBase + k.directionSwing * periodLfo, -1.0f, 1.0f);
        // The output's pan and level, worked out before the engine runs (they do not wait
        // for it).
        const float panGlide = settingGlides[kSketcherPan];
        const float toLeft = sketcherPanLeft.of(panGlide, [&] {
            const float pan = std::clamp(panGlide, -1.0f, 1.0f);
            return std::sqrt((1.0f - pan) * 0.5f);
        });
        const float toRight = sketcherPanRight.of(panGlide, [&] {
            const float pan = std::clamp(panGlide, -1.0f, 1.0f);
            return std::sqrt((1.0f + pan) * 0.5f);
        });
        const float g = kSqrt2 * settingGlides[kSketcherLevel] * sketcherMix *
                        (1.0f + periodLfo * p.timeSketcherLevelVariation) * timeSketcherRamp;
        float tL = 0.0f, tR = 0.0f;
        // Without feedback fbL and fbR are zeros, which the soft clip keeps as they are.
        const bool fedBack = fb > 0.0f;
        timeSketcher.process(record * (gL + (fedBack ? softClip(fbL) : fbL)),
                             record * (gR + (fedBack ? softClip(fbR) : fbR)),
                             k.sizeMs, density, k.attackMs, 0.35f, sketcherDecay, position,
                             std::clamp(0.2f * texture + p.timeSketcherJitter, 0.0f, 1.0f),
                             std::clamp(0.18f * texture + p.timeSketcherJitter, 0.0f, 1.0f), pitch, direction,
                             k.spread, inputLevel, onset, 0.68f,
                             std::clamp(0.55f * std::fabs(periodLfo) * p.timeSketcherPeriodMod + 0.15f, 0.0f, 1.0f),
                             std::clamp(rate, 1.0f, 240.0f), 0.5f, k.grainCount, false,
                             p.lowLatencyMode, p.deadSpaceMode, &tL, &tR);
        // finiteClamp of both at once.
        const __m128 fed = _mm_min_ps(_mm_max_ps(finiteOrZero(_mm_setr_ps(tL, tR, 0.0f, 0.0f)), _mm_set1_ps(-3.0f)),
                                      _mm_set1_ps(3.0f));
        sketcherFeedback[0] = _mm_cvtss_f32(fed);
        sketcherFeedback[1] = _mm_cvtss_f32(_mm_movehdup_ps(fed));
        sketchL = tL * toLeft * g;
        sketchR = tR * toRight * g;
    } else {
        sketcherHistoryStale = true;
    }

    // Time Scatter (type 2). Both Time Sketcher outputs, each already faded by its
    // ramp, are summed and normalised continuously by their ramps: one engine alone keeps
    // its level, two fully on are scaled by 1 / sqrt(2), and switching either never jumps.
    if (scatterOn || timeScatterRamp > kRampFloor) {
        float oL = 0.0f, oR = 0.0f;
        timeScatter.process(&gL, &gR, &oL, &oR, 1, false);
        if (timeScatterHolding)
            timeScatterHolding = timeScatter.readsUnwrittenHistory();
        advancePhase(scatterPeriodPhase, scatterPeriodStep.of(p.timeSketcherPeriod, [&] {
            return 1000.0f / (std::max(p.timeSketcherPeriod, 20.0f) * fs);
        }));
        const float k = (1.0f + fastSin(scatterPeriodPhase) * p.timeSketcherLevelVariation) * timeScatterRamp;
        const float power = timeSketcherRamp * timeSketcherRamp + timeScatterRamp * timeScatterRamp;
        const float norm = scatterNorm.of(power, [&] { return 1.0f / std::sqrt(std::max(1.0f, power)); });
        sketchL = (sketchL + oL * k) * norm;
        sketchR = (sketchR + oR * k) * norm;
    } else {
        scatterHistoryStale = true;
    }

    // Sum, normalised by the ramps; both Time Sketcher engines count once.
    sumL = cloudL + sliceL + sketchL;
    sumR = cloudR + sliceR + sketchR;
    const float n = cloudRamp + sliceRamp + std::max(timeSketcherRamp, timeScatterRamp);
    if (n > 1.0f) {
        const float g = sumNorm.of(n, [&] { return 1.0f / std::sqrt(n); });
        sumL *= g;
        sumR *= g;
    }
}

// A one-pole step at a fixed point leaves it there at every later sample: the check takes
// the very steps processSample takes. The Time Scatter fade's target can change within
// a block while its start holds.
bool CreativeRack::rampsRestUnder(const EngineParams& p) const noexcept
{
    auto stays = [](float value, float target, float coef) {
        float next = value;
        rampStep(next, target, coef);
        return next == value;
    };
    auto fadeStays = [](StageSwitch<GlideFade> sw, bool on) {
        const float was = sw.gain();
        sw.fadeOnly(on ? 1.0f : 0.0f);
        return sw.gain() == was;
    };
    const bool of = p.dozizOvadaOn;
    return !timeScatterHolding && forgeOutputGain >= 0.0f && stays(layersSendGain, layersSendTarget, rampCoef) &&
           stays(forgeOutputGain, forgeOutputTarget, rampCoef) && stays(inputGain, inputGainTarget, inputGainCoef) &&
           fadeStays(cloudSwitch, of && p.cloudEngineOn) && fadeStays(sliceSwitch, of && p.sliceRepeatOn) &&
           fadeStays(timeScatterSwitch, of && p.timeScatterType2On) &&
           fadeStays(timeSketcherSwitch, of && p.timeSketcherOn);
}

std::int32_t CreativeRack::layersReadSamples() const noexcept
{
    float longest = 0.0f;
    for (const ForgeLayer& layer : layers)
        longest = std::max(longest, std::max(layer.layerDelayMs, 0.0f) +
                                        std::max(layer.shifterL.windowMs, layer.shifterL.windowTargetMs));
    return static_cast<std::int32_t>(std::ceil(static_cast<double>(longest) * sampleRate * 0.001)) + 1;
}

void CreativeRack::processLayers(float layersInL, float layersInR, const EngineParams& p, float& accL,
                                 float& accR) noexcept
{
    // Starting again after a stretch without running, the layers would read lines that
    // missed that stretch: their fade waits until the lines hold the layers' longest read.
    const auto run = layersSwitch.process(p.forgeLayersOn ? 1.0f : 0.0f);
    if (run == layersSwitch.Off) {
        // Fully off: the next start fades in from silence.
        layersEnvelope = layersFadeIn = 0.0f;
        layersMonoRun = 0;
        layersAtRest = true;
        return;
    }
    layersAtRest = false;
    if (run == layersSwitch.Starts)
        layersSwitch.holdFor(layersReadSamples());
    const bool holding = run >= layersSwitch.Held;

    // The drive can carry a finite input beyond the float range: such a sample is silence.
    const float aL = finiteOr(layersDrive * layersInL, 0.0f);
    const float aR = finiteOr(layersDrive * layersInR, 0.0f);
    // Ducking under a loud layer input.
    const float e = (std::fabs(aL) + std::fabs(aR)) * 0.5f;
    rampStep(layersEnvelope, e, e > layersEnvelope ? layersAttackCoef : layersReleaseCoef);
    const float duck = std::clamp(1.0f - 1.6f * layersEnvelope, 0.25f, 1.0f);
    if (!holding)
        rampStep(layersFadeIn, 1.0f, layersRampCoef);
    const float fade = std::clamp(layersFadeIn, 0.0f, 1.0f);

    if (layersRetune) {
        for (int k = 0; k < kLayers; ++k) {
            ForgeLayer& layer = layers[k];
            layer.shifterL.setWindow(layerWindows[k]);
            layer.shifterR.setWindow(layerWindows[k]);
            layer.shifterL.setPitch(layer.layerCents);
            layer.shifterR.setPitch(layer.layerCents);
        }
        layersRetune = false;
    }
    if (layerWindows.anyMoving()) {
        layerWindows.advance(layerWindowCoef);
        for (int k = 0; k < kLayers; ++k) {
            layers[k].shifterL.setWindow(layerWindows[k]);
            layers[k].shifterR.setWindow(layerWindows[k]);
        }
    } else {
        layerWindows.markLive();
    }

    // A mono layer input (the usual case: the wet input is mono-summed) is computed once
    // for both channels once the layers hold nothing else: the right shifters and lines
    // are only written, and the right shifters take over the left ones' state when the
    // input turns stereo.
    layersMonoRun = aL == aR ? std::min(layersMonoRun + 1, layersMonoSettle + 1) : 0;
    const bool shared = layersMonoRun > layersMonoSettle;
    if (!shared && layersShared)
        for (ForgeLayer& layer : layers)
            layer.shifterR.followControl(layer.shifterL);
    layersShared = shared;

    const float samplesPerMs = static_cast<float>(sampleRate * 0.001);
    float levelSum = 0.0f;
    bool controlsMoved = false;
    for (int i = 0; i < kLayers; ++i) {
        ForgeLayer& layer = layers[i];
        float yL = aL, yR = aR;
        if (shared) {
            yL = yR = finiteOr(layer.shifterL.process(aL), 0.0f);
            layer.shifterR.line.write(aR);
        } else {
            DelayPitchShifter::processPair(layer.shifterL, layer.shifterR, yL, yR);
            yL = finiteOr(yL, 0.0f);
            yR = finiteOr(yR, 0.0f);
        }
        DelayLine::writePair(layer.lineL, layer.lineR, yL, yR);
        // Without delay the read is the sample just written: the line only keeps its
        // history for a later delay.
        float dL = yL, dR = yR;
        if (!layerControlsRest) {
            const float was[4] = {layer.delayGlideInnerMs, layer.delayGlideMs, layer.panGlide[0], layer.panGlide[1]};
            glideToSetting(layer.delayGlideInnerMs, layer.layerDelayMs, rampCoef, kLayerDelaySnapMs);
            glideToSetting(layer.delayGlideMs, layer.delayGlideInnerMs, rampCoef, kLayerDelaySnapMs);
            glideToSetting(layer.panGlide[0], layer.layerPanGains[0], rampCoef, kLayerPanSnap);
            glideToSetting(layer.panGlide[1], layer.layerPanGains[1], rampCoef, kLayerPanSnap);
            controlsMoved |= !(was[0] == layer.delayGlideInnerMs) || !(was[1] == layer.delayGlideMs) ||
                             !(was[2] == layer.panGlide[0]) || !(was[3] == layer.panGlide[1]);
        }
        if (layer.delayGlideMs > 0.0f) {
            const float delay = layer.delayGlideMs * samplesPerMs;
            if (shared)
                dL = dR = layer.lineL.readSamples(delay, 0.0f);
            else
                DelayLine::readPairSamples(layer.lineL, layer.lineR, delay, 0.0f, dL, dR);
        }
        if (!layerControlsRest) {
            const float was = layerLevelSmoothed[i];
            rampStep(layerLevelSmoothed[i], layerLevel[i], rampCoef);
            controlsMoved |= !(was == layerLevelSmoothed[i]);
        }
        const float g = layerLevelSmoothed[i] * fade * duck * kSqrt2;
        accL += dL * layer.panGlide[0] * g;
        accR += dR * layer.panGlide[1] * g;
        levelSum += layerLevelSmoothed[i];
    }
    // A sample whose steps left every glide and level where it stood is followed by
    // samples whose steps would leave them there too, until a target moves.
    if (!layerControlsRest && !controlsMoved)
        layerControlsRest = true;
    const float norm = levelSum > 0.0001f ? 1.0f / std::max(levelSum * 0.5f, 1.0f) : 1.0f;
    const float gain = norm * layersSwitch.gain() * 1.25f;
    accL *= gain;
    accR *= gain;

    // The formant filters, both channels side by side.
    __m128 acc = _mm_setr_ps(accL, accR, 0.0f, 0.0f);
    acc = vowelFilter.process(throatFilter.process(formantShifter.process(acc)));
    accL = _mm_cvtss_f32(acc);
    accR = _mm_cvtss_f32(_mm_movehdup_ps(acc));
}

}   // namespace radiruzadir::vadorudeda::vst3
