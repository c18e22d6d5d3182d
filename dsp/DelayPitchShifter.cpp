#include "dsp/DelayPitchShifter.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"
#include "dsp/DelayReadPlaces.h"
#include "dsp/LaneMath.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace radiruzadir::vadorudeda::vst3 {

namespace {
// One smoother step; false once the step no longer moves the value.
inline bool step(float& y, float target, float coef)
{
    const float next = y + (target - y) * coef;
    const bool moved = next != y;
    y = next;
    return moved;
}

// Weights of the points ym1, y0, y1, y2 as polynomials in the fraction t: the t^3, t^2,
// t and constant coefficients of the 4-point Catmull-Rom read and of the linear read.
constexpr float kCubicWeights[16] = {-0.5f, 1.5f, -1.5f, 0.5f, 1.0f, -2.5f, 2.0f, -0.5f,
                                     -0.5f, 0.0f, 0.5f,  0.0f, 0.0f, 1.0f,  0.0f, 0.0f};
constexpr float kLinearWeights[16] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// The reads at those places as DelayLine::read(ms, 1) (linear) or read(ms, 0) (cubic)
// gives them, lanes 0..3 from `low` and 4..7 from `high` (lines written in step), the
// points that lie `writtenThen` or more slots behind each read's newest sample taken as
// 0 (not written since the last clear). Lanes not `fast` read slots 0..3 and give
// nothing meaningful.
[[gnu::always_inline]] inline lanes::F8 readCheckedLanes(const float* low, const float* high, const CheckedPlaces& at,
                                                    lanes::I8 position, lanes::I8 writtenThen, std::int32_t n,
                                                    bool linear)
{
    using namespace lanes;
    alignas(32) std::int32_t first[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(first), reinterpret_cast<__m256i>((at.slot - 1) & at.fast));
    Points p = loadPoints(low, high, first);
    const auto written = [&](F8 y, int offset) {
        I8 age = position - (1 + offset) - at.slot;
        age = age < 0 ? age + n : age;
        return writtenThen > age ? y : F8{};
    };
    p = {written(p.ym1, -1), written(p.y0, 0), written(p.y1, 1), written(p.y2, 2)};
    return linear ? p.y0 + at.t * (p.y1 - p.y0) : lanes::cubic(p, at.t);
}

// The crossfade of the two taps' line reads as readChecked weighs them: tap B's term fused
// into tap A's.
[[gnu::always_inline]] inline lanes::F8 weighChecked(lanes::F8 weightA, lanes::F8 tapA, lanes::F8 weightB,
                                                     lanes::F8 tapB)
{
    using namespace lanes;
    const F8 termA = weightA * tapA;
    return reinterpret_cast<F8>(_mm256_fmadd_ps(reinterpret_cast<__m256>(weightB), reinterpret_cast<__m256>(tapB),
                                                reinterpret_cast<__m256>(termA)));
}

// placeChecked and readCheckedLanes of four reads made at one write position: lanes 0 and
// 1 on the line at `low`, 2 and 3 on the one at `high` (lines written in step). The
// line's read of each fast lane (bits of `fast`) in y.
struct CheckedFour
{
    __m128 y;
    int fast;
};

[[gnu::always_inline]] inline CheckedFour readCheckedFour(const float* low, const float* high, __m128 ms,
                                                           std::int32_t writeIndex, std::int32_t written,
                                                           std::int32_t n, double sampleRate, bool linear)
{
    using F4 = float __attribute__((vector_size(16)));
    using I4 = std::int32_t __attribute__((vector_size(16)));
    using D4 = lanes::D4;
    const double maxD = static_cast<double>(n - 4);
    const double farthest = static_cast<double>(n - 12);
    const F4 delays = reinterpret_cast<F4>(ms);
    D4 d = __builtin_convertvector(delays, D4) * sampleRate * 0.001;
    d = d < 0.0 ? D4{} : (d > maxD ? maxD + D4{} : d);
    D4 pos = static_cast<double>(writeIndex) + D4{} - 1.0 - d;
    pos = pos < 0.0 ? pos + static_cast<double>(n) : pos;
    const I4 slot = __builtin_convertvector(pos, I4);
    const F4 t = __builtin_convertvector(pos - __builtin_convertvector(slot, D4), F4);
    const I4 reach = __builtin_convertvector((d >= 2.0) & (d <= farthest), I4);
    const I4 fastLanes = reach & ((delays - delays) == F4{}) & (slot >= 1) & (slot <= n - 3);
    const int fast = _mm_movemask_ps(reinterpret_cast<__m128>(fastLanes));
    const I4 first = (slot - 1) & fastLanes;
    __m128 ym1 = _mm_loadu_ps(low + first[0]), y0 = _mm_loadu_ps(low + first[1]);
    __m128 y1 = _mm_loadu_ps(high + first[2]), y2 = _mm_loadu_ps(high + first[3]);
    _MM_TRANSPOSE4_PS(ym1, y0, y1, y2);
    // Points not written since the last clear count as 0.
    const auto kept = [&](__m128 y, int offset) {
        I4 age = writeIndex - (1 + offset) - slot;
        age = age < 0 ? age + n : age;
        return _mm_and_ps(y, reinterpret_cast<__m128>(written > age));
    };
    ym1 = kept(ym1, -1);
    y0 = kept(y0, 0);
    y1 = kept(y1, 1);
    y2 = kept(y2, 2);
    const __m128 x = reinterpret_cast<__m128>(t);
    if (linear)
        return {_mm_fmadd_ps(x, _mm_sub_ps(y1, y0), y0), fast};
    // lanes::cubic on four lanes: the half and one-and-a-half multiples rounded on their
    // own, summed, then Horner's scheme in fused steps, as the one-sample read rounds.
    __m128 halfYm1 = _mm_mul_ps(_mm_set1_ps(0.5f), ym1), halfY1 = _mm_mul_ps(_mm_set1_ps(0.5f), y1);
    __m128 halfY2 = _mm_mul_ps(_mm_set1_ps(0.5f), y2);
    __m128 threeHalvesY0 = _mm_mul_ps(_mm_set1_ps(1.5f), y0), threeHalvesY1 = _mm_mul_ps(_mm_set1_ps(1.5f), y1);
    asm("" : "+x"(halfYm1), "+x"(halfY1), "+x"(halfY2), "+x"(threeHalvesY0), "+x"(threeHalvesY1));
    const __m128 ym1Less = _mm_fnmadd_ps(_mm_set1_ps(2.5f), y0, ym1);
    const __m128 c3 = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(threeHalvesY0, halfYm1), threeHalvesY1), halfY2);
    const __m128 c2 = _mm_sub_ps(_mm_add_ps(ym1Less, _mm_add_ps(y1, y1)), halfY2);
    const __m128 c1 = _mm_sub_ps(halfY1, halfYm1);
    return {_mm_fmadd_ps(_mm_fmadd_ps(_mm_fmadd_ps(c3, x, c2), x, c1), x, y0), fast};
}
} // namespace

void DelayPitchShifter::prepare(double rate, float ms)
{
    sampleRate = rate;
    samplesPerMs = rate * 0.001;
    slowCoef = smootherCoefFromSeconds(rate, 0.020);
    ratioCoef = smootherCoefFromSeconds(rate, 0.008);
    ratioCoefAt48k = smootherCoefFromSeconds(std::min(rate, kGlideReachRateHz), 0.008);
    windowCoef = smootherCoefFromSeconds(rate, 0.014);
    const float window = std::isnan(ms) ? 8.0f : std::clamp(ms, 0.45f, 80.0f);
    windowMaxMs = window;
    windowTargetMs = window;
    line.prepare(rate, window + 4.0f);
    lastSlot = static_cast<double>(line.size() - 1);
    reset();
}

void DelayPitchShifter::reset()
{
    if (pending) {
        cents = pendingCents;
        ratioTarget = std::exp2(cents / 1200.0f);
        pending = false;
    }
    interpolation = interpolationTarget;
    ratio = ratioTarget;
    retuneGuard = 0;
    phase = 0.0f;
    dryMix = std::fabs(cents) < 0.01f ? 1.0f : 0.0f;
    windowMs = windowTargetMs;
    line.clear();
    settled = false;
}

void DelayPitchShifter::resetToZeroPitch()
{
    cents = 0.0f;
    ratioTarget = 1.0f;
    pending = false;
    reset();
}

void DelayPitchShifter::applyPitch(float c)
{
    cents = c;
    pending = false;
    ratioTarget = std::exp2(c / 1200.0f);
    retuneGuard = kRetuneGuardSamples;
    settled = false;
}

void DelayPitchShifter::setPitch(float requested)
{
    // A NaN request compares as no change and is ignored.
    const float c = std::clamp(requested, -kMaxCents, kMaxCents);
    const float delta = std::fabs(c - cents);
    if (!(delta > 0.00001f)) {
        pending = false;
        return;
    }
    if (interpolationTarget > 0.5f && retuneGuard > 0 && delta < 0.5f) {
        pendingCents = c;
        pending = true;
        return;
    }
    applyPitch(c);
}

float DelayPitchShifter::setWindow(float ms)
{
    if (!std::isnan(ms)) {
        const float target = std::max(0.45f, std::min(ms, windowMaxMs));
        if (target != windowTargetMs) {
            windowTargetMs = target;
            settled = false;
        }
    }
    return windowTargetMs;
}

// The read mode that the smoothed interpolation selects: linear above 0.9999, cubic
// below 0.0001 (or NaN), else cubic + (linear - cubic) x blend, as weight polynomials.
void DelayPitchShifter::setReadWeights(float blend)
{
    const float b = blend > 0.9999f ? 1.0f : (blend >= 0.0001f ? blend : 0.0f);
    readBlend = b;
    for (int k = 0; k < 16; ++k) {
        const float w = kCubicWeights[k] + (kLinearWeights[k] - kCubicWeights[k]) * b;
        readWeights[(k / 4) * 8 + k % 4] = w;
        readWeights[(k / 4) * 8 + k % 4 + 4] = w;
    }
}

// One step of each smoother, and the phase step and read weights they give; true while
// any of them still moves.
bool DelayPitchShifter::smooth()
{
    const float ratioNext = glideRatio(ratio, ratioTarget, ratioCoef, ratioCoefAt48k);
    bool moving = ratioNext != ratio;
    ratio = ratioNext;
    moving |= step(windowMs, windowTargetMs, windowCoef);
    const float interpolationBefore = interpolation;
    interpolation += (interpolationTarget - interpolation) * slowCoef;
    if (std::fabs(interpolationTarget - interpolation) < 0.001f)
        interpolation = interpolationTarget;
    moving |= interpolation != interpolationBefore;
    // The dry share decays geometrically towards 0 and would take seconds to stop
    // moving in single precision; within 1e-7 of its target it is there.
    const float dryTarget = std::fabs(cents) < 0.01f ? 1.0f : 0.0f;
    moving |= step(dryMix, dryTarget, slowCoef);
    if (std::fabs(dryMix - dryTarget) < 1e-7f)
        dryMix = dryTarget;

    const float windowSamples = static_cast<float>(sampleRate * windowMs * 0.001);
    phaseStep = (ratio - 1.0f) / std::max(1.0f, windowSamples);
    if (interpolation != readBlend)
        setReadWeights(interpolation);
    return moving;
}

// Shortly after a reset (the line's reads test which slots hold new samples), at the
// buffer's ends and below one sample of delay: the line's own reads.
float DelayPitchShifter::readChecked(const DelayLine& l, float delayA, float delayB, float weightA,
                                     float weightB) const
{
    return weightA * l.read(delayA, readBlend) + weightB * l.read(delayB, readBlend);
}

[[gnu::noinline]] DelayPitchShifter::CheckedPair DelayPitchShifter::readCheckedPair(const DelayPitchShifter& other,
                                                                                   __m128 delays, float weightA,
                                                                                   float weightB) const
{
    const DelayLine& a = line;
    const DelayLine& b = other.line;
    const int32_t n = a.size();
    if (n == 0 || !(readBlend == 0.0f || readBlend == 1.0f) || other.readBlend != readBlend ||
        b.sampleRate != a.sampleRate)
        return {};
    // Both taps of both lines side by side: lanes 0 and 1 on line a, 2 and 3 on line b.
    const CheckedFour r = readCheckedFour(a.buffer.data(), b.buffer.data(), _mm_movelh_ps(delays, delays),
                                          a.writeIndex, a.written, n, a.sampleRate, readBlend == 1.0f);
    if (r.fast != 0xF)
        return {};
    alignas(16) float y[4];
    _mm_store_ps(y, r.y);
    return {__builtin_fmaf(weightB, y[1], weightA * y[0]), __builtin_fmaf(weightB, y[3], weightA * y[2]),
            true};
}

[[gnu::always_inline]] inline void DelayPitchShifter::processTogether(DelayPitchShifter& left,
                                                                      DelayPitchShifter& right, float& xL, float& xR)
{
    const bool shifting = left.advance();
    right.followControl(left);
    left.line.write(std::isfinite(xL) ? xL : 0.0f);
    right.line.write(std::isfinite(xR) ? xR : 0.0f);
    if (!shifting)
        return;
    // Lines written together share one location of the taps.
    const Taps t = left.taps();
    Located at;
    const bool together = left.line.size() == right.line.size() && left.line.writeIndex == right.line.writeIndex &&
                          left.line.written == right.line.written;
    if (together && left.locate(left.line, t, at)) {
        xL = left.mix(left.readLocated(left.line, at, t), xL);
        xR = right.mix(right.readLocated(right.line, at, t), xR);
    } else if (const CheckedPair wet =
                   together ? left.readCheckedPair(right, t.delays, t.weightA, t.weightB) : CheckedPair{};
               wet.read) {
        xL = left.mix(wet.left, xL);
        xR = right.mix(wet.right, xR);
    } else {
        xL = left.mix(left.read(left.line, t), xL);
        xR = right.mix(right.read(right.line, t), xR);
    }
}

void DelayPitchShifter::processPair(DelayPitchShifter& left, DelayPitchShifter& right, float& xL, float& xR)
{
    if (!left.sameControl(right)) {
        xL = left.process(xL);
        xR = right.process(xR);
        return;
    }
    processTogether(left, right, xL, xR);
}

void DelayPitchShifter::processLinked(DelayPitchShifter& left, DelayPitchShifter& right, float& xL, float& xR)
{
    processTogether(left, right, xL, xR);
}

// Everything process reads besides the line and the input.
bool DelayPitchShifter::sameControl(const DelayPitchShifter& o) const
{
    return sampleRate == o.sampleRate && interpolationTarget == o.interpolationTarget &&
           interpolation == o.interpolation && slowCoef == o.slowCoef && dryMix == o.dryMix && ratio == o.ratio &&
           ratioCoefAt48k == o.ratioCoefAt48k &&
           windowMs == o.windowMs && ratioCoef == o.ratioCoef && windowCoef == o.windowCoef && cents == o.cents &&
           ratioTarget == o.ratioTarget && retuneGuard == o.retuneGuard && pendingCents == o.pendingCents &&
           pending == o.pending && phase == o.phase && windowTargetMs == o.windowTargetMs;
}

void DelayPitchShifter::followControl(const DelayPitchShifter& o)
{
    interpolationTarget = o.interpolationTarget;
    interpolation = o.interpolation;
    dryMix = o.dryMix;
    ratio = o.ratio;
    windowMs = o.windowMs;
    cents = o.cents;
    ratioTarget = o.ratioTarget;
    retuneGuard = o.retuneGuard;
    pendingCents = o.pendingCents;
    pending = o.pending;
    phase = o.phase;
    windowTargetMs = o.windowTargetMs;
    // The steady-state caches that go with them.
    settled = o.settled;
    phaseStep = o.phaseStep;
    if (readBlend != o.readBlend) {
        readBlend = o.readBlend;
        std::copy(std::begin(o.readWeights), std::end(o.readWeights), readWeights);
    }
}

int DelayPitchShifter::nextRetune(const float* asked, int from, int length) const
{
    using namespace lanes;
    const F8 inForce = splat(cents);
    int i = from;
    for (; i + 8 <= length; i += 8) {
        const F8 r = load(asked + i);
        const F8 c = r < -kMaxCents ? splat(-kMaxCents) : (kMaxCents < r ? splat(kMaxCents) : r);
        const int far = bits(abs(c - inForce) > 0.00001f);
        if (far != 0)
            return i + __builtin_ctz(static_cast<unsigned>(far));
    }
    for (; i < length; ++i)
        if (std::fabs(std::clamp(asked[i], -kMaxCents, kMaxCents) - cents) > 0.00001f)
            return i;
    return length;
}

void DelayPitchShifter::planEach(const float* asked, int length, Plan& plan)
{
    plan.shifting = 0;
    for (int i = 0; i < length;) {
        if (settled && !pending) {
            // Settled: until the pitch asked for moves from the one in force (setPitch
            // then retunes), only the phase moves, by its step, while the shifter is
            // heard.
            const int next = nextRetune(asked, i, length);
            const bool heard = dryMix < 0.9995f;
            float p = phase;
            for (int k = i; k < next; ++k) {
                if (heard) {
                    p += phaseStep;
                    if (p >= 1.0f)
                        p -= 1.0f;
                    else if (p < 0.0f)
                        p += 1.0f;
                }
                plan.phases[k] = p;
                plan.windows[k] = windowMs;
                plan.dries[k] = dryMix;
            }
            phase = p;
            if (heard && next > i)
                plan.shifting |= (next - i == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (next - i)) - 1) << i;
            i = next;
            if (i == length)
                break;
        }
        // One sample as setPitch and process take it.
        setPitch(asked[i]);
        if (advance())
            plan.shifting |= std::uint64_t{1} << i;
        plan.phases[i] = phase;
        plan.windows[i] = windowMs;
        plan.dries[i] = dryMix;
        ++i;
    }
}

bool DelayPitchShifter::planControls(const float* requestedCents, int count, Plan& plan)
{
    if (!plannable())
        return false;
    planEach(requestedCents, count, plan);
    planTaps(count, plan);
    return true;
}

void DelayPitchShifter::planTaps(int length, Plan& plan) const
{
    using namespace lanes;
    const int32_t n = line.size();
    // The write position and the count of written slots once sample i is written.
    const I8 ahead = I8{1, 2, 3, 4, 5, 6, 7, 8};
    plan.located = 0;
    for (int k = length; k < (length + 7) / 8 * 8; ++k)
        plan.phases[k] = plan.windows[k] = 0.0f;
    for (int i = 0; i < length; i += 8) {
        // The taps as taps() makes them.
        const F8 phaseV = load(plan.phases + i), windowV = load(plan.windows + i);
        F8 phase2 = phaseV + 0.5f;
        phase2 = phase2 >= 1.0f ? phase2 - 1.0f : phase2;
        const F8 weightA = 0.5f - 0.5f * fastCosOfPhase(phaseV);
        store(plan.weightA + i, weightA);
        store(plan.weightB + i, 1.0f - weightA);
        const F8 delayA = (1.0f - phaseV) * windowV;
        const F8 delayB = (1.0f - phase2) * windowV;
        store(plan.delayA + i, delayA);
        store(plan.delayB + i, delayB);
        // Where they read (locate): inside the full line and away from the slot about to
        // be written.
        const I8 written = splatInt(line.written) + splatInt(i) + ahead;
        I8 position = splatInt(line.writeIndex) + splatInt(i % n) + ahead;
        position = position >= n ? position - n : position;
        position = position >= n ? position - n : position;
        auto locateTap = [&](F8 delay, int32_t* slots, float* fractions) {
            auto place = [&](__m128 half) {
                return _mm256_fnmadd_pd(_mm256_cvtps_pd(half), _mm256_set1_pd(samplesPerMs), _mm256_set1_pd(lastSlot));
            };
            const __m256d low = place(_mm256_castps256_ps128(reinterpret_cast<__m256>(delay)));
            const __m256d high = place(_mm256_extractf128_ps(reinterpret_cast<__m256>(delay), 1));
            const auto fractionOf = [](__m256d p) {
                return _mm256_cvtpd_ps(_mm256_sub_pd(p, _mm256_round_pd(p, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)));
            };
            store(fractions + i, reinterpret_cast<F8>(_mm256_set_m128(fractionOf(high), fractionOf(low))));
            const I8 steps =
                reinterpret_cast<I8>(_mm256_set_m128i(_mm256_cvttpd_epi32(high), _mm256_cvttpd_epi32(low)));
            I8 slot = position + steps;
            slot = slot >= n ? slot - n : slot;
            _mm256_store_si256(reinterpret_cast<__m256i*>(slots + i), reinterpret_cast<__m256i>(slot));
            return (slot >= 1) & (slot <= n - 3) & (slot + 2 != position);
        };
        const I8 insideA = locateTap(delayA, plan.slotA, plan.fractionA);
        const I8 insideB = locateTap(delayB, plan.slotB, plan.fractionB);
        const unsigned found = static_cast<unsigned>(bits((written >= n) & insideA & insideB));
        plan.located |= static_cast<std::uint64_t>(found) << i;
    }
    if (length < 64)
        plan.located &= (std::uint64_t{1} << length) - 1;
}

void DelayPitchShifter::processRun(float* x, const float* requestedCents, int count)
{
    using namespace lanes;
    constexpr int kGroup = 8;
    constexpr int kMostPerPass = Plan::kMostSamples;
    const int32_t n = line.size();
    if (!plannable()) {
        for (int i = 0; i < count; ++i) {
            setPitch(requestedCents[i]);
            x[i] = process(x[i]);
        }
        return;
    }
    for (int start = 0; start < count; start += kMostPerPass) {
        const int length = std::min(kMostPerPass, count - start);
        float* io = x + start;
        // The controls of each sample, in turn.
        Plan plan;
        planEach(requestedCents + start, length, plan);
        const float* phases = plan.phases;
        const float* windows = plan.windows;
        const float* dries = plan.dries;
        const std::uint64_t shifting = plan.shifting;
        // The line takes each sample and the taps read it, eight samples at a time.
        const I8 ahead = I8{1, 2, 3, 4, 5, 6, 7, 8};
        const bool linear = readBlend == 1.0f;
        int i = 0;
        for (; i + kGroup <= length; i += kGroup) {
            const int heard = static_cast<int>((shifting >> i) & 0xFF);
            const F8 in = load(io + i);
            const F8 toLine = finite(in) ? in : splat(0.0f);
            if (heard == 0) {
                line.writeEight(reinterpret_cast<const float*>(&toLine));
                continue;
            }
            // The taps as taps() makes them.
            const F8 phaseV = load(phases + i), windowV = load(windows + i);
            F8 phase2 = phaseV + 0.5f;
            phase2 = phase2 >= 1.0f ? phase2 - 1.0f : phase2;
            const F8 weightA = 0.5f - 0.5f * fastCosOfPhase(phaseV);
            const F8 weightB = 1.0f - weightA;
            const F8 delayA = (1.0f - phaseV) * windowV;
            const F8 delayB = (1.0f - phase2) * windowV;
            // Where they read once each sample is written (locate): inside the full line,
            // no nearer than the newest sample and no farther than the slots written
            // after it in this group.
            I8 position = splatInt(line.writeIndex) + ahead;
            position = position >= n ? position - n : position;
            const I8 fullThen = splatInt(line.written) + ahead >= n;
            auto locateTap = [&](F8 delay, I8& slot, F8& fraction) {
                auto place = [&](__m128 half) {
                    return _mm256_fnmadd_pd(_mm256_cvtps_pd(half), _mm256_set1_pd(samplesPerMs),
                                            _mm256_set1_pd(lastSlot));
                };
                const __m256d low = place(_mm256_castps256_ps128(reinterpret_cast<__m256>(delay)));
                const __m256d high = place(_mm256_extractf128_ps(reinterpret_cast<__m256>(delay), 1));
                const auto fractionOf = [](__m256d p) {
                    return _mm256_cvtpd_ps(_mm256_sub_pd(p, _mm256_round_pd(p, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)));
                };
                fraction = reinterpret_cast<F8>(_mm256_set_m128(fractionOf(high), fractionOf(low)));
                const I8 steps =
                    reinterpret_cast<I8>(_mm256_set_m128i(_mm256_cvttpd_epi32(high), _mm256_cvttpd_epi32(low)));
                slot = position + steps;
                slot = slot >= n ? slot - n : slot;
                I8 age = position - slot;
                age = age < 0 ? age + n : age;
                return (slot >= 1) & (slot <= n - 3) & (age >= 3) & (age <= n - 10);
            };
            I8 slotA, slotB;
            F8 fractionA, fractionB;
            const I8 insideA = locateTap(delayA, slotA, fractionA);
            const I8 insideB = locateTap(delayB, slotB, fractionB);
            if (bits(fullThen & insideA & insideB) != 0xFF) {
                const I8 heardLanes = (I8{1, 2, 4, 8, 16, 32, 64, 128} & heard) != 0;
                if (line.written + kGroup < n) {
                    // The line not yet full: every heard sample reads through readChecked,
                    // side by side where each tap's read can be.
                    const CheckedPlaces atA = placeChecked(delayA, position, n, line.sampleRate);
                    const CheckedPlaces atB = placeChecked(delayB, position, n, line.sampleRate);
                    if (bits(~heardLanes | (atA.fast & atB.fast)) == 0xFF) {
                        const I8 writtenThen = splatInt(line.written) + ahead;
                        line.writeEight(reinterpret_cast<const float*>(&toLine));
                        const float* b = line.buffer.data();
                        const F8 wet = weighChecked(weightA, readCheckedLanes(b, b, atA, position, writtenThen, n, linear),
                                                    weightB, readCheckedLanes(b, b, atB, position, writtenThen, n, linear));
                        const F8 dry = load(dries + i);
                        const F8 mixed = dry <= 0.0005f ? wet : wet + (in - wet) * dry;
                        store(io + i, heardLanes ? mixed : in);
                        continue;
                    }
                }
                // Sample by sample, as process takes them.
                for (int k = i; k < i + kGroup; ++k) {
                    const float sample = io[k];
                    line.write(toLine[k - i]);
                    if ((shifting >> k) & 1u)
                        io[k] = mixAt(read(line, tapsAt(phases[k], windows[k])), sample, dries[k]);
                }
                continue;
            }
            line.writeEight(reinterpret_cast<const float*>(&toLine));
            const float* b = line.buffer.data();
            alignas(32) int32_t firstA[kGroup], firstB[kGroup];
            _mm256_store_si256(reinterpret_cast<__m256i*>(firstA), reinterpret_cast<__m256i>(slotA - 1));
            _mm256_store_si256(reinterpret_cast<__m256i*>(firstB), reinterpret_cast<__m256i>(slotB - 1));
            const Points pA = loadPoints(b, firstA), pB = loadPoints(b, firstB);
            F8 wet;
            if (linear) {
                const F8 tapA = pA.y0 + fractionA * (pA.y1 - pA.y0);
                const F8 tapB = pB.y0 + fractionB * (pB.y1 - pB.y0);
                wet = weightA * tapA + weightB * tapB;
            } else {
                // As readLocated: each point times its weight polynomial, then the Hann
                // weights, tap A's term fused into tap B's, the four terms summed in pairs.
                auto weighed = [&](int j, F8 f) {
                    const __m256 t = reinterpret_cast<__m256>(f);
                    const __m256 c0 = _mm256_set1_ps(readWeights[j]), c1 = _mm256_set1_ps(readWeights[8 + j]);
                    const __m256 c2 = _mm256_set1_ps(readWeights[16 + j]), c3 = _mm256_set1_ps(readWeights[24 + j]);
                    return _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(c0, t, c1), t, c2), t, c3);
                };
                auto term = [&](int j, F8 a, F8 bB) {
                    const __m256 productA = _mm256_mul_ps(weighed(j, fractionA), reinterpret_cast<__m256>(a));
                    const __m256 productB = _mm256_mul_ps(weighed(j, fractionB), reinterpret_cast<__m256>(bB));
                    return reinterpret_cast<F8>(_mm256_fmadd_ps(
                        productB, reinterpret_cast<__m256>(weightB), _mm256_mul_ps(productA, reinterpret_cast<__m256>(weightA))));
                };
                const F8 t0 = term(0, pA.ym1, pB.ym1), t1 = term(1, pA.y0, pB.y0);
                const F8 t2 = term(2, pA.y1, pB.y1), t3 = term(3, pA.y2, pB.y2);
                wet = (t0 + t2) + (t1 + t3);
            }
            const F8 dry = load(dries + i);
            const F8 mixed = dry <= 0.0005f ? wet : wet + (in - wet) * dry;
            const I8 heardLanes = (I8{1, 2, 4, 8, 16, 32, 64, 128} & heard) != 0;
            store(io + i, heardLanes ? mixed : in);
        }
        for (; i < length; ++i) {
            const float sample = io[i];
            line.write(std::isfinite(sample) ? sample : 0.0f);
            if ((shifting >> i) & 1u)
                io[i] = mixAt(read(line, tapsAt(phases[i], windows[i])), sample, dries[i]);
        }
    }
}

} // namespace radiruzadir::vadorudeda::vst3
