#include "TimeScatterEngine.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

// x limited to lo..hi; NaN gives lo.
inline float limit(float x, float lo, float hi) noexcept { return x >= lo ? (x <= hi ? x : hi) : lo; }

inline float smoothstep(float u) noexcept { return u * u * (3.0f - 2.0f * u); }

inline void advance(float& phase, float step) noexcept
{
    phase += step;
    if (phase >= 1.0f)
        phase -= std::floor(phase);
}

// A crossfade this close to 1 weighs the old read by less than float precision: it is
// settled, and the old read is no longer made.
constexpr float kCrossfadeSettled = 0.9999f;

}   // namespace

// --- Lifecycle ----------------------------------------------------------------------

void TimeScatterEngine::prepare(double rate, float ms)
{
    sampleRate = std::max(rate, 8000.0);
    historyMs = limit(ms, 1000.0f, 30000.0f);
    const auto slots = static_cast<std::int32_t>(std::ceil(historyMs * sampleRate * 0.001)) + 32;
    historyL.prepare(sampleRate, slots);
    historyR.prepare(sampleRate, slots);
    apply(params);
    reset();
}

void TimeScatterEngine::reset() noexcept
{
    historyL.clear();
    historyR.clear();
    for (TimeScatterVoice& voice : voices) {
        voice.active = voice.releasing = false;
        voice.envelope = 0.0f;
    }
    needsSpawn = true;
    samplesWritten = 0;
    scanPosition = 0.5f;
    scanDirection = 1.0f;
    feedbackL = feedbackR = feedbackSmoothL = feedbackSmoothR = 0.0f;
    dcL = dcR = DcBlockState{};
    mixSmoothed = params.enabled ? params.mix : 0.0f;
    gainSmoothed = outputGain;
    rng.state = params.seed != 0u ? params.seed : 1u;
}

void TimeScatterEngine::apply(const TimeScatterParams& record) noexcept
{
    params = record;
    TimeScatterParams& q = params;
    q.maxVoices = std::clamp(q.maxVoices, 1, kMaxVoices);
    q.mix = limit(q.mix, 0.0f, 1.0f);
    q.level = limit(q.level, 0.0f, 1.5f);
    q.outputGainDb = limit(q.outputGainDb, -24.0f, 12.0f);
    q.windowMs = limit(q.windowMs, 50.0f, historyMs);
    q.fixedPosition = limit(q.fixedPosition, 0.0f, 1.0f);
    q.rangeStart = limit(q.rangeStart, 0.0f, 1.0f);
    q.rangeEnd = limit(q.rangeEnd, 0.0f, 1.0f);
    q.rangeEnd = std::max(q.rangeEnd, std::min(q.rangeStart + 0.005f, 1.0f));
    q.grainMs = limit(q.grainMs, 4.0f, 4000.0f);
    q.grainDuty = limit(q.grainDuty, 0.05f, 1.0f);
    q.crossfadeShape = limit(q.crossfadeShape, 0.0f, 1.0f);
    q.fadeInMs = limit(q.fadeInMs, 0.0f, 300.0f);
    q.fadeOutMs = limit(q.fadeOutMs, 0.0f, 300.0f);
    q.unusedWord14 = limit(q.unusedWord14, 0.03125f, 8.0f);
    q.positionJitter = limit(q.positionJitter, 0.0f, 1.0f);
    q.feedback = limit(q.feedback, 0.0f, 0.82f);
    q.feedbackTone = limit(q.feedbackTone, 0.0f, 1.0f);
    q.speed = limit(q.speed, 0.02f, 4.0f);
    q.altSpeedAmount = limit(q.altSpeedAmount, 0.0f, 1.0f);
    q.altSpeed = limit(q.altSpeed, 0.01f, 1.0f);
    q.speedModDepth = limit(q.speedModDepth, 0.0f, 1.0f);
    q.speedModRateHz = limit(q.speedModRateHz, 0.01f, 30.0f);
    q.unusedWord23 = limit(q.unusedWord23, -1.0f, 1.0f);
    q.speedSmoothMs = limit(q.speedSmoothMs, 0.0f, 1000.0f);
    q.wobbleDepth = limit(q.wobbleDepth, 0.0f, 1.0f);
    q.wobbleRateHz = limit(q.wobbleRateHz, 0.01f, 8.0f);
    q.flutterDepth = limit(q.flutterDepth, 0.0f, 1.0f);
    q.flutterRateHz = limit(q.flutterRateHz, 0.1f, 30.0f);
    q.unusedWord29 = limit(q.unusedWord29, 1.0f, 16.0f);
    q.unusedWord30 = limit(q.unusedWord30, 10.0f, 8000.0f);
    q.pitchSemitones = limit(q.pitchSemitones, -36.0f, 36.0f);
    q.fineCents = limit(q.fineCents, -100.0f, 100.0f);
    q.pitchModDepth = limit(q.pitchModDepth, 0.0f, 24.0f);
    q.pitchModRateHz = limit(q.pitchModRateHz, 0.01f, 40.0f);
    q.pitchRandom = limit(q.pitchRandom, 0.0f, 12.0f);
    q.unusedWord36 = std::clamp(q.unusedWord36, 0, 127);
    q.unusedWord37 = limit(q.unusedWord37, 0.0f, 1.5f);
    q.pitchBend = limit(q.pitchBend, -24.0f, 24.0f);
    q.offsetLeftDeg = limit(q.offsetLeftDeg, -180.0f, 180.0f);
    q.offsetRightDeg = limit(q.offsetRightDeg, -180.0f, 180.0f);
    q.offsetModDepthDeg = limit(q.offsetModDepthDeg, 0.0f, 180.0f);
    q.offsetModRateHz = limit(q.offsetModRateHz, 0.01f, 30.0f);
    q.rightPhaseDeg = limit(q.rightPhaseDeg, -180.0f, 180.0f);
    q.panSpread = limit(q.panSpread, 0.0f, 1.0f);
    q.oscillatorMix = limit(q.oscillatorMix, 0.0f, 1.0f);
    q.unusedWord46 = limit(q.unusedWord46, 0.0f, 1.5f);
    q.attackMs = limit(q.attackMs, 0.1f, 4000.0f);
    q.releaseMs = limit(q.releaseMs, 1.0f, 8000.0f);
    q.unusedWord49 = limit(q.unusedWord49, -36.0f, 36.0f);
    q.unusedWord50 = limit(q.unusedWord50, -100.0f, 100.0f);
    q.unusedWord51 = limit(q.unusedWord51, 0.05f, 0.95f);
    q.unusedWord52 = limit(q.unusedWord52, 0.25f, 12.0f);
    q.unusedWord53 = limit(q.unusedWord53, 0.0f, 12.0f);
    q.unusedWord54 = limit(q.unusedWord54, 0.0f, 1.0f);
    q.unusedWord55 = limit(q.unusedWord55, 0.0f, 1.0f);
    q.unusedWord56 = limit(q.unusedWord56, -180.0f, 180.0f);
    q.unusedWord57 = limit(q.unusedWord57, -180.0f, 180.0f);
    q.density = limit(q.density, 0.0f, 1.0f);
    q.rateBeats = limit(q.rateBeats, 0.03125f, 8.0f);
    q.scanSpeed = limit(q.scanSpeed, 0.0f, 2.0f);
    q.unusedWord61 = limit(q.unusedWord61, 0.0f, 1.0f);
    q.pan = limit(q.pan, -1.0f, 1.0f);

    // A smoother of 0.01 ms or less follows at once.
    auto smooth = [this](float ms) { return ms <= 0.01f ? 1.0f : smoothingCoef(sampleRate, ms); };
    const auto fs = static_cast<float>(sampleRate);
    outputGain = dbToGain(q.outputGainDb);
    mixCoef = smooth(3.0f);
    gainCoef = smooth(6.0f);
    crossfadeCoef = smooth(std::max(12.0f * q.crossfadeShape + 1.0f, 0.2f));
    feedbackToneCoef =
        1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * (600.0f + 15000.0f * q.feedbackTone) / fs);
    speedCoef = smooth(q.speedSmoothMs);
    attackCoef = smooth(q.attackMs);
    releaseCoef = smooth(q.releaseMs);
    grainSamples = std::max(fs * q.grainMs * 0.001f, 16.0f);
    fadeInFraction = std::max(fs * q.fadeInMs * 0.001f, 16.0f) / grainSamples;
    fadeOutFraction = std::max(fs * q.fadeOutMs * 0.001f, 16.0f) / grainSamples;
    needsSpawn = true;
}

// --- Voices -------------------------------------------------------------------------

float TimeScatterEngine::random() noexcept
{
    // A state that would become 0 continues from a fixed non-zero value instead.
    if (rng.next() == 0u)
        rng.state = 0xA341316Cu;
    return static_cast<float>(rng.state >> 8) * (1.0f / 16777216.0f);
}

int TimeScatterEngine::voiceCap() const noexcept
{
    const int cap = std::clamp(params.maxVoices, 1, kMaxVoices);
    if (params.quality == 0)
        return std::min(cap, 6);
    if (params.quality == 1)
        return std::min(cap, 12);
    return cap;
}

int TimeScatterEngine::allocate(int cap) const noexcept
{
    for (int k = 0; k < cap; ++k)
        if (!voices[k].active)
            return k;
    int oldest = 0;
    for (int k = 1; k < cap; ++k)
        if (voices[k].age > voices[oldest].age)
            oldest = k;
    return oldest;
}

double TimeScatterEngine::startPosition() noexcept
{
    const double fs = sampleRate;
    const double total = std::min(static_cast<double>(historyL.size - 8), static_cast<double>(samplesWritten));
    const double dMin = std::max(static_cast<double>(static_cast<float>(fs) * params.grainMs * 0.001f * 0.25f), 6.0);
    const double dWindow = std::min(static_cast<double>(static_cast<float>(fs) * params.windowMs * 0.001f), total);
    if (dMin + 16.0 > dWindow)
        return dMin;   // not enough history yet
    const double dMax = std::max(dWindow - 6.0, dMin + 8.0);

    // The scan moves back and forth between the oldest (0) and the newest (1) end.
    const float f = scanPosition;
    scanPosition += scanDirection * params.scanSpeed * 0.03f;
    if (scanPosition >= 1.0f) {
        scanPosition = 1.0f;
        scanDirection = -1.0f;
    } else if (scanPosition <= 0.0f) {
        scanPosition = 0.0f;
        scanDirection = 1.0f;
    }
    const float q = limit(params.rangeStart + (params.rangeEnd - params.rangeStart) * f, params.rangeStart,
                          params.rangeEnd);
    const double jitter = randomBipolar() * params.positionJitter * 0.15 * (dMax - dMin);
    return std::clamp(q * (dMin - dMax) + dMax + jitter, dMin, dMax);
}

void TimeScatterEngine::spawn(TimeScatterVoice& voice, double start) noexcept
{
    voice.active = true;
    voice.releasing = false;
    voice.age = 0;
    voice.level = 1.0f;
    voice.envelope = 0.0f;
    voice.delay = voice.prevDelay = start;
    voice.crossfade = 1.0f;
    voice.speed = 1.0f;
    // The draws, always in this order (after the start position's jitter).
    voice.pitchOffset = randomBipolar() * params.pitchRandom;
    voice.pan = std::clamp(randomBipolar() * params.panSpread + params.pan, -1.0f, 1.0f);
    voice.gainL = std::sqrt((1.0f - voice.pan) * 0.5f);
    voice.gainR = std::sqrt((1.0f + voice.pan) * 0.5f);
    voice.speedPhase = random();
    voice.pitchPhase = random();
    voice.offsetPhase = random();
    voice.wobblePhase = random();
    voice.flutterPhase = random();
    // The phases of the oscillator layer's two oscillators: the layer is not part of this
    // engine, but its draws keep their place in the sequence.
    random();
    random();
    voice.ratioSemitones = 0.0f;
    voice.ratio = 1.0f;
}

void TimeScatterEngine::upkeep() noexcept
{
    needsSpawn = false;
    if (!params.enabled || !params.autoVoices)
        return;
    const int cap = voiceCap();
    const int target =
        std::max(static_cast<int>(std::lround(static_cast<float>(cap) * (0.85f * params.density + 0.15f))), 1);
    int live = 0;
    for (const TimeScatterVoice& voice : voices)
        live += voice.active && !voice.releasing ? 1 : 0;
    while (live < target) {
        TimeScatterVoice& voice = voices[allocate(cap)];
        spawn(voice, startPosition());
        ++live;
    }
    // Keep the first `target` playing voices; release the rest.
    int kept = 0;
    for (TimeScatterVoice& voice : voices) {
        if (!voice.active || voice.releasing)
            continue;
        if (kept < target)
            ++kept;
        else
            voice.releasing = true;
    }
    if (kept < target)
        needsSpawn = true;   // a voice was taken over: spawn again on the next call
}

float TimeScatterEngine::voiceSpeed(TimeScatterVoice& voice) noexcept
{
    const TimeScatterParams& q = params;
    // Periodic modulation (sine), its sign set by the direction.
    float c = 1.0f;
    if (q.speedModDepth > 0.0f)
        c = q.speedModDepth * fastSin(voice.speedPhase) + (1.0f - q.speedModDepth);
    if (q.direction == 0)
        c = std::fabs(c);
    else if (q.direction == 1)
        c = -std::fabs(c);
    const float alt = q.altSpeedAmount * q.altSpeed + (1.0f - q.altSpeedAmount);
    float semis = q.pitchSemitones + 0.01f * q.fineCents + q.pitchBend + voice.pitchOffset;
    if (q.pitchModDepth > 0.0f)
        semis += fastSin(voice.pitchPhase) * q.pitchModDepth;
    if (semis != voice.ratioSemitones) {
        voice.ratioSemitones = semis;
        voice.ratio = std::exp2(semis * (1.0f / 12.0f));
    }
    float raw = alt * q.speed * c * voice.ratio;
    if (q.wobbleDepth > 0.0f)
        raw *= 1.0f + 0.035f * q.wobbleDepth * fastSin(voice.wobblePhase);
    if (q.flutterDepth > 0.0f)
        raw *= 1.0f + 0.015f * q.flutterDepth * fastSin(voice.flutterPhase);
    raw = std::clamp(raw, -8.0f, 8.0f);
    voice.speed += (raw - voice.speed) * speedCoef;
    return voice.speed;
}

// --- Processing ---------------------------------------------------------------------

void TimeScatterEngine::process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count,
                                bool monoInput) noexcept
{
    if (outL == nullptr || outR == nullptr || count <= 0)
        return;
    if (needsSpawn)
        upkeep();

    const TimeScatterParams& q = params;
    const auto fs = static_cast<float>(sampleRate);
    const float beatSamples = 60.0f / std::max(tempo, 20.0f) * fs;
    // One modulation cycle in samples: it scales the read offsets.
    const float cycle = q.rateTempoSync ? beatSamples * q.rateBeats : fs / std::max(q.speedModRateHz, 0.01f);
    const float speedStep = q.rateTempoSync ? 1.0f / std::max(beatSamples * q.rateBeats, 1.0f) : q.speedModRateHz / fs;
    const float pitchStep = q.pitchModRateHz / fs;
    const float offsetStep = q.offsetModRateHz / fs;
    const float wobbleStep = q.wobbleRateHz / fs;
    const float flutterStep = q.flutterRateHz / fs;
    const float offsetScale = cycle / 360.0f;
    const float rightBase = q.rightOffsetSelect == 1 ? q.offsetLeftDeg : q.offsetRightDeg;
    const float rightPhase = q.rightPhaseDeg / 360.0f;
    const bool bounce = q.speedMode == 2 || q.direction == 2;
    const float windowSamples = fs * q.windowMs * 0.001f;
    const double lo = std::max(0.15f * grainSamples, 4.0f);
    const double readLimit = static_cast<double>(historyL.size - 5);
    const double invGrain = 1.0 / grainSamples;
    const float mixTarget = q.enabled ? q.mix : 0.0f;
    const int cap = voiceCap();

    for (std::int32_t n = 0; n < count; ++n) {
        // 1. Inputs; anything non-finite is silence.
        const float xL = inL != nullptr ? finiteOr(inL[n], 0.0f) : 0.0f;
        const float xR = monoInput || inR == nullptr ? xL : finiteOr(inR[n], 0.0f);

        // 2. The history, fed back through a low-pass and a soft limit, bounded to +-2.
        feedbackSmoothL += (feedbackL - feedbackSmoothL) * feedbackToneCoef;
        feedbackSmoothR += (feedbackR - feedbackSmoothR) * feedbackToneCoef;
        float wL = xL, wR = xR;
        if (q.feedback > 0.0f) {
            wL += std::tanh(feedbackSmoothL) * q.feedback;
            wR += std::tanh(feedbackSmoothR) * q.feedback;
        }
        if (!q.freezeHistory) {
            historyL.write(std::clamp(wL, -2.0f, 2.0f));
            historyR.write(std::clamp(wR, -2.0f, 2.0f));
            ++samplesWritten;
        }
        const double hi = std::max(std::min(static_cast<double>(windowSamples), static_cast<double>(samplesWritten)) - 6.0,
                                   lo + 16.0);

        // 3. The voices.
        float wetL = 0.0f, wetR = 0.0f, weight = 0.0f;
        for (int k = 0; k < kMaxVoices; ++k) {
            TimeScatterVoice& voice = voices[k];
            if (k >= cap && voice.active && !voice.releasing) {
                voice.releasing = true;   // above the cap: fade out rather than stop
                needsSpawn = true;
            }
            if (!voice.active)
                continue;
            const float target = voice.releasing ? 0.0f : 1.0f;
            voice.envelope += (target - voice.envelope) * (voice.envelope < target ? attackCoef : releaseCoef);
            ++voice.age;
            if (voice.releasing && voice.envelope < 0.0001f) {
                voice.active = false;
                voice.envelope = 0.0f;
                needsSpawn = true;
                continue;
            }

            // Grain gate with its fades.
            const double cycles = static_cast<double>(voice.age) * invGrain;
            const auto u = static_cast<float>(cycles - std::floor(cycles));
            float gate = u <= q.grainDuty ? 1.0f : 0.0f;
            if (fadeInFraction > u)
                gate *= smoothstep(std::clamp(u / std::max(fadeInFraction, 1e-6f), 0.0f, 1.0f));
            if (q.grainDuty - fadeOutFraction < u && u < q.grainDuty)
                gate *= smoothstep(std::clamp((q.grainDuty - u) / std::max(fadeOutFraction, 1e-6f), 0.0f, 1.0f));
            const float amount = voice.envelope * gate * voice.level;

            // The read head: speed 1 keeps its distance to the newest sample.
            const float s = voiceSpeed(voice);
            const double step = 1.0 - static_cast<double>(s);
            voice.delay += step;
            if (voice.delay < lo || voice.delay > hi) {
                voice.prevDelay = voice.delay;   // the position that left the window
                voice.crossfade = 0.0f;
                if (bounce) {
                    voice.speed = -voice.speed;
                    voice.delay = std::clamp(voice.delay, lo, hi);
                } else {
                    const double width = hi - lo;
                    const double x = voice.delay - lo;
                    voice.delay = lo + (x - std::floor(x / width) * width);
                }
            }
            voice.prevDelay += step;
            voice.crossfade += (1.0f - voice.crossfade) * crossfadeCoef;
            if (voice.crossfade > kCrossfadeSettled)
                voice.crossfade = 1.0f;

            if (amount != 0.0f) {
                const float a = std::fabs(s);
                const int row = a > 5.5f ? 3 : (a > 2.75f ? 2 : (a > 1.35f ? 1 : 0));
                // Read offsets in degrees of the modulation cycle, triangle-modulated.
                auto triangle = [](float phase) { return 1.0f - 4.0f * std::fabs(phase - std::floor(phase) - 0.5f); };
                const double offsetL =
                    (triangle(voice.offsetPhase) * q.offsetModDepthDeg + q.offsetLeftDeg) * offsetScale;
                const double offsetR =
                    (triangle(voice.offsetPhase + rightPhase) * q.offsetModDepthDeg + rightBase) * offsetScale;
                float vL = historyL.read(std::clamp(voice.delay + offsetL, 2.0, readLimit), row);
                float vR = historyR.read(std::clamp(voice.delay + offsetR, 2.0, readLimit), row);
                if (voice.crossfade < 1.0f) {
                    const float w = smoothstep(voice.crossfade);
                    const float oldL = historyL.read(std::clamp(voice.prevDelay + offsetL, 2.0, readLimit), row);
                    const float oldR = historyR.read(std::clamp(voice.prevDelay + offsetR, 2.0, readLimit), row);
                    vL = oldL + w * (vL - oldL);
                    vR = oldR + w * (vR - oldR);
                }
                wetL += amount * voice.gainL * vL;
                wetR += amount * voice.gainR * vR;
                weight += amount;
            }

            advance(voice.speedPhase, speedStep);
            advance(voice.pitchPhase, pitchStep);
            advance(voice.offsetPhase, offsetStep);
            advance(voice.wobblePhase, wobbleStep);
            advance(voice.flutterPhase, flutterStep);
        }

        // 4, 5. Normalised by the voices' weight; the wet output also feeds back.
        if (weight > 1.0f) {
            const float g = 1.0f / std::sqrt(weight);
            wetL *= g;
            wetR *= g;
        }
        const float wetGain = (1.0f - q.oscillatorMix) * q.level;
        feedbackL = wetL * wetGain;
        feedbackR = wetR * wetGain;

        // 6 to 8. DC blocker, equal-power mix with the dry input, output gain.
        const float yL = dcBlock(feedbackL, dcL);
        const float yR = dcBlock(feedbackR, dcR);
        mixSmoothed += (mixTarget - mixSmoothed) * mixCoef;
        gainSmoothed += (outputGain - gainSmoothed) * gainCoef;
        const float phi = mixSmoothed * (std::numbers::pi_v<float> * 0.5f);
        const float wet = std::sin(phi);
        const float dry = q.wetOnly ? 0.0f : std::cos(phi);
        outL[n] = (yL * wet + dry * xL) * gainSmoothed;
        outR[n] = (yR * wet + dry * xR) * gainSmoothed;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
