#pragma once
// The second Time Sketcher engine ("Time Scatter Type 2") of the creative rack: a
// multi-voice history player. It records its stereo input, with optional feedback of its
// own output, into a long history (the rack prepares 16500 ms) and plays it back with up
// to 16 free-running voices. Each voice reads with its own moving read head, whose speed
// a slow oscillator and the pitch modulate, repeats a gated grain window, starts at a
// position that scans back and forth through the time window, and has its own random pan
// and oscillator phases; voices fade in and out with an envelope. The density setting
// picks how many of the voices (up to a cap set by the quality) play; voices that play
// faster than the recording read darker rows of the history.
//
// The rack prepares and resets it, applies a whole TimeScatterParams record and writes
// `tempo` on every settings application, resets it when it is switched on and calls
// process with one sample at a time. prepare runs with processing stopped; everything
// else on the audio thread, without allocating. A reset costs next to nothing (the
// history is invalidated, not zeroed), so switching the engine on never stalls a block.

#include "dsp/DspMath.h"
#include "dsp/FastMath.h"
#include "dsp/GainGlides.h"
#include "dsp/XorShift32.h"
#include "dsp/creative/ModuleFunctions.h"
#include "dsp/creative/TimeScatterHistory.h"
#include "dsp/creative/TimeScatterParams.h"
#include "dsp/creative/TimeScatterVoices.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace radiruzadir::vadorudeda::vst3 {

struct TimeScatterEngine
{
    static constexpr int kMaxVoices = TimeScatterVoices::kSlots;
    static constexpr std::uint32_t kInitialSeed = 0x0057A6E5u;

    double sampleRate = 48000.0;   // at least 8000
    float historyMs = 16500.0f;
    float tempo = 120.0f;          // beats per minute, written by the rack after apply

    // Derived by apply.
    float outputGain = 1.0f;
    float mixCoef = 1.0f;
    float gainCoef = 1.0f;
    // The level glides to a new setting through two one-poles of levelGlideCoef instead
    // of stepping the voices' sum; params.level follows it.
    GainGlides<1> levelGlide;
    float levelGlideCoef = 1.0f;
    static constexpr float kLevelGlideMs = 4.0f;   // each of the two
    float crossfadeCoef = 1.0f;
    float feedbackToneCoef = 1.0f;
    float speedCoef = 1.0f;
    float attackCoef = 1.0f;
    float releaseCoef = 1.0f;
    float grainSamples = 16.0f;
    float fadeInFraction = 1.0f;
    float fadeOutFraction = 1.0f;

    bool needsSpawn = true;
    TimeScatterParams params;
    // What the voices' steps take from the record besides the coefficients above, worked
    // out by apply (and again when the tempo they follow changes).
    struct VoiceControls
    {
        float tempo = 0.0f;   // the tempo they were worked out for
        float fadeInScale = 1.0f, fadeOutScale = 1.0f;
        float wobble = 0.0f, flutter = 0.0f;   // speed modulation depths
        float baseSpeed = 1.0f;
        float baseOctaves = 0.0f;
        bool bounce = false;
        float toward = 0.0f, keep = 1.0f;   // the direction's sign: keep x c + toward x |c|
        float offsetScale = 0.0f;           // samples per degree of the modulation cycle
        float rightBase = 0.0f, rightPhase = 0.0f;
        float speedStep = 0.0f, pitchStep = 0.0f, offsetStep = 0.0f, wobbleStep = 0.0f, flutterStep = 0.0f;
        double perCycle = 1.0 / 16.0;   // 1 / grainSamples
        float windowSamples = 0.0f;
        float lo = 4.0f;                // the nearest a head reads
        int cap = 1;
    };
    VoiceControls voiceControls;
    TimeScatterHistory historyL, historyR;
    TimeScatterVoices voices;
    XorShift32 rng{kInitialSeed};
    float scanPosition = 0.5f;
    float scanDirection = 1.0f;
    std::uint64_t samplesWritten = 0;
    float feedbackL = 0.0f, feedbackR = 0.0f;   // the last wet output
    float feedbackSmoothL = 0.0f, feedbackSmoothR = 0.0f;
    float mixSmoothed = 0.0f;
    float gainSmoothed = 1.0f;
    // sin and cos of the mix angle, and the mix they were computed for.
    float mixAngleFor = 0.0f, wetShare = 0.0f, dryShare = 1.0f;
    // Whether the smoothed mix and gain stand where their next step would leave them (and
    // the equal-power gains follow the mix): process then takes no step of them. It finds
    // that out; apply and reset clear it.
    bool outputRests = false;
    DcBlocker dcL{kFeedbackDcPole}, dcR{kFeedbackDcPole};

    // Message thread, processing stopped: sizes the history for historyMs (1000..30000),
    // applies the current record again for the new rate, then resets.
    void prepare(double sampleRate, float historyMs);
    // Silences the history and every voice and restarts the random sequence from the
    // record's seed; the next process call spawns the voices again.
    void reset() noexcept;
    // Copies and clamps the record (a NaN becomes the lower bound) and derives the
    // coefficients; never resets, and leaves the voices to the next upkeep.
    void apply(const TimeScatterParams& record) noexcept;
    // count samples; nothing for null outputs or count <= 0. A null input reads as
    // silence; monoInput feeds the left input to both channels. Inline (below): the rack
    // calls it for one sample at a time, every sample.
    void process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count,
                 bool monoInput = false) noexcept;

    // Whether a playing voice read, on the last sample, further back than the history has
    // been written since the last reset (it reads silence there, and the signal would
    // reach it as a step).
    bool readsUnwrittenHistory() const noexcept;

    // How many voice slots may play: maxVoices, at most 6 at quality 0 and 12 at quality 1.
    int voiceCap() const noexcept;

private:
    // What one sample works out per voice before and after the history is read.
    struct VoiceWork
    {
        alignas(32) float amount[kMaxVoices];      // envelope x gate x level
        alignas(32) float offsetL[kMaxVoices];     // read offsets in samples
        alignas(32) float offsetR[kMaxVoices];
        alignas(32) double readL[kMaxVoices];      // read positions
        alignas(32) double readR[kMaxVoices];
        // The old read positions of the fading heads, in a row, and four lanes beyond them
        // that pad the reads to a group of four.
        alignas(32) double oldL[kMaxVoices + 4];
        alignas(32) double oldR[kMaxVoices + 4];
        alignas(32) std::int32_t row[kMaxVoices];
        alignas(32) std::int32_t oldRow[kMaxVoices + 4];
        std::int32_t fadingSlot[kMaxVoices];       // the slots of the fading heads
        alignas(32) float valueL[kMaxVoices];
        alignas(32) float valueR[kMaxVoices];
        alignas(32) float oldValueL[kMaxVoices];
        alignas(32) float oldValueR[kMaxVoices];
    };
    VoiceWork work{};

    void deriveVoiceControls() noexcept;
    // The engine's random step: 0 up to, never including, 1.
    float random() noexcept;
    float randomBipolar() noexcept { return 2.0f * random() - 1.0f; }
    // Spawns or releases voices so that the density's share of the cap plays.
    void upkeep() noexcept;
    // The slot a new voice takes: the first free one within the cap, else the oldest.
    int allocate(int cap) const noexcept;
    // Where a new voice starts reading, in samples; steps the scan.
    double startPosition() noexcept;
    void spawn(int slot, double start) noexcept;
    // One sample of the voices: every voice moved on by one sample and read; returns the sum of
    // their amounts (the weight) and adds their output to wetL/wetR.
    float processVoices(int cap, double lo, double hi, float& wetL, float& wetR) noexcept;
    // processVoices over the first Slots slots (8, 12 or 16), reading the first readSlots of
    // them (a multiple of 4); the others must stand free.
    template <int Slots>
    float moveVoices(int cap, double lo, double hi, int readSlots, float& wetL, float& wetR) noexcept;
    // Eight voice slots from `first` on, as the steps of moveVoices hand them on.
    struct VoiceBlock
    {
        int first = 0;
        __m256 live;     // the slots that play
        __m256 amount;   // envelope x gate x level
        __m256 ratio;    // the transposition's speed ratio
        __m256 speed;
    };
    // The steps of moveVoices, in order: the first five on a block of eight slots. Halves:
    // the block's groups of four slots whose double-precision values move (1: the upper
    // four stand free and keep theirs; their grain gates read the cycle's start).
    bool fadeEnvelopes(VoiceBlock& b, float capSlots) noexcept;
    template <int Halves>
    void gateGrains(VoiceBlock& b) noexcept;
    // wobbles: the wobble or flutter depth is above 0.
    void glideSpeeds(VoiceBlock& b, bool wobbles) noexcept;
    template <int Halves>
    void moveHeads(VoiceBlock& b, double lo, double hi) noexcept;
    template <int Halves>
    void placeReads(const VoiceBlock& b) noexcept;
    template <int Slots>
    void advancePhases(bool wobbles) noexcept;
    template <int Slots>
    float readVoices(unsigned fading, int readSlots, float& wetL, float& wetR) noexcept;
    static constexpr int kLowerSlots = 8;
};

[[gnu::always_inline]] inline void TimeScatterEngine::process(const float* inL, const float* inR, float* outL,
                                                             float* outR, std::int32_t count, bool monoInput) noexcept
{
    if (outL == nullptr || outR == nullptr || count <= 0)
        return;
    if (needsSpawn)
        upkeep();

    const TimeScatterParams& q = params;
    if (q.rateTempoSync && tempo != voiceControls.tempo)   // the rack writes the tempo after apply
        deriveVoiceControls();
    const float windowSamples = voiceControls.windowSamples;
    const double lo = voiceControls.lo;
    const float mixTarget = q.enabled ? q.mix : 0.0f;
    float wetGain = (1.0f - q.oscillatorMix) * q.level;
    const int cap = voiceControls.cap;

    for (std::int32_t n = 0; n < count; ++n) {
        if (levelGlide.anyMoving()) {
            levelGlide.advance(levelGlideCoef);
            params.level = levelGlide[0];
            wetGain = (1.0f - q.oscillatorMix) * q.level;
        } else {
            levelGlide.markLive();
        }

        // Inputs; anything non-finite is silence.
        const float xL = inL != nullptr ? finiteOr(inL[n], 0.0f) : 0.0f;
        const float xR = monoInput || inR == nullptr ? xL : finiteOr(inR[n], 0.0f);

        // The history, fed back through a low-pass and a soft limit, bounded to +-2.
        feedbackSmoothL += (feedbackL - feedbackSmoothL) * feedbackToneCoef;
        feedbackSmoothR += (feedbackR - feedbackSmoothR) * feedbackToneCoef;
        float wL = xL, wR = xR;
        if (q.feedback > 0.0f) {
            const __m128 limited = fastTanh(_mm_setr_ps(feedbackSmoothL, feedbackSmoothR, 0.0f, 0.0f));
            wL += _mm_cvtss_f32(limited) * q.feedback;
            wR += _mm_cvtss_f32(_mm_movehdup_ps(limited)) * q.feedback;
        }
        if (!q.freezeHistory) {
            TimeScatterHistory::writePair(historyL, historyR, std::clamp(wL, -2.0f, 2.0f),
                                          std::clamp(wR, -2.0f, 2.0f));
            ++samplesWritten;
        }
        const double hi =
            std::max(std::min(static_cast<double>(windowSamples), static_cast<double>(samplesWritten)) - 6.0, lo + 16.0);

        // The voices, normalised by their weight; the wet output also feeds back.
        float wetL = 0.0f, wetR = 0.0f;
        const float weight = processVoices(cap, lo, hi, wetL, wetR);
        if (weight > 1.0f) {
            const float g = 1.0f / std::sqrt(weight);
            wetL *= g;
            wetR *= g;
        }
        feedbackL = wetL * wetGain;
        feedbackR = wetR * wetGain;

        // DC blocker, equal-power mix with the dry input, output gain.
        const float yL = dcL.process(feedbackL);
        const float yR = dcR.process(feedbackR);
        if (!outputRests) {
            const float mixWas = mixSmoothed, gainWas = gainSmoothed;
            mixSmoothed += (mixTarget - mixSmoothed) * mixCoef;
            gainSmoothed += (outputGain - gainSmoothed) * gainCoef;
            if (mixSmoothed != mixAngleFor) {   // the equal-power gains, again only when the mix moved
                const float phi = mixSmoothed * (std::numbers::pi_v<float> * 0.5f);
                mixAngleFor = mixSmoothed;
                wetShare = std::sin(phi);
                dryShare = std::cos(phi);
            }
            outputRests = mixSmoothed == mixWas && gainSmoothed == gainWas;
        }
        const float dry = q.wetOnly ? 0.0f : dryShare;
        outL[n] = (yL * wetShare + dry * xL) * gainSmoothed;
        outR[n] = (yR * wetShare + dry * xR) * gainSmoothed;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
