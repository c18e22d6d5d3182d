#include "TimeScatterEngine.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"
#include "dsp/FastMath.h"
#include "dsp/Float8.h"

#include <algorithm>
#include <bit>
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
    outputRests = false;
    levelGlide.reset();
    params.level = levelGlide[0];
    rng.state = params.seed != 0u ? params.seed : 1u;
}

void TimeScatterEngine::apply(const TimeScatterParams& record) noexcept
{
    params = record;
    outputRests = false;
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
    deriveVoiceControls();
    needsSpawn = true;
}

void TimeScatterEngine::deriveVoiceControls() noexcept
{
    const TimeScatterParams& q = params;
    VoiceControls& vc = voiceControls;
    const auto fs = static_cast<float>(sampleRate);
    vc.tempo = tempo;
    vc.fadeInScale = 1.0f / std::max(fadeInFraction, 1e-6f);
    vc.fadeOutScale = 1.0f / std::max(fadeOutFraction, 1e-6f);
    vc.wobble = 0.035f * q.wobbleDepth;
    vc.flutter = 0.015f * q.flutterDepth;
    vc.baseSpeed = (q.altSpeedAmount * q.altSpeed + (1.0f - q.altSpeedAmount)) * q.speed;
    vc.baseOctaves = (q.pitchSemitones + 0.01f * q.fineCents + q.pitchBend) * (1.0f / 12.0f);
    vc.bounce = q.speedMode == 2 || q.direction == 2;
    vc.toward = q.direction == 0 ? 1.0f : (q.direction == 1 ? -1.0f : 0.0f);
    vc.keep = vc.toward == 0.0f ? 1.0f : 0.0f;
    const float cycleSamples =
        q.rateTempoSync ? 60.0f / std::max(tempo, 20.0f) * fs * q.rateBeats : fs / std::max(q.speedModRateHz, 0.01f);
    vc.offsetScale = cycleSamples / 360.0f;
    vc.rightBase = q.rightOffsetSelect == 1 ? q.offsetLeftDeg : q.offsetRightDeg;
    vc.rightPhase = q.rightPhaseDeg / 360.0f;
    vc.speedStep = q.rateTempoSync ? 1.0f / std::max(cycleSamples, 1.0f) : q.speedModRateHz / fs;
    vc.pitchStep = q.pitchModRateHz / fs;
    vc.offsetStep = q.offsetModRateHz / fs;
    vc.wobbleStep = q.wobbleRateHz / fs;
    vc.flutterStep = q.flutterRateHz / fs;
    vc.perCycle = 1.0 / static_cast<double>(grainSamples);
    vc.windowSamples = fs * q.windowMs * 0.001f;
    vc.lo = std::max(0.15f * grainSamples, 4.0f);
    vc.cap = voiceCap();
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

// While the upper eight slots all stand free (as they do while no more than eight voices
// play), only the lower eight move: a free slot's state does not change and it adds
// nothing. Likewise only the slots up to the last group of four with a voice in it are
// read (twelve at the rack's cap of twelve voices), and while the last four stand free
// their double-precision steps (grain cycles, heads, read places) are left out.
float TimeScatterEngine::processVoices(int cap, double lo, double hi, float& wetL, float& wetR) noexcept
{
    const __m256 upper = _mm256_load_ps(voices.active + kLowerSlots);
    const int used = _mm256_movemask_ps(_mm256_cmp_ps(upper, _mm256_setzero_ps(), _CMP_NEQ_UQ));
    if (used == 0)
        return moveVoices<kLowerSlots>(cap, lo, hi, kLowerSlots, wetL, wetR);
    if (used < 0x10)
        return moveVoices<12>(cap, lo, hi, 12, wetL, wetR);
    return moveVoices<kMaxVoices>(cap, lo, hi, kMaxVoices, wetL, wetR);
}

// The steps of moveVoices. The first five take eight slots at a time, all in registers
// (a slot that does not play keeps its state); the phases and the reads then take all
// slots at once.

namespace {

inline __m256 select(__m256 mask, __m256 yes, __m256 no) noexcept { return _mm256_blendv_ps(no, yes, mask); }
inline __m256d select(__m256d mask, __m256d yes, __m256d no) noexcept { return _mm256_blendv_pd(no, yes, mask); }
// Lanes 0..3 (half 0) or 4..7 (half 1) of x, in double precision.
inline __m256d toDouble(__m256 x, int half) noexcept
{
    return _mm256_cvtps_pd(half == 0 ? _mm256_castps256_ps128(x) : _mm256_extractf128_ps(x, 1));
}
// A float lane mask's half widened to double lanes.
inline __m256d widenMask(__m256 mask, int half) noexcept
{
    const __m128i m = _mm_castps_si128(half == 0 ? _mm256_castps256_ps128(mask) : _mm256_extractf128_ps(mask, 1));
    return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(m));
}
// Two double lane masks narrowed to one float lane mask (low: lanes 0..3).
inline __m256 narrowMasks(__m256d low, __m256d high) noexcept
{
    const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    return _mm256_set_m128(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(_mm256_castpd_ps(high), evens)),
                           _mm256_castps256_ps128(_mm256_permutevar8x32_ps(_mm256_castpd_ps(low), evens)));
}
inline __m256 magnitude(__m256 x) noexcept { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); }
// g x x x x x (3 - 2 x): g times smoothstep(x), multiplied in that order.
inline __m256 smoothed(__m256 g, __m256 x) noexcept
{
    return _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(g, x), x),
                         _mm256_fnmadd_ps(_mm256_set1_ps(2.0f), x, _mm256_set1_ps(3.0f)));
}

}   // namespace

// Slots above the cap fade out rather than stop; envelopes; a voice that has faded out
// frees its slot. Returns whether a slot started to release or was freed.
[[gnu::always_inline]] inline bool TimeScatterEngine::fadeEnvelopes(VoiceBlock& b, float capSlots) noexcept
{
    TimeScatterVoices& v = voices;
    const int k = b.first;
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 wasActive = _mm256_load_ps(v.active + k);
    const __m256 wasReleasing = _mm256_load_ps(v.releasing + k);
    const __m256 env = _mm256_load_ps(v.envelope + k);
    const __m256 slot = _mm256_add_ps(_mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f),
                                      _mm256_set1_ps(static_cast<float>(k)));
    const __m256 above = _mm256_and_ps(_mm256_cmp_ps(slot, _mm256_set1_ps(capSlots), _CMP_GE_OQ),
                                       _mm256_mul_ps(wasActive, _mm256_sub_ps(one, wasReleasing)));
    const __m256 releasing = _mm256_max_ps(above, wasReleasing);
    const __m256 target = _mm256_sub_ps(one, releasing);
    const __m256 coef = select(_mm256_cmp_ps(env, target, _CMP_LT_OQ), _mm256_set1_ps(attackCoef),
                               _mm256_set1_ps(releaseCoef));
    const __m256 next = _mm256_fmadd_ps(_mm256_sub_ps(target, env), coef, env);
    const __m256 freed = _mm256_and_ps(_mm256_cmp_ps(next, _mm256_set1_ps(0.0001f), _CMP_LT_OQ),
                                       _mm256_mul_ps(wasActive, releasing));
    const __m256 envelope = select(_mm256_cmp_ps(wasActive, zero, _CMP_GT_OQ),
                                   select(_mm256_cmp_ps(freed, zero, _CMP_GT_OQ), zero, next), env);
    const __m256 active = _mm256_sub_ps(wasActive, freed);
    _mm256_store_ps(v.envelope + k, envelope);
    _mm256_store_ps(v.active + k, active);
    _mm256_store_ps(v.releasing + k, releasing);
    b.live = _mm256_cmp_ps(active, zero, _CMP_GT_OQ);
    b.amount = _mm256_mul_ps(active, envelope);   // the gate and the level follow
    return _mm256_movemask_ps(_mm256_cmp_ps(_mm256_max_ps(freed, above), zero, _CMP_GT_OQ)) != 0;
}

// Ages and grain cycles; grain gates with their fades, and transpositions.
template <int Halves>
[[gnu::always_inline]] inline void TimeScatterEngine::gateGrains(VoiceBlock& b) noexcept
{
    TimeScatterVoices& v = voices;
    const VoiceControls& vc = voiceControls;
    const TimeScatterParams& q = params;
    const int k = b.first;
    const __m256 one = _mm256_set1_ps(1.0f);
    const double cycle = grainSamples;
    __m128 halves[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
    for (int h = 0; h < Halves; ++h) {
        const __m256d live = widenMask(b.live, h);
        __m256i age = _mm256_load_si256(reinterpret_cast<const __m256i*>(v.age + k + 4 * h));
        age = _mm256_sub_epi64(age, _mm256_castpd_si256(live));   // + 1 where live (the mask is -1)
        _mm256_store_si256(reinterpret_cast<__m256i*>(v.age + k + 4 * h), age);
        const __m256d was = _mm256_load_pd(v.grainPosition + k + 4 * h);
        const __m256d position = _mm256_add_pd(was, _mm256_set1_pd(1.0));
        const __m256d wrapped = select(_mm256_cmp_pd(position, _mm256_set1_pd(cycle), _CMP_GE_OQ),
                                       _mm256_sub_pd(position, _mm256_set1_pd(cycle)), position);
        const __m256d now = select(live, wrapped, was);
        _mm256_store_pd(v.grainPosition + k + 4 * h, now);
        halves[h] = _mm256_cvtpd_ps(_mm256_mul_pd(now, _mm256_set1_pd(vc.perCycle)));
    }
    const __m256 u = _mm256_set_m128(halves[1], halves[0]);   // 0..1 through the grain cycle
    const __m256 duty = _mm256_set1_ps(q.grainDuty);
    __m256 gate = _mm256_and_ps(_mm256_cmp_ps(u, duty, _CMP_LE_OQ), one);
    auto unit = [&](__m256 x) { return _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), one); };
    const __m256 in = unit(_mm256_mul_ps(u, _mm256_set1_ps(vc.fadeInScale)));
    gate = select(_mm256_cmp_ps(_mm256_set1_ps(fadeInFraction), u, _CMP_GT_OQ), smoothed(gate, in), gate);
    const __m256 out = unit(_mm256_mul_ps(_mm256_sub_ps(duty, u), _mm256_set1_ps(vc.fadeOutScale)));
    gate = select(_mm256_and_ps(_mm256_cmp_ps(_mm256_set1_ps(q.grainDuty - fadeOutFraction), u, _CMP_LT_OQ),
                                _mm256_cmp_ps(u, duty, _CMP_LT_OQ)),
                  smoothed(gate, out), gate);
    b.amount = _mm256_mul_ps(_mm256_mul_ps(b.amount, gate), _mm256_load_ps(v.level + k));
    b.ratio = fastExp2(_mm256_fmadd_ps(_mm256_fmadd_ps(fastSin8(_mm256_load_ps(v.pitchPhase + k)),
                                                       _mm256_set1_ps(q.pitchModDepth), _mm256_load_ps(v.pitchOffset + k)),
                                       _mm256_set1_ps(1.0f / 12.0f), _mm256_set1_ps(vc.baseOctaves)));
}

// Speeds: the periodic modulation (a sine) with its sign set by the direction, the
// alternative speed, the transposition, the slow wobble and the fast flutter. Without
// wobble and flutter (their depths 0, as the rack sets them) their factors are exactly 1
// and their sines are not worked out.
[[gnu::always_inline]] inline void TimeScatterEngine::glideSpeeds(VoiceBlock& b, bool wobbles) noexcept
{
    TimeScatterVoices& v = voices;
    const VoiceControls& vc = voiceControls;
    const int k = b.first;
    const float depth = params.speedModDepth;
    const __m256 one = _mm256_set1_ps(1.0f);
    __m256 c = _mm256_fmadd_ps(_mm256_set1_ps(depth), fastSin8(_mm256_load_ps(v.speedPhase + k)),
                               _mm256_set1_ps(1.0f - depth));
    // The direction's sign: keep x c + toward x |c| (forward |c|, backward -|c|, both ways c).
    c = _mm256_fmadd_ps(_mm256_set1_ps(vc.keep), c, _mm256_mul_ps(_mm256_set1_ps(vc.toward), magnitude(c)));
    __m256 raw;
    if (wobbles) {
        const __m256 wobble = _mm256_mul_ps(
            _mm256_fmadd_ps(_mm256_set1_ps(vc.wobble), fastSin8(_mm256_load_ps(v.wobblePhase + k)), one),
            _mm256_set1_ps(vc.baseSpeed));
        const __m256 flutter = _mm256_fmadd_ps(_mm256_set1_ps(vc.flutter), fastSin8(_mm256_load_ps(v.flutterPhase + k)), one);
        raw = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(wobble, c), b.ratio), flutter);
    } else {
        raw = _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(vc.baseSpeed), c), b.ratio);
    }
    raw = _mm256_min_ps(_mm256_max_ps(raw, _mm256_set1_ps(-8.0f)), _mm256_set1_ps(8.0f));
    const __m256 was = _mm256_load_ps(v.speed + k);
    b.speed = select(b.live, _mm256_fmadd_ps(_mm256_sub_ps(raw, was), _mm256_set1_ps(speedCoef), was), was);
}

// Read heads: speed 1 keeps the distance to the newest sample. A head that leaves the
// window [lo, hi] jumps (its old position crossfades out): it bounces (its speed turns
// round) or wraps by whole window lengths. Leaving is seldom: the jump's arithmetic waits
// for it.
template <int Halves>
[[gnu::always_inline]] inline void TimeScatterEngine::moveHeads(VoiceBlock& b, double lo, double hi) noexcept
{
    TimeScatterVoices& v = voices;
    const VoiceControls& vc = voiceControls;
    const int k = b.first;
    const double width = hi - lo;
    __m256d left[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    for (int h = 0; h < Halves; ++h) {
        const __m256d live = widenMask(b.live, h);
        const __m256d step = _mm256_and_pd(live, _mm256_sub_pd(_mm256_set1_pd(1.0), toDouble(b.speed, h)));
        const __m256d d = _mm256_add_pd(_mm256_load_pd(v.delay + k + 4 * h), step);
        const __m256d leaves = _mm256_and_pd(live, _mm256_or_pd(_mm256_cmp_pd(d, _mm256_set1_pd(lo), _CMP_LT_OQ),
                                                                _mm256_cmp_pd(d, _mm256_set1_pd(hi), _CMP_GT_OQ)));
        const __m256d previous = _mm256_load_pd(v.prevDelay + k + 4 * h);
        if (_mm256_movemask_pd(leaves) == 0) {
            _mm256_store_pd(v.prevDelay + k + 4 * h, _mm256_add_pd(previous, step));
            _mm256_store_pd(v.delay + k + 4 * h, d);
        } else {
            alignas(32) double dd[4], st[4], pv[4], out[4];
            _mm256_store_pd(dd, d);
            _mm256_store_pd(st, step);
            _mm256_store_pd(pv, previous);
            _mm256_store_pd(out, leaves);
            for (int j = 0; j < 4; ++j) {
                const bool jumps = std::bit_cast<std::uint64_t>(out[j]) != 0;
                const double x = dd[j] - lo;
                const double jumped =
                    vc.bounce ? std::min(std::max(dd[j], lo), hi) : lo + (x - std::floor(x / width) * width);
                v.prevDelay[k + 4 * h + j] = (jumps ? dd[j] : pv[j]) + st[j];
                v.delay[k + 4 * h + j] = jumps ? jumped : dd[j];
            }
        }
        left[h] = leaves;
    }
    const __m256 jumped = narrowMasks(left[0], left[1]);
    const __m256 one = _mm256_set1_ps(1.0f);
    b.speed = select(jumped, _mm256_mul_ps(_mm256_set1_ps(vc.bounce ? -1.0f : 1.0f), b.speed), b.speed);
    _mm256_store_ps(v.speed + k, b.speed);
    const __m256 wasFade = _mm256_load_ps(v.crossfade + k);
    // fade + (1 - fade) x coefficient, rounded after the product (the two are not fused).
    const __m256 fade0 = _mm256_andnot_ps(jumped, wasFade);
    __m256 rise = _mm256_mul_ps(_mm256_sub_ps(one, fade0), _mm256_set1_ps(crossfadeCoef));
    asm("" : "+x"(rise));
    __m256 fade = _mm256_add_ps(fade0, rise);
    // Closer to 1 the old read weighs less than float precision: the crossfade is over.
    fade = select(_mm256_cmp_ps(fade, _mm256_set1_ps(0.9999f), _CMP_GT_OQ), one, fade);
    _mm256_store_ps(v.crossfade + k, select(b.live, fade, wasFade));
}

// Where each head reads: the row for its speed and the read offsets, in degrees of the
// modulation cycle, triangle-modulated (the right channel's modulation leads).
template <int Halves>
[[gnu::always_inline]] inline void TimeScatterEngine::placeReads(const VoiceBlock& b) noexcept
{
    const TimeScatterVoices& v = voices;
    VoiceWork& w = work;
    const VoiceControls& vc = voiceControls;
    const TimeScatterParams& q = params;
    const int k = b.first;
    const __m256 a = magnitude(b.speed);
    auto above = [&](float x) { return _mm256_castps_si256(_mm256_cmp_ps(a, _mm256_set1_ps(x), _CMP_GT_OQ)); };
    // 3 above 5.5, 2 above 2.75, 1 above 1.35, else 0 (each true compare is -1)
    _mm256_store_si256(reinterpret_cast<__m256i*>(w.row + k),
                       _mm256_sub_epi32(_mm256_sub_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), above(5.5f)),
                                                         above(2.75f)),
                                        above(1.35f)));
    auto triangle = [](__m256 phase) {
        const __m256 d = _mm256_sub_ps(_mm256_sub_ps(phase, _mm256_floor_ps(phase)), _mm256_set1_ps(0.5f));
        return _mm256_fnmadd_ps(_mm256_set1_ps(4.0f), magnitude(d), _mm256_set1_ps(1.0f));
    };
    const __m256 phaseL = _mm256_load_ps(v.offsetPhase + k);
    const __m256 phaseR = _mm256_add_ps(phaseL, _mm256_set1_ps(vc.rightPhase));
    const __m256 depth = _mm256_set1_ps(q.offsetModDepthDeg), scale = _mm256_set1_ps(vc.offsetScale);
    const __m256 offsetL =
        _mm256_mul_ps(_mm256_fmadd_ps(triangle(phaseL), depth, _mm256_set1_ps(q.offsetLeftDeg)), scale);
    const __m256 offsetR = _mm256_mul_ps(_mm256_fmadd_ps(triangle(phaseR), depth, _mm256_set1_ps(vc.rightBase)), scale);
    _mm256_store_ps(w.offsetL + k, offsetL);
    _mm256_store_ps(w.offsetR + k, offsetR);
    const __m256d nearest = _mm256_set1_pd(2.0), farthest = _mm256_set1_pd(static_cast<double>(historyL.size - 5));
    for (int h = 0; h < Halves; ++h) {
        const __m256d delay = _mm256_load_pd(v.delay + k + 4 * h);
        auto limited = [&](__m256d x) { return _mm256_min_pd(_mm256_max_pd(x, nearest), farthest); };
        _mm256_store_pd(w.readL + k + 4 * h, limited(_mm256_add_pd(delay, toDouble(offsetL, h))));
        _mm256_store_pd(w.readR + k + 4 * h, limited(_mm256_add_pd(delay, toDouble(offsetR, h))));
    }
}

// The modulation phases move on, for the voices that play. The wobble and flutter phases
// move only while either depth is above 0: at depth 0 glideSpeeds does not read them, and
// each voice's phases start at random anyway.
template <int Slots>
[[gnu::always_inline]] inline void TimeScatterEngine::advancePhases(bool wobbles) noexcept
{
    TimeScatterVoices& v = voices;
    const VoiceControls& vc = voiceControls;
    const __m256 one = _mm256_set1_ps(1.0f);
    for (int k = 0; k < Slots; k += 8) {
        const __m256 live = _mm256_cmp_ps(_mm256_load_ps(v.active + k), _mm256_setzero_ps(), _CMP_GT_OQ);
        auto advance = [&](float* phases, float increment) {
            const __m256 phase = _mm256_load_ps(phases + k);
            const __m256 p = _mm256_add_ps(phase, _mm256_set1_ps(increment));
            const __m256 wrapped = select(_mm256_cmp_ps(p, one, _CMP_GE_OQ), _mm256_sub_ps(p, _mm256_floor_ps(p)), p);
            _mm256_store_ps(phases + k, select(live, wrapped, phase));
        };
        advance(v.speedPhase, vc.speedStep);
        advance(v.pitchPhase, vc.pitchStep);
        advance(v.offsetPhase, vc.offsetStep);
        if (wobbles) {
            advance(v.wobblePhase, vc.wobbleStep);
            advance(v.flutterPhase, vc.flutterStep);
        }
    }
}

// The reads of the first readSlots slots (a slot that does not play reads a place inside
// the history and adds nothing); while a sounding head crossfades (`fading`, one bit a
// slot), its old place too. Adds the voices' output to wetL/wetR and returns the sum of
// their amounts.
template <int Slots>
[[gnu::always_inline]] inline float TimeScatterEngine::readVoices(unsigned fading, int readSlots, float& wetL,
                                                                  float& wetR) noexcept
{
    const TimeScatterVoices& v = voices;
    VoiceWork& w = work;
    TimeScatterHistory::readManyPair(historyL, historyR, w.readL, w.readR, w.row, w.valueL, w.valueR, readSlots);
    if (fading != 0) {
        // Only the fading heads' old places, gathered into the first lanes (the lanes up to
        // the next group of four read the newest end and are not used).
        const double nearest = 2.0, farthest = static_cast<double>(historyL.size - 5);
        int n = 0;
        for (unsigned f = fading; f != 0; f &= f - 1) {
            const int k = __builtin_ctz(f);
            w.fadingSlot[n] = k;
            w.oldL[n] = std::min(std::max(v.prevDelay[k] + w.offsetL[k], nearest), farthest);
            w.oldR[n] = std::min(std::max(v.prevDelay[k] + w.offsetR[k], nearest), farthest);
            w.oldRow[n] = w.row[k];
            ++n;
        }
        // Four lanes past the last are set, whatever the count.
        const int lanes = (n + 3) & ~3;
        _mm256_storeu_pd(w.oldL + n, _mm256_set1_pd(nearest));
        _mm256_storeu_pd(w.oldR + n, _mm256_set1_pd(nearest));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w.oldRow + n), _mm_setzero_si128());
        TimeScatterHistory::readManyPair(historyL, historyR, w.oldL, w.oldR, w.oldRow, w.oldValueL, w.oldValueR,
                                         lanes);
        for (int j = 0; j < n; ++j) {
            const int k = w.fadingSlot[j];
            const float f = v.crossfade[k];
            const float blend = f * f * (3.0f - 2.0f * f);
            w.valueL[k] = w.oldValueL[j] + blend * (w.valueL[k] - w.oldValueL[j]);
            w.valueR[k] = w.oldValueR[j] + blend * (w.valueR[k] - w.oldValueR[j]);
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

// One sample of the first `Slots` voices, step by step, eight slots at a time; then the
// phases and the reads of the first readSlots.
template <int Slots>
float TimeScatterEngine::moveVoices(int cap, double lo, double hi, int readSlots, float& wetL, float& wetR) noexcept
{
    const float capSlots = static_cast<float>(cap);
    bool changed = false;
    unsigned fading = 0;
    const bool wobbles = voiceControls.wobble != 0.0f || voiceControls.flutter != 0.0f;
    for (int k = 0; k < Slots; k += 8) {
        VoiceBlock b;
        b.first = k;
        changed = fadeEnvelopes(b, capSlots) || changed;
        if (k + 8 > Slots) {   // the upper four slots of the block stand free
            gateGrains<1>(b);
            glideSpeeds(b, wobbles);
            moveHeads<1>(b, lo, hi);
            placeReads<1>(b);
        } else {
            gateGrains<2>(b);
            glideSpeeds(b, wobbles);
            moveHeads<2>(b, lo, hi);
            placeReads<2>(b);
        }
        _mm256_store_ps(work.amount + k, b.amount);
        // The sounding heads that still crossfade from their old places.
        const __m256 old = _mm256_cmp_ps(_mm256_load_ps(voices.crossfade + k), _mm256_set1_ps(1.0f), _CMP_LT_OQ);
        const __m256 sounds = _mm256_cmp_ps(b.amount, _mm256_setzero_ps(), _CMP_NEQ_OQ);
        fading |= static_cast<unsigned>(_mm256_movemask_ps(_mm256_and_ps(old, sounds))) << k;
    }
    if (changed)
        needsSpawn = true;
    advancePhases<Slots>(wobbles);
    return readVoices<Slots>(fading, readSlots, wetL, wetR);
}

}   // namespace radiruzadir::vadorudeda::vst3
