#include "dsp/reverb/FinishReverb.h"

#include "dsp/DspMath.h"
#include "dsp/Float8.h"
#include "dsp/reverb/TailFloor.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr float kFdnLengths[FinishReverb::kLines] = {43.1f, 53.3f, 61.7f, 71.9f, 83.9f, 97.1f, 109.7f, 127.3f};

// Line i's delay (ms) at a size (0..1) and algorithm (1..6).
float lineDelayMs(int i, float size, std::int32_t algorithm)
{
    const FinishReverbAlgorithm& a = kFinishReverbAlgorithms[algorithm - 1];
    const float detune = 0.014f * static_cast<float>((5 * i + 3 * algorithm) % 7 - 3);
    return (1.0f + detune) * (2.25f * size + 0.72f) * a.sizeScale * kFdnLengths[i];
}

// Within these of their settings the modulation depth (ms) and damping coefficient rest
// on them.
constexpr float kSettleMs = 1e-6f;
constexpr float kSettleCoef = 1e-7f;

// A new size that moves a line's delay by more than this share of it is crossfaded to,
// as a new algorithm is; smaller moves (an automated size, block by block) glide.
constexpr float kSizeJumpShare = 0.06f;
constexpr float kLfoHz[FinishReverb::kLines] = {0.035f, 0.046f, 0.057f, 0.068f, 0.079f, 0.09f, 0.101f, 0.112f};
constexpr float kButterworthQ = 0.70710677f;
constexpr float kLnThousandth = -6.9077553f;   // 0.001^x = exp(x ln 0.001)
// How fast the read mode glides between cubic and linear reads, per sample at 48 kHz.
constexpr float kInterpolationGlide = 0.001f;
// The samples processSettled takes at most at once.
constexpr int kSettledRun = 32;

void copyCoefficients(const Biquad& from, Biquad& to)
{
    to.b0 = from.b0;
    to.b1 = from.b1;
    to.b2 = from.b2;
    to.a1 = from.a1;
    to.a2 = from.a2;
}

bool sameCoefficients(const Biquad& x, const Biquad& y)
{
    return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}

// The coefficients `weight` of the way from `from` to `to`.
void blendCoefficients(const Biquad& from, const Biquad& to, float weight, Biquad& out)
{
    out.b0 = crossfaded(from.b0, to.b0, weight);
    out.b1 = crossfaded(from.b1, to.b1, weight);
    out.b2 = crossfaded(from.b2, to.b2, weight);
    out.a1 = crossfaded(from.a1, to.a1, weight);
    out.a2 = crossfaded(from.a2, to.a2, weight);
}

static_assert(250.0f * 1.006f < FinishReverb::kPreDelayLineMs, "the pre-delay lines must hold the longest pre-delay");

}   // namespace

float FinishReverb::decaySeconds(float size, std::int32_t algorithmNumber)
{
    const FinishReverbAlgorithm& a = kFinishReverbAlgorithms[std::clamp(algorithmNumber, 1, 6) - 1];
    return std::pow(clamp01(size), a.sizeExponent) * a.decaySeconds + a.decayOffsetSeconds;
}

void FinishReverb::prepare(double rate)
{
    sampleRate = rate;
    interpolationGlide = coefAt48kFor(kInterpolationGlide, rate);
    configValid = false;
    tapsValid = false;
    smoothCoef = static_cast<float>(1.0 - std::exp(-1.0 / (0.015 * rate)));
    for (int i = 0; i < kLines; ++i)
        lfoIncrement[i] = static_cast<float>(kLfoHz[i] / rate);
    preDelayL.prepare(rate, kPreDelayLineMs);
    preDelayR.prepare(rate, kPreDelayLineMs);
    lines.prepare(rate, kLineMs);
    for (LoudSegments& l : loudPreDelay)
        l.prepare(preDelayL.size(), kTailFloor);
    for (LoudSegments& l : loudLines)
        l.prepare(lines.lineSize, kTailFloor);
    for (int i = 0; i < kLines; ++i) {
        const float p = 0.131f * static_cast<float>(i) + 0.071f;
        phase[i] = p - std::floor(p);
    }
    for (DcBlocker* b : {&dcBlockL, &dcBlockR, &dcBlockL2, &dcBlockR2})
        b->prepare(rate, kDcCornerHz);
    bandLimitDesigns = rate > 48000.0 ? &lowPassAsAt48kHz(rate, kButterworthQ) : nullptr;
    designLowPassAsAt48kHz(bandLimitL, bandLimitWarpL, rate, 16000.0f, kButterworthQ);
    copyCoefficients(bandLimitL, bandLimitR);
    copyCoefficients(bandLimitWarpL, bandLimitWarpR);
    bandLimitWarped = !(bandLimitWarpL.b0 == 1.0f && bandLimitWarpL.b1 == 0.0f && bandLimitWarpL.b2 == 0.0f &&
                        bandLimitWarpL.a1 == 0.0f && bandLimitWarpL.a2 == 0.0f);
    configure(0.72f, 0.92f, 28.0f, 0.82f, 0.48f, 0.18f, 3);
    reset();
}

void FinishReverb::configure(float size, float newWidth, float newPredelayMs, float bandwidth, float damping,
                             float newModulation, std::int32_t newAlgorithm)
{
    const float args[6] = {size, newWidth, newPredelayMs, bandwidth, damping, newModulation};
    if (configValid && newAlgorithm == lastAlgorithm && std::equal(args, args + 6, lastArgs))
        return;
    const bool sounding = configValid && tapsRead;
    std::copy(args, args + 6, lastArgs);
    lastAlgorithm = newAlgorithm;
    configValid = true;
    // A new algorithm or size jump while another one fades in waits for that crossfade to
    // end: taken at once, the half-faded reads would be replaced by the newer ones in one
    // step.
    if (sounding && algorithmFade.running() &&
        (std::clamp(newAlgorithm, 1, kFinishReverbAlgorithmCount) != algorithm || sizeJumps())) {
        algorithmWaiting = true;
        return;
    }
    applySettings(sounding);
}

bool FinishReverb::sizeJumps() const
{
    if (std::clamp(lastAlgorithm, 1, kFinishReverbAlgorithmCount) != algorithm)
        return false;
    const float size = clamp01(lastArgs[0]);
    for (int i = 0; i < kLines; ++i)
        if (std::fabs(lineDelayMs(i, size, algorithm) - delayMs[i]) > kSizeJumpShare * delayMs[i])
            return true;
    return false;
}

void FinishReverb::applySettings(bool sounding)
{
    algorithmWaiting = false;
    float size = lastArgs[0], bandwidth = lastArgs[3], damping = lastArgs[4];
    // A new algorithm, or a size far from the present one, while the reverb sounds: its
    // old reads and values are kept for the crossfade.
    const bool newSound =
        sounding && (std::clamp(lastAlgorithm, 1, kFinishReverbAlgorithmCount) != algorithm || sizeJumps());
    if (newSound) {
        std::copy(delayMs, delayMs + kLines, fromDelayMs);
        std::copy(inputL, inputL + kLines, fromInputL);
        std::copy(inputR, inputR + kLines, fromInputR);
        fromModDepthMs = modDepthNowMs;
        fromFeedbackCoef = feedbackNow;
    }

    // The settings brought into range.
    size = clamp01(size);
    width = clamp01(lastArgs[1]);
    predelayMs = clampOrLow(lastArgs[2], 0.0f, 250.0f);
    bandwidth = clamp01(bandwidth);
    damping = clamp01(damping);
    modulation = clamp01(lastArgs[5]);
    algorithm = std::clamp(lastAlgorithm, 1, kFinishReverbAlgorithmCount);
    const FinishReverbAlgorithm& a = kFinishReverbAlgorithms[algorithm - 1];
    modScale = a.modScale;
    inputGainA = a.inputGainA;
    inputGainB = a.inputGainB;

    // Modulation depth and the right channel's pre-delay; the output weightings.
    modDepthMs = (0.18f * modulation + 0.018f) * modScale;
    predelayRightMs = (1.0f + 0.006f * width) * predelayMs;
    tapsValid = false;
    constexpr float kSignL[kLines] = {1, -1, 1, 1, -1, 1, -1, 1};
    constexpr float kSignR[kLines] = {1, 1, -1, 1, 1, -1, -1, -1};
    float weightL[kLines], weightR[kLines];
    for (int i = 0; i < kLines; ++i) {
        const float mid = (kSignL[i] + kSignR[i]) * 0.5f * 0.2f;
        const float side = (kSignL[i] - kSignR[i]) * 0.5f * 0.2f * 2.0f * width;
        weightL[i] = mid + side;
        weightR[i] = mid - side;
    }
    if (!sounding) {
        widthGlide.stop();
        std::copy(weightL, weightL + kLines, outWeightL);
        std::copy(weightR, weightR + kLines, outWeightR);
    } else if (!std::equal(weightL, weightL + kLines, widthGlide.running() ? toOutWeightL : outWeightL)) {
        std::copy(outWeightL, outWeightL + kLines, fromOutWeightL);
        std::copy(outWeightR, outWeightR + kLines, fromOutWeightR);
        widthGlide.start(sampleRate, kWidthGlideSeconds);
    }
    std::copy(weightL, weightL + kLines, toOutWeightL);
    std::copy(weightR, weightR + kLines, toOutWeightR);

    // The input band limit, 1800 Hz .. 20000 Hz: at once while nothing sounds, else
    // gliding there.
    const float cutoff = 1800.0f * std::pow(11.111111f, clamp01(bandwidth + a.bandwidthOffset));
    Biquad design, warp;
    if (bandLimitDesigns)
        bandLimitDesigns->design(design, warp, cutoff);
    else
        designLowPass(design, sampleRate, cutoff, kButterworthQ);
    if (!sounding) {
        bandLimitGlide.stop();
        copyCoefficients(design, bandLimitL);
        copyCoefficients(design, bandLimitR);
    } else if (!sameCoefficients(design, bandLimitGlide.running() ? bandLimitTo : bandLimitL)) {
        copyCoefficients(bandLimitL, bandLimitFrom);
        bandLimitGlide.start(sampleRate, kBandLimitGlideSeconds);
    }
    copyCoefficients(design, bandLimitTo);

    // Feedback damping: a one-pole low-pass from 950 Hz (damping 1) to 16450 Hz.
    const float d = std::clamp(damping + a.dampingOffset, 0.0f, 1.0f);
    const double c = std::exp(-2.0 * M_PI * (950.0 + 15500.0 * (1.0 - d)) / sampleRate);
    feedbackCoef = std::clamp(static_cast<float>(1.0 - c), 0.002f, 0.98f);

    // Lines: each loses 60 dB in the decay time.
    const float t60 = decaySeconds(size, algorithm);
    for (int i = 0; i < kLines; ++i) {
        delayTargetMs[i] = lineDelayMs(i, size, algorithm);
        gainTarget[i] = std::clamp(std::exp(kLnThousandth * delayTargetMs[i] * 0.001f / t60), 0.0f, 0.99915f);
        gliding = true;
        inputL[i] = (i % 2 == 0 ? (0.03f + 0.006f * static_cast<float>(i % 4)) * inputGainA : 0.0f) +
                    (i % 3 == 0 ? 0.012f * inputGainB : 0.0f);
        inputR[i] = (i % 2 == 1 ? (0.03f + 0.006f * static_cast<float>(i % 4)) * inputGainA : 0.0f) +
                    (i % 3 != 0 ? 0.012f * inputGainB : 0.0f);
    }
    if (newSound) {
        // The new delays are read at once, faded in; the decay gains still glide.
        std::copy(delayTargetMs, delayTargetMs + kLines, delayMs);
        std::copy(delayTargetMs, delayTargetMs + kLines, delayInnerMs);
        algorithmFade.start(sampleRate, kAlgorithmFadeSeconds);
    }
    // Crossfaded or silent, the new depth and damping are taken at once.
    if (!sounding || newSound) {
        modDepthNowMs = modDepthMs;
        feedbackNow = feedbackCoef;
    }
}

void FinishReverb::clearFilters()
{
    bandLimitL.clear();
    bandLimitR.clear();
    bandLimitWarpL.clear();
    bandLimitWarpR.clear();
    for (DcBlocker* b : {&dcBlockL, &dcBlockR, &dcBlockL2, &dcBlockR2})
        b->clear();
    std::fill(feedbackState, feedbackState + kLines, 0.0f);
}

void FinishReverb::clearState(bool clearLines)
{
    interpolation = interpolationTarget;
    std::copy(delayTargetMs, delayTargetMs + kLines, delayMs);
    std::copy(gainTarget, gainTarget + kLines, gain);
    std::copy(delayTargetMs, delayTargetMs + kLines, delayInnerMs);
    std::copy(gainTarget, gainTarget + kLines, gainInner);
    modDepthNowMs = modDepthMs;
    feedbackNow = feedbackCoef;
    gliding = false;
    lfos.countdown = 0;
    if (clearLines) {
        preDelayL.clear();
        preDelayR.clear();
        lines.clear();
    } else {
        preDelayL.invalidate();
        preDelayR.invalidate();
        lines.invalidate();
    }
    forgetWrites();
    bandLimitGlide.stop();
    copyCoefficients(bandLimitTo, bandLimitL);
    copyCoefficients(bandLimitTo, bandLimitR);
    widthGlide.stop();
    std::copy(toOutWeightL, toOutWeightL + kLines, outWeightL);
    std::copy(toOutWeightR, toOutWeightR + kLines, outWeightR);
    clearFilters();
    // The lines hold nothing to fade from: the next pre-delay takes over at once.
    preDelayFade.stop();
    algorithmFade.stop();
    tapsRead = false;
}

void FinishReverb::reset()
{
    clearState(true);
    for (int i = 0; i < kLines; ++i) {
        const float p = 0.131f * static_cast<float>(i) + 0.071f;
        phase[i] = p - std::floor(p);
    }
}

void FinishReverb::clear()
{
    clearState(false);
}

void FinishReverb::forgetWrites()
{
    loudPreDelay[0].forget(preDelayL.writeIndex);
    loudPreDelay[1].forget(preDelayR.writeIndex);
    for (LoudSegments& l : loudLines)
        l.forget(lines.writeIndex);
}

void FinishReverb::takeWrites()
{
    tailWatchReads += loudPreDelay[0].takeWrites(preDelayL.buffer.data(), preDelayL.writeIndex);
    tailWatchReads += loudPreDelay[1].takeWrites(preDelayR.buffer.data(), preDelayR.writeIndex);
    if (lines.lineSize > 0)
        for (int i = 0; i < kLines; ++i)
            tailWatchReads += loudLines[i].takeWrites(lines.buffer.data() + lines.lineStart[i], lines.writeIndex);
}

bool FinishReverb::tailDied()
{
    takeWrites();
    // The filters first: they follow the lines' outputs.
    float peak = peakMagnitude(feedbackState, kLines);
    for (const Biquad* b : {&bandLimitL, &bandLimitR, &bandLimitWarpL, &bandLimitWarpR})
        peak = largerPeak(peak, largerPeak(std::fabs(b->s1), std::fabs(b->s2)));
    for (const DcBlocker* b : {&dcBlockL, &dcBlockR, &dcBlockL2, &dcBlockR2})
        peak = largerPeak(peak, largerPeak(std::fabs(b->previousIn), std::fabs(b->previousOut)));
    if (!(peak < kTailFloor))
        return false;
    if (!loudPreDelay[0].quiet(preDelayL.buffer.data(), preDelayL.writeIndex, preDelayL.written, 0, tailWatchReads) ||
        !loudPreDelay[1].quiet(preDelayR.buffer.data(), preDelayR.writeIndex, preDelayR.written, 0, tailWatchReads))
        return false;
    for (int i = 0; i < kLines; ++i)
        if (!loudLines[i].quiet(lines.buffer.data() + lines.lineStart[i], lines.writeIndex, lines.written, 0,
                                tailWatchReads))
            return false;
    return true;
}

void FinishReverb::silenceTail()
{
    preDelayL.zeroLazily();
    preDelayR.zeroLazily();
    lines.zeroLazily();
    forgetWrites();
    clearFilters();
}

bool FinishReverb::restsInSilence() const
{
    const float glided = interpolation + (interpolationTarget - interpolation) * interpolationGlide;
    return !algorithmWaiting && !gliding && tapsValid && tapsRead && !preDelayFade.running() &&
           modDepthNowMs == modDepthMs && feedbackNow == feedbackCoef &&
           !algorithmFade.running() && !bandLimitGlide.running() && glided == interpolation;
}

void FinishReverb::advanceSilent(int n)
{
    if (n <= 0)
        return;
    ControlRateSine8::jumpPhases(phase, lfoIncrement, n);
    lfos.skip(n, interpolation > 0.9999f);
}

// The delays' and gains' two one-poles toward their targets, one sample; once a step no
// longer moves them (single precision ran out) they are set to their targets and stay there.
[[gnu::always_inline]] inline void FinishReverb::glideDelaysAndGains(Float8& delays, Float8& gains)
{
    delays = Float8::load(delayMs);
    gains = Float8::load(gain);
    if (!gliding)
        return;
    const Float8 k = Float8::all(smoothCoef);
    const Float8 innerDelays = Float8::load(delayInnerMs), innerGains = Float8::load(gainInner);
    const Float8 nextInnerDelays = fma(Float8::load(delayTargetMs) - innerDelays, k, innerDelays);
    const Float8 nextInnerGains = fma(Float8::load(gainTarget) - innerGains, k, innerGains);
    const Float8 nextDelays = fma(nextInnerDelays - delays, k, delays);
    const Float8 nextGains = fma(nextInnerGains - gains, k, gains);
    gliding = !(equal(nextDelays, delays) && equal(nextGains, gains) && equal(nextInnerDelays, innerDelays) &&
                equal(nextInnerGains, innerGains));
    delays = gliding ? nextDelays : Float8::load(delayTargetMs);
    gains = gliding ? nextGains : Float8::load(gainTarget);
    (gliding ? nextInnerDelays : Float8::load(delayTargetMs)).store(delayInnerMs);
    (gliding ? nextInnerGains : Float8::load(gainTarget)).store(gainInner);
    delays.store(delayMs);
    gains.store(gain);
}

// The LFOs one sample on, and the modulation depth and feedback gliding to their settings;
// returns the LFOs.
[[gnu::always_inline]] inline Float8 FinishReverb::advanceModulation()
{
    const Float8 increments = Float8::load(lfoIncrement);
    Float8 phases = Float8::load(phase) + increments;
    phases = phases - floor(phases);
    phases.store(phase);
    constexpr float kOffsets[kLines] = {0.0f, 0.071f, 0.142f, 0.213f, 0.284f, 0.355f, 0.426f, 0.497f};
    const Float8 lfo = lfos.next(phases, increments, Float8::load(kOffsets), interpolation > 0.9999f);
    if (modDepthNowMs != modDepthMs || feedbackNow != feedbackCoef) [[unlikely]] {
        modDepthNowMs += (modDepthMs - modDepthNowMs) * smoothCoef;
        feedbackNow += (feedbackCoef - feedbackNow) * smoothCoef;
        if (std::fabs(modDepthMs - modDepthNowMs) <= kSettleMs)
            modDepthNowMs = modDepthMs;
        if (std::fabs(feedbackCoef - feedbackNow) <= kSettleCoef)
            feedbackNow = feedbackCoef;
    }
    return lfo;
}

// One sample of the input: bounded, without its DC, through the pre-delay (crossfading to
// new taps) and the band limit (gliding to a new design).
[[gnu::always_inline]] inline void FinishReverb::takeInput(float inL, float inR, const TapBlend& blend, float& xL,
                                                           float& xR)
{
    if (!tapsValid && !preDelayFade.running()) {
        if (tapsRead) {
            fromPreTapL = preTapL;
            fromPreTapR = preTapR;
            preDelayFade.start(sampleRate, kPreDelayFadeSeconds);
        }
        preTapL.set(preDelayL, predelayMs, 1.0f);
        preTapR.set(preDelayR, predelayRightMs, 1.0f);
        tapsValid = true;
    }
    tapsRead = true;
    DelayLine::writePair(preDelayL, preDelayR, dcBlockL2.process(dcBlockL.process(finiteClamp(inL, 8.0f))),
                         dcBlockR2.process(dcBlockR.process(finiteClamp(inR, 8.0f))));
    float preL = preTapL.read(preDelayL, blend);
    float preR = preTapR.read(preDelayR, blend);
    if (preDelayFade.running()) {
        const float newWeight = preDelayFade.next();
        preL = crossfaded(fromPreTapL.read(preDelayL, blend), preL, newWeight);
        preR = crossfaded(fromPreTapR.read(preDelayR, blend), preR, newWeight);
    }
    if (bandLimitGlide.running()) {
        blendCoefficients(bandLimitFrom, bandLimitTo, bandLimitGlide.next(), bandLimitL);
        if (!bandLimitGlide.running())
            copyCoefficients(bandLimitTo, bandLimitL);
        copyCoefficients(bandLimitL, bandLimitR);
    }
    xL = bandLimitL.process(preL);
    xR = bandLimitR.process(preR);
    if (bandLimitWarped) {
        xL = bandLimitWarpL.process(xL);
        xR = bandLimitWarpR.process(xR);
    }
}

// The output weightings one sample on their way to a new width.
[[gnu::always_inline]] inline void FinishReverb::glideWidth()
{
    if (widthGlide.running()) {
        const Float8 w = Float8::all(widthGlide.next());
        const Float8 fromL = Float8::load(fromOutWeightL), fromR = Float8::load(fromOutWeightR);
        fma(Float8::load(toOutWeightL) - fromL, w, fromL).store(outWeightL);
        fma(Float8::load(toOutWeightR) - fromR, w, fromR).store(outWeightR);
        if (!widthGlide.running()) {
            std::copy(toOutWeightL, toOutWeightL + kLines, outWeightL);
            std::copy(toOutWeightR, toOutWeightR + kLines, outWeightR);
        }
    }
}

void FinishReverb::process(float inL, float inR, float* outL, float* outR)
{
    // A new algorithm that waited for a crossfade starts its own.
    if (algorithmWaiting && !algorithmFade.running()) [[unlikely]]
        applySettings(tapsRead);

    // The read mode glides toward its target.
    interpolation += (interpolationTarget - interpolation) * interpolationGlide;
    const TapBlend blend = TapBlend::of(interpolation);

    // Gliding delays and gains, modulated reads. Nothing else of this sample changes
    // what the lines give, so they are read first and their memory accesses overlap the
    // work below.
    Float8 delays, gains;
    glideDelaysAndGains(delays, gains);
    const Float8 lfo = advanceModulation();
    Float8 y = lines.read(max(fma(lfo, Float8::all(modDepthNowMs), delays), Float8::all(0.2f)), blend);
    const bool newAlgorithm = algorithmFade.running();
    const float newWeight = newAlgorithm ? algorithmFade.next() : 1.0f;
    Float8 weightsL = Float8::load(inputL), weightsR = Float8::load(inputR);
    float damping = feedbackNow;
    if (newAlgorithm) {
        const Float8 w = Float8::all(newWeight);
        const Float8 old =
            lines.read(max(fma(lfo, Float8::all(fromModDepthMs), Float8::load(fromDelayMs)), Float8::all(0.2f)), blend);
        y = fma(y - old, w, old);
        const Float8 oldL = Float8::load(fromInputL), oldR = Float8::load(fromInputR);
        weightsL = fma(weightsL - oldL, w, oldL);
        weightsR = fma(weightsR - oldR, w, oldR);
        damping = crossfaded(fromFeedbackCoef, feedbackNow, newWeight);
    }

    // The input through the pre-delay and the band limit; the output weightings.
    float xL, xR;
    takeInput(inL, inR, blend, xL, xR);
    glideWidth();

    // The output (it needs only the lines): L = (y0 - y1 + y2 + y3 - y4 + y5 - y6 + y7) x 0.2,
    // R = (y0 + y1 - y2 + y3 + y4 - y5 - y6 - y7) x 0.2, mid = (L + R) / 2 and
    // side = (L - R) / 2 x 2 width, outL = mid + side, outR = mid - side: two weightings
    // of the lines, made at configure. With the sum for the feedback.
    const __m128 total = sums(y, y * Float8::load(outWeightL), y * Float8::load(outWeightR), Float8::all(0.0f));

    // Damped Householder feedback with the per-line gains, plus the inputs; a lane that
    // is not finite starts again from silence.
    const Float8 previous = Float8::load(feedbackState);
    const Float8 quarterSum = Float8::all(_mm_cvtss_f32(total) * 0.25f);
    const Float8 state = fma(quarterSum - y - previous, Float8::all(damping), previous);
    const Float8 w = fma(weightsL, Float8::all(xL), fma(weightsR, Float8::all(xR), state * gains));
    const Float8 finite = finiteMask(w);
    (state & finite).store(feedbackState);
    lines.write(min(max(w & finite, Float8::all(-8.0f)), Float8::all(8.0f)));

    *outL = _mm_cvtss_f32(_mm_shuffle_ps(total, total, 1));
    *outR = _mm_cvtss_f32(_mm_shuffle_ps(total, total, 2));
}

bool FinishReverb::settled() const
{
    return !algorithmWaiting && !gliding && modDepthNowMs == modDepthMs && feedbackNow == feedbackCoef &&
           !algorithmFade.running() && tapsValid && !preDelayFade.running() && !bandLimitGlide.running() &&
           !widthGlide.running() && interpolation == interpolationTarget &&
           (interpolationTarget == 0.0f || interpolationTarget == 1.0f);
}

void FinishReverb::processBlock(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    int j = 0;
    while (j < n) {
        // Runs while settled and the lines hold what runs read; else samples one by one,
        // looking again after as many as the lines need or a run's length.
        int single = kSettledRun;
        if (settled()) {
            single = samplesBeforeRuns();
            if (single == 0) {
                j += processSettled(inL + j, inR + j, outL + j, outR + j, std::min(n - j, kSettledRun));
                continue;
            }
        }
        for (const int end = std::min(n, j + single); j < end; ++j)
            process(inL[j], inR[j], outL + j, outR + j);
    }
}

int FinishReverb::samplesBeforeRuns() const
{
    // A run writes its inputs into the pre-delays before it reads them and reads the lines
    // before it writes them: the pre-delay reads must lie behind a run's writes and in
    // what the lines hold, the lines' reads (21 ms back and more) behind every slot a run
    // writes, and the lines be full, so that a read need not know how many of their slots
    // were written.
    const std::int32_t size = preDelayL.size();
    const std::int32_t back = std::max(preTapL.back, preTapR.back);
    alignas(32) float shortestMs[kLines];
    (Float8::load(delayMs) - Float8::all(modDepthNowMs)).store(shortestMs);
    const float shortest = *std::min_element(shortestMs, shortestMs + kLines) * lines.samplesPerMs;
    if (size == 0 || back == DelayTap::kNotDirect || back + kSettledRun > size || lines.lineSize == 0 ||
        !(shortest > static_cast<float>(kSettledRun + 4)))
        return kSettledRun;
    return std::max({0, back - 1 - preDelayL.written, lines.lineSize - lines.written});
}

// The steps of process that move anything while settled() holds, with the values that
// stay put taken once (the delays, gains, weights, damping and depth, the read mode), a run
// of samples at a time: the run's inputs go through the pre-delays first (their reads lie
// at least five slots back, behind every slot the run writes) and their reads are made
// eight at a time; the lines' reads of the run are made before the network takes the run
// sample by sample with the band limits. Takes n <= kSettledRun samples while
// samplesBeforeRuns() is 0.
int FinishReverb::processSettled(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    const std::int32_t size = preDelayL.size();
    const TapBlend blend = TapBlend::of(interpolation);

    // The run into the pre-delays.
    const std::int32_t firstWrite = preDelayL.writeIndex;
    {
        float* lineL = preDelayL.buffer.data();
        float* lineR = preDelayR.buffer.data();
        std::int32_t w = firstWrite;
        DcBlocker l1 = dcBlockL, r1 = dcBlockR, l2 = dcBlockL2, r2 = dcBlockR2;
        for (int j = 0; j < n; ++j) {
            lineL[w] = l2.process(l1.process(finiteClamp(inL[j], 8.0f)));
            lineR[w] = r2.process(r1.process(finiteClamp(inR[j], 8.0f)));
            w = w + 1 < size ? w + 1 : 0;
        }
        dcBlockL = l1;
        dcBlockR = r1;
        dcBlockL2 = l2;
        dcBlockR2 = r2;
        preDelayL.writeIndex = preDelayR.writeIndex = w;
        preDelayL.written = preDelayR.written = std::min(preDelayL.written + n, size);
    }

    // Their reads: sample j reads as the pre-delay stood after its write.
    alignas(32) float preL[kSettledRun + 8], preR[kSettledRun + 8];
    auto readRun = [&](const DelayTap& tap, const DelayLine& line, float* out) {
        const float* p = line.buffer.data();
        for (int g = 0; g < n; g += 8) {
            std::int32_t start = firstWrite + g + 1 - tap.back;
            start = start < 0 ? start + size : (start >= size ? start - size : start);
            if (blend.mode != TapBlend::Blended && start + 10 < size) {
                _mm256_store_ps(out + g, tap.readsOfEight(p + start, blend.mode));
                continue;
            }
            for (int j = g; j < g + 8; ++j, start = start + 1 < size ? start + 1 : 0) {
                const __m128 four = start + 3 < size ? _mm_loadu_ps(p + start)
                                                     : DelayTap::wrappedFour(p, start, size);
                out[j] = DelayTap::horizontalSum(_mm_mul_ps(four, tap.weights(blend)));
            }
        }
    };
    readRun(preTapL, preDelayL, preL);
    readRun(preTapR, preDelayR, preR);

    // The LFOs and the lines' reads of the run, then the network sample by sample.
    tapsRead = true;
    const bool lfoSteps = interpolation > 0.9999f;
    const Float8 delays = Float8::load(delayMs);
    const Float8 increments = Float8::load(lfoIncrement);
    constexpr float kOffsets[kLines] = {0.0f, 0.071f, 0.142f, 0.213f, 0.284f, 0.355f, 0.426f, 0.497f};
    const Float8 offsets = Float8::load(kOffsets);
    const Float8 depth = Float8::all(modDepthNowMs);
    alignas(32) float reads[kSettledRun][kLines];
    {
        alignas(32) float readDelays[kSettledRun][kLines];
        Float8 phases = Float8::load(phase);
        ControlRateSine8 sine = lfos;
        for (int j = 0; j < n; ++j) {
            phases = phases + increments;
            phases = phases - floor(phases);
            const Float8 lfo = sine.next(phases, increments, offsets, lfoSteps);
            max(fma(lfo, depth, delays), Float8::all(0.2f)).store(readDelays[j]);
        }
        phases.store(phase);
        lfos = sine;
        lines.readRun(readDelays, n, blend, lines.writeIndex, reads);
    }
    const Float8 gains = Float8::load(gain);
    const Float8 weightsL = Float8::load(inputL), weightsR = Float8::load(inputR);
    const Float8 weightOutL = Float8::load(outWeightL), weightOutR = Float8::load(outWeightR);
    const Float8 damping = Float8::all(feedbackNow);
    Float8 previous = Float8::load(feedbackState);
    std::int32_t at = lines.writeIndex;
    Biquad limitL = bandLimitL, limitR = bandLimitR, warpL = bandLimitWarpL, warpR = bandLimitWarpR;
    const bool warped = bandLimitWarped;
    for (int j = 0; j < n; ++j) {
        float xL = limitL.process(preL[j]);
        float xR = limitR.process(preR[j]);
        if (warped) {
            xL = warpL.process(xL);
            xR = warpR.process(xR);
        }
        const Float8 y = Float8::load(reads[j]);
        const __m128 total = sums(y, y * weightOutL, y * weightOutR, Float8::all(0.0f));
        const Float8 quarterSum = Float8::all(_mm_cvtss_f32(total) * 0.25f);
        const Float8 state = fma(quarterSum - y - previous, damping, previous);
        const Float8 w = fma(weightsL, Float8::all(xL), fma(weightsR, Float8::all(xR), state * gains));
        const Float8 finite = finiteMask(w);
        // The state goes on as it is unless a lane of w is not finite, which is checked
        // beside the state's recursion rather than in it.
        previous = state;
        if (_mm256_movemask_ps(finite.v) != 0xFF) [[unlikely]]
            previous = state & finite;
        lines.writeAt(min(max(w & finite, Float8::all(-8.0f)), Float8::all(8.0f)), at);
        at = lines.next(at);
        outL[j] = _mm_cvtss_f32(_mm_shuffle_ps(total, total, 1));
        outR[j] = _mm_cvtss_f32(_mm_shuffle_ps(total, total, 2));
    }
    bandLimitL = limitL;
    bandLimitR = limitR;
    bandLimitWarpL = warpL;
    bandLimitWarpR = warpR;
    lines.moveOn(n);
    previous.store(feedbackState);
    return n;
}

}   // namespace radiruzadir::vadorudeda::vst3
