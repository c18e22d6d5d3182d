#include "dsp/voices/DoublerVoice.h"

#include "dsp/FastSine.h"
#include "dsp/LaneMath.h"
#include "dsp/voices/LfoPhases.h"
#include "dsp/voices/VoiceRun.h"
#include "dsp/PhaseJump.h"
#include "dsp/voices/VoiceDelayLimits.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

namespace {
// The voice reads its line and its shifter's taps between samples, each read moving
// through every place between two samples: two reads' loss that the tone strip keeps
// at every rate.
constexpr int kCubicReadsBeforeStrip = 2;
}   // namespace

void DoublerVoice::prepare(double sampleRate, double lfoHz, bool isRight)
{
    line.prepare(sampleRate, kVoiceLineMs);
    shifter.prepare(sampleRate, 18.0f);
    strip.cubicReadsBefore = kCubicReadsBeforeStrip;
    strip.prepare(sampleRate);
    lfoStep = lfoHz / sampleRate;
    direction = isRight ? 1.0f : -1.0f;
}

void DoublerVoice::restart()
{
    line.clear();
    shifter.reset();
    strip.clear();
    smoothedDelayMs = -1.0f;
}

// The LFO and the delay glide by one sample; returns the LFO's value.
inline float DoublerVoice::modulate(float delayMs, float humanize, const VoiceModulation& m)
{
    lfoPhase += lfoStep;
    if (lfoPhase >= 1.0)
        lfoPhase -= 1.0;
    const float lfo = fastSin(static_cast<float>(lfoPhase));
    glide(lfo, delayMs, humanize, m);
    return lfo;
}

inline void DoublerVoice::glide(float lfo, float delayMs, float humanize, const VoiceModulation& m)
{
    const float target = std::max(0.1f, delayMs + lfo * m.delayDriftMs * (0.65f * humanize + 0.35f));
    if (smoothedDelayMs < 0.0f)
        smoothedDelayMs = target;
    smoothedDelayMs += (target - smoothedDelayMs) * m.smoothCoef;
}

float DoublerVoice::process(float x, float delayMs, float pitchCents, float humanize, const VoiceModulation& m)
{
    line.write(x);
    const float lfo = modulate(delayMs, humanize, m);
    const float y = line.read(smoothedDelayMs, m.readBlend);

    shifter.setPitch(lfo * m.pitchDriftCents * humanize * direction + pitchCents);
    return strip.process(shifter.process(y));
}

void DoublerVoice::plan(int count, float pitchCents, float humanize, const VoiceModulation& m, Plan& p)
{
    using namespace lanes;
    constexpr int kMost = DelayPitchShifter::Plan::kMostSamples;
    count = std::min(count, kMost);
    alignas(32) float phases[kMost] = {}, cents[kMost];
    lfoPhases(lfoPhase, lfoStep, count, phases);
    for (int i = 0; i < count; i += 8) {
        const F8 lfo = fastSin(load(phases + i));
        store(p.lfo + i, lfo);
        store(cents + i, lfo * m.pitchDriftCents * humanize * direction + pitchCents);
    }
    shifter.planControls(cents, count, p.shifter);
}

float DoublerVoice::processPlanned(const Plan& p, int i, float x, float delayMs, float humanize,
                                   const VoiceModulation& m)
{
    line.write(x);
    glide(p.lfo[i], delayMs, humanize, m);
    const float y = line.read(smoothedDelayMs, m.readBlend);
    return strip.process(shifter.processPlanned(p.shifter, i, y));
}

void DoublerVoice::processRun(const float* x, const float* delayMs, int count, float pitchCents, float humanize,
                              const VoiceModulation& m, float* out)
{
    using namespace lanes;
    const auto shape = [&](F8 lfo, F8 delay, F8& target, F8& cents) {
        const F8 drifted = delay + lfo * m.delayDriftMs * (0.65f * humanize + 0.35f);
        target = 0.1f < drifted ? drifted : splat(0.1f);
        cents = lfo * m.pitchDriftCents * humanize * direction + pitchCents;
    };
    for (int start = 0; start < count; start += voicerun::kMostPerPass) {
        const int length = std::min(voicerun::kMostPerPass, count - start);
        alignas(32) float read[voicerun::kMostPerPass];
        voicerun::run(lfoPhase, lfoStep, smoothedDelayMs, line, shifter, x + start, delayMs + start, length, m, shape,
                      read);
        strip.processRun(read, length);
        std::copy(read, read + length, out + start);
    }
}

void DoublerVoice::stepSilent(float delayMs, float pitchCents, float humanize, const VoiceModulation& m)
{
    line.write(0.0f);
    const float lfo = modulate(delayMs, humanize, m);
    shifter.setPitch(lfo * m.pitchDriftCents * humanize * direction + pitchCents);
    shifter.advanceSilent();
}

void DoublerVoice::advanceSilent(int n, float delayMs, float pitchCents, float humanize, const VoiceModulation& m)
{
    DoublerVoice* self = this;
    const SilentControls controls{delayMs, pitchCents, humanize};
    advanceSilent(&self, &controls, 1, n, m);
}

bool DoublerVoice::shifterSteady() const
{
    const DelayPitchShifter& s = shifter;
    return !s.pending && s.interpolationTarget <= 0.5f && s.interpolation == s.interpolationTarget &&
           s.readBlend == s.interpolation && s.windowMs == s.windowTargetMs && s.dryMix == 0.0f &&
           std::fabs(s.cents) >= 0.01f;
}

namespace {

// Samples whose modulation is worked out ahead at once, eight at a time.
constexpr int kSilentRun = 256;

using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));

inline F8 splat8(float v) { return F8{v, v, v, v, v, v, v, v}; }
inline F8 abs8(F8 x) { return reinterpret_cast<F8>(reinterpret_cast<I8>(x) & 0x7fffffff); }
inline F8 floor8(F8 x) { return reinterpret_cast<F8>(_mm256_floor_ps(reinterpret_cast<__m256>(x))); }

// fastSin of FastSine.h, lane by lane the same arithmetic.
inline F8 fastSin8(F8 x)
{
    const F8 s = 2.0f * (x - floor8(x)) - 1.0f;
    const F8 p = 4.0f * s * (1.0f - abs8(s));
    const F8 q = p + 0.225f * (p * abs8(p) - p);
    return -q;
}

// One voice's share of a silent run: what modulate and process work out from the LFO,
// and the delay glide.
struct SilentLane
{
    const float* phases = nullptr;   // the LFO's phase per sample, padded with zeros to a multiple of 8
    float* cents = nullptr;          // out: the pitch asked for, clamped, per sample
    float delayMs = 0.0f, pitchCents = 0.0f, humanize = 0.0f, direction = 0.0f;
    float smoothedDelayMs = 0.0f;    // in and out
    bool keepsShifting = true;       // out: no pitch within 0.01 cent of zero (the dry share stays 0)
};

// The LFO's values, the glide's targets and the pitches asked for, eight samples at a
// time with modulate's and process's arithmetic, and the delay glides of up to
// kMaxSilentVoices voices, side by side. The glide (one subtraction and one fused
// multiply-add a sample) is the one chain here that no jump shortens; each group's
// eight-lane work overlaps the glide of the group before.
template <int Count>
void prepareAndGlide(SilentLane* lanes, int length, const VoiceModulation& m)
{
    float s[Count];
    alignas(32) float targets[Count][8];
    for (int k = 0; k < Count; ++k)
        s[k] = lanes[k].smoothedDelayMs;
    const float coef = m.smoothCoef;
    for (int i = 0; i < length; i += 8) {
        const int valid = std::min(8, length - i);
#pragma GCC unroll 4
        for (int k = 0; k < Count; ++k) {
            SilentLane& lane = lanes[k];
            const F8 lfo = fastSin8(*reinterpret_cast<const F8*>(lane.phases + i));
            const F8 drifted = lane.delayMs + lfo * m.delayDriftMs * (0.65f * lane.humanize + 0.35f);
            *reinterpret_cast<F8*>(targets[k]) = 0.1f < drifted ? drifted : splat8(0.1f);
            const F8 requested = lfo * m.pitchDriftCents * lane.humanize * lane.direction + lane.pitchCents;
            constexpr float kMax = DelayPitchShifter::kMaxCents;
            const F8 clamped = requested < -kMax ? splat8(-kMax) : (kMax < requested ? splat8(kMax) : requested);
            *reinterpret_cast<F8*>(lane.cents + i) = clamped;
            const int far = _mm256_movemask_ps(reinterpret_cast<__m256>(abs8(clamped) >= 0.01f));
            const int needed = (1 << valid) - 1;
            lane.keepsShifting = lane.keepsShifting && (far & needed) == needed;
        }
        if (valid == 8) {
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j)
#pragma GCC unroll 4
                for (int k = 0; k < Count; ++k)
                    s[k] += (targets[k][j] - s[k]) * coef;
        } else {
            for (int j = 0; j < valid; ++j)
#pragma GCC unroll 4
                for (int k = 0; k < Count; ++k)
                    s[k] += (targets[k][j] - s[k]) * coef;
        }
    }
    for (int k = 0; k < Count; ++k)
        lanes[k].smoothedDelayMs = s[k];
}

// A steady shifter through a silent run (see shifterSteady): DelayPitchShifter::setPitch
// and advance reduced to what moves then. The pitches asked for are known beforehand.
struct SteadyShifter
{
    const float* cents = nullptr;   // the pitch asked for, clamped, per sample
    float centsInForce = 0.0f;
    float ratioTarget = 1.0f;
    float ratio = 1.0f;
    float phaseStep = 0.0f;
    float phase = 0.0f;
    float windowSamples = 1.0f;   // max(1, the window in samples)
    float ratioCoef = 0.0f;
    float ratioCoefAt48k = 0.0f;
    std::int32_t retuneGuard = 0;
    bool settled = false;

    void take(const DelayPitchShifter& s)
    {
        centsInForce = s.cents;
        ratioTarget = s.ratioTarget;
        ratio = s.ratio;
        phaseStep = s.phaseStep;
        phase = s.phase;
        windowSamples = std::max(1.0f, static_cast<float>(s.sampleRate * s.windowMs * 0.001));
        ratioCoef = s.ratioCoef;
        ratioCoefAt48k = s.ratioCoefAt48k;
        retuneGuard = s.retuneGuard;
        settled = s.settled;
    }
    void handBack(DelayPitchShifter& s) const
    {
        s.cents = centsInForce;
        s.ratioTarget = ratioTarget;
        s.ratio = ratio;
        s.phaseStep = phaseStep;
        s.phase = phase;
        s.retuneGuard = retuneGuard;
        s.settled = settled;
    }

    // The first sample from `from` on whose pitch differs from the one in force by more
    // than setPitch lets pass, or `length`; eight samples at a time (the arrays hold
    // eight more than a run).
    int nextRetune(int from, int length) const
    {
        const F8 inForce = splat8(centsInForce);
        for (int i = from; i < length; i += 8) {
            F8 c;
            __builtin_memcpy(&c, cents + i, sizeof c);
            const int far = _mm256_movemask_ps(reinterpret_cast<__m256>(abs8(c - inForce) > 0.00001f));
            if (far != 0)
                return std::min(length, i + __builtin_ctz(static_cast<unsigned>(far)));
        }
        return length;
    }

    // One sample.
    void step(int i)
    {
        const float c = cents[i];
        if (std::fabs(c - centsInForce) > 0.00001f) {
            centsInForce = c;
            ratioTarget = std::exp2(c / 1200.0f);
            retuneGuard = DelayPitchShifter::kRetuneGuardSamples;
            settled = false;
        }
        if (!settled) {
            if (retuneGuard > 0)
                --retuneGuard;
            const float next = DelayPitchShifter::glideRatio(ratio, ratioTarget, ratioCoef, ratioCoefAt48k);
            const bool moving = next != ratio;
            ratio = next;
            phaseStep = (ratio - 1.0f) / windowSamples;
            settled = !moving && retuneGuard == 0;
        }
        stepPhase(phase, phaseStep);
    }

    static void stepPhase(float& p, float step)
    {
        p += step;
        if (p >= 1.0f)
            p -= 1.0f;
        else if (p < 0.0f)
            p += 1.0f;
    }

    // The run: while settled and asked for the pitch in force, only the tap phase moves,
    // by a fixed step, and is moved in one jump.
    void run(int length)
    {
        SteadyShifter x = *this;   // in registers while it runs
        for (int i = 0; i < length;) {
            if (x.settled) {
                const int next = x.nextRetune(i, length);
                if (next > i && x.phaseStep != 0.0f) {
                    float p = x.phase;
                    jumpPhase(p, x.phaseStep, next - i, [step = x.phaseStep](float& q) { stepPhase(q, step); });
                    x.phase = p;
                }
                i = next;
                if (i == length)
                    break;
            }
            x.step(i);
            ++i;
        }
        *this = x;
    }
};

} // namespace

void DoublerVoice::advanceSilent(DoublerVoice* const* voices, const SilentControls* controls, int count, int n,
                                 const VoiceModulation& m)
{
    count = std::min(count, kMaxSilentVoices);
    alignas(32) float phases[kMaxSilentVoices][kSilentRun];
    alignas(32) float cents[kMaxSilentVoices][kSilentRun + 8];
    for (int start = 0; start < n; start += kSilentRun) {
        const int length = std::min(kSilentRun, n - start);
        const auto stepEach = [&](int k) {
            const SilentControls& c = controls[k];
            for (int i = 0; i < length; ++i)
                voices[k]->stepSilent(c.delayMs, c.pitchCents, c.humanize, m);
        };
        SilentLane lanes[kMaxSilentVoices];
        double lfoEnd[kMaxSilentVoices];
        int laneVoice[kMaxSilentVoices];
        int laneCount = 0;
        for (int k = 0; k < count; ++k) {
            DoublerVoice& v = *voices[k];
            if (!v.shifterSteady()) {
                stepEach(k);
                continue;
            }
            const int l = laneCount++;
            laneVoice[l] = k;
            lfoEnd[l] = v.lfoPhase;
            lfoPhases(lfoEnd[l], v.lfoStep, length, phases[l]);
            std::fill(phases[l] + length, phases[l] + (length + 7) / 8 * 8, 0.0f);
            SilentLane& lane = lanes[l];
            lane.phases = phases[l];
            lane.cents = cents[l];
            lane.delayMs = controls[k].delayMs;
            lane.pitchCents = controls[k].pitchCents;
            lane.humanize = controls[k].humanize;
            lane.direction = v.direction;
            // An unset glide snaps to its first target (a glide between positive values
            // stays positive, so that this is the only sample that could snap).
            lane.smoothedDelayMs = v.smoothedDelayMs;
            if (lane.smoothedDelayMs < 0.0f) {
                const float lfo = fastSin(phases[l][0]);
                lane.smoothedDelayMs = std::max(0.1f, lane.delayMs + lfo * m.delayDriftMs * (0.65f * lane.humanize + 0.35f));
            }
        }
        switch (laneCount) {
        case 1: prepareAndGlide<1>(lanes, length, m); break;
        case 2: prepareAndGlide<2>(lanes, length, m); break;
        case 3: prepareAndGlide<3>(lanes, length, m); break;
        case 4: prepareAndGlide<4>(lanes, length, m); break;
        default: break;
        }
        for (int l = 0; l < laneCount; ++l) {
            const int k = laneVoice[l];
            DoublerVoice& v = *voices[k];
            if (!lanes[l].keepsShifting) {
                stepEach(k);   // from where the run started: nothing was handed back
                continue;
            }
            SteadyShifter shifter;
            shifter.cents = cents[l];
            shifter.take(v.shifter);
            shifter.run(length);
            shifter.handBack(v.shifter);
            v.smoothedDelayMs = lanes[l].smoothedDelayMs;
            v.lfoPhase = lfoEnd[l];
            v.line.writeSilence(length);
            v.shifter.line.writeSilence(length);
        }
    }
}

} // namespace radiruzadir::vadorudeda::vst3
