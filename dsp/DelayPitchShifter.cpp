#include "dsp/DelayPitchShifter.h"

#include "dsp/FastSine.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {
// Complementary smoother coefficient: y += (x - y) * coef.
float smoothingCoef(double sampleRate, double seconds)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * seconds)));
}

float hann(float p) { return 0.5f - 0.5f * fastCos(p); }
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
}

void DelayPitchShifter::applyPitch(float c)
{
    cents = c;
    pending = false;
    ratioTarget = std::exp2(c / 1200.0f);
    retuneGuard = kRetuneGuardSamples;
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
    if (!std::isnan(ms))
        windowTargetMs = std::max(0.45f, std::min(ms, windowMaxMs));
    return windowTargetMs;
}

DelayPitchShifter::Taps DelayPitchShifter::advance()
{
    if (retuneGuard > 0)
        --retuneGuard;
    if (pending && (retuneGuard == 0 || interpolationTarget < 0.5f))
        applyPitch(pendingCents);

    ratio += (ratioTarget - ratio) * ratioCoef;
    windowMs += (windowTargetMs - windowMs) * windowCoef;
    interpolation += (interpolationTarget - interpolation) * slowCoef;
    if (std::fabs(interpolationTarget - interpolation) < 0.001f)
        interpolation = interpolationTarget;
    const float dryTarget = std::fabs(cents) < 0.01f ? 1.0f : 0.0f;
    dryMix += (dryTarget - dryMix) * slowCoef;

    Taps taps;
    if (dryMix >= 0.9995f)
        return taps;

    const float windowSamples = static_cast<float>(sampleRate * windowMs * 0.001);
    phase += (ratio - 1.0f) / std::max(1.0f, windowSamples);
    if (phase >= 1.0f)
        phase -= 1.0f;
    else if (phase < 0.0f)
        phase += 1.0f;
    float phase2 = phase + 0.5f;
    if (phase2 >= 1.0f)
        phase2 -= 1.0f;

    taps.passThrough = false;
    taps.delayA = (1.0f - phase) * windowSamples;
    taps.delayB = (1.0f - phase2) * windowSamples;
    // The two Hann windows half a period apart sum to 1 (the parabolic cosine is exactly
    // antisymmetric over half a period), so the crossfade needs no normalising division.
    taps.weightA = hann(phase);
    taps.weightB = 1.0f - taps.weightA;
    return taps;
}

float DelayPitchShifter::mix(const Taps& taps, float x, float tapA, float tapB) const
{
    const float wet = taps.weightA * tapA + taps.weightB * tapB;
    if (dryMix <= 0.0005f)
        return wet;
    return wet + (x - wet) * dryMix;
}

float DelayPitchShifter::process(float x)
{
    const Taps taps = advance();
    line.write(std::isfinite(x) ? x : 0.0f);
    if (taps.passThrough)
        return x;
    return mix(taps, x, line.readSamples(taps.delayA, interpolation), line.readSamples(taps.delayB, interpolation));
}

void DelayPitchShifter::processPair(DelayPitchShifter& left, DelayPitchShifter& right, float& xL, float& xR)
{
    if (!left.sameControl(right)) {
        xL = left.process(xL);
        xR = right.process(xR);
        return;
    }
    const Taps taps = left.advance();
    right.followControl(left);
    left.line.write(std::isfinite(xL) ? xL : 0.0f);
    right.line.write(std::isfinite(xR) ? xR : 0.0f);
    if (taps.passThrough)
        return;
    float aL, aR, bL, bR;
    DelayLine::readPairSamples(left.line, right.line, taps.delayA, left.interpolation, aL, aR);
    DelayLine::readPairSamples(left.line, right.line, taps.delayB, left.interpolation, bL, bR);
    xL = left.mix(taps, xL, aL, bL);
    xR = right.mix(taps, xR, aR, bR);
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
}

} // namespace radiruzadir::vadorudeda::vst3
