#include "TimeScatterEngine.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"
#include "dsp/FastMath.h"
#include "dsp/Float8.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace radiruzadir::vadorudeda::vst3 {

// --- Lifecycle ----------------------------------------------------------------------

void TimeScatterEngine::prepare(double rate, float ms)
{
    sampleRate = std::max(rate, 8000.0);
    historyMs = clampOrLow(ms, 1000.0f, 30000.0f);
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
    std::fill(std::begin(voices.active), std::end(voices.active), 0.0f);
    std::fill(std::begin(voices.releasing), std::end(voices.releasing), 0.0f);
    std::fill(std::begin(voices.envelope), std::end(voices.envelope), 0.0f);
    needsSpawn = true;
    samplesWritten = 0;
    scanPosition = 0.5f;
    scanDirection = 1.0f;
    feedbackL = feedbackR = feedbackSmoothL = feedbackSmoothR = 0.0f;
    dcL.clear();
    dcR.clear();
    mixSmoothed = params.enabled ? params.mix : 0.0f;
    gainSmoothed = outputGain;
    levelGlide.reset();
    params.level = levelGlide[0];
    rng.state = params.seed != 0u ? params.seed : 1u;
}

void TimeScatterEngine::apply(const TimeScatterParams& record) noexcept
{
    params = record;
    TimeScatterParams& q = params;
    q.maxVoices = std::clamp(q.maxVoices, 1, kMaxVoices);
    q.mix = clampOrLow(q.mix, 0.0f, 1.0f);
    q.level = clampOrLow(q.level, 0.0f, 1.5f);
    levelGlide.set(0, q.level);
    q.level = levelGlide[0];
    q.outputGainDb = clampOrLow(q.outputGainDb, -24.0f, 12.0f);
    q.windowMs = clampOrLow(q.windowMs, 50.0f, historyMs);
    q.rangeStart = clampOrLow(q.rangeStart, 0.0f, 1.0f);
    q.rangeEnd = clampOrLow(q.rangeEnd, 0.0f, 1.0f);
    q.rangeEnd = std::max(q.rangeEnd, std::min(q.rangeStart + 0.005f, 1.0f));
    q.grainMs = clampOrLow(q.grainMs, 4.0f, 4000.0f);
    q.grainDuty = clampOrLow(q.grainDuty, 0.05f, 1.0f);
    q.crossfadeShape = clampOrLow(q.crossfadeShape, 0.0f, 1.0f);
    q.fadeInMs = clampOrLow(q.fadeInMs, 0.0f, 300.0f);
    q.fadeOutMs = clampOrLow(q.fadeOutMs, 0.0f, 300.0f);
    q.positionJitter = clampOrLow(q.positionJitter, 0.0f, 1.0f);
    q.feedback = clampOrLow(q.feedback, 0.0f, 0.82f);
    q.feedbackTone = clampOrLow(q.feedbackTone, 0.0f, 1.0f);
    q.speed = clampOrLow(q.speed, 0.02f, 4.0f);
    q.altSpeedAmount = clampOrLow(q.altSpeedAmount, 0.0f, 1.0f);
    q.altSpeed = clampOrLow(q.altSpeed, 0.01f, 1.0f);
    q.speedModDepth = clampOrLow(q.speedModDepth, 0.0f, 1.0f);
    q.speedModRateHz = clampOrLow(q.speedModRateHz, 0.01f, 30.0f);
    q.speedSmoothMs = clampOrLow(q.speedSmoothMs, 0.0f, 1000.0f);
    q.wobbleDepth = clampOrLow(q.wobbleDepth, 0.0f, 1.0f);
    q.wobbleRateHz = clampOrLow(q.wobbleRateHz, 0.01f, 8.0f);
    q.flutterDepth = clampOrLow(q.flutterDepth, 0.0f, 1.0f);
    q.flutterRateHz = clampOrLow(q.flutterRateHz, 0.1f, 30.0f);
    q.pitchSemitones = clampOrLow(q.pitchSemitones, -36.0f, 36.0f);
    q.fineCents = clampOrLow(q.fineCents, -100.0f, 100.0f);
    q.pitchModDepth = clampOrLow(q.pitchModDepth, 0.0f, 24.0f);
    q.pitchModRateHz = clampOrLow(q.pitchModRateHz, 0.01f, 40.0f);
    q.pitchRandom = clampOrLow(q.pitchRandom, 0.0f, 12.0f);
    q.pitchBend = clampOrLow(q.pitchBend, -24.0f, 24.0f);
    q.offsetLeftDeg = clampOrLow(q.offsetLeftDeg, -180.0f, 180.0f);
    q.offsetRightDeg = clampOrLow(q.offsetRightDeg, -180.0f, 180.0f);
    q.offsetModDepthDeg = clampOrLow(q.offsetModDepthDeg, 0.0f, 180.0f);
    q.offsetModRateHz = clampOrLow(q.offsetModRateHz, 0.01f, 30.0f);
    q.rightPhaseDeg = clampOrLow(q.rightPhaseDeg, -180.0f, 180.0f);
    q.panSpread = clampOrLow(q.panSpread, 0.0f, 1.0f);
    q.oscillatorMix = clampOrLow(q.oscillatorMix, 0.0f, 1.0f);
    q.attackMs = clampOrLow(q.attackMs, 0.1f, 4000.0f);
    q.releaseMs = clampOrLow(q.releaseMs, 1.0f, 8000.0f);
    q.density = clampOrLow(q.density, 0.0f, 1.0f);
    q.rateBeats = clampOrLow(q.rateBeats, 0.03125f, 8.0f);
    q.scanSpeed = clampOrLow(q.scanSpeed, 0.0f, 2.0f);
    q.pan = clampOrLow(q.pan, -1.0f, 1.0f);

    // A smoother of 0.01 ms or less follows at once.
    auto smooth = [this](float ms) { return ms <= 0.01f ? 1.0f : smootherCoefFromMs(sampleRate, ms); };
    const auto fs = static_cast<float>(sampleRate);
    outputGain = dbToGain(q.outputGainDb);
    mixCoef = smooth(3.0f);
    levelGlideCoef = smooth(kLevelGlideMs);
    gainCoef = smooth(6.0f);
    crossfadeCoef = smooth(std::max(12.0f * q.crossfadeShape + 1.0f, 0.2f));
    feedbackToneCoef =
        1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * (600.0f + 15000.0f * q.feedbackTone) / fs);
    speedCoef = smooth(q.speedSmoothMs);
    attackCoef = smooth(q.attackMs);
    releaseCoef = smooth(q.releaseMs);
    const float previousGrainSamples = grainSamples;
    grainSamples = std::max(fs * q.grainMs * 0.001f, 16.0f);
    if (grainSamples != previousGrainSamples)   // each voice stands at its age modulo the new cycle
        for (int k = 0; k < kMaxVoices; ++k)
            voices.grainPosition[k] = std::fmod(static_cast<double>(voices.age[k]), static_cast<double>(grainSamples));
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
        if (voices.active[k] == 0.0f)
            return k;
    int oldest = 0;
    for (int k = 1; k < cap; ++k)
        if (voices.age[k] > voices.age[oldest])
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
    const float q = clampOrLow(params.rangeStart + (params.rangeEnd - params.rangeStart) * f, params.rangeStart,
                          params.rangeEnd);
    const double jitter = randomBipolar() * params.positionJitter * 0.15 * (dMax - dMin);
    return std::clamp(q * (dMin - dMax) + dMax + jitter, dMin, dMax);
}

bool TimeScatterEngine::readsUnwrittenHistory() const noexcept
{
    const auto written = static_cast<double>(samplesWritten);
    for (int k = 0; k < kMaxVoices; ++k)
        if (voices.active[k] > 0.0f && std::max(work.readL[k], work.readR[k]) > written)
            return true;
    return false;
}

void TimeScatterEngine::spawn(int k, double start) noexcept
{
    TimeScatterVoices& v = voices;
    v.active[k] = 1.0f;
    v.releasing[k] = 0.0f;
    v.age[k] = 0;
    v.grainPosition[k] = 0.0;
    v.level[k] = 1.0f;
    v.envelope[k] = 0.0f;
    v.delay[k] = v.prevDelay[k] = start;
    v.crossfade[k] = 1.0f;
    v.speed[k] = 1.0f;
    // The draws, always in this order (after the start position's jitter).
    v.pitchOffset[k] = randomBipolar() * params.pitchRandom;
    v.pan[k] = std::clamp(randomBipolar() * params.panSpread + params.pan, -1.0f, 1.0f);
    v.gainL[k] = std::sqrt((1.0f - v.pan[k]) * 0.5f);
    v.gainR[k] = std::sqrt((1.0f + v.pan[k]) * 0.5f);
    v.speedPhase[k] = random();
    v.pitchPhase[k] = random();
    v.offsetPhase[k] = random();
    v.wobblePhase[k] = random();
    v.flutterPhase[k] = random();
    // The phases of the oscillator layer's two oscillators: the layer is not part of this
    // engine, but its draws keep their place in the sequence.
    random();
    random();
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
    for (int k = 0; k < kMaxVoices; ++k)
        live += voices.plays(k) ? 1 : 0;
    while (live < target) {
        spawn(allocate(cap), startPosition());
        ++live;
    }
    // Keep the first `target` playing voices; release the rest.
    int kept = 0;
    for (int k = 0; k < kMaxVoices; ++k) {
        if (!voices.plays(k))
            continue;
        if (kept < target)
            ++kept;
        else
            voices.releasing[k] = 1.0f;
    }
    if (kept < target)
        needsSpawn = true;   // a voice was taken over: spawn again on the next call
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
    const float windowSamples = static_cast<float>(sampleRate) * q.windowMs * 0.001f;
    const double lo = std::max(0.15f * grainSamples, 4.0f);
    const float mixTarget = q.enabled ? q.mix : 0.0f;
    float wetGain = (1.0f - q.oscillatorMix) * q.level;
    const int cap = voiceCap();

    for (std::int32_t n = 0; n < count; ++n) {
        if (levelGlide.anyMoving()) {
            levelGlide.advance(levelGlideCoef);
            params.level = levelGlide[0];
            wetGain = (1.0f - q.oscillatorMix) * q.level;
        } else {
            levelGlide.markLive();
        }

        // Inputs; anything non-finite is silence.
        const float xL = inL != nullptr ? finiteOr(inL[n], 0.0f) : 0.0f;
        const float xR = monoInput || inR == nullptr ? xL : finiteOr(inR[n], 0.0f);

        // The history, fed back through a low-pass and a soft limit, bounded to +-2.
        feedbackSmoothL += (feedbackL - feedbackSmoothL) * feedbackToneCoef;
        feedbackSmoothR += (feedbackR - feedbackSmoothR) * feedbackToneCoef;
        float wL = xL, wR = xR;
        if (q.feedback > 0.0f) {
            wL += fastTanh(feedbackSmoothL) * q.feedback;
            wR += fastTanh(feedbackSmoothR) * q.feedback;
        }
        if (!q.freezeHistory) {
            historyL.write(std::clamp(wL, -2.0f, 2.0f));
            historyR.write(std::clamp(wR, -2.0f, 2.0f));
            ++samplesWritten;
        }
        const double hi =
            std::max(std::min(static_cast<double>(windowSamples), static_cast<double>(samplesWritten)) - 6.0, lo + 16.0);

        // The voices, normalised by their weight; the wet output also feeds back.
        float wetL = 0.0f, wetR = 0.0f;
        const float weight = processVoices(cap, lo, hi, wetL, wetR);
        if (weight > 1.0f) {
            const float g = 1.0f / std::sqrt(weight);
            wetL *= g;
            wetR *= g;
        }
        feedbackL = wetL * wetGain;
        feedbackR = wetR * wetGain;

        // DC blocker, equal-power mix with the dry input, output gain.
        const float yL = dcL.process(feedbackL);
        const float yR = dcR.process(feedbackR);
        mixSmoothed += (mixTarget - mixSmoothed) * mixCoef;
        gainSmoothed += (outputGain - gainSmoothed) * gainCoef;
        if (mixSmoothed != mixAngleFor) {   // the equal-power gains, again only when the mix moved
            const float phi = mixSmoothed * (std::numbers::pi_v<float> * 0.5f);
            mixAngleFor = mixSmoothed;
            wetShare = std::sin(phi);
            dryShare = std::cos(phi);
        }
        const float dry = q.wetOnly ? 0.0f : dryShare;
        outL[n] = (yL * wetShare + dry * xL) * gainSmoothed;
        outR[n] = (yR * wetShare + dry * xR) * gainSmoothed;
    }
}

// While the upper eight slots all stand free (as they do while no more than eight voices
// play), only the lower eight move: a free slot's state does not change and it adds
// nothing.
float TimeScatterEngine::processVoices(int cap, double lo, double hi, float& wetL, float& wetR) noexcept
{
    const __m256 upper = _mm256_load_ps(voices.active + kLowerSlots);
    if (_mm256_movemask_ps(_mm256_cmp_ps(upper, _mm256_setzero_ps(), _CMP_NEQ_UQ)) == 0)
        return moveVoices<kLowerSlots>(cap, lo, hi, wetL, wetR);
    return moveVoices<kMaxVoices>(cap, lo, hi, wetL, wetR);
}

// The steps of moveVoices. Each is a plain loop (or a few) over the first `Slots` slots
// that the compiler vectorises; a slot that does not play keeps its state.

// Slots above the cap fade out rather than stop; envelopes; a voice that has faded out
// frees its slot.
template <int Slots>
[[gnu::always_inline]] inline void TimeScatterEngine::fadeEnvelopes(int cap) noexcept
{
    TimeScatterVoices& v = voices;
    VoiceWork& w = work;
    const float attack = attackCoef, release = releaseCoef;
    const float capSlots = static_cast<float>(cap);
    for (int k = 0; k < Slots; ++k) {
        const float above = static_cast<float>(k) >= capSlots ? v.active[k] * (1.0f - v.releasing[k]) : 0.0f;
        const float releasing = std::max(v.releasing[k], above);
        const float target = 1.0f - releasing;
        const float env = v.envelope[k];
        const float next = env + (target - env) * (env < target ? attack : release);
        const float freed = next < 0.0001f ? v.active[k] * releasing : 0.0f;
        v.envelope[k] = v.active[k] > 0.0f ? (freed > 0.0f ? 0.0f : next) : env;
        v.active[k] -= freed;
        v.releasing[k] = releasing;
        w.jumps[k] = std::max(above, freed);   // for now: whether the slot changed
    }
    for (int k = 0; k < Slots; k += 8)
        if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_load_ps(w.jumps + k), _mm256_setzero_ps(), _CMP_GT_OQ)) != 0)
            needsSpawn = true;
}

// Ages and grain cycles; grain gates with their fades, and transpositions.
template <int Slots>
[[gnu::always_inline]] inline void TimeScatterEngine::gateGrains() noexcept
{
    TimeScatterVoices& v = voices;
    VoiceWork& w = work;
    const TimeScatterParams& q = params;
    const float duty = q.grainDuty, fadeIn = fadeInFraction, fadeOut = fadeOutFraction;
    const float fadeInScale = 1.0f / std::max(fadeIn, 1e-6f), fadeOutScale = 1.0f / std::max(fadeOut, 1e-6f);
    const float pitchDepth = q.pitchModDepth;
    const float baseOctaves = (q.pitchSemitones + 0.01f * q.fineCents + q.pitchBend) * (1.0f / 12.0f);
    const double cycle = grainSamples;
    for (int k = 0; k < Slots; ++k) {
        v.age[k] += v.active[k] > 0.0f ? 1 : 0;
        const double position = v.grainPosition[k] + 1.0;
        v.grainPosition[k] = v.active[k] > 0.0f ? (position >= cycle ? position - cycle : position) : v.grainPosition[k];
    }
    const double perCycle = 1.0 / cycle;
    for (int k = 0; k < Slots; ++k)
        w.cyclePosition[k] = static_cast<float>(v.grainPosition[k] * perCycle);

    for (int k = 0; k < Slots; ++k) {
        const float u = w.cyclePosition[k];
        float gate = u <= duty ? 1.0f : 0.0f;
        const float in = std::min(std::max(u * fadeInScale, 0.0f), 1.0f);
        gate = fadeIn > u ? gate * in * in * (3.0f - 2.0f * in) : gate;
        const float out = std::min(std::max((duty - u) * fadeOutScale, 0.0f), 1.0f);
        gate = (duty - fadeOut < u) & (u < duty) ? gate * out * out * (3.0f - 2.0f * out) : gate;
        w.amount[k] = v.active[k] * v.envelope[k] * gate * v.level[k];
        w.semitones[k] = baseOctaves + (v.pitchOffset[k] + fastSin(v.pitchPhase[k]) * pitchDepth) * (1.0f / 12.0f);
    }
    for (int k = 0; k < Slots; k += 8)   // the transposition's ratio
        _mm256_store_ps(w.semitones + k, fastExp2(_mm256_load_ps(w.semitones + k)));
}

// Speeds: the periodic modulation (a sine) with its sign set by the direction, the
// alternative speed, the transposition, the slow wobble and the fast flutter.
template <int Slots>
[[gnu::always_inline]] inline void TimeScatterEngine::glideSpeeds() noexcept
{
    TimeScatterVoices& v = voices;
    const VoiceWork& w = work;
    const TimeScatterParams& q = params;
    const float speedStep0 = speedCoef;
    const float speedDepth = q.speedModDepth;
    const float wobble = 0.035f * q.wobbleDepth, flutter = 0.015f * q.flutterDepth;
    const float baseSpeed = (q.altSpeedAmount * q.altSpeed + (1.0f - q.altSpeedAmount)) * q.speed;
    // The direction's sign: c = keep x c + toward x |c| (forward |c|, backward -|c|, both ways c).
    const float toward = q.direction == 0 ? 1.0f : (q.direction == 1 ? -1.0f : 0.0f);
    const float keep = toward == 0.0f ? 1.0f : 0.0f;
    for (int k = 0; k < Slots; ++k) {
        float c = speedDepth * fastSin(v.speedPhase[k]) + (1.0f - speedDepth);
        c = keep * c + toward * std::fabs(c);
        const float raw = (1.0f + wobble * fastSin(v.wobblePhase[k])) * baseSpeed * c * w.semitones[k] *
                          (1.0f + flutter * fastSin(v.flutterPhase[k]));
        const float s = v.speed[k] + (std::min(std::max(raw, -8.0f), 8.0f) - v.speed[k]) * speedStep0;
        v.speed[k] = v.active[k] > 0.0f ? s : v.speed[k];
    }
}

// Read heads: speed 1 keeps the distance to the newest sample. A head that leaves the
// window [lo, hi] jumps (its old position crossfades out): it bounces (its speed turns
// round) or wraps by whole window lengths.
template <int Slots>
[[gnu::always_inline]] inline void TimeScatterEngine::moveHeads(double lo, double hi) noexcept
{
    TimeScatterVoices& v = voices;
    VoiceWork& w = work;
    const TimeScatterParams& q = params;
    const float crossfadeStep = crossfadeCoef;
    const bool bounce = q.speedMode == 2 || q.direction == 2;
    const double width = hi - lo;
    for (int k = 0; k < Slots; ++k) {
        w.moves[k] = v.active[k] > 0.0f ? 1.0 : 0.0;
        w.step[k] = v.active[k] > 0.0f ? 1.0 - static_cast<double>(v.speed[k]) : 0.0;
    }
    for (int k = 0; k < Slots; ++k) {
        const double step = w.step[k];
        const double d = v.delay[k] + step;
        const bool leaves = (w.moves[k] != 0.0) & ((d < lo) | (d > hi));
        const double x = d - lo;
        const double jumped = bounce ? std::min(std::max(d, lo), hi) : lo + (x - std::floor(x / width) * width);
        v.prevDelay[k] = (leaves ? d : v.prevDelay[k]) + step;
        v.delay[k] = leaves ? jumped : d;
        w.left[k] = leaves ? 1.0 : 0.0;
    }
    const float turn = bounce ? -1.0f : 1.0f;
    for (int k = 0; k < Slots; ++k) {
        const bool jumps = w.left[k] != 0.0;
        v.speed[k] = jumps ? turn * v.speed[k] : v.speed[k];
        float fade = jumps ? 0.0f : v.crossfade[k];
        fade += (1.0f - fade) * crossfadeStep;
        // Closer to 1 the old read weighs less than float precision: the crossfade is over.
        v.crossfade[k] = v.active[k] > 0.0f ? (fade > 0.9999f ? 1.0f : fade) : v.crossfade[k];
    }
}

// Where each head reads: the row for its speed and the read offsets, in degrees of the
// modulation cycle (`cycleSamples` long), triangle-modulated (the right channel's
// modulation leads). Returns whether a sounding head still crossfades from its old place.
template <int Slots>
[[gnu::always_inline]] inline bool TimeScatterEngine::placeReads(float cycleSamples) noexcept
{
    const TimeScatterVoices& v = voices;
    VoiceWork& w = work;
    const TimeScatterParams& q = params;
    const float offsetScale = cycleSamples / 360.0f;
    const float rightBase = q.rightOffsetSelect == 1 ? q.offsetLeftDeg : q.offsetRightDeg;
    const float rightPhase = q.rightPhaseDeg / 360.0f;
    for (int k = 0; k < Slots; ++k) {
        const float a = std::fabs(v.speed[k]);
        w.row[k] = a > 5.5f ? 3 : (a > 2.75f ? 2 : (a > 1.35f ? 1 : 0));
        const float phaseL = v.offsetPhase[k], phaseR = v.offsetPhase[k] + rightPhase;
        const float triangleL = 1.0f - 4.0f * std::fabs(phaseL - std::floor(phaseL) - 0.5f);
        const float triangleR = 1.0f - 4.0f * std::fabs(phaseR - std::floor(phaseR) - 0.5f);
        w.offsetL[k] = (triangleL * q.offsetModDepthDeg + q.offsetLeftDeg) * offsetScale;
        w.offsetR[k] = (triangleR * q.offsetModDepthDeg + rightBase) * offsetScale;
    }
    const double nearest = 2.0, farthest = static_cast<double>(historyL.size - 5);
    for (int k = 0; k < Slots; ++k) {
        w.readL[k] = std::min(std::max(v.delay[k] + w.offsetL[k], nearest), farthest);
        w.readR[k] = std::min(std::max(v.delay[k] + w.offsetR[k], nearest), farthest);
        w.oldL[k] = std::min(std::max(v.prevDelay[k] + w.offsetL[k], nearest), farthest);
        w.oldR[k] = std::min(std::max(v.prevDelay[k] + w.offsetR[k], nearest), farthest);
    }
    bool fading = false;
    for (int k = 0; k < Slots; k += 8) {
        const __m256 old = _mm256_cmp_ps(_mm256_load_ps(v.crossfade + k), _mm256_set1_ps(1.0f), _CMP_LT_OQ);
        const __m256 sounds = _mm256_cmp_ps(_mm256_load_ps(w.amount + k), _mm256_setzero_ps(), _CMP_NEQ_OQ);
        fading = fading || _mm256_movemask_ps(_mm256_and_ps(old, sounds)) != 0;
    }
    return fading;
}

// The modulation phases move on, for the voices that play.
template <int Slots>
[[gnu::always_inline]] inline void TimeScatterEngine::advancePhases(float cycleSamples) noexcept
{
    TimeScatterVoices& v = voices;
    const TimeScatterParams& q = params;
    const auto fs = static_cast<float>(sampleRate);
    const float speedStep = q.rateTempoSync ? 1.0f / std::max(cycleSamples, 1.0f) : q.speedModRateHz / fs;
    const float pitchStep = q.pitchModRateHz / fs, offsetStep = q.offsetModRateHz / fs;
    const float wobbleStep = q.wobbleRateHz / fs, flutterStep = q.flutterRateHz / fs;
    auto advance = [](float phase, float step) {
        const float p = phase + step;
        return p >= 1.0f ? p - std::floor(p) : p;
    };
    for (int k = 0; k < Slots; ++k) {
        const bool moves = v.active[k] > 0.0f;
        v.speedPhase[k] = moves ? advance(v.speedPhase[k], speedStep) : v.speedPhase[k];
        v.pitchPhase[k] = moves ? advance(v.pitchPhase[k], pitchStep) : v.pitchPhase[k];
        v.offsetPhase[k] = moves ? advance(v.offsetPhase[k], offsetStep) : v.offsetPhase[k];
        v.wobblePhase[k] = moves ? advance(v.wobblePhase[k], wobbleStep) : v.wobblePhase[k];
        v.flutterPhase[k] = moves ? advance(v.flutterPhase[k], flutterStep) : v.flutterPhase[k];
    }
}

// The reads, eight voices at a time (a slot that does not play reads a place inside the
// history and adds nothing); while a head crossfades, its old place too. Adds the voices'
// output to wetL/wetR and returns the sum of their amounts.
template <int Slots>
[[gnu::always_inline]] inline float TimeScatterEngine::readVoices(bool fading, float& wetL, float& wetR) noexcept
{
    const TimeScatterVoices& v = voices;
    VoiceWork& w = work;
    historyL.readMany(w.readL, w.row, w.valueL, Slots);
    historyR.readMany(w.readR, w.row, w.valueR, Slots);
    if (fading) {
        historyL.readMany(w.oldL, w.row, w.oldValueL, Slots);
        historyR.readMany(w.oldR, w.row, w.oldValueR, Slots);
        for (int k = 0; k < Slots; ++k) {
            const float f = v.crossfade[k];
            const float blend = f * f * (3.0f - 2.0f * f);
            const bool old = f < 1.0f;
            w.valueL[k] = old ? w.oldValueL[k] + blend * (w.valueL[k] - w.oldValueL[k]) : w.valueL[k];
            w.valueR[k] = old ? w.oldValueR[k] + blend * (w.valueR[k] - w.oldValueR[k]) : w.valueR[k];
        }
    }
    Float8 sumL = Float8::all(0.0f), sumR = Float8::all(0.0f), weight = Float8::all(0.0f);
    for (int k = 0; k < Slots; k += 8) {
        const Float8 amount = Float8::load(w.amount + k);
        sumL = fma(amount * Float8::load(v.gainL + k), Float8::load(w.valueL + k), sumL);
        sumR = fma(amount * Float8::load(v.gainR + k), Float8::load(w.valueR + k), sumR);
        weight = weight + amount;
    }
    wetL = sumL.sum();
    wetR = sumR.sum();
    return weight.sum();
}

// One sample of the first `Slots` voices, step by step.
template <int Slots>
float TimeScatterEngine::moveVoices(int cap, double lo, double hi, float& wetL, float& wetR) noexcept
{
    const TimeScatterParams& q = params;
    const auto fs = static_cast<float>(sampleRate);
    // The length of the modulation cycle in samples.
    const float cycleSamples =
        q.rateTempoSync ? 60.0f / std::max(tempo, 20.0f) * fs * q.rateBeats : fs / std::max(q.speedModRateHz, 0.01f);
    fadeEnvelopes<Slots>(cap);
    gateGrains<Slots>();
    glideSpeeds<Slots>();
    moveHeads<Slots>(lo, hi);
    const bool fading = placeReads<Slots>(cycleSamples);
    advancePhases<Slots>(cycleSamples);
    return readVoices<Slots>(fading, wetL, wetR);
}

}   // namespace radiruzadir::vadorudeda::vst3
