#include "dsp/DelayPitchShifter.h"

#include "dsp/FastSine.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace radiruzadir::vadorudeda::vst3 {

namespace {
// Complementary smoother coefficient: y += (x - y) * coef.
float smoothingCoef(double sampleRate, double seconds)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * seconds)));
}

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
} // namespace

void DelayPitchShifter::prepare(double rate, float ms)
{
    sampleRate = rate;
    slowCoef = smoothingCoef(rate, 0.020);
    ratioCoef = smoothingCoef(rate, 0.008);
    windowCoef = smoothingCoef(rate, 0.014);
    const float window = std::isnan(ms) ? 8.0f : std::clamp(ms, 0.45f, 80.0f);
    windowMaxMs = window;
    windowTargetMs = window;
    line.prepare(rate, window + 4.0f);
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
    for (int k = 0; k < 16; ++k)
        readWeights[k] = kCubicWeights[k] + (kLinearWeights[k] - kCubicWeights[k]) * b;
}

// One step of each smoother, and the phase step and read weights they give; true while
// any of them still moves.
bool DelayPitchShifter::smooth()
{
    bool moving = step(ratio, ratioTarget, ratioCoef);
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

[[gnu::always_inline]] inline bool DelayPitchShifter::advance()
{
    if (!settled) {
        if (retuneGuard > 0)
            --retuneGuard;
        if (pending && (retuneGuard == 0 || interpolationTarget < 0.5f))
            applyPitch(pendingCents);
        const bool moving = smooth();
        settled = !moving && retuneGuard == 0 && !pending;
    }
    if (dryMix >= 0.9995f)
        return false;
    phase += phaseStep;
    if (phase >= 1.0f)
        phase -= 1.0f;
    else if (phase < 0.0f)
        phase += 1.0f;
    return true;
}

// The two Hann windows half a period apart sum to 1 (the parabolic cosine is exactly
// antisymmetric over half a period), so the crossfade needs no normalising division.
[[gnu::always_inline]] inline DelayPitchShifter::Taps DelayPitchShifter::taps() const
{
    float phase2 = phase + 0.5f;
    if (phase2 >= 1.0f)
        phase2 -= 1.0f;
    const float weightA = 0.5f - 0.5f * fastCosOfPhase(phase);
    return {(1.0f - phase) * windowMs, (1.0f - phase2) * windowMs, weightA, 1.0f - weightA};
}

[[gnu::always_inline]] inline bool DelayPitchShifter::locate(const DelayLine& l, const Taps& t, Located& at) const
{
    const int32_t n = l.size();
    if (l.written != n)
        return false;
    // writeIndex - 1 - delay in samples, kept positive and wrapped once (the delays lie
    // within the window, which the line exceeds by 4 ms).
    const __m128d delays = _mm_cvtps_pd(_mm_setr_ps(t.delayA, t.delayB, 0.0f, 0.0f));
    const __m128d pos = _mm_fnmadd_pd(delays, _mm_set1_pd(sampleRate * 0.001),
                                      _mm_set1_pd(static_cast<double>(l.writeIndex - 1 + n)));
    const __m128i index = _mm_cvttpd_epi32(pos);
    const __m128 fraction = _mm_cvtpd_ps(_mm_sub_pd(pos, _mm_cvtepi32_pd(index)));
    int32_t iA = _mm_cvtsi128_si32(index);
    int32_t iB = _mm_extract_epi32(index, 1);
    iA -= iA >= n ? n : 0;
    iB -= iB >= n ? n : 0;
    const auto inside = [&](int32_t i) {
        return static_cast<uint32_t>(i - 1) < static_cast<uint32_t>(n - 3) && i + 2 != l.writeIndex;
    };
    if (!inside(iA) || !inside(iB))
        return false;
    at = {iA, iB, _mm_cvtss_f32(fraction), _mm_cvtss_f32(_mm_movehdup_ps(fraction))};
    return true;
}

[[gnu::always_inline]] inline float DelayPitchShifter::readLocated(const DelayLine& l, const Located& at, const Taps& t) const
{
    const float* b = l.buffer.data();
    if (readBlend == 1.0f) {
        const float tapA = b[at.iA] + at.tA * (b[at.iA + 1] - b[at.iA]);
        const float tapB = b[at.iB] + at.tB * (b[at.iB + 1] - b[at.iB]);
        return t.weightA * tapA + t.weightB * tapB;
    }
    // The point weights as polynomials in each tap's fraction, times the points, then
    // the Hann weights, summed over the eight points.
    const __m128 tA = _mm_set1_ps(at.tA);
    const __m128 tB = _mm_set1_ps(at.tB);
    const __m128 c0 = _mm_loadu_ps(readWeights), c1 = _mm_loadu_ps(readWeights + 4);
    const __m128 c2 = _mm_loadu_ps(readWeights + 8), c3 = _mm_loadu_ps(readWeights + 12);
    const __m128 pointsA = _mm_fmadd_ps(_mm_fmadd_ps(_mm_fmadd_ps(c0, tA, c1), tA, c2), tA, c3);
    const __m128 pointsB = _mm_fmadd_ps(_mm_fmadd_ps(_mm_fmadd_ps(c0, tB, c1), tB, c2), tB, c3);
    const __m128 termsA = _mm_mul_ps(_mm_mul_ps(pointsA, _mm_loadu_ps(b + at.iA - 1)), _mm_set1_ps(t.weightA));
    const __m128 terms =
        _mm_fmadd_ps(_mm_mul_ps(pointsB, _mm_loadu_ps(b + at.iB - 1)), _mm_set1_ps(t.weightB), termsA);
    __m128 sum = _mm_add_ps(terms, _mm_movehl_ps(terms, terms));
    sum = _mm_add_ss(sum, _mm_movehdup_ps(sum));
    return _mm_cvtss_f32(sum);
}

// Shortly after a reset (the line's reads test which slots hold new samples), at the
// buffer's ends and below one sample of delay: the line's own reads.
float DelayPitchShifter::readChecked(const DelayLine& l, const Taps& t) const
{
    return t.weightA * l.read(t.delayA, readBlend) + t.weightB * l.read(t.delayB, readBlend);
}

[[gnu::always_inline]] inline float DelayPitchShifter::read(const DelayLine& l, const Taps& t) const
{
    Located at;
    return locate(l, t, at) ? readLocated(l, at, t) : readChecked(l, t);
}

[[gnu::always_inline]] inline float DelayPitchShifter::mix(float wet, float x) const
{
    if (dryMix <= 0.0005f)
        return wet;
    return wet + (x - wet) * dryMix;
}

float DelayPitchShifter::process(float x)
{
    const bool shifting = advance();
    line.write(std::isfinite(x) ? x : 0.0f);
    if (!shifting)
        return x;
    return mix(read(line, taps()), x);
}

void DelayPitchShifter::processPair(DelayPitchShifter& left, DelayPitchShifter& right, float& xL, float& xR)
{
    if (!left.sameControl(right)) {
        xL = left.process(xL);
        xR = right.process(xR);
        return;
    }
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
    } else {
        xL = left.mix(left.read(left.line, t), xL);
        xR = right.mix(right.read(right.line, t), xR);
    }
}

// Everything process reads besides the line and the input.
bool DelayPitchShifter::sameControl(const DelayPitchShifter& o) const
{
    return sampleRate == o.sampleRate && interpolationTarget == o.interpolationTarget &&
           interpolation == o.interpolation && slowCoef == o.slowCoef && dryMix == o.dryMix && ratio == o.ratio &&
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

} // namespace radiruzadir::vadorudeda::vst3
