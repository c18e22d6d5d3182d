#pragma once
// The main reverb ("Reverb A"), one stereo sample at a time: a long pre-delay per
// channel; up to 32 early reflections read from a line the pre-delayed signal feeds; a
// ping-pong echo pair whose feedback crosses the channels; and an eight-line feedback
// network whose lines are modulated by sine LFOs, damped, mixed by a blend of sign
// alternation and a Householder reflection, energy-normalised and split into three bands
// with their own decay gains from the tail time. Sixteen types bias the user's settings
// through a row of ten constants each; two output strips apply the reverb's cuts and EQ.
//
// The network's eight lanes are kept side by side (one array per quantity) so that the
// per-line arithmetic runs on all eight at once; fixed delays are read through taps whose
// weights, with every constant gain folded in, are worked out only when a delay changes.

#include "dsp/Biquad.h"
#include "dsp/ControlRateSine.h"
#include "dsp/DcBlocker.h"
#include "dsp/DelayLine.h"
#include "dsp/DelayTap.h"
#include "dsp/Float8.h"
#include "dsp/GainGlides.h"
#include "dsp/StereoFilterStrip.h"
#include "dsp/reverb/FdnDelayLines.h"
#include "dsp/reverb/LayoutCrossfade.h"
#include "dsp/reverb/LoudSegments.h"

#include <cstdint>
#include <span>

namespace radiruzadir::vadorudeda::vst3 {

// One "Reverb Type": a row of ten constants that bias the user's settings.
struct MainReverbType
{
    const char* name;
    float tail, early, diffusion, density, modulation, echo, damping, feedback, output, earlySend;
};

inline constexpr int kMainReverbTypeCount = 16;

// Columns: tail (scales the tail lines and the delay their decay gains are made for),
// early (scales the early-reflection times), diffusion and density (bias the settings:
// 0.28 x column + 0.72 x setting), modulation (biases "Tail Modulation" and speeds up the
// LFOs), echo (scales "Echo Feedback" and weights the echo's send into the tail), damping
// (biases "Tail Damping"), feedback (scales the network's blend), output (the tail's
// output gain), early send (weights the reflections sent into the tail and, less, into
// the output).
inline constexpr MainReverbType kMainReverbTypes[kMainReverbTypeCount] = {
    {"Warm Hall", 1.32f, 1.08f, 0.88f, 0.78f, 0.16f, 0.07f, 0.80f, 0.84f, 1.02f, 0.70f},
    {"Deep Hall", 1.78f, 1.30f, 0.92f, 0.84f, 0.22f, 0.10f, 0.82f, 0.90f, 1.18f, 0.58f},
    {"Warm Plate", 0.82f, 0.52f, 0.98f, 0.96f, 0.12f, 0.03f, 0.84f, 0.95f, 0.98f, 0.30f},
    {"Bright Plate", 0.72f, 0.46f, 0.96f, 0.94f, 0.18f, 0.02f, 0.48f, 0.93f, 0.92f, 0.26f},
    {"Chamber", 0.90f, 0.84f, 0.66f, 0.66f, 0.10f, 0.05f, 0.70f, 0.60f, 0.82f, 0.80f},
    {"Room", 0.62f, 0.66f, 0.54f, 0.58f, 0.06f, 0.03f, 0.74f, 0.54f, 0.72f, 0.90f},
    {"Grand Hall", 1.62f, 1.44f, 0.84f, 0.80f, 0.18f, 0.10f, 0.70f, 0.84f, 1.12f, 0.66f},
    {"Cathedral", 2.05f, 1.62f, 0.96f, 0.90f, 0.30f, 0.12f, 0.78f, 0.95f, 1.30f, 0.52f},
    {"Ambient Space", 1.62f, 1.18f, 0.99f, 0.94f, 0.38f, 0.16f, 0.74f, 0.97f, 1.38f, 0.40f},
    {"Tail Bloom", 1.46f, 0.88f, 0.99f, 0.98f, 0.28f, 0.10f, 0.82f, 0.97f, 1.50f, 0.24f},
    {"Cloud", 1.34f, 1.18f, 0.97f, 0.91f, 0.34f, 0.14f, 0.76f, 0.93f, 1.28f, 0.42f},
    {"Dense", 1.12f, 0.92f, 0.99f, 1.00f, 0.15f, 0.08f, 0.74f, 0.95f, 1.05f, 0.48f},
    {"Air", 0.98f, 0.86f, 0.88f, 0.70f, 0.24f, 0.04f, 0.48f, 0.80f, 0.88f, 0.56f},
    {"Resonant", 1.20f, 0.98f, 0.60f, 0.74f, 0.48f, 0.22f, 0.56f, 0.64f, 1.00f, 0.56f},
    {"Backwall", 1.24f, 1.52f, 0.58f, 0.64f, 0.09f, 0.46f, 0.66f, 0.58f, 0.84f, 1.00f},
    {"Dovidar Void", 1.86f, 1.36f, 0.96f, 0.94f, 0.56f, 0.34f, 0.84f, 0.97f, 1.42f, 0.46f},
};

struct MainReverb
{
    static constexpr int kLines = 8;
    static constexpr int kMaxEarlyPoints = 32;
    // Line lengths: the pre-delay holds the longest pre-delay with the right channel's
    // decorrelation stretch; the early and echo lines hold the longest tap and echo the
    // settings can ask for (room, type, timeline, density and decorrelation at their
    // maxima), so that every time set is the time heard.
    static constexpr float kPreDelayLineMs = 4200.0f;
    static constexpr float kEarlyLineMs = 4400.0f;
    static constexpr float kEchoLineMs = 1840.0f;
    static constexpr float kTailLineMs = 1200.0f;

    // --- Settings (configure) -------------------------------------------------------
    std::int32_t type = 1;
    float predelayMs = 0.0f;
    std::int32_t erPoints = 8;
    float earlyTimeline = 0.0f;
    float tailBuildUp = 0.0f;
    float density = 0.0f;
    float diffusion = 0.0f;
    float modRateHz = 0.22f;
    float width = 1.0f;
    float decorrelation = 0.0f;
    float damping = 0.0f;
    float lowDecay = 1.0f;
    float highDecay = 1.0f;
    float echoFeedback = 0.0f;
    float echoTimeMs = 10.0f;
    float erLevel = 0.0f;
    float echoLevel = 0.0f;
    // "ER Level", "Echo Level" and the width as the output applies them: they glide to
    // the settings above (two 4 ms one-poles) instead of stepping the output.
    enum OutputLevel { kErLevel = 0, kEchoLevel, kWidth, kOutputLevelCount };
    GainGlides<kOutputLevelCount> outputLevels;
    float outputLevelCoef = 0.0f;
    float erToTail = 0.0f;
    float echoToTail = 0.0f;
    bool configured = false;
    // The arguments of the last configure, bit for bit.
    static constexpr int kConfigureArguments = 19;
    std::uint32_t configuredWith[kConfigureArguments] = {};
    // Derived at configure.
    float effDensity = 0.0f;
    float effDiffusion = 0.0f;
    float effEchoFeedback = 0.0f;
    float tailBlend = 0.0f;
    float lineSend[kLines] = {};

    // 1 = linear reads (while "Lo-CPU" is on), 0 = cubic; `interpolation` follows it by
    // 0.001 per sample at 48 kHz (the same time at any rate).
    float interpolationTarget = 0.0f;
    float interpolation = 0.0f;
    float interpolationGlide = 0.001f;   // per sample at this rate
    double sampleRate = 48000.0;

    // A constant offset at the input would pile up in the tail, whose low band may take
    // 40 s to decay; the input loses it first.
    static constexpr float kDcCornerHz = 5.0f;
    DcBlocker dcBlockL, dcBlockR;
    DelayLine preDelayL, preDelayR, earlyL, earlyR, echoL, echoR;
    FdnDelayLines tail;

    // --- Tail lines, one lane per line ----------------------------------------------
    float damp[kLines] = {};
    float phase[kLines] = {};
    ControlRateSine8 lfos;
    Biquad lowPass620, lowPass4600;   // coefficients shared by the eight lines
    float low1[kLines] = {}, low2[kLines] = {};     // 620 Hz low-pass states
    float mid1[kLines] = {}, mid2[kLines] = {};     // 4600 Hz low-pass states
    // Above 48 kHz, what each line's modulated read between samples loses at 48 kHz
    // beyond what it loses here, taken once per pass (coefficients shared by the eight
    // lines); it does not run at 48 kHz and below.
    Biquad lineReadLoss;
    float readLoss1[kLines] = {}, readLoss2[kLines] = {};
    bool lineReadLossRuns = false;
    float gainLow[kLines] = {}, gainMid[kLines] = {}, gainHigh[kLines] = {};

    // --- Early layout -----------------------------------------------------------------
    float tapTimeL[kMaxEarlyPoints] = {}, tapTimeR[kMaxEarlyPoints] = {};
    float curve[kMaxEarlyPoints] = {};
    float position[kMaxEarlyPoints] = {};
    float tapGain[kMaxEarlyPoints] = {};
    DelayTapSet<kMaxEarlyPoints> earlyTapsL, earlyTapsR;   // right taps carry the alternating sign
    std::int32_t earlyCount = 0;      // the taps set (erPoints when the layout was made)
    std::int32_t curvePoints = 0;     // the erPoints the curve was made for (0: none)
    bool earlyValid = false;
    float earlyRoom = -1.0f;          // the room size the layout was made for

    // --- Tail layout ------------------------------------------------------------------
    float modDepthMs = 0.0f;
    float dampAmount = 0.0f;
    float dampCoef = 0.0f;            // pole of the lines' damping low-pass at this rate
    float dampMix = 0.0f;             // how much of the low-passed line replaces the line
    float baseDelayMs[kLines] = {};
    float increment[kLines] = {};
    float offset[kLines] = {};
    bool tailValid = false;
    float tailRoom = -1.0f, tailSpaceUsed = -1.0f, tailModulationUsed = -1.0f;

    // --- Decay-gain pacing ------------------------------------------------------------
    std::int32_t gainCounter = 0;     // 0..31
    std::int32_t gainCountdown = 0;   // 0..8
    // Once every line has its decay gains after a reset, new ones do not step in (a step
    // of a gain the tail passes through again and again steps its level: a click): all
    // eight lines' gains move on straight lines to their new values over
    // kDecayGlideSeconds.
    static constexpr double kDecayGlideSeconds = 0.02;
    bool decayGainsMade = false;
    std::int32_t decayGlideSamples = 1;   // kDecayGlideSeconds at this rate
    std::int32_t decayGlideLeft = 0;      // samples of the glide still to go (0: none)
    alignas(32) float targetLow[kLines] = {};
    alignas(32) float targetMid[kLines] = {};
    alignas(32) float targetHigh[kLines] = {};
    alignas(32) float stepLow[kLines] = {};
    alignas(32) float stepMid[kLines] = {};
    alignas(32) float stepHigh[kLines] = {};
    bool gainCacheValid = false;
    std::int32_t cachedType = 0;
    float cachedTailSize = 0.0f, cachedEarlyTimeline = 0.0f, cachedTailSpace = 0.0f, cachedTailSeconds = 0.0f,
          cachedLowDecay = 0.0f, cachedHighDecay = 0.0f;

    // --- Fixed reads and the constant gains of the network's input and output ----------
    DelayTap preTapL, preTapR, echoTapL, echoTapR;
    bool tapsValid = false;           // pre-delay and echo taps match the settings and rate
    // As configure makes them from the settings.
    float sendErL[kLines] = {}, sendErR[kLines] = {}, sendPreL[kLines] = {}, sendPreR[kLines] = {},
          sendEchoL[kLines] = {}, sendEchoR[kLines] = {};
    float mixKeep[kLines] = {};       // how much of its own line each mixed line keeps

    // The gains of the network's input, mixing and output as the reverb uses them: taken
    // from the settings' with the layouts, so that a change of them (the type above all,
    // which moves every one) crossfades with the layouts.
    struct NetworkMix
    {
        alignas(32) float sendErL[kLines] = {};
        alignas(32) float sendErR[kLines] = {};
        alignas(32) float sendPreL[kLines] = {};
        alignas(32) float sendPreR[kLines] = {};
        alignas(32) float sendEchoL[kLines] = {};
        alignas(32) float sendEchoR[kLines] = {};
        alignas(32) float mixKeep[kLines] = {};
        alignas(32) float outSignL[kLines] = {};   // the output sign patterns
        alignas(32) float outSignR[kLines] = {};
        float outputTailLevel = -1.0f;   // the tail level the output sign patterns were made for
        float earlyOutput = 0.0f;        // how much of the reflections the type sends to the output
        float echoEarly = 0.0f;          // how much of the reflections the echo pair takes in ("ER -> Tail")
        float tailBlend = 0.0f;
        float effEchoFeedback = 0.0f;
        float effDiffusion = 0.0f;
        std::int32_t type = 1;
    };
    NetworkMix mix;
    bool mixValid = false;            // mix holds the settings' gains

    // --- Crossfade from the old layout ---------------------------------------------------
    // A layout made afresh while the reverb sounds (its room, space, timeline, pre-delay,
    // echo time... moved) does not replace the old reads at once, which would click at
    // every change of an automated control: for kLayoutFadeSeconds both are read and the
    // new one fades in. A change that comes meanwhile waits for the crossfade to end.
    // A new type changes the whole sound and fades over kTypeFadeSeconds; with it, every
    // gain of the network (sends, mixing, damping, decay, output) moves from its old value
    // to its new one along the crossfade.
    static constexpr double kLayoutFadeSeconds = 0.01;
    static constexpr double kTypeFadeSeconds = 0.04;
    LayoutCrossfade fade;
    bool layoutsMade = false;         // the reverb has read through a layout since it was reset
    bool fadeTail = false, fadeEarly = false, fadeTaps = false, fadeMix = false;   // what the crossfade moves
    NetworkMix fromMix;
    NetworkMix blended;               // this sample's blend of fromMix and mix
    float fromDampCoef = 0.0f, fromDampMix = 0.0f;
    alignas(32) float fromGainLow[kLines] = {};
    alignas(32) float fromGainMid[kLines] = {};
    alignas(32) float fromGainHigh[kLines] = {};
    float fromBaseDelayMs[kLines] = {};
    float fromModDepthMs = 0.0f;
    // The LFOs' offsets before a change of them (the decorrelation), and the LFOs as they
    // were then: the old reads go on with them through the crossfade.
    alignas(32) float fromOffset[kLines] = {};
    ControlRateSine8 fromLfos;
    bool fadeOffsets = false;
    DelayTapSet<kMaxEarlyPoints> fromEarlyTapsL, fromEarlyTapsR;
    std::int32_t fromEarlyCount = 0;
    DelayTap fromPreTapL, fromPreTapR, fromEchoTapL, fromEchoTapR;

    // --- Reads worked out ahead ---------------------------------------------------------
    // While no crossfade runs and the reads keep one mode, the pre-delay's reads and the
    // early reflections of the next samples depend only on what the pre-delay already
    // holds (its taps lie at least two samples back): they are worked out for up to
    // kAheadSamples at once, eight samples to a vector, with the early lines written ahead.
    // Each result is the one the sample's own reads give, rounding included. A new layout,
    // a reset or a change of read mode drops what is left.
    static constexpr int kAheadSamples = 32;
    alignas(32) float aheadPreL[kAheadSamples] = {};
    alignas(32) float aheadPreR[kAheadSamples] = {};
    alignas(32) float aheadErL[kAheadSamples] = {};
    alignas(32) float aheadErR[kAheadSamples] = {};
    std::int32_t aheadCount = 0;      // samples worked out
    std::int32_t aheadNext = 0;       // the next one to use
    TapBlend::Mode aheadMode = TapBlend::Cubic;   // the read mode they were worked out in
    float aheadTarget = 0.0f;         // the interpolation target they were worked out for

    // The echo lines' reads, worked out ahead the same way (they lie at least 10 ms back).
    alignas(32) float aheadEchoL[kAheadSamples] = {};
    alignas(32) float aheadEchoR[kAheadSamples] = {};
    std::int32_t echoAheadCount = 0;
    std::int32_t echoAheadNext = 0;
    TapBlend::Mode echoAheadMode = TapBlend::Cubic;
    float echoAheadTarget = 0.0f;

    // The tail lines' modulated reads, worked out ahead the same way: they lie at least
    // two milliseconds back, so those of the next samples lie in what the lines hold. The
    // LFOs run ahead with them; their state before those samples is kept with what steps
    // them, so that dropping the rest puts them back where the samples used leave them.
    struct LfoState
    {
        alignas(32) float phase[kLines] = {};
        alignas(32) float increment[kLines] = {};
        alignas(32) float offset[kLines] = {};
        ControlRateSine8 sine;
        bool interpolated = false;
    };
    alignas(32) float aheadTail[kAheadSamples][kLines] = {};
    LfoState aheadLfoStart;
    std::int32_t tailAheadCount = 0;
    std::int32_t tailAheadNext = 0;
    TapBlend::Mode tailAheadMode = TapBlend::Cubic;
    float tailAheadTarget = 0.0f;

    // --- Resting between changes ----------------------------------------------------------
    // While no crossfade or glide of the decay gains runs and the read mode rests, the
    // layouts and output signs made for the arguments last seen hold as long as the
    // arguments and the settings stay: the checks of process are left out then. Anything
    // that moves the settings or the state (configure, the resets, the silence steps, a
    // glide of the decay gains starting) ends it.
    static constexpr int kArguments = 5;   // tailSeconds, roomSize, tailModulation, tailLevel, tailSpace
    bool settled = false;
    float settledArguments[kArguments] = {};
    TapBlend settledBlend;
    float settledTailSeconds = 0.0f, settledTailSpace = 0.0f, settledTailSize = 0.0f;   // brought into range
    // The damping and mix of the tail lines for the next samples, made ahead while settled
    // (see mixNextAhead).
    static constexpr int kMixedAhead = 2;
    std::int32_t mixedAhead = 0;
    std::int32_t mixedFirst = 0;      // the slot of the first of them
    Float8 aheadDamped[kMixedAhead] = {};

    StereoFilterStrip outputStrips;   // "Reverb Low Cut", "Reverb High Cut", "Reverb EQ 250" .. "8k"
    // The strips' settings (see StereoFilterStrip::set), once the samples of a run taken
    // so far have gone through the old ones.
    void setOutputStrips(float lowCutHz, float highCutHz, std::span<const float, 4> gainsDb,
                         std::span<const float, 4> freqsHz, int glideSamples = 0);

    // --- Runs (see MainReverb.cpp) ---------------------------------------------------------
    struct RunStates
    {
        alignas(32) float damp[kLines] = {};
        alignas(32) float readLoss1[kLines] = {};
        alignas(32) float readLoss2[kLines] = {};
        alignas(32) float low1[kLines] = {};
        alignas(32) float low2[kLines] = {};
        alignas(32) float mid1[kLines] = {};
        alignas(32) float mid2[kLines] = {};
    };
    struct RunStart
    {
        std::int32_t tailWrite = 0, tailWritten = 0, echoWrite = 0, echoWritten = 0, earlyWrite = 0,
                     earlyWritten = 0;
    };
    std::int32_t runLength = 0;       // samples of the run (0: none)
    std::int32_t runWait = 0;         // samples before a run is looked for again
    std::int32_t runNext = 0;         // the next one to take
    RunStart runStart;                // the lines' positions and counts where the run started
    RunStates runEnd;                 // the filters' states after the whole run
    float runOutL[kAheadSamples] = {}, runOutR[kAheadSamples] = {};   // each output, up to the strips
    GainGlides<kOutputLevelCount> runOutputLevels;                     // the output levels after the run
    bool runStripped = false;         // the outputs went through the strips with the run
    StereoFilterStrip::SectionStates runStripsStart;   // the strips' states where the run started
    float runStrippedL[kAheadSamples] = {}, runStrippedR[kAheadSamples] = {};

    // --- Watching the tail die away -------------------------------------------------------
    // Which segments of each line hold kTailFloor or more: the pre-delay, early and echo
    // lines (in that order, left then right) and the eight tail lines.
    LoudSegments loudLines[6];
    LoudSegments loudTail[kLines];
    std::int64_t tailWatchReads = 0;  // slots and marks read to watch the tail, in all

    MainReverb() = default;

    void prepare(double sampleRate);
    // Back to silence with the LFOs re-seeded (the engine's reset).
    void resetAll();
    // Back to silence with the lines only invalidated and the LFO phases kept (the
    // reverb starting, the output guard recovering).
    void reset();
    void configure(std::int32_t type, float predelayMs, std::int32_t erPoints, float earlyTimeline, float tailBuildUp,
                   float density, float diffusion, float modRateHz, float width, float decorrelation, float damping,
                   float lowDecay, float highDecay, float echoFeedback, float echoTimeMs, float erLevel,
                   float echoLevel, float erToTail, float echoToTail);
    void process(float inL, float inR, float tailSeconds, float roomSize, float tailModulation, float tailLevel,
                 float tailSpace, float* outL, float* outR);

    // --- Sleeping through silence ---------------------------------------------------
    // Takes in what the lines were written since the last call, for tailDied: called after
    // every chunk the reverb processed in (and always before 1.8 s of processing, the
    // length of its shortest line, has passed).
    void takeWrites();
    // Whether every line and filter of the reverb holds less than kTailFloor (after
    // taking in the writes): a few comparisons per line and a read of up to three of its
    // segments.
    bool tailDied();
    // The lines' contents and the network's filters back to exact silence (the output
    // strips, fed silence from then on, drain by themselves), the lines zeroed lazily. The
    // LFO phases, the layouts, the decay gains and their pacing and the read mode stay as
    // they are: the reverb goes on as if its tail had died away by itself.
    void silenceTail();
    // Whether processing silence moves nothing but the LFOs and the decay-gain pacing:
    // no crossfade running, the decay gains up to date, the read mode at rest.
    bool restsInSilence() const;
    // n samples of silence after silenceTail while restsInSilence holds: the LFO phases
    // and the pacing move as n calls of process with silence move them. The control-rate
    // LFO values are made afresh within eight samples of the next process, before any
    // read they steer reaches a written slot.
    void advanceSilent(int n);

    // The delay of tail line i (ms) for a tail size, timeline and space of this type:
    // what the line is read at (before modulation) and what its decay gains are made for.
    float tailLineDelayMs(int i, float tailSize, float timeline, float space) const;

private:
    void clearState(bool clearLines);
    void forgetWrites();
    bool layoutsStale(float roomSize, float tailSpace, float tailModulation) const
    {
        return !tailValid || roomSize != tailRoom || tailSpace != tailSpaceUsed ||
               tailModulation != tailModulationUsed || curvePoints != erPoints || !earlyValid ||
               roomSize != earlyRoom || !tapsValid || !mixValid;
    }
    void updateLayouts(float roomSize, float tailSpace, float tailModulation, float tailSize);
    // How many samples of reads each could work out now (0: none), and the reads of up to
    // `limit` samples; each returns how many it worked out.
    std::int32_t earlyAheadLimit(TapBlend blend) const;
    std::int32_t echoAheadLimit(TapBlend blend) const;
    std::int32_t echoReadStart(const DelayTap& tap) const;
    std::int32_t tailAheadLimit(TapBlend blend) const;
    std::int32_t readAhead(TapBlend blend, std::int32_t limit = kAheadSamples);
    std::int32_t readEchoAhead(TapBlend blend, std::int32_t limit = kAheadSamples);
    bool readsSettled(TapBlend blend) const;
    std::int32_t readTailAhead(TapBlend blend, std::int32_t limit = kAheadSamples);
    void dropTailAhead();
    void takeSettingsMix();
    static void setOutputSigns(NetworkMix& m, float tailLevel);
    static float earlyOutputGain(std::int32_t type);
    void earlyReflections(const DelayTapSet<kMaxEarlyPoints>& tapsL, const DelayTapSet<kMaxEarlyPoints>& tapsR,
                          int count, TapBlend blend, float& erL, float& erR) const;
    void buildEarlyLayout(float roomSize);
    void buildTailLayout(float roomSize, float tailSpace, float tailModulation, float tailSize);
    void setTaps();
    void updateDecayGains(int line, float* low, float* mid, float* high);
    void startDecayGlide();
    void glideDecayGains();

    template <bool Settled>
    void step(float inL, float inR, const float (&arguments)[kArguments], float* outL, float* outR);
    template <bool write>
    void runNetwork(std::int32_t count, RunStates& to);
    bool startRun();
    void takeInput(float inL, float inR);
    void runStep(float* outL, float* outR);
    void syncRun();
    void endRun();
    void takeRunStates(const RunStates& s);

    // The stages of one sample of process, in order.
    struct GainsInUse
    {
        const NetworkMix* mix;
        const float* low;   // the lines' decay gains per band
        const float* mid;
        const float* high;
        float dampCoef, dampMix;
    };
    struct EarlyReads
    {
        float preL, preR;   // the pre-delay's reads
        float erL, erR;     // the early reflections
    };
    struct EchoReads
    {
        float l, r;
    };
    struct TailOut
    {
        float l, r;
    };
    GainsInUse gainsInUse(bool blending, float newWeight, float tailLevel, float (&scratch)[3][kLines]);
    Float8 readTailLines(TapBlend blend, bool fading, float newWeight);
    Float8 readTailLinesNow(TapBlend blend, bool fading, float newWeight);
    EarlyReads readEarlyNow(TapBlend blend, bool fading, float newWeight);
    EchoReads readEchoNow(TapBlend blend, bool fading, float newWeight);
    EarlyReads readEarly(float inL, float inR, bool takesInput, TapBlend blend, bool fading, float newWeight);
    EchoReads runEcho(const EarlyReads& early, float effEchoFeedback, float echoEarly, TapBlend blend, bool fading,
                      float newWeight);
    void paceDecayGains(float tailSize, float tailSpace, float tailSeconds);
    struct MixedLines
    {
        Float8 u;       // the lines' mix, brought back to their energy
        TailOut tail;   // the tail's part of the output
    };
    MixedLines mixLines(Float8 v, const NetworkMix& m);
    void feedLines(Float8 u, Float8 sends, const GainsInUse& gains);
    void mixNextAhead();
    MixedLines aheadMixed[kMixedAhead] = {};
};

} // namespace radiruzadir::vadorudeda::vst3
