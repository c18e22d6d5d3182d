#include "dsp/DelayPitchShifter.h"

#include "dsp/DspMath.h"
#include "dsp/FastSine.h"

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

} // namespace radiruzadir::vadorudeda::vst3
