#include "dsp/voices/VoiceBank.h"

#include "dsp/DelayPitchShifter.h"
#include "dsp/DspMath.h"
#include "dsp/voices/VoiceDelayLimits.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

// Four lanes of floats, 32-bit integers (comparison results: all bits set or clear) and
// doubles. The arithmetic is written as on the scalars it repeats, in the same order, so
// that each lane rounds as the one-voice code does.
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
using D4 = double __attribute__((vector_size(32)));
using L4 = int64_t __attribute__((vector_size(32)));

inline F4 splat(float v) { return F4{v, v, v, v}; }
inline I4 splatInt(int32_t v) { return I4{v, v, v, v}; }
inline D4 splatDouble(double v) { return D4{v, v, v, v}; }
inline F4 loadF(const float* p) { return reinterpret_cast<F4>(_mm_load_ps(p)); }
inline void storeF(float* p, F4 v) { _mm_store_ps(p, reinterpret_cast<__m128>(v)); }
inline I4 loadI(const int32_t* p) { return reinterpret_cast<I4>(_mm_load_si128(reinterpret_cast<const __m128i*>(p))); }
inline void storeI(int32_t* p, I4 v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), reinterpret_cast<__m128i>(v)); }
inline D4 loadD(const double* p) { return reinterpret_cast<D4>(_mm256_load_pd(p)); }
inline void storeD(double* p, D4 v) { _mm256_store_pd(p, reinterpret_cast<__m256d>(v)); }
inline F4 absF(F4 x) { return reinterpret_cast<F4>(reinterpret_cast<I4>(x) & splatInt(0x7fffffff)); }
inline F4 floorF(F4 x) { return reinterpret_cast<F4>(_mm_floor_ps(reinterpret_cast<__m128>(x))); }
inline bool any(I4 mask) { return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0; }
inline int bits(I4 mask) { return _mm_movemask_ps(reinterpret_cast<__m128>(mask)); }
// Lanes of x that are finite (x - x is 0 only for a finite x).
inline I4 finite(F4 x) { return (x - x) == splat(0.0f); }

// The parabolic sine and cosine of FastSine.h, lane by lane.
inline F4 fastSin(F4 x)
{
    const F4 s = 2.0f * (x - floorF(x)) - 1.0f;
    const F4 p = 4.0f * s * (1.0f - absF(s));
    const F4 q = p + 0.225f * (p * absF(p) - p);
    return -q;
}

inline F4 fastCosOfPhase(F4 x)
{
    const F4 s = 2.0f * x - (x >= 0.75f ? splat(2.5f) : splat(0.5f));
    const F4 p = 4.0f * s * (1.0f - absF(s));
    const F4 q = p + 0.225f * (p * absF(p) - p);
    return -q;
}

// Four neighbouring samples from each lane's start, as four vectors across the lanes.
struct Points
{
    F4 ym1, y0, y1, y2;
};

inline Points loadPoints(const float* const* starts)
{
    __m128 a = _mm_loadu_ps(starts[0]), b = _mm_loadu_ps(starts[1]);
    __m128 c = _mm_loadu_ps(starts[2]), d = _mm_loadu_ps(starts[3]);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    return {reinterpret_cast<F4>(a), reinterpret_cast<F4>(b), reinterpret_cast<F4>(c), reinterpret_cast<F4>(d)};
}

// The 4-point Catmull-Rom read of DelayLine, rounded step by step as the one-voice read
// is: the half and one-and-a-half multiples rounded on their own (the barrier keeps them
// from being fused into the sums), then summed, then Horner's scheme in fused steps.
inline F4 cubic(const Points& y, F4 t)
{
    F4 halfYm1 = 0.5f * y.ym1, halfY1 = 0.5f * y.y1, halfY2 = 0.5f * y.y2;
    F4 threeHalvesY0 = 1.5f * y.y0, threeHalvesY1 = 1.5f * y.y1;
    asm("" : "+x"(halfYm1), "+x"(halfY1), "+x"(halfY2), "+x"(threeHalvesY0), "+x"(threeHalvesY1));
    const F4 ym1Less = reinterpret_cast<F4>(_mm_fnmadd_ps(_mm_set1_ps(2.5f), reinterpret_cast<__m128>(y.y0),
                                                         reinterpret_cast<__m128>(y.ym1)));
    const __m128 c3 = reinterpret_cast<__m128>(((threeHalvesY0 - halfYm1) - threeHalvesY1) + halfY2);
    const __m128 c2 = reinterpret_cast<__m128>((ym1Less + (y.y1 + y.y1)) - halfY2);
    const __m128 c1 = reinterpret_cast<__m128>(halfY1 - halfYm1);
    const __m128 x = reinterpret_cast<__m128>(t);
    return reinterpret_cast<F4>(
        _mm_fmadd_ps(_mm_fmadd_ps(_mm_fmadd_ps(c3, x, c2), x, c1), x, reinterpret_cast<__m128>(y.y0)));
}

// One transposed direct form II section per lane: coefficients b0, b1, b2, a1, a2 and
// states s1, s2 in rows 0..6. A lane whose recursion goes non-finite restarts from
// silence and outputs silence, as Biquad does.
inline F4 biquad(float (&section)[7][4], F4 x, I4 run)
{
    const F4 b0 = loadF(section[0]), b1 = loadF(section[1]), b2 = loadF(section[2]);
    const F4 a1 = loadF(section[3]), a2 = loadF(section[4]);
    const F4 s1 = loadF(section[5]), s2 = loadF(section[6]);
    const F4 y = b0 * x + s1;
    const F4 n1 = b1 * x - a1 * y + s2;
    const F4 n2 = b2 * x - a2 * y;
    const I4 ok = finite(n1) & finite(n2);
    storeF(section[5], run ? (ok ? n1 : splat(0.0f)) : s1);
    storeF(section[6], run ? (ok ? n2 : splat(0.0f)) : s2);
    return ok ? y : splat(0.0f);
}

// Weights of the points ym1, y0, y1, y2 as polynomials in the fraction t: the t^3, t^2,
// t and constant coefficients of the 4-point Catmull-Rom read and of the linear read.
constexpr float kCubicWeights[16] = {-0.5f, 1.5f, -1.5f, 0.5f, 1.0f, -2.5f, 2.0f, -0.5f,
                                     -0.5f, 0.0f, 0.5f,  0.0f, 0.0f, 1.0f,  0.0f, 0.0f};
constexpr float kLinearWeights[16] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// Four readable floats for lanes whose reads are made elsewhere.
alignas(16) constexpr float kZeros[4] = {};

// The lane masks of the sixteen sets of running lanes.
alignas(16) constexpr int32_t kLaneMasks[16][4] = {
    {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},   {0, 0, -1, 0},   {-1, 0, -1, 0},
    {0, -1, -1, 0}, {-1, -1, -1, 0}, {0, 0, 0, -1},   {-1, 0, 0, -1},   {0, -1, 0, -1},  {-1, -1, 0, -1},
    {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};

// Calls f(k) for each lane k whose bit is set, lowest first.
template <class F>
inline void forEachLane(unsigned lanes, F&& f)
{
    for (; lanes != 0; lanes &= lanes - 1)
        f(__builtin_ctz(lanes));
}


} // namespace

template <class Voice>
bool VoiceBank<Voice>::runLanes(unsigned running, const Input& in, const VoiceModulation& m, float* out) noexcept
{
    if (lanesLive && (running & ~laneSet) != 0)
        releaseLanes();
    // Tone strips whose cut sections glide to a new design run one by one until the glides
    // end (the lanes hold fixed coefficients; a glide starts only through voice(), which
    // hands the lanes back).
    if constexpr (kDoubler)
        if (!lanesLive && stripsGlide(running))
            return false;
    if (!lanesLive && running != refusedLanes)
        takeLanes(running);
    if (!lanesLive)
        return false;
    stepLanes(running, in, m, out);
    return true;
}

// The lanes take the running voices' state over, when those voices were prepared alike
// (the same rate, line lengths and shifter smoothers); otherwise they go on one by one.
template <class Voice>
void VoiceBank<Voice>::takeLanes(unsigned running) noexcept
{
    const int lowest = __builtin_ctz(running);
    const Voice& reference = voices[lowest];
    const DelayPitchShifter& first = reference.shifter;
    for (int k = 0; k < kLanes; ++k) {
        if (!(running & (1u << k)))
            continue;
        const Voice& v = voices[k];
        const DelayPitchShifter& s = v.shifter;
        if (v.line.size() != reference.line.size() || v.line.size() == 0 || s.line.size() != first.line.size() ||
            s.line.size() == 0 || v.line.sampleRate != s.sampleRate || s.sampleRate != first.sampleRate ||
            s.slowCoef != first.slowCoef || s.ratioCoef != first.ratioCoef ||
            s.ratioCoefAt48k != first.ratioCoefAt48k || s.windowCoef != first.windowCoef ||
            s.samplesPerMs != first.samplesPerMs || s.lastSlot != first.lastSlot) {
            refusedLanes = running;
            return;
        }
    }
    laneSet = running;
    firstLane = lowest;
    sampleRate = first.sampleRate;
    samplesPerMs = first.samplesPerMs;
    lastSlot = first.lastSlot;
    slowCoef = first.slowCoef;
    ratioCoef = first.ratioCoef;
    ratioCoefAt48k = first.ratioCoefAt48k;
    windowCoef = first.windowCoef;
    for (int k = 0; k < kLanes; ++k) {
        const Voice& v = voices[k];
        const DelayPitchShifter& s = v.shifter;
        lfoPhase[k] = v.lfoPhase;
        lfoStep[k] = v.lfoStep;
        smoothedDelayMs[k] = v.smoothedDelayMs;
        direction[k] = v.direction;
        if constexpr (!kDoubler) {
            delayScale[k] = v.delayScale;
            pitchOffsetCents[k] = v.pitchOffsetCents;
        }
        interpolationTarget[k] = s.interpolationTarget;
        interpolation[k] = s.interpolation;
        dryMix[k] = s.dryMix;
        ratio[k] = s.ratio;
        shifterWindowMs[k] = s.windowMs;
        shifterWindowTargetMs[k] = s.windowTargetMs;
        cents[k] = s.cents;
        ratioTarget[k] = s.ratioTarget;
        pendingCents[k] = s.pendingCents;
        phase[k] = s.phase;
        phaseStep[k] = s.phaseStep;
        readBlend[k] = s.readBlend;
        retuneGuard[k] = s.retuneGuard;
        pending[k] = s.pending ? -1 : 0;
        settled[k] = s.settled ? -1 : 0;
        for (int i = 0; i < 16; ++i)
            readWeights[i][k] = s.readWeights[(i / 4) * 8 + i % 4];
        if constexpr (kDoubler) {
            auto take = [k](const Biquad& b, float (&section)[7][kLanes]) {
                const float values[7] = {b.b0, b.b1, b.b2, b.a1, b.a2, b.s1, b.s2};
                for (int row = 0; row < 7; ++row)
                    section[row][k] = values[row];
            };
            take(v.strip.highPass, highPass);
            take(v.strip.lowPass, lowPass);
            take(v.strip.lowPassWarp, lowPassWarp);
        }
    }
    lowPassWarped = false;
    if constexpr (kDoubler)
        for (const Voice& v : voices)
            lowPassWarped = lowPassWarped || v.strip.lowPassWarped;
    lanesLive = true;
}

template <class Voice>
void VoiceBank<Voice>::handBack() noexcept
{
    lanesLive = false;
    for (int k = 0; k < kLanes; ++k) {
        Voice& v = voices[k];
        DelayPitchShifter& s = v.shifter;
        v.lfoPhase = lfoPhase[k];
        v.smoothedDelayMs = smoothedDelayMs[k];
        s.interpolation = interpolation[k];
        s.dryMix = dryMix[k];
        s.ratio = ratio[k];
        s.windowMs = shifterWindowMs[k];
        s.cents = cents[k];
        s.ratioTarget = ratioTarget[k];
        s.pendingCents = pendingCents[k];
        s.phase = phase[k];
        s.phaseStep = phaseStep[k];
        s.readBlend = readBlend[k];
        s.retuneGuard = retuneGuard[k];
        s.pending = pending[k] != 0;
        s.settled = settled[k] != 0;
        for (int i = 0; i < 16; ++i)
            s.readWeights[(i / 4) * 8 + i % 4] = s.readWeights[(i / 4) * 8 + i % 4 + 4] = readWeights[i][k];
        if constexpr (kDoubler) {
            v.strip.highPass.s1 = highPass[5][k];
            v.strip.highPass.s2 = highPass[6][k];
            v.strip.lowPass.s1 = lowPass[5][k];
            v.strip.lowPass.s2 = lowPass[6][k];
            v.strip.lowPassWarp.s1 = lowPassWarp[5][k];
            v.strip.lowPassWarp.s2 = lowPassWarp[6][k];
        }
    }
}

// The read mode the smoothed interpolation selects: linear above 0.9999, cubic below
// 0.0001 (or NaN), else cubic + (linear - cubic) x blend, as weight polynomials.
template <class Voice>
void VoiceBank<Voice>::setReadWeights(int k, float blend) noexcept
{
    const float b = blend > 0.9999f ? 1.0f : (blend >= 0.0001f ? blend : 0.0f);
    readBlend[k] = b;
    for (int i = 0; i < 16; ++i)
        readWeights[i][k] = kCubicWeights[i] + (kLinearWeights[i] - kCubicWeights[i]) * b;
}

// One sample of the voices in lanes, in the order the one-voice code takes its steps:
// the input lines, the LFOs and the delay glides, the input lines' reads, the pitch asked
// of each shifter, the shifters' controls, their taps' reads and the tone strips. Each
// step works on the bank's lane arrays; the shifters' controls are loaded once and stored
// once around the steps that move them.
template <class Voice>
struct VoiceBank<Voice>::LaneStep
{
    VoiceBank& bank;
    const unsigned running;
    const I4 run;

    // The LFO values, the humanize amounts and the glided delays of this sample.
    struct Delays
    {
        F4 lfo, humanize, smoothed;
    };
    // The shifters' controls (see DelayPitchShifter), one lane per voice.
    struct Controls
    {
        F4 cents, ratioTarget, pendingCents, interpolationTarget;
        I4 pending, guard, settled;
        F4 ratio, window, interpolation, dry, phaseStep, phase;
    };

    [[gnu::always_inline]] Delays glideDelays(const Input& in, const VoiceModulation& m);
    [[gnu::always_inline]] F4 readInputLines(F4 smoothed, float blend);
    [[gnu::always_inline]] Controls loadControls();
    [[gnu::always_inline]] void askPitch(Controls& c, const Delays& d, const Input& in, const VoiceModulation& m);
    [[gnu::always_inline]] void advanceControls(Controls& c);
    [[gnu::always_inline]] I4 advancePhase(Controls& c);
    [[gnu::always_inline]] void storeControls(const Controls& c);
    [[gnu::always_inline]] F4 readShifters(const Controls& c, I4 shifting, F4 y);
    [[gnu::always_inline]] F4 tone(F4 shifted);
};

// The input lines take the sample; the LFOs move on and the delays glide toward the
// drifted delay each voice is given.
template <class Voice>
inline typename VoiceBank<Voice>::LaneStep::Delays VoiceBank<Voice>::LaneStep::glideDelays(const Input& in,
                                                                                           const VoiceModulation& m)
{
    const L4 runWide = __builtin_convertvector(run, L4);
    forEachLane(running, [&](int k) { bank.voices[k].line.write(in.x[k]); });

    const D4 oldLfoPhase = loadD(bank.lfoPhase);
    D4 lfoNext = oldLfoPhase + loadD(bank.lfoStep);
    lfoNext = lfoNext >= 1.0 ? lfoNext - 1.0 : lfoNext;
    storeD(bank.lfoPhase, runWide ? lfoNext : oldLfoPhase);
    Delays d;
    d.lfo = fastSin(__builtin_convertvector(lfoNext, F4));
    d.humanize = F4{in.humanize[0], in.humanize[1], in.humanize[2], in.humanize[3]};
    const F4 delayMs = F4{in.delayMs[0], in.delayMs[1], in.delayMs[2], in.delayMs[3]};
    F4 base = delayMs;
    if constexpr (!kDoubler) {
        // A scatter voice's own multiple of the time, scaled further by "Depth".
        const float depthScale = 1.0f + 0.35f * in.depth;
        base = depthScale * delayMs * loadF(bank.delayScale);
    }
    const F4 drifted = base + d.lfo * m.delayDriftMs * (0.65f * d.humanize + 0.35f);
    const F4 target = 0.1f < drifted ? drifted : splat(0.1f);
    const F4 oldSmoothed = loadF(bank.smoothedDelayMs);
    F4 smoothed = oldSmoothed < 0.0f ? target : oldSmoothed;
    smoothed = smoothed + (target - smoothed) * m.smoothCoef;
    storeF(bank.smoothedDelayMs, run ? smoothed : oldSmoothed);
    d.smoothed = smoothed;
    return d;
}

// The input lines' reads at the glided delays (DelayLine::read).
template <class Voice>
inline F4 VoiceBank<Voice>::LaneStep::readInputLines(F4 smoothed, float blend)
{
    Voice* const voices = bank.voices;
    const int32_t n = voices[bank.firstLane].line.size();
    const I4 writeIndex = I4{voices[0].line.writeIndex, voices[1].line.writeIndex, voices[2].line.writeIndex,
                             voices[3].line.writeIndex};
    D4 d = __builtin_convertvector(smoothed, D4) * voices[bank.firstLane].line.sampleRate * 0.001;
    const double maxD = static_cast<double>(n - 4);
    d = d < 0.0 ? splatDouble(0.0) : (d > maxD ? splatDouble(maxD) : d);
    D4 pos = __builtin_convertvector(writeIndex, D4) - 1.0 - d;
    pos = pos < 0.0 ? pos + static_cast<double>(n) : (pos >= static_cast<double>(n) ? pos - static_cast<double>(n) : pos);
    const I4 i = reinterpret_cast<I4>(_mm256_cvttpd_epi32(reinterpret_cast<__m256d>(pos)));
    const F4 t = __builtin_convertvector(pos - __builtin_convertvector(i, D4), F4);
    // Lanes read here: every point written (a full line, or one written for longer than
    // the delay), a finite delay, and all four points inside the ring short of the slot
    // about to be written.
    const I4 written = I4{voices[0].line.written, voices[1].line.written, voices[2].line.written,
                          voices[3].line.written};
    const D4 writtenWide = __builtin_convertvector(written, D4);
    const I4 writtenLong = __builtin_convertvector((d >= 2.0) & (writtenWide > d + 3.0), I4);
    const I4 direct = run & ((written == n) | writtenLong) & finite(smoothed) & (i >= 1) & (i <= n - 3) &
                      (i + 2 != writeIndex);
    const int directBits = bits(direct);
    const float* starts[kLanes] = {kZeros, kZeros, kZeros, kZeros};
    forEachLane(static_cast<unsigned>(directBits), [&](int k) { starts[k] = voices[k].line.buffer.data() + i[k] - 1; });
    const Points p = loadPoints(starts);
    F4 y;
    if (blend > 0.9999f) {
        y = p.y0 + t * (p.y1 - p.y0);
    } else {
        const F4 c = cubic(p, t);
        y = !(blend >= 0.0001f) ? c : c + (p.y0 + t * (p.y1 - p.y0) - c) * blend;
    }
    forEachLane(running & ~static_cast<unsigned>(directBits),
                [&](int k) { y[k] = voices[k].line.read(smoothed[k], blend); });
    return y;
}

template <class Voice>
inline typename VoiceBank<Voice>::LaneStep::Controls VoiceBank<Voice>::LaneStep::loadControls()
{
    Controls c;
    c.cents = loadF(bank.cents);
    c.ratioTarget = loadF(bank.ratioTarget);
    c.pendingCents = loadF(bank.pendingCents);
    c.pending = loadI(bank.pending);
    c.guard = loadI(bank.retuneGuard);
    c.settled = loadI(bank.settled);
    c.interpolationTarget = loadF(bank.interpolationTarget);
    c.ratio = loadF(bank.ratio);
    c.window = loadF(bank.shifterWindowMs);
    c.interpolation = loadF(bank.interpolation);
    c.dry = loadF(bank.dryMix);
    c.phaseStep = loadF(bank.phaseStep);
    c.phase = loadF(bank.phase);
    return c;
}

template <class Voice>
inline void VoiceBank<Voice>::LaneStep::storeControls(const Controls& c)
{
    storeF(bank.cents, c.cents);
    storeF(bank.ratioTarget, c.ratioTarget);
    storeF(bank.pendingCents, c.pendingCents);
    storeI(bank.pending, c.pending);
    storeI(bank.retuneGuard, c.guard);
    storeI(bank.settled, c.settled);
    storeF(bank.ratio, c.ratio);
    storeF(bank.shifterWindowMs, c.window);
    storeF(bank.interpolation, c.interpolation);
    storeF(bank.dryMix, c.dry);
    storeF(bank.phaseStep, c.phaseStep);
    storeF(bank.phase, c.phase);
}

// The pitch each shifter is set to (DelayPitchShifter::setPitch): a change waits while a
// retune guard runs under linear reads, else it is taken at once.
template <class Voice>
inline void VoiceBank<Voice>::LaneStep::askPitch(Controls& c, const Delays& d, const Input& in,
                                                 const VoiceModulation& m)
{
    F4 pitchCents = F4{in.pitchCents[0], in.pitchCents[1], in.pitchCents[2], in.pitchCents[3]};
    if constexpr (!kDoubler)
        pitchCents = pitchCents + loadF(bank.pitchOffsetCents);
    const F4 requested = d.lfo * m.pitchDriftCents * d.humanize * loadF(bank.direction) + pitchCents;
    constexpr float kMaxCents = DelayPitchShifter::kMaxCents;
    const F4 asked = requested < -kMaxCents ? splat(-kMaxCents) : (kMaxCents < requested ? splat(kMaxCents) : requested);
    const F4 delta = absF(asked - c.cents);
    const I4 change = run & (delta > 0.00001f);
    // Most samples ask for the pitch in force, with no retune waiting: nothing to do.
    if (!any(change | (run & c.pending)))
        return;
    const I4 defer = change & (c.interpolationTarget > 0.5f) & (c.guard > 0) & (delta < 0.5f);
    const I4 apply = change & ~defer;
    c.pending = (run & ~change) ? splatInt(0) : c.pending;
    c.pending = defer ? splatInt(-1) : c.pending;
    c.pendingCents = defer ? asked : c.pendingCents;
    if (any(apply)) {
        c.cents = apply ? asked : c.cents;
        c.pending = apply ? splatInt(0) : c.pending;
        c.guard = apply ? splatInt(DelayPitchShifter::kRetuneGuardSamples) : c.guard;
        c.settled = apply ? splatInt(0) : c.settled;
        forEachLane(static_cast<unsigned>(bits(apply)),
                    [&](int k) { c.ratioTarget[k] = std::exp2(c.cents[k] / 1200.0f); });
    }
}

// The shifters' controls move on by one sample (DelayPitchShifter::advance), in the lanes
// where one still moves.
template <class Voice>
inline void VoiceBank<Voice>::LaneStep::advanceControls(Controls& c)
{
    const I4 unsettled = run & ~c.settled;
    if (!any(unsettled))
        return;
    c.guard = (unsettled & (c.guard > 0)) ? c.guard - 1 : c.guard;
    const I4 retune = unsettled & c.pending & ((c.guard == 0) | (c.interpolationTarget < 0.5f));
    if (any(retune)) {
        c.cents = retune ? c.pendingCents : c.cents;
        c.pending = retune ? splatInt(0) : c.pending;
        c.guard = retune ? splatInt(DelayPitchShifter::kRetuneGuardSamples) : c.guard;
        forEachLane(static_cast<unsigned>(bits(retune)),
                    [&](int k) { c.ratioTarget[k] = std::exp2(c.cents[k] / 1200.0f); });
    }
    // One step of each smoother, and the phase step they give.
    // DelayPitchShifter::glideRatio: where the step rounds to nothing but a step at 48 kHz
    // would move, one unit in the last place towards the target (the ratio is positive,
    // so its bits count its units).
    const F4 ratioV = c.ratio, ratioTargetV = c.ratioTarget, windowV = c.window, dryV = c.dry;
    const F4 interpolationV = c.interpolation, interpolationTargetV = c.interpolationTarget;
    const F4 ratioStep = ratioV + (ratioTargetV - ratioV) * bank.ratioCoef;
    const I4 crawl = (ratioStep == ratioV) & (ratioV + (ratioTargetV - ratioV) * bank.ratioCoefAt48k != ratioV);
    const F4 nudged =
        reinterpret_cast<F4>(reinterpret_cast<I4>(ratioV) + (ratioTargetV > ratioV ? splatInt(1) : splatInt(-1)));
    const F4 ratioNext = crawl ? nudged : ratioStep;
    I4 moving = ratioNext != ratioV;
    const F4 windowTargetV = loadF(bank.shifterWindowTargetMs);
    const F4 windowNext = windowV + (windowTargetV - windowV) * bank.windowCoef;
    moving |= windowNext != windowV;
    F4 interpolationNext = interpolationV + (interpolationTargetV - interpolationV) * bank.slowCoef;
    interpolationNext =
        absF(interpolationTargetV - interpolationNext) < 0.001f ? interpolationTargetV : interpolationNext;
    moving |= interpolationNext != interpolationV;
    const F4 dryTarget = absF(c.cents) < 0.01f ? splat(1.0f) : splat(0.0f);
    F4 dryNext = dryV + (dryTarget - dryV) * bank.slowCoef;
    moving |= dryNext != dryV;
    dryNext = absF(dryNext - dryTarget) < 1e-7f ? dryTarget : dryNext;
    const F4 windowSamples =
        __builtin_convertvector(bank.sampleRate * __builtin_convertvector(windowNext, D4) * 0.001, F4);
    const F4 stepNext = (ratioNext - 1.0f) / (1.0f < windowSamples ? windowSamples : splat(1.0f));

    c.ratio = unsettled ? ratioNext : ratioV;
    c.window = unsettled ? windowNext : windowV;
    c.interpolation = unsettled ? interpolationNext : interpolationV;
    c.dry = unsettled ? dryNext : dryV;
    c.phaseStep = unsettled ? stepNext : c.phaseStep;
    c.settled = unsettled ? (~moving & (c.guard == 0) & ~c.pending) : c.settled;
    forEachLane(static_cast<unsigned>(bits(unsettled & (interpolationNext != loadF(bank.readBlend)))),
                [&](int k) { bank.setReadWeights(k, interpolationNext[k]); });
}

// The shifters' phases move on where a shifter is heard (its dry share short of 1);
// returns those lanes.
template <class Voice>
inline I4 VoiceBank<Voice>::LaneStep::advancePhase(Controls& c)
{
    const I4 shifting = run & ~(c.dry >= 0.9995f);
    const F4 oldPhase = c.phase;
    F4 phaseV = oldPhase + c.phaseStep;
    phaseV = phaseV >= 1.0f ? phaseV - 1.0f : (phaseV < 0.0f ? phaseV + 1.0f : phaseV);
    c.phase = shifting ? phaseV : oldPhase;
    return shifting;
}

// The shifters take the input lines' reads; their two taps, each half a period behind the
// other with Hann windows summing to 1, are read where both four-point neighbourhoods lie
// inside the ring, away from the slot about to be written, on full lines, side by side;
// else through the lines' own reads. Returns the shifted signal, mixed with the dry share.
template <class Voice>
inline F4 VoiceBank<Voice>::LaneStep::readShifters(const Controls& c, I4 shifting, F4 y)
{
    Voice* const voices = bank.voices;
    const F4 phaseV = c.phase, windowV = c.window, dryV = c.dry;
    F4 phase2 = phaseV + 0.5f;
    phase2 = phase2 >= 1.0f ? phase2 - 1.0f : phase2;
    const F4 weightA = 0.5f - 0.5f * fastCosOfPhase(phaseV);
    const F4 weightB = 1.0f - weightA;
    const F4 delayA = (1.0f - phaseV) * windowV;
    const F4 delayB = (1.0f - phase2) * windowV;

    const F4 shifterIn = finite(y) ? y : splat(0.0f);
    forEachLane(running, [&](int k) { voices[k].shifter.line.write(shifterIn[k]); });
    if (!any(shifting))
        return y;

    const int32_t n = voices[bank.firstLane].shifter.line.size();
    const I4 writeIndex = I4{voices[0].shifter.line.writeIndex, voices[1].shifter.line.writeIndex,
                             voices[2].shifter.line.writeIndex, voices[3].shifter.line.writeIndex};
    const I4 full = I4{voices[0].shifter.line.written, voices[1].shifter.line.written,
                       voices[2].shifter.line.written, voices[3].shifter.line.written} == n;
    auto locate = [&](F4 delay, I4& slot, F4& fraction) {
        const __m256d place = _mm256_fnmadd_pd(_mm256_cvtps_pd(reinterpret_cast<__m128>(delay)),
                                               _mm256_set1_pd(bank.samplesPerMs), _mm256_set1_pd(bank.lastSlot));
        const __m128i steps = _mm256_cvttpd_epi32(place);
        fraction = reinterpret_cast<F4>(
            _mm256_cvtpd_ps(_mm256_sub_pd(place, _mm256_round_pd(place, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC))));
        slot = writeIndex + reinterpret_cast<I4>(steps);
        slot = slot >= n ? slot - n : slot;
        return (slot >= 1) & (slot <= n - 3) & (slot + 2 != writeIndex);
    };
    I4 slotA, slotB;
    F4 fractionA, fractionB;
    const I4 insideA = locate(delayA, slotA, fractionA);
    const I4 insideB = locate(delayB, slotB, fractionB);
    const int together = bits(shifting & full & insideA & insideB);
    const float* startsA[kLanes] = {kZeros, kZeros, kZeros, kZeros};
    const float* startsB[kLanes] = {kZeros, kZeros, kZeros, kZeros};
    forEachLane(static_cast<unsigned>(together), [&](int k) {
        startsA[k] = voices[k].shifter.line.buffer.data() + slotA[k] - 1;
        startsB[k] = voices[k].shifter.line.buffer.data() + slotB[k] - 1;
    });
    // As DelayPitchShifter reads: each point times its weight polynomial, then the Hann
    // weights, tap A's term fused into tap B's, the four terms summed in pairs; under
    // linear reads, each tap from its two points.
    const Points pA = loadPoints(startsA), pB = loadPoints(startsB);
    auto weighed = [&](int j, F4 f) {
        const __m128 c0 = _mm_load_ps(bank.readWeights[j]), c1 = _mm_load_ps(bank.readWeights[4 + j]);
        const __m128 c2 = _mm_load_ps(bank.readWeights[8 + j]), c3 = _mm_load_ps(bank.readWeights[12 + j]);
        const __m128 t = reinterpret_cast<__m128>(f);
        return _mm_fmadd_ps(_mm_fmadd_ps(_mm_fmadd_ps(c0, t, c1), t, c2), t, c3);
    };
    auto term = [&](int j, F4 a, F4 b) {
        const __m128 productA = _mm_mul_ps(weighed(j, fractionA), reinterpret_cast<__m128>(a));
        const __m128 productB = _mm_mul_ps(weighed(j, fractionB), reinterpret_cast<__m128>(b));
        return reinterpret_cast<F4>(_mm_fmadd_ps(productB, reinterpret_cast<__m128>(weightB),
                                                 _mm_mul_ps(productA, reinterpret_cast<__m128>(weightA))));
    };
    const F4 t0 = term(0, pA.ym1, pB.ym1), t1 = term(1, pA.y0, pB.y0);
    const F4 t2 = term(2, pA.y1, pB.y1), t3 = term(3, pA.y2, pB.y2);
    F4 wet = (t0 + t2) + (t1 + t3);
    const I4 linear = loadF(bank.readBlend) == 1.0f;
    if (any(linear)) {
        const F4 tapA = pA.y0 + fractionA * (pA.y1 - pA.y0);
        const F4 tapB = pB.y0 + fractionB * (pB.y1 - pB.y0);
        wet = linear ? weightA * tapA + weightB * tapB : wet;
    }
    forEachLane(static_cast<unsigned>(bits(shifting) & ~together), [&](int k) {
        wet[k] = weightA[k] * voices[k].shifter.line.read(delayA[k], bank.readBlend[k]) +
                 weightB[k] * voices[k].shifter.line.read(delayB[k], bank.readBlend[k]);
    });
    const F4 mixed = dryV <= 0.0005f ? wet : wet + (y - wet) * dryV;
    return shifting ? mixed : y;
}

// The tone strips: high-pass, the peaking bank lane by lane when a band is in use,
// low-pass (in two sections above 48 kHz).
template <class Voice>
inline F4 VoiceBank<Voice>::LaneStep::tone(F4 shifted)
{
    F4 toned = shifted;
    if constexpr (kDoubler) {
        toned = biquad(bank.highPass, toned, run);
        forEachLane(running, [&](int k) {
            if (!bank.voices[k].strip.bank.passThrough)
                toned[k] = bank.voices[k].strip.bank.process(toned[k]);
        });
        toned = biquad(bank.lowPass, toned, run);
        if (bank.lowPassWarped)
            toned = biquad(bank.lowPassWarp, toned, run);
    }
    return toned;
}

template <class Voice>
void VoiceBank<Voice>::stepLanes(unsigned running, const Input& in, const VoiceModulation& m, float* out) noexcept
{
    LaneStep step{*this, running, loadI(kLaneMasks[running])};
    const typename LaneStep::Delays delays = step.glideDelays(in, m);
    const F4 y = step.readInputLines(delays.smoothed, m.readBlend);
    typename LaneStep::Controls controls = step.loadControls();
    step.askPitch(controls, delays, in, m);
    step.advanceControls(controls);
    const I4 shifting = step.advancePhase(controls);
    step.storeControls(controls);
    const F4 toned = step.tone(step.readShifters(controls, shifting, y));
    forEachLane(running, [&](int k) { out[k] = toned[k]; });
}

// The members the header's inline functions call, for both kinds of voice (the others
// are used here only).
template bool VoiceBank<DoublerVoice>::runLanes(unsigned, const Input&, const VoiceModulation&, float*) noexcept;
template void VoiceBank<DoublerVoice>::handBack() noexcept;
template bool VoiceBank<ScatterVoice>::runLanes(unsigned, const Input&, const VoiceModulation&, float*) noexcept;
template void VoiceBank<ScatterVoice>::handBack() noexcept;

} // namespace radiruzadir::vadorudeda::vst3
