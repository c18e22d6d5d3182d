#pragma once
// Up to four doubler or scatter voices (a delayed, slightly detuned copy of the input
// whose delay and pitch wander under a slow sine LFO, through a delay-line pitch shifter
// and, for a doubler, its tone strip). While three or four of them run, they run side by
// side, one per vector lane: a lane's arithmetic is the one-voice arithmetic step for
// step (each lane gives exactly what its voice would), and the lanes share the
// instructions. One or two voices run one by one: the lanes' selects, gathers and
// bookkeeping cost about what two more voices would. The voices' records hold their
// state whenever the lanes are not in use; the lanes take it over while they are, and
// hand it back before anything else reads or changes a voice.

#include "dsp/voices/DoublerVoice.h"
#include "dsp/voices/ScatterVoice.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace radiruzadir::vadorudeda::vst3 {

template <class Voice>
struct VoiceBank
{
    static constexpr int kLanes = 4;
    // Doubler voices run through their tone strips; scatter voices scale their delays by
    // "Depth" and their own factor and add their own detune.
    static constexpr bool kDoubler = std::is_same_v<Voice, DoublerVoice>;
    // Voices run in lanes from this many on.
    static constexpr int kLaneRunMinimum = 3;

    // What each voice is given for one sample; only the running
    // voices' entries are read.
    struct Input
    {
        float x[kLanes];
        float delayMs[kLanes];
        float pitchCents[kLanes];
        float humanize[kLanes];
        float depth; // "Depth" (0..1), for scatter voices
    };

    // Voice k's record, to set up, restart or configure: the lanes hand their state back
    // first.
    Voice& voice(int k) noexcept
    {
        releaseLanes();
        refusedLanes = 0;
        return voices[k];
    }
    // The lanes hand the voices' state back to their records.
    void releaseLanes() noexcept
    {
        if (lanesLive)
            handBack();
    }
    // Voice k's shifter window, smoothed and target (ms), wherever its state is.
    float windowMs(int k) const noexcept { return lanesLive ? shifterWindowMs[k] : voices[k].shifter.windowMs; }
    float windowTargetMs(int k) const noexcept { return voices[k].shifter.windowTargetMs; }

    // One sample of the voices whose bit is set in `running`: out[k] for those, the others
    // neither move nor write out[k].
    void process(unsigned running, const Input& in, const VoiceModulation& m, float* out) noexcept
    {
        running &= (1u << kLanes) - 1u;
        if (__builtin_popcount(running) >= kLaneRunMinimum && runLanes(running, in, m, out))
            return;
        releaseLanes();
        for (int k = 0; k < kLanes; ++k) {
            if (!(running & (1u << k)))
                continue;
            if constexpr (kDoubler)
                out[k] = voices[k].process(in.x[k], in.delayMs[k], in.pitchCents[k], in.humanize[k], m);
            else
                out[k] = voices[k].process(in.x[k], in.delayMs[k], in.pitchCents[k], in.humanize[k], in.depth, m);
        }
    }

    // The running doubler voices' controls worked out ahead over up to
    // DelayPitchShifter::Plan::kMostSamples samples, for a chain that gives them their
    // inputs and delays only sample by sample (see DoublerVoice::plan).
    struct Plan
    {
        DoublerVoice::Plan voice[kLanes];
    };
    // Plans the next n samples of the running voices, which run one by one (fewer than
    // kLaneRunMinimum); false, with nothing moved, when they would run in lanes or a
    // voice's shifter cannot plan. Then processPlanned(running, plan, i, in[i], m, out)
    // for i from 0 to n - 1 gives what process would.
    bool planRun(unsigned running, int n, const float* pitchCents, const float* humanize, const VoiceModulation& m,
                 Plan& plan) noexcept
    {
        static_assert(kDoubler);
        running &= (1u << kLanes) - 1u;
        if (__builtin_popcount(running) >= kLaneRunMinimum || n > DelayPitchShifter::Plan::kMostSamples)
            return false;
        for (int k = 0; k < kLanes; ++k)
            if ((running & (1u << k)) && !voices[k].plannable())
                return false;
        releaseLanes();
        for (int k = 0; k < kLanes; ++k)
            if (running & (1u << k))
                voices[k].plan(n, pitchCents[k], humanize[k], m, plan.voice[k]);
        return true;
    }
    void processPlanned(unsigned running, const Plan& plan, int i, const Input& in, const VoiceModulation& m,
                        float* out) noexcept
    {
        for (int k = 0; k < kLanes; ++k)
            if (running & (1u << k))
                out[k] = voices[k].processPlanned(plan.voice[k], i, in.x[k], in.delayMs[k], in.humanize[k], m);
    }

    // Each voice's inputs and output over a run of samples; only the running voices'
    // entries are read.
    struct Run
    {
        const float* x[kLanes] = {};
        const float* delayMs[kLanes] = {};
        float pitchCents[kLanes] = {};
        float humanize[kLanes] = {};
        float depth = 0.0f;                 // scatter voices
        const float* readBlend = nullptr;   // per sample, into m.readBlend
        float* out[kLanes] = {};
    };
    // n samples of the running voices, as n calls of process give them. Under one read
    // mode the voices take the run one by one, each voice's steps over the run at once;
    // else sample by sample.
    void processRun(unsigned running, int n, const Run& r, VoiceModulation& m) noexcept
    {
        running &= (1u << kLanes) - 1u;
        const bool oneMode =
            n > 0 && std::all_of(r.readBlend, r.readBlend + n, [&](float b) { return b == r.readBlend[0]; });
        if (oneMode) {
            releaseLanes();
            m.readBlend = r.readBlend[0];
            for (int k = 0; k < kLanes; ++k) {
                if (!(running & (1u << k)))
                    continue;
                if constexpr (kDoubler)
                    voices[k].processRun(r.x[k], r.delayMs[k], n, r.pitchCents[k], r.humanize[k], m, r.out[k]);
                else
                    voices[k].processRun(r.x[k], r.delayMs[k], n, r.pitchCents[k], r.humanize[k], r.depth, m,
                                         r.out[k]);
            }
            return;
        }
        for (int i = 0; i < n; ++i) {
            Input in;
            for (int k = 0; k < kLanes; ++k) {
                in.x[k] = r.x[k] ? r.x[k][i] : 0.0f;
                in.delayMs[k] = r.delayMs[k] ? r.delayMs[k][i] : 0.0f;
                in.pitchCents[k] = r.pitchCents[k];
                in.humanize[k] = r.humanize[k];
            }
            in.depth = r.depth;
            m.readBlend = r.readBlend[i];
            float out[kLanes];
            process(running, in, m, out);
            for (int k = 0; k < kLanes; ++k)
                if (running & (1u << k))
                    r.out[k][i] = out[k];
        }
    }

private:
    Voice voices[kLanes];
    bool lanesLive = false;     // the lanes hold the voices' per-sample state
    unsigned laneSet = 0;       // the voices the lanes took (those prepared alike)
    int firstLane = 0;          // the lowest of them
    unsigned refusedLanes = 0;  // a set of voices found not prepared alike, until one changes

    // Whether one of the running voices' tone strips glides its cut sections.
    bool stripsGlide(unsigned running) const noexcept
    {
        if constexpr (kDoubler) {
            for (int k = 0; k < kLanes; ++k)
                if ((running & (1u << k)) && voices[k].strip.gliding)
                    return true;
        }
        return false;
    }
    // One sample in lanes; false (nothing done) when the voices were not prepared alike or
    // their tone strips glide.
    bool runLanes(unsigned running, const Input& in, const VoiceModulation& m, float* out) noexcept;
    void takeLanes(unsigned running) noexcept;
    void handBack() noexcept;
    void stepLanes(unsigned running, const Input& in, const VoiceModulation& m, float* out) noexcept;
    struct LaneStep;   // the steps of stepLanes
    // DelayPitchShifter's read weights for voice k's lane.
    void setReadWeights(int k, float blend) noexcept;

    // The lanes' copy of the voices' per-sample state, one array element per voice (see
    // DoublerVoice, ScatterVoice and DelayPitchShifter for what each is).
    alignas(32) double lfoPhase[kLanes] = {};
    alignas(32) double lfoStep[kLanes] = {};
    alignas(16) float smoothedDelayMs[kLanes] = {};
    alignas(16) float direction[kLanes] = {};
    alignas(16) float delayScale[kLanes] = {};       // scatter voices
    alignas(16) float pitchOffsetCents[kLanes] = {}; // scatter voices
    alignas(16) float interpolationTarget[kLanes] = {};
    alignas(16) float interpolation[kLanes] = {};
    alignas(16) float dryMix[kLanes] = {};
    alignas(16) float ratio[kLanes] = {};
    alignas(16) float shifterWindowMs[kLanes] = {};
    alignas(16) float shifterWindowTargetMs[kLanes] = {};
    alignas(16) float cents[kLanes] = {};
    alignas(16) float ratioTarget[kLanes] = {};
    alignas(16) float pendingCents[kLanes] = {};
    alignas(16) float phase[kLanes] = {};
    alignas(16) float phaseStep[kLanes] = {};
    alignas(16) float readBlend[kLanes] = {};
    alignas(16) int32_t retuneGuard[kLanes] = {};
    alignas(16) int32_t pending[kLanes] = {}; // -1 while a retune waits, else 0
    alignas(16) int32_t settled[kLanes] = {}; // -1 once no smoother moves, else 0
    // The shifters' read weights as polynomials in the fraction: row 4 i + j holds the
    // t^(3 - i) coefficient of point j (ym1, y0, y1, y2) for each voice.
    alignas(16) float readWeights[16][kLanes] = {};
    // The tone strips' high- and low-pass sections (and the low-pass's second section
    // above 48 kHz): coefficients b0, b1, b2, a1, a2 and states s1, s2 in rows 0..6.
    alignas(16) float highPass[7][kLanes] = {};
    alignas(16) float lowPass[7][kLanes] = {};
    alignas(16) float lowPassWarp[7][kLanes] = {};
    bool lowPassWarped = false;   // a voice's strip has the second low-pass section
    // Shared by the voices, prepared alike (checked when the lanes take over).
    double sampleRate = 48000.0;
    double samplesPerMs = 48.0;
    double lastSlot = 0.0;
    float slowCoef = 0.0f;
    float ratioCoef = 0.0f;
    float ratioCoefAt48k = 0.0f;
    float windowCoef = 0.0f;
};

// Micro L, Micro R, Clone L, Clone R.
using DoublerBank = VoiceBank<DoublerVoice>;
// The three scatter voices of a side.
using ScatterBank = VoiceBank<ScatterVoice>;

} // namespace radiruzadir::vadorudeda::vst3
