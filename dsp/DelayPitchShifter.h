#pragma once
// Two-tap delay-line pitch shifter with Hann crossfades, plus or minus two octaves.
// Each tap sweeps its delay across the window at the playback-rate ratio and fades out
// as it wraps. At zero pitch it crossfades (20 ms) to the untouched input and then
// returns the input itself.

#include "dsp/DelayLine.h"
#include "dsp/FastSine.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct DelayPitchShifter
{
    double sampleRate = 48000.0;
    float interpolationTarget = 0.0f; // 1 = linear reads, 0 = cubic reads
    float interpolation = 0.0f;       // smoothed read mode
    float slowCoef = 0.0f;            // 20 ms
    float dryMix = 1.0f;              // smoothed dry pass-through
    float ratio = 1.0f;               // smoothed playback-rate ratio
    float windowMs = 8.0f;            // smoothed window length
    float ratioCoef = 0.0f;           // 8 ms
    float ratioCoefAt48k = 0.0f;      // 8 ms at the rate, 48 kHz at most: see glideRatio
    float windowCoef = 0.0f;          // 14 ms
    float cents = 0.0f;               // pitch in force, -2400..2400
    float ratioTarget = 1.0f;
    int32_t retuneGuard = 0; // samples left during which a small retune is deferred
    float pendingCents = 0.0f;
    bool pending = false;
    float phase = 0.0f; // tap phase, 0 <= phase < 1
    float windowTargetMs = 8.0f;
    float windowMaxMs = 18.0f;
    DelayLine line;

    // Steady state: once every smoother has stopped moving (a further step would leave
    // it where it is) and no retune is waiting, the per-sample smoothing is skipped and
    // the phase step is reused until a setter or reset changes a target. The setters
    // clear it; code that writes the fields above directly must clear it too.
    bool settled = false;
    float phaseStep = 0.0f; // (ratio - 1) / window length in samples
    // The read mode as the polynomials in t of the weights of the four points around
    // each tap: t^3, t^2, t and constant coefficients, four points each, every row of
    // four twice over so that one eight-lane step weighs both taps' points.
    float readBlend = -1.0f; // -1: not made yet
    alignas(32) float readWeights[32] = {};
    double samplesPerMs = 48.0; // sampleRate / 1000
    double lastSlot = 0.0;      // the line's length - 1

    static constexpr float kMaxCents = 2400.0f;
    // The highest rate whose single-precision glide of the ratio sets how close to its
    // target the glide comes, at every rate.
    static constexpr double kGlideReachRateHz = 48000.0;

    // One step of the 8 ms glide of the playback-rate ratio. A single-precision glide
    // stops where its step rounds to nothing, about half a unit in the last place over
    // its coefficient short of the target, a gap that grows with the rate: at high rates
    // a small shift would sweep its taps noticeably slower than asked. Where the step
    // rounds to nothing but a step at 48 kHz would still move, the ratio moves one unit
    // in the last place towards the target, so that the glide comes as close as at
    // 48 kHz. (At 48 kHz and below the two steps are the same.)
    static float glideRatio(float ratio, float target, float coef, float coefAt48k)
    {
        const float next = ratio + (target - ratio) * coef;
        if (next != ratio || ratio + (target - ratio) * coefAt48k == ratio)
            return next;
        return std::nextafter(ratio, target);
    }
    static constexpr int32_t kRetuneGuardSamples = 8;

    // windowMs (clamped to 0.45..80) becomes the longest and the current window.
    void prepare(double sampleRate, float windowMs);
    void reset();
    // reset with no pitch in force, as prepare leaves a new shifter: the input passes
    // through until a pitch is set. For owners whose pitch follows a modulation, so that a
    // restart does not depend on where the modulation was.
    void resetToZeroPitch();
    void setPitch(float cents);
    // Returns the window stored: max(0.45, min(ms, the prepared window)).
    float setWindow(float ms);
    void setLinearInterpolation(bool linear)
    {
        const float target = linear ? 1.0f : 0.0f;
        if (target != interpolationTarget) {
            interpolationTarget = target;
            settled = false;
        }
    }
    float process(float x);
    // setPitch(requestedCents[i]) followed by x[i] = process(x[i]), for i from 0 to
    // count - 1: the same samples. While the read mode stays put, the controls move on
    // sample by sample and the taps of eight samples at a time whose reads all lie inside
    // the full line are read side by side.
    void processRun(float* x, const float* requestedCents, int count);
    // The controls of up to Plan::kMostSamples samples, worked out ahead of their input:
    // whether each shifts, its tap phase, window and dry share.
    struct Plan
    {
        static constexpr int kMostSamples = 64;
        alignas(32) float phases[kMostSamples];
        alignas(32) float windows[kMostSamples];
        alignas(32) float dries[kMostSamples];
        std::uint64_t shifting = 0;   // bit i: sample i is shifted (not passed through)
        // The taps of each shifted sample as taps() makes them, and where they read once
        // the sample is written: the slots and fractions locate finds, for the samples of
        // bit i of `located`; the others are read as read() reads them when locate fails.
        alignas(32) float delayA[kMostSamples];
        alignas(32) float delayB[kMostSamples];
        alignas(32) float weightA[kMostSamples];
        alignas(32) float weightB[kMostSamples];
        alignas(32) float fractionA[kMostSamples];
        alignas(32) float fractionB[kMostSamples];
        alignas(32) std::int32_t slotA[kMostSamples];
        alignas(32) std::int32_t slotB[kMostSamples];
        std::uint64_t located = 0;
    };
    // Whether the read weights stay as they are over a run of samples: the read mode
    // rests at plain cubic or linear reads (smooth() then leaves them), on a prepared line.
    bool plannable() const
    {
        return line.size() != 0 && readBlend == interpolation && interpolation == interpolationTarget &&
               (readBlend == 0.0f || readBlend == 1.0f);
    }
    // setPitch(requestedCents[i]) and the controls that process(x[i]) moves on, for i from
    // 0 to count - 1 (at most Plan::kMostSamples), into plan; then processPlanned(plan, i,
    // x[i]) in turn gives what those process calls give. False, with nothing moved, unless
    // plannable() (the reads would change with the sample).
    bool planControls(const float* requestedCents, int count, Plan& plan);
    float processPlanned(const Plan& plan, int i, float x);
    // One sample of silence on a line that holds nothing but silence: the controls, the
    // phase and the write position move exactly as process(0) moves them; nothing is
    // read (it would read zeros).
    void advanceSilent()
    {
        advance();
        line.write(0.0f);
    }

    // process of two shifters at once (a stereo pair, x holds the input and receives the
    // output). Shifters that were prepared, reset and set alike share one computation of
    // pitch, window and taps; others are run one by one. Either way each output is what
    // its own process gives.
    static void processPair(DelayPitchShifter& left, DelayPitchShifter& right, float& xL, float& xR);
    // processPair of a pair whose right shifter is prepared and reset with the left one and
    // never set on its own: the right takes the left's controls every sample (the left's
    // setters alone count), so nothing is compared. Each output is what its own process
    // would give with the right set like the left.
    static void processLinked(DelayPitchShifter& left, DelayPitchShifter& right, float& xL, float& xR);

    // Takes over the leader's pitch, window and read mode, set and smoothed, its dry share
    // and its tap phase. A shifter prepared like the leader, whose line was written with
    // the same samples but not processed, then continues exactly as the leader does.
    void followControl(const DelayPitchShifter& leader);

private:
    // One sample's taps: their delays (ms) in lanes 0 and 1, and their crossfade weights.
    struct Taps
    {
        __m128 delays;
        float weightA, weightB;
    };
    // Where both taps read on a fully written line, when both four-point
    // neighbourhoods lie inside the buffer and away from the slot about to be written:
    // the slots at or before the taps and the fractions beyond them, in lanes 0 and 1.
    struct Located
    {
        int32_t iA, iB;
        __m128 fractions;
    };

    // planControls once plannable.
    void planEach(const float* asked, int length, Plan& plan);
    // The taps of the plan's samples and where they read, eight samples at a time.
    void planTaps(int length, Plan& plan) const;
    void applyPitch(float c);
    // The first sample from `from` on whose pitch asked for moves setPitch to retune (more
    // than 0.00001 cents from the one in force), or `length`.
    int nextRetune(const float* asked, int from, int length) const;
    bool smooth();
    void setReadWeights(float blend);
    // Moves retune, pitch, window, read mode and dry share on by one sample and, unless
    // the input passes through, the phase; false while it passes through.
    bool advance();
    Taps taps() const { return tapsAt(phase, windowMs); }
    static Taps tapsAt(float phase, float windowMs);
    bool locate(const DelayLine& l, const Taps& t, Located& at) const;
    float readLocated(const DelayLine& l, const Located& at, const Taps& t) const;
    // Takes the taps as plain values so that the hot path need not store them for it.
    float readChecked(const DelayLine& l, float delayA, float delayB, float weightA, float weightB) const;
    float read(const DelayLine& l, const Taps& t) const;
    // The two taps' readChecked of this shifter's line and `other`'s, written in step
    // (sizes, write positions and written counts alike), at once, for shifters in the same
    // read mode, with the taps' delays (lanes 0 and 1) and weights; `read` false, with
    // nothing read, where one of the reads cannot be taken side by side.
    struct CheckedPair
    {
        float left = 0.0f, right = 0.0f;
        bool read = false;
    };
    CheckedPair readCheckedPair(const DelayPitchShifter& other, __m128 delays, float weightA, float weightB) const;
    // The crossfaded taps, mixed with the dry input by the dry share.
    float mix(float wet, float x) const { return mixAt(wet, x, dryMix); }
    static float mixAt(float wet, float x, float dry);
    bool sameControl(const DelayPitchShifter& other) const;
    // The pair's sample once the right shifter runs on the left's controls.
    static void processTogether(DelayPitchShifter& left, DelayPitchShifter& right, float& xL, float& xR);
};


// The per-sample steps, inline so that callers' loops keep them in registers.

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
// The second tap runs half a period behind the first. (The per-sample cost of the
// shifter is the length of this chain from the phase to the output, not its number of
// operations: the wraps are branches, which take no part in it.)
[[gnu::always_inline]] inline DelayPitchShifter::Taps DelayPitchShifter::tapsAt(float phase, float windowMs)
{
    float phase2 = phase + 0.5f;
    if (phase2 >= 1.0f)
        phase2 -= 1.0f;
    const float weightA = 0.5f - 0.5f * fastCosOfPhase(phase);
    const __m128 phases = _mm_setr_ps(phase, phase2, 0.0f, 0.0f);
    return {_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), phases), _mm_set1_ps(windowMs)), weightA, 1.0f - weightA};
}

[[gnu::always_inline]] inline bool DelayPitchShifter::locate(const DelayLine& l, const Taps& t, Located& at) const
{
    const int32_t n = l.size();
    if (l.written != n)
        return false;
    // Each tap's place as (n - 1) - delay in samples: how many slots after the one about
    // to be written it lies (the delays lie within the window, which the line exceeds by
    // 4 ms, so the place is positive and one wrap brings the slot into the ring).
    const __m128d place = _mm_fnmadd_pd(_mm_cvtps_pd(t.delays), _mm_set1_pd(samplesPerMs), _mm_set1_pd(lastSlot));
    const __m128i steps = _mm_cvttpd_epi32(place);
    // The fraction from the place rounded towards zero as a double: the slots converted
    // back, without waiting for the integer conversion.
    at.fractions = _mm_cvtpd_ps(_mm_sub_pd(place, _mm_round_pd(place, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)));
    const int64_t bothSteps = _mm_cvtsi128_si64(steps); // one move for both lanes
    int32_t iA = l.writeIndex + static_cast<int32_t>(bothSteps);
    int32_t iB = l.writeIndex + static_cast<int32_t>(bothSteps >> 32);
    iA -= iA >= n ? n : 0;
    iB -= iB >= n ? n : 0;
    // Both neighbourhoods inside the buffer and away from the slot about to be written.
    const auto inside = [&](int32_t i) {
        return static_cast<uint32_t>(i - 1) < static_cast<uint32_t>(n - 3) && i + 2 != l.writeIndex;
    };
    if (!inside(iA) || !inside(iB))
        return false;
    at.iA = iA;
    at.iB = iB;
    return true;
}

[[gnu::always_inline]] inline float DelayPitchShifter::readLocated(const DelayLine& l, const Located& at, const Taps& t) const
{
    const float* b = l.buffer.data();
    if (readBlend == 1.0f) {
        const float fA = _mm_cvtss_f32(at.fractions);
        const float fB = _mm_cvtss_f32(_mm_movehdup_ps(at.fractions));
        const float tapA = b[at.iA] + fA * (b[at.iA + 1] - b[at.iA]);
        const float tapB = b[at.iB] + fB * (b[at.iB + 1] - b[at.iB]);
        return t.weightA * tapA + t.weightB * tapB;
    }
    // The point weights as polynomials in each tap's fraction (tap A in the low four
    // lanes, tap B in the high four), times the points, then the Hann weights, summed
    // over the eight points.
    const __m256 f = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(at.fractions),
                                              _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    const __m256 c0 = _mm256_load_ps(readWeights), c1 = _mm256_load_ps(readWeights + 8);
    const __m256 c2 = _mm256_load_ps(readWeights + 16), c3 = _mm256_load_ps(readWeights + 24);
    const __m256 points = _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(c0, f, c1), f, c2), f, c3);
    const __m256 products = _mm256_mul_ps(points, _mm256_loadu2_m128(b + at.iB - 1, b + at.iA - 1));
    const __m128 termsA = _mm_mul_ps(_mm256_castps256_ps128(products), _mm_set1_ps(t.weightA));
    const __m128 terms = _mm_fmadd_ps(_mm256_extractf128_ps(products, 1), _mm_set1_ps(t.weightB), termsA);
    __m128 sum = _mm_add_ps(terms, _mm_movehl_ps(terms, terms));
    sum = _mm_add_ss(sum, _mm_movehdup_ps(sum));
    return _mm_cvtss_f32(sum);
}

[[gnu::always_inline]] inline float DelayPitchShifter::read(const DelayLine& l, const Taps& t) const
{
    Located at;
    if (locate(l, t, at))
        return readLocated(l, at, t);
    return readChecked(l, _mm_cvtss_f32(t.delays), _mm_cvtss_f32(_mm_movehdup_ps(t.delays)), t.weightA, t.weightB);
}

[[gnu::always_inline]] inline float DelayPitchShifter::mixAt(float wet, float x, float dryMix)
{
    if (dryMix <= 0.0005f)
        return wet;
    return wet + (x - wet) * dryMix;
}

inline float DelayPitchShifter::process(float x)
{
    if (!advance()) {
        line.write(std::isfinite(x) ? x : 0.0f);
        return x;
    }
    // The taps before the write: a store into the line may alias the fields they are
    // made of, which would otherwise be loaded again after it.
    const Taps t = taps();
    line.write(std::isfinite(x) ? x : 0.0f);
    return mix(read(line, t), x);
}

[[gnu::always_inline]] inline float DelayPitchShifter::processPlanned(const Plan& plan, int i, float x)
{
    line.write(std::isfinite(x) ? x : 0.0f);
    if (!((plan.shifting >> i) & 1u))
        return x;
    const float weightA = plan.weightA[i], weightB = plan.weightB[i];
    float wet;
    if ((plan.located >> i) & 1u) {
        const Taps t{_mm_setzero_ps(), weightA, weightB};
        const Located at{plan.slotA[i], plan.slotB[i], _mm_setr_ps(plan.fractionA[i], plan.fractionB[i], 0.0f, 0.0f)};
        wet = readLocated(line, at, t);
    } else {
        wet = readChecked(line, plan.delayA[i], plan.delayB[i], weightA, weightB);
    }
    return mixAt(wet, x, plan.dries[i]);
}

} // namespace radiruzadir::vadorudeda::vst3
