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

float DelayPitchShifter::process(float x)
{
    if (retuneGuard > 0)
        --retuneGuard;
    if (pending && (retuneGuard == 0 || interpolationTarget < 0.5f))
        applyPitch(pendingCents);

    line.write(std::isfinite(x) ? x : 0.0f);

    ratio += (ratioTarget - ratio) * ratioCoef;
    windowMs += (windowTargetMs - windowMs) * windowCoef;
    interpolation += (interpolationTarget - interpolation) * slowCoef;
    if (std::fabs(interpolationTarget - interpolation) < 0.001f)
        interpolation = interpolationTarget;
    const float dryTarget = std::fabs(cents) < 0.01f ? 1.0f : 0.0f;
    dryMix += (dryTarget - dryMix) * slowCoef;

    if (dryMix >= 0.9995f)
        return x;

    const float windowSamples = static_cast<float>(sampleRate * windowMs * 0.001);
    phase += (ratio - 1.0f) / std::max(1.0f, windowSamples);
    if (phase >= 1.0f)
        phase -= 1.0f;
    else if (phase < 0.0f)
        phase += 1.0f;
    float phase2 = phase + 0.5f;
    if (phase2 >= 1.0f)
        phase2 -= 1.0f;

    const float tapA = line.read((1.0f - phase) * windowMs, interpolation);
    const float tapB = line.read((1.0f - phase2) * windowMs, interpolation);
    const float wA = hann(phase);
    const float wB = hann(phase2);
    const float wet = (wA * tapA + wB * tapB) / std::max(wA + wB, 0.25f);

    if (dryMix <= 0.0005f)
        return wet;
    return wet + (x - wet) * dryMix;
}

} // namespace radiruzadir::vadorudeda::vst3
