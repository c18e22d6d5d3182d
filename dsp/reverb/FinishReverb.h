#pragma once
// The finish reverb ("Reverb B"): a compact eight-line feedback delay network. A 5 Hz
// high-pass, a short pre-delay and a band-limiting low-pass on each input, eight slowly
// modulated lines whose feedback is a damped Householder reflection with a decay gain per line,
// and a fixed sign pattern forming the stereo output, with a width control. Six
// algorithms change its scaling constants. Parameter changes glide: delays and gains
// through two 15 ms one-poles in series (a glide that starts without a corner: a single
// one-pole's corner sweeps the lines' reads in a zip at every change), the band limit and
// the output weightings of the width over 20 ms, the read mode at 0.001 per sample at
// 48 kHz (the same time at any rate); a new algorithm and a new pre-delay crossfade from
// their old reads.

#include "dsp/Biquad.h"
#include "dsp/FittedDesigns.h"
#include "dsp/ControlRateSine.h"
#include "dsp/DcBlocker.h"
#include "dsp/DelayLine.h"
#include "dsp/DelayTap.h"
#include "dsp/reverb/FdnDelayLines.h"
#include "dsp/reverb/LayoutCrossfade.h"
#include "dsp/reverb/LoudSegments.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// One "Finish Reverb Algorithm". The decay time (to -60 dB) is size^sizeExponent x
// decaySeconds + decayOffsetSeconds.
struct FinishReverbAlgorithm
{
    const char* name;
    float modScale, inputGainA, inputGainB, bandwidthOffset, sizeScale, decaySeconds, decayOffsetSeconds,
        sizeExponent, dampingOffset;
};

inline constexpr int kFinishReverbAlgorithmCount = 6;
inline constexpr FinishReverbAlgorithm kFinishReverbAlgorithms[kFinishReverbAlgorithmCount] = {
    // name, modulation scale, input gains, bandwidth offset, size scale, decay law, size exponent, damping offset
    {"Atmospheric", 1.35f, 0.82f, 1.18f, 0.08f, 1.18f, 22.0f, 5.0f, 1.28f, -0.08f},
    {"Ambient", 1.05f, 0.95f, 1.10f, -0.03f, 1.06f, 18.0f, 4.0f, 1.36f, 0.05f},
    {"Long", 0.72f, 0.88f, 0.96f, -0.06f, 1.10f, 25.0f, 7.0f, 1.52f, 0.08f},
    {"Space", 1.70f, 0.72f, 1.28f, 0.02f, 1.34f, 24.0f, 5.5f, 1.30f, -0.02f},
    {"Hall", 0.92f, 1.03f, 1.03f, -0.02f, 0.96f, 15.5f, 3.2f, 1.38f, 0.02f},
    {"Plate", 1.18f, 1.22f, 0.86f, 0.13f, 0.72f, 8.5f, 1.8f, 1.22f, -0.12f},
};

struct FinishReverb
{
    static constexpr int kLines = 8;
    static constexpr float kPreDelayLineMs = 300.0f;
    static constexpr float kLineMs = 900.0f;

    // 1 = linear reads (while "Lo-CPU" is on), 0 = cubic; `interpolation` follows it by
    // 0.001 per sample at 48 kHz (the same time at any rate).
    float interpolationTarget = 0.0f;
    float interpolation = 0.0f;
    float interpolationGlide = 0.001f;   // per sample at this rate
    double sampleRate = 48000.0;

    float width = 0.0f;
    float predelayMs = 0.0f;
    float modulation = 0.0f;
    std::int32_t algorithm = 1;
    float modScale = 1.0f, inputGainA = 1.0f, inputGainB = 1.0f;
    float feedbackCoef = 0.5f;   // one-pole coefficient of the feedback damping, 0.002..0.98
    float modDepthMs = 0.0f;
    // The modulation depth and damping the lines run with: while the reverb sounds they
    // glide to the two above (a step of the depth moved every read at once, a step of the
    // damping every line's filter) and rest exactly on them.
    float modDepthNowMs = 0.0f;
    float feedbackNow = 0.5f;
    float predelayRightMs = 0.0f;
    float lfoIncrement[kLines] = {};
    ControlRateSine8 lfos;
    float smoothCoef = 0.0f;     // 15 ms, each of the delays' and gains' two one-poles

    bool configValid = false;
    float lastArgs[6] = {};      // size, width, pre-delay, bandwidth, damping, modulation as last seen
    std::int32_t lastAlgorithm = 0;
    float delayTargetMs[kLines] = {};
    float gainTarget[kLines] = {};
    bool gliding = false;        // the delays or gains have not reached their targets
    // How each line reaches the left and right outputs: the sign patterns with the width.
    // A new width does not replace them at once, which would step the output at every
    // change of an automated width: while the reverb sounds they move from where they are to the
    // new ones over kWidthGlideSeconds, a change meanwhile starting from where they have
    // got to.
    static constexpr double kWidthGlideSeconds = 0.02;
    float outWeightL[kLines] = {}, outWeightR[kLines] = {};
    float fromOutWeightL[kLines] = {}, fromOutWeightR[kLines] = {};
    float toOutWeightL[kLines] = {}, toOutWeightR[kLines] = {};
    LayoutCrossfade widthGlide;

    // A constant offset at the input would circulate in the network, which passes it
    // with gain; the input loses it first, as Reverb A's does. Two poles: the onset of an
    // offset leaves no net area behind them, which the network's lowest mode (it may take
    // 30 s to decay) would otherwise hold as a slowly fading offset.
    static constexpr float kDcCornerHz = 5.0f;
    DcBlocker dcBlockL, dcBlockR, dcBlockL2, dcBlockR2;
    DelayLine preDelayL, preDelayR;
    FdnDelayLines lines;
    DelayTap preTapL, preTapR;   // follow predelayMs and predelayRightMs
    bool tapsValid = false;
    // A new pre-delay does not replace the old read at once, which would click at every
    // change of an automated pre-delay: for kPreDelayFadeSeconds both are read and the new
    // one fades in. A change that comes meanwhile waits for the crossfade to end.
    static constexpr double kPreDelayFadeSeconds = 0.01;
    LayoutCrossfade preDelayFade;
    bool tapsRead = false;       // the taps were read since the reverb was reset
    DelayTap fromPreTapL, fromPreTapR;
    // A new algorithm moves every line's delay, the input weights, the damping and the
    // modulation depth at once. While the reverb sounds, the lines are read at the old
    // and the new delays for kAlgorithmFadeSeconds and the new reads fade in, the other
    // values moving with them, instead of the delays gliding there in 30 ms: a fast sweep
    // of a long delay sounds as a swoop.
    static constexpr double kAlgorithmFadeSeconds = 0.04;
    LayoutCrossfade algorithmFade;
    bool algorithmWaiting = false;   // the settings last configured wait for the crossfade to end
    // Whether the size last configured moves a line's delay so far from where it is that
    // the new delays are crossfaded to (with the algorithm unchanged).
    bool sizeJumps() const;
    alignas(32) float fromDelayMs[kLines] = {};
    alignas(32) float fromInputL[kLines] = {};
    alignas(32) float fromInputR[kLines] = {};
    float fromModDepthMs = 0.0f;
    float fromFeedbackCoef = 0.0f;

    float delayMs[kLines] = {};
    float gain[kLines] = {};
    alignas(32) float delayInnerMs[kLines] = {};   // the first one-pole of each glide
    alignas(32) float gainInner[kLines] = {};
    float feedbackState[kLines] = {};
    float phase[kLines] = {};
    // The input band limits. A new cutoff (the bandwidth, or a new algorithm's offset to
    // it) does not replace their coefficients at once: the sections' states hold the
    // signal weighted by the old ones, so a step puts a click into the lines, heard again
    // at every pass through them. While the reverb sounds the coefficients move from
    // where they are to the new design over kBandLimitGlideSeconds; a change meanwhile
    // starts again from where they have got to. Every set between two stable low-passes
    // is a stable low-pass.
    static constexpr double kBandLimitGlideSeconds = 0.02;
    Biquad bandLimitL, bandLimitR;
    Biquad bandLimitFrom, bandLimitTo;   // the coefficients the glide leaves and reaches
    LayoutCrossfade bandLimitGlide;
    // Above 48 kHz the band limit sounds as its 48 kHz design: the glided section is the
    // fitted one of LowPassAsAt48kHz and these follow it with the zero that design puts
    // at 24 kHz (the same at every cutoff, so it never glides); at 48 kHz and below they
    // are the identity and skipped.
    Biquad bandLimitWarpL, bandLimitWarpR;
    bool bandLimitWarped = false;
    const LowPassAsAt48kHz* bandLimitDesigns = nullptr;   // the rate's designs above 48 kHz

    // Input weights of the lines: (0.03 + 0.006 (i mod 4)) g1 from the left input on the
    // even lines and the right on the odd ones, 0.012 g2 from the left on every third
    // line and the right on the others.
    float inputL[kLines] = {}, inputR[kLines] = {};

    // Which segments of each line hold kTailFloor or more: the pre-delay lines (left,
    // right) and the network's eight lines.
    LoudSegments loudPreDelay[2];
    LoudSegments loudLines[kLines];
    std::int64_t tailWatchReads = 0;  // slots and marks read to watch the tail, in all

    void prepare(double sampleRate);
    void configure(float size, float width, float predelayMs, float bandwidth, float damping, float modulation,
                   std::int32_t algorithm);
    // Back to silence with the LFOs re-seeded (the engine's reset).
    void reset();
    // Back to silence with the lines only invalidated and the LFO phases kept (the
    // reverb starting, the output guard recovering).
    void clear();
    void process(float inL, float inR, float* outL, float* outR);
    // n samples of process, in[j] to out[j]. While nothing glides, fades or waits and the
    // read mode rests, the samples run in one loop that keeps the network's state at hand.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, int n);

    // --- Sleeping through silence ---------------------------------------------------
    // Takes in what the lines were written since the last call, for tailDied: called after
    // every chunk the reverb processed in (and always before 0.3 s of processing, the
    // length of its shortest line, has passed).
    void takeWrites();
    // Whether every line and filter of the reverb holds less than kTailFloor (after
    // taking in the writes; see MainReverb::tailDied).
    bool tailDied();
    // The lines' contents and the filters back to exact silence, the lines zeroed lazily;
    // the LFO phases, the delays, gains and read mode stay as they are.
    void silenceTail();
    // Whether processing silence moves nothing but the LFOs: no glide or crossfade
    // running, nothing waiting, the read mode at rest.
    bool restsInSilence() const;
    // n samples of silence after silenceTail while restsInSilence holds: the LFO phases
    // move as n calls of process with silence move them (see MainReverb::advanceSilent).
    void advanceSilent(int n);

    // The decay time (to -60 dB, seconds) of a size for an algorithm (1..6).
    static float decaySeconds(float size, std::int32_t algorithm);

private:
    // Nothing glides, fades or waits and the read mode rests on cubic or linear reads: a
    // sample of process then only moves the LFOs, the filters and the lines.
    bool settled() const;
    // While settled: how many samples to take one by one before runs of processSettled
    // can start (0: at once).
    int samplesBeforeRuns() const;
    // The steps of process (FinishReverb.cpp).
    void glideDelaysAndGains(Float8& delays, Float8& gains);
    Float8 advanceModulation();
    void takeInput(float inL, float inR, const TapBlend& blend, float& xL, float& xR);
    void glideWidth();
    // process of n samples (a run) while settled; returns n.
    int processSettled(const float* inL, const float* inR, float* outL, float* outR, int n);
    // The values of the settings last configured; `sounding`: the reverb has been heard
    // since it was reset, so that a new algorithm or band limit moves there smoothly.
    void applySettings(bool sounding);
    void clearState(bool clearLines);
    void forgetWrites();
    // The network's filters and feedback back to silence: the band limits, the DC blockers
    // and the damping states.
    void clearFilters();
};

} // namespace radiruzadir::vadorudeda::vst3
