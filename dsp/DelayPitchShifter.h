#pragma once
// Two-tap delay-line pitch shifter with Hann crossfades, plus or minus two octaves.
// Each tap sweeps its delay across the window at the playback-rate ratio and fades out
// as it wraps. At zero pitch it crossfades (20 ms) to the untouched input and then
// returns the input itself.

#include "dsp/DelayLine.h"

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
    // each tap: t^3, t^2, t and constant coefficients, four points each.
    float readBlend = -1.0f; // -1: not made yet
    float readWeights[16] = {};

    static constexpr float kMaxCents = 2400.0f;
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

    // process of two shifters at once (a stereo pair, x holds the input and receives the
    // output). Shifters that were prepared, reset and set alike share one computation of
    // pitch, window and taps; others are run one by one. Either way each output is what
    // its own process gives.
    static void processPair(DelayPitchShifter& left, DelayPitchShifter& right, float& xL, float& xR);

    // Takes over the leader's pitch, window and read mode, set and smoothed, its dry share
    // and its tap phase. A shifter prepared like the leader, whose line was written with
    // the same samples but not processed, then continues exactly as the leader does.
    void followControl(const DelayPitchShifter& leader);

private:
    // One sample's taps: their delays (ms) and crossfade weights.
    struct Taps
    {
        float delayA, delayB;
        float weightA, weightB;
    };
    // Where both taps read on a fully written line, when both four-point
    // neighbourhoods lie inside the buffer and away from the slot about to be written.
    struct Located
    {
        int32_t iA, iB;
        float tA, tB;
    };

    void applyPitch(float c);
    bool smooth();
    void setReadWeights(float blend);
    // Moves retune, pitch, window, read mode and dry share on by one sample and, unless
    // the input passes through, the phase; false while it passes through.
    bool advance();
    Taps taps() const;
    bool locate(const DelayLine& l, const Taps& t, Located& at) const;
    float readLocated(const DelayLine& l, const Located& at, const Taps& t) const;
    float readChecked(const DelayLine& l, const Taps& t) const;
    float read(const DelayLine& l, const Taps& t) const;
    // The crossfaded taps, mixed with the dry input by the dry share.
    float mix(float wet, float x) const;
    bool sameControl(const DelayPitchShifter& other) const;
};

} // namespace radiruzadir::vadorudeda::vst3
