#include "TimeSketcherEngine.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"
#include "dsp/FastMath.h"
#include "dsp/Float8.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

// x limited to lo..hi; NaN gives lo.
inline float limit(float x, float lo, float hi) noexcept { return x >= lo ? (x <= hi ? x : hi) : lo; }

// std::lround of an x of 0 or more (not NaN), without the library call: its whole part,
// one up from a fraction of a half.
inline int roundNonNegative(float x) noexcept
{
    const int whole = static_cast<int>(x);
    return x - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole;
}

inline void glide(float& value, float target, float fraction) noexcept { value += (target - value) * fraction; }

// min(max(x, lo), hi): the form the grain loops are vectorised with (x is never NaN there).
inline float bound(float x, float lo, float hi) noexcept { return std::min(std::max(x, lo), hi); }

}   // namespace

void TimeSketcherEngine::prepare(double rate, float ms)
{
    sampleRate = std::max(rate, 8000.0);
    historyMs = ms;
    levelAttackCoef = smootherCoefFromSeconds(sampleRate, 0.006);
    levelReleaseCoef = smootherCoefFromSeconds(sampleRate, 0.11);
    onsetPole = smootherPoleFromSeconds(sampleRate, 0.085);
    historyL.prepare(sampleRate, historyMs);
    historyR.prepare(sampleRate, historyMs);
    shifterL.prepare(sampleRate, kShifterWindowMs);
    shifterR.prepare(sampleRate, kShifterWindowMs);
    readsFarFromNewest = kNearestReadMs * (1.0f - kStretchDepth) * 0.001 * sampleRate >= 3.0;
    // 1 + 0.018 i in one rounding, as a multiply-add gives it.
    for (int i = 0; i < kLanes; ++i)
        laneRate[i] = std::fma(0.018f, static_cast<float>(i), 1.0f);
    reset();
}

void TimeSketcherEngine::reset() noexcept
{
    historyL.clear();
    historyR.clear();
    shifterL.resetToZeroPitch();
    shifterR.resetToZeroPitch();
    rng.state = kSeed;
    for (int i = 0; i < kMaxGrains; ++i) {
        grainPhase[i] = static_cast<float>(i) / kMaxGrains;
        jitterPosition[i] = jitterSize[i] = jitterPitch[i] = grainGate[i] = grainCentre[i] = 0.0f;
    }
    shape.valid = 0;
    freezeFlag = false;
    lastInL = lastInR = 0.0f;
    sizeMs = 55.0f;
    position = 0.2f;
    direction = 0.0f;
    cents = 0.0f;
    attackMs = 8.0f;
    hold = 0.45f;
    decay = 0.55f;
    scatter = 0.18f;
    randomness = 0.0f;
    spread = 0.75f;
    levelEnvelope = 0.0f;
    onsetHold = 0.0f;
    pulsePhase = 0.0f;
}

float TimeSketcherEngine::shifterWindowMs(float semitones, bool lowLatency) noexcept
{
    const float semis = std::fabs(semitones);
    if (semis <= 1.5f)
        return lowLatency ? std::min(0.55f * semis, 4.0f) + 3.0f : 14.0f;
    return std::clamp(0.5f * semis + 12.0f, 13.0f, 24.0f);
}

void TimeSketcherEngine::process(float inL, float inR, float sizeArg, float density, float attackArg, float holdArg,
                                 float decayArg, float positionArg, float scatterArg, float randomnessArg,
                                 float pitchSemitones, float directionArg, float spreadArg, float inputLevel,
                                 float onset, float follow, float pulseDepth, float pulseRateHz, float pitchBlend,
                                 std::int32_t grainCount, bool freeze, bool lowLatency, bool longHistory,
                                 float* outL, float* outR) noexcept
{
    const float fs = static_cast<float>(sampleRate);

    // Controls.
    density = clamp01(density);
    follow = clamp01(follow);
    pulseDepth = clamp01(pulseDepth);
    pitchBlend = clamp01(pitchBlend);
    pulseRateHz = limit(pulseRateHz, 1.0f, 240.0f);
    const int count = std::clamp(grainCount, 1, kMaxGrains);
    const float level = clamp01(3.2f * clamp01(inputLevel));
    glide(levelEnvelope, level, levelEnvelope < level ? levelAttackCoef : levelReleaseCoef);
    onsetHold = std::max(onsetHold * onsetPole, clamp01(onset));
    const float size = limit(sizeArg, 2.0f, 6000.0f);
    glide(sizeMs, size, 0.0018f);
    glide(position, clamp01(positionArg), 0.0018f);
    glide(direction, limit(directionArg, -1.0f, 1.0f), 0.0018f);
    glide(attackMs, limit(attackArg, 0.1f, std::min(0.9f * size, 500.0f)), 0.0022f);
    glide(hold, clamp01(holdArg), 0.002f);
    glide(decay, clamp01(decayArg), 0.002f);
    glide(scatter, clamp01(scatterArg), 0.0016f);
    glide(randomness, clamp01(randomnessArg), 0.0014f);
    glide(spread, clamp01(spreadArg), 0.0018f);
    glide(cents, 100.0f * limit(pitchSemitones, -36.0f, 36.0f), 0.0014f);

    // History (frozen: the grains keep re-reading the past).
    freezeFlag = freeze;
    if (!freeze) {
        lastInL = finiteOr(inL, 0.0f);
        lastInR = finiteOr(inR, 0.0f);
        historyL.write(lastInL);
        historyR.write(lastInR);
    }

    // How many grains play.
    const float active = clamp01((0.38f * levelEnvelope + 0.62f) * density + 0.1f * onsetHold * follow);
    const int playing = std::clamp(roundNonNegative(active * static_cast<float>(count - 1)) + 1, 1, count);

    // Read centre; a strong onset pulls the grains toward the recent past. Each grain
    // takes the centre when it starts or restarts and keeps it while it sounds.
    const float span = longHistory ? 11000.0f : 8000.0f;
    const float base = std::max(span - 1.2f * sizeMs, 1.0f) * position + 0.25f;
    const float pull = limit(follow * onsetHold * 0.82f, 0.0f, 0.82f);
    const float centre = base + (std::max(0.32f * sizeMs, 0.25f) - base) * pull;

    // The pitch shifters' controls, the pulse and the input-level dynamics come before the
    // grains, which do not need them: their long chains of dependent steps then run beside
    // the grains' work instead of after it.
    const float semis = std::fabs(cents) * 0.01f;
    const float windowMs = shifterWindowMs(semis, lowLatency);
    // The right shifter runs on the left's controls (processLinked).
    shifterL.setWindow(windowMs);
    shifterL.setPitch(cents);
    const float mix = std::clamp(semis / 18.0f + 0.22f, 0.22f, 1.0f) * 0.45f * pitchBlend;
    pulsePhase += pulseRateHz / fs;
    pulsePhase -= std::floor(pulsePhase);
    const float u = 0.5f - 0.5f * fastCos(pulsePhase);
    const float pulse = pulseDepth > 0.0f
                            ? 1.0f + (powUnit(std::max(u, 0.0f), 18.0f * pulseDepth + 1.0f) - 1.0f) *
                                         clamp01(1.16f * pulseDepth)
                            : 1.0f;
    const float dyn = 1.0f + (0.78f * levelEnvelope + 0.22f - 1.0f) * follow;

    // The grains.
    float accL = 0.0f, accR = 0.0f;
    const float energy = processGrains(count, playing, density, centre, span, accL, accR);

    // Energy normalisation.
    const float g = energy > 0.000001f ? 1.0f / std::sqrt(std::max(energy, 1.0f)) : 0.0f;
    float wetL = g * accL, wetR = g * accR;

    // Pitch, blended with the unshifted grains; then the pulse and the dynamics.
    float pL = wetL, pR = wetR;
    DelayPitchShifter::processLinked(shifterL, shifterR, pL, pR);
    const float yL = (1.0f - mix) * pL + mix * wetL;
    const float yR = (1.0f - mix) * pR + mix * wetR;
    *outL = yL * dyn * pulse;
    *outR = yR * dyn * pulse;
}

namespace {

// Bit i set where x[i] is not 0, for the first `lanes` lanes (a multiple of 8).
inline std::uint64_t nonZeroLanes(const float* x, int lanes) noexcept
{
    std::uint64_t bits = 0;
    for (int j = 0; j < lanes; j += 8) {
        const __m256 v = _mm256_load_ps(x + j);
        const int m = _mm256_movemask_ps(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_NEQ_UQ));
        bits |= static_cast<std::uint64_t>(static_cast<unsigned>(m)) << j;
    }
    return bits;
}

}   // namespace

// What depends only on the grain count and the spread: the grains' places in the spread,
// -1..1, and from them their stereo offsets, pans and alternating directions. Grains
// beyond the count that still fade out keep the outermost place, so that their reads stay
// inside the history and their pan does not wrap.
void TimeSketcherEngine::placeGrains(int count) noexcept
{
    if (count == place.count && spread == place.spread)
        return;
    place.count = count;
    place.spread = spread;
    const float step = count > 1 ? 2.0f / static_cast<float>(count - 1) : 0.0f;
    const float first = count > 1 ? -1.0f : 0.0f;
    const float last = static_cast<float>(count - 1);
    const float shared = spread * 0.70710678f;   // each read's share of the mono sum, panned
    const float own = 1.0f - spread;
    for (int i = 0; i < kLanes; ++i) {
        const float p = std::min(static_cast<float>(i), last) * step + first;
        const float sp = p * spread;
        place.alternation[i] = (0.32f * std::fabs(p) + 0.18f) * ((i & 1) != 0 ? 1.0f : -1.0f);
        place.stretchL[i] = 1.0f + kStretchDepth * sp;
        place.stretchR[i] = 1.0f - kStretchDepth * sp;
        const float angle = (sp + 1.0f) * 0.125f;
        place.toLeft[i] = shared * fastCos(angle);
        place.toRight[i] = shared * fastSin(angle);
        place.ownLeft[i] = own + place.toLeft[i];
        place.ownRight[i] = own + place.toRight[i];
    }
}

// The grains are computed in plain loops that the compiler vectorises, eight lanes at a
// time, over the lanes up to the last grain that plays or fades; only the restarts
// (random draws in grain order) run grain by grain. Lanes beyond the last live grain
// only let their gates decay.
// Gates. A grain that starts starts at its even share of the cycle. Eight lanes past the
// grains that play whose gates have closed to 0 stay as they are: not live. Returns the
// live lanes (bit i for lane i).
[[gnu::always_inline]] inline std::uint64_t TimeSketcherEngine::openGates(int playing, float centre) noexcept
{
    GrainWork& w = work;
    const float playingLanes = static_cast<float>(playing);
    const float startStep = playing > 1 ? 1.0f / playingLanes : 0.0f;
    const __m256 one = _mm256_set1_ps(1.0f);
    for (int j = 0; j < kLanes; j += 8) {
        if (j >= playing && nonZeroLanes(grainGate + j, 8) == 0) {
            _mm256_store_ps(w.live + j, _mm256_setzero_ps());
            continue;
        }
        if (j + 8 <= playing) {
            // Eight grains that play: none starts unless its gate has closed; the gates
            // rise toward 1 and the grains are live.
            const __m256 previous = _mm256_load_ps(grainGate + j);
            if (_mm256_movemask_ps(_mm256_cmp_ps(previous, _mm256_set1_ps(0.000001f), _CMP_LT_OQ)) == 0) {
                _mm256_store_ps(grainGate + j,
                                _mm256_fmadd_ps(_mm256_sub_ps(one, previous), _mm256_set1_ps(0.0028f), previous));
                _mm256_store_ps(w.live + j, one);
                continue;
            }
        }
        for (int i = j; i < j + 8; ++i) {
            const float lane = static_cast<float>(i);
            const float on = lane < playingLanes ? 1.0f : 0.0f;
            const float previousGate = grainGate[i];
            const float starts = previousGate < 0.000001f ? on : 0.0f;
            const float gate = previousGate + (on - previousGate) * 0.0028f;
            grainPhase[i] = starts > 0.0f ? lane * startStep : grainPhase[i];
            grainCentre[i] = starts > 0.0f ? centre : grainCentre[i];
            grainGate[i] = gate;
            w.live[i] = std::max(on, gate >= 0.00001f ? 1.0f : 0.0f);
        }
    }
    return nonZeroLanes(w.live, kLanes);
}

// What a grain's length gives, worked out again for the grains that restarted (and drew
// a new length) and for all when a control it follows moved.
void TimeSketcherEngine::shapeGrains(int lanes, float span) noexcept
{
    const ShapeControls controls{sizeMs, randomness, attackMs, hold, span};
    if (!(controls == shape.controls)) {
        shape.controls = controls;
        shape.valid = 0;
    }
    const std::uint64_t stale = ~shape.valid;
    if ((stale & ((std::uint64_t{1} << lanes) - 1)) == 0)
        return;
    const float msPerSample = 1000.0f / static_cast<float>(sampleRate);
    const float rangeFactor = 4.0f * randomness + 4.0f;
    const float rangeLimit = (0.28f * randomness + 0.32f) * span;
    const float releaseStart = 0.58f * hold + 0.05f;
    const __m256 one = _mm256_set1_ps(1.0f);
    // min(max(x, lo), hi), as bound() gives it.
    auto limited = [](__m256 x, __m256 lo, __m256 hi) { return _mm256_min_ps(hi, _mm256_max_ps(lo, x)); };
    for (int j = 0; j < lanes; j += 8) {
        if (((stale >> j) & 0xFFu) == 0)
            continue;
        alignas(32) float perMs[8];
        for (int i = j; i < j + 8; ++i) {
            const float grainMs = bound((1.0f + 0.55f * jitterSize[i] * randomness) * sizeMs, 2.0f, 6000.0f);
            perMs[i - j] = 1.0f / grainMs;
            shape.grainMs[i] = grainMs;
            // 1 / max(fs x grainMs / 1000, 8): the phase step per sample of rate 1.
            shape.perSample[i] = std::min(perMs[i - j] * msPerSample, 0.125f);
            shape.range[i] = std::min(std::max(18.0f, rangeFactor * grainMs), rangeLimit);
        }
        const __m256 attackFraction = limited(_mm256_mul_ps(_mm256_set1_ps(attackMs), _mm256_load_ps(perMs)),
                                              _mm256_set1_ps(0.0005f), _mm256_set1_ps(0.48f));
        // max(min(releaseStart + attackFraction, 0.92), attackFraction + 0.01)
        const __m256 rs =
            _mm256_max_ps(_mm256_add_ps(attackFraction, _mm256_set1_ps(0.01f)),
                          _mm256_min_ps(_mm256_set1_ps(0.92f), _mm256_add_ps(_mm256_set1_ps(releaseStart), attackFraction)));
        _mm256_store_ps(shape.attackFraction + j, attackFraction);
        _mm256_store_ps(shape.releaseStart + j, rs);
        _mm256_store_ps(shape.releaseSpan + j, _mm256_max_ps(_mm256_set1_ps(0.01f), _mm256_sub_ps(one, rs)));
        shape.valid |= std::uint64_t{0xFF} << j;
    }
}

// Phases; a grain that restarts draws new offsets, in grain order (its shape follows them
// from the next sample on). Returns the grains that restarted.
[[gnu::always_inline]] inline std::uint64_t TimeSketcherEngine::advancePhases(int lanes, float density,
                                                                              float centre) noexcept
{
    GrainWork& w = work;
    const float phaseRate = 0.75f * std::fabs(direction) + 0.72f + 0.24f * density;
    // next = phase + phaseRate x perSample x laneRate; a live grain at 1 or beyond wraps
    // by 1 and takes the centre.
    const __m256 rate = _mm256_set1_ps(phaseRate), one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    std::uint64_t restarts = 0;
    for (int j = 0; j < lanes; j += 8) {
        const __m256 live = _mm256_load_ps(w.live + j);
        const __m256 phase = _mm256_load_ps(grainPhase + j);
        const __m256 next = _mm256_fmadd_ps(_mm256_mul_ps(rate, _mm256_load_ps(shape.perSample + j)),
                                            _mm256_load_ps(laneRate + j), phase);
        const __m256 wraps = _mm256_and_ps(_mm256_cmp_ps(next, one, _CMP_GE_OQ), live);
        _mm256_store_ps(grainPhase + j,
                        _mm256_blendv_ps(phase, _mm256_sub_ps(next, wraps), _mm256_cmp_ps(live, zero, _CMP_GT_OQ)));
        const __m256 restarting = _mm256_cmp_ps(wraps, zero, _CMP_GT_OQ);
        const int wrapped = _mm256_movemask_ps(restarting);
        if (wrapped != 0) {
            _mm256_store_ps(grainCentre + j,
                            _mm256_blendv_ps(_mm256_load_ps(grainCentre + j), _mm256_set1_ps(centre), restarting));
            restarts |= static_cast<std::uint64_t>(static_cast<unsigned>(wrapped)) << j;
        }
    }
    for (std::uint64_t wrapped = restarts; wrapped != 0; wrapped &= wrapped - 1) {
        const int i = __builtin_ctzll(wrapped);
        jitterPosition[i] = rng.nextFloat();
        jitterSize[i] = rng.nextFloat();
        jitterPitch[i] = rng.nextFloat();
    }
    return restarts;
}

// Envelope: Hann window, attack ramp and a release curve set by the decay (the release
// kept apart for the placement). Returns the gates' energy.
[[gnu::always_inline]] inline float TimeSketcherEngine::shapeEnvelopes(int lanes) noexcept
{
    GrainWork& w = work;
    const float k = bound(0.92f * decay + 0.08f, 0.08f, 1.0f);
    const float releaseCurve = (1.0f - k) * 2.65f + 0.35f;
    for (int i = 0; i < lanes; ++i)
        w.envelope[i] = 0.5f - 0.5f * fastCos(grainPhase[i]);   // the window
    // The attack ramp and the release curve, and the gates' energy. Written out, as the
    // compiler would not turn the ramps' limits into single minimum and maximum steps. The
    // ramps need no test of where the phase stands: past the attack its ramp is limited
    // to 1, and before the release starts its base is limited to 1 too.
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    // min(max(x, lo), hi), as bound() gives it.
    auto limited = [](__m256 x, __m256 lo, __m256 hi) { return _mm256_min_ps(hi, _mm256_max_ps(lo, x)); };
    Float8 energy = Float8::all(0.0f);
    for (int j = 0; j < lanes; j += 8) {
        const __m256 phase = _mm256_load_ps(grainPhase + j);
        const __m256 attack = limited(_mm256_div_ps(phase, _mm256_load_ps(shape.attackFraction + j)), zero, one);
        const __m256 rs = _mm256_load_ps(shape.releaseStart + j);
        const __m256 release = _mm256_sub_ps(
            one, limited(_mm256_div_ps(_mm256_sub_ps(phase, rs), _mm256_load_ps(shape.releaseSpan + j)), zero, one));
        _mm256_store_ps(w.release + j, powUnit(release, _mm256_set1_ps(releaseCurve)));
        const __m256 gate = _mm256_load_ps(grainGate + j);
        const __m256 gated = _mm256_mul_ps(_mm256_load_ps(w.live + j), gate);
        energy = fma(Float8{gated}, Float8{gate}, energy);
        _mm256_store_ps(w.envelope + j, _mm256_mul_ps(_mm256_mul_ps(gated, attack), _mm256_load_ps(w.envelope + j)));
    }
    return energy.sum();
}

// Placement: the read point's sweep (a positive direction shortens the delay during the
// grain: it plays faster than the recording), the read delay and the pan. A lane that
// does not sound gets gains of 0 and reads a delay inside the history of `span` ms.
[[gnu::always_inline]] inline void TimeSketcherEngine::placeReads(int count, int lanes, float span) noexcept
{
    GrainWork& w = work;
    placeGrains(count);
    const float pitchJitter = randomness * (0.28f * randomness + 0.22f);
    const float sweepBase = 2.0f + 1.2f * randomness;
    const float positionScale = 0.35f * scatter + 0.65f * randomness;
    const float maxDelay = std::max(span - 0.25f, 0.25f);
    for (int i = 0; i < lanes; ++i) {
        const float phase = grainPhase[i];
        const float env = w.envelope[i] * w.release[i];
        const float grainMs = shape.grainMs[i];
        const float dir =
            bound(place.alternation[i] * randomness + direction + jitterPitch[i] * pitchJitter, -1.0f, 1.0f);
        const float m = std::fabs(dir);
        const float sweepSpan = (2.6f * m + sweepBase) * grainMs * m;
        const float sweep =
            dir > 0.015f ? (0.5f - phase) * sweepSpan : (dir < -0.015f ? (phase - 0.5f) * sweepSpan : 0.0f);
        const float range = shape.range[i];
        const float delay =
            bound(positionScale * jitterPosition[i] * range + sweep + grainCentre[i], kNearestReadMs, maxDelay);
        w.delayL[i] = place.stretchL[i] * delay;
        w.delayR[i] = place.stretchR[i] * delay;
        w.gainLL[i] = env * place.ownLeft[i];
        w.gainLR[i] = env * place.toLeft[i];
        w.gainRR[i] = env * place.ownRight[i];
        w.gainRL[i] = env * place.toRight[i];
    }
}

// The reads, eight at a time (the lanes up to readLanes, a multiple of 4: those past it
// have gains of 0), weighted into the sum of the first `lanes` lanes.
[[gnu::always_inline]] inline void TimeSketcherEngine::readGrains(int lanes, int readLanes, float& accL,
                                                                  float& accR) noexcept
{
    GrainWork& w = work;
    DelayLine::readCubicManyPair(historyL, historyR, w.delayL, w.delayR, w.readL, w.readR, readLanes,
                                 readsFarFromNewest);
    Float8 sumL = Float8::all(0.0f), sumR = Float8::all(0.0f);
    for (int j = 0; j < lanes; j += 8) {
        const Float8 gL = Float8::load(w.readL + j), gR = Float8::load(w.readR + j);
        sumL = fma(gL, Float8::load(w.gainLL + j), fma(gR, Float8::load(w.gainLR + j), sumL));
        sumR = fma(gR, Float8::load(w.gainRR + j), fma(gL, Float8::load(w.gainRL + j), sumR));
    }
    accL += sumL.sum();
    accR += sumR.sum();
}

float TimeSketcherEngine::processGrains(int count, int playing, float density, float centre, float span,
                                        float& accL, float& accR) noexcept
{
    const std::uint64_t live = openGates(playing, centre);
    if (live == 0)
        return 0.0f;
    const int last = 64 - __builtin_clzll(live);   // past the last live lane
    const int lanes = (last + 7) & ~7;
    shapeGrains(lanes, span);
    const std::uint64_t restarts = advancePhases(lanes, density, centre);
    const float energy = shapeEnvelopes(lanes);
    shape.valid &= ~restarts;
    placeReads(count, lanes, span);
    readGrains(lanes, (last + 3) & ~3, accL, accR);
    return energy;
}

}   // namespace radiruzadir::vadorudeda::vst3
