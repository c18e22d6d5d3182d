/*
 * Records the stereo input, plus its own driven and low-passed wet output, into two ModuleHistory
 * channels, and plays bursts of slice voices that re-read that recording. A trigger clock,
 * free-running or tempo-synced, calls triggerSlice, which fills free slots through startVoice.
 * Each voice repeats its slice, and between repeats nextRepeat may change the direction, slice and
 * pitch. Per sample, process writes both histories, steps the clock and calls playVoices.
 * playVoices refreshes the derived values of slots flagged in the `underived` bitmask (set by
 * startVoice, nextRepeat, apply and reset), has `lanes` shape the reads, and sums the weighted
 * taps scaled by the number of voices sounding. prepare sizes the histories, then calls apply and
 * reset.
 */
#include "SliceRepeatEngine.h"

#include "dsp/DspMath.h"
#include "dsp/FastMath.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSqrt2 = 1.4142135f;
// Caps the voices of one burst: index 0 when quality is 0, else index 1.
constexpr std::int32_t kBurstVoices[2] = {6, 12};   // per burst, low and normal quality
// The sum's scaling by the number of voices sounding glides over this time, and takes
// its target once within this share of it.
constexpr float kVoiceNormGlideMs = 2.0f;
constexpr float kVoiceNormSnap = 1e-6f;

// The scaling of the sum of `sounding` voices.
float voiceNormFor(std::int32_t sounding) noexcept
{
    // 1 / sqrt(0.65 n + 0.55) for n above 1, which falls more slowly than 1 / sqrt(n). For
    // example, 2 voices give about 0.735 and 12 give about 0.346; one voice or none gives 1.
    return sounding > 1 ? 1.0f / std::sqrt(0.65f * static_cast<float>(sounding) + 0.55f) : 1.0f;
}

}   // namespace

void SliceRepeatEngine::prepare(double rate, float capacityMs)
{
    // The rate is floored at 8000 Hz; the histories and every coefficient below use this floored
    // value.
    sampleRate = std::max(rate, 8000.0);
    historyCapacityMs = clampOrLow(capacityMs, 500.0f, 30000.0f);
    // Slots for the capacity plus 64 spare. For example, 500 ms at 48 kHz gives 24000 + 64 =
    // 24064.
    const auto slots = static_cast<std::int32_t>(std::ceil(historyCapacityMs * sampleRate * 0.001)) + 64;
    historyL.prepare(sampleRate, slots);
    historyR.prepare(sampleRate, slots);
    // Re-runs apply on the stored settings, so that smoothing and filter coefficients follow the
    // new rate and timeMs is bounded by the new capacity.
    apply(params);
    reset();
}

void SliceRepeatEngine::reset() noexcept
{
    historyL.clear();
    historyR.clear();
    for (int i = 0; i < kVoices; ++i) {
        voices[i] = SliceVoice{};
        lanes.clear(i);
    }
    // A zero seed becomes 1, because an xorshift state of 0 never leaves 0.
    rng.state = params.seed == 0 ? 1u : params.seed;
    triggerCountdown = 0.0;
    recorded = 0;
    lastWet[0] = lastWet[1] = 0.0f;
    feedbackState[0] = feedbackState[1] = 0.0f;
    mixSmoothed = 0.0f;
    // Output gain starts at unity and glides to outputGain from there.
    gainSmoothed = 1.0f;
    voiceNorm = 1.0f;
    // Every slot is flagged, so its ratio, fades and gain are worked out again before its next
    // read.
    underived = ~0u;
    dcState[0].clear();
    dcState[1].clear();
}

void SliceRepeatEngine::apply(const SliceRepeatParams& block) noexcept
{
    SliceRepeatParams p = block;
    p.sliceMs = clampOrLow(p.sliceMs, 2.0f, 1200.0f);
    p.repeatCount = std::clamp(p.repeatCount, 1, 64);
    p.delayMs = clampOrLow(p.delayMs, 0.0f, 2000.0f);
    p.density = clampOrLow(p.density, 0.0f, 1.0f);
    p.pitchSemitones = clampOrLow(p.pitchSemitones, -24.0f, 24.0f);
    p.sizeMs = clampOrLow(p.sizeMs, 2.0f, 2400.0f);
    p.level = clampOrLow(p.level, 0.0f, 1.5f);
    // The look-back time is bounded by historyCapacityMs, so this range depends on prepare having
    // set the capacity.
    p.timeMs = clampOrLow(p.timeMs, 20.0f, historyCapacityMs);
    p.decay = clampOrLow(p.decay, 0.0f, 1.0f);
    p.rateHz = clampOrLow(p.rateHz, 0.05f, 40.0f);
    p.scatter = clampOrLow(p.scatter, 0.0f, 1.0f);
    p.regionStart = clampOrLow(p.regionStart, 0.0f, 1.0f);
    // The region end stays at least 0.005 past its start but never above 1. For example, a start
    // of 0.998 leaves a region of 0.998 to 1.
    p.regionEnd = std::min(std::max(clampOrLow(p.regionEnd, 0.0f, 1.0f), p.regionStart + 0.005f), 1.0f);
    p.reverseProbability = clampOrLow(p.reverseProbability, 0.0f, 1.0f);
    p.mix = clampOrLow(p.mix, 0.0f, 1.0f);
    p.gate = clampOrLow(p.gate, 0.05f, 1.0f);
    p.feedback = clampOrLow(p.feedback, 0.0f, 0.82f);
    p.stutterBeats = clampOrLow(p.stutterBeats, 0.03125f, 8.0f);
    p.repeatDecay = clampOrLow(p.repeatDecay, 0.0f, 1.0f);
    p.pan = clampOrLow(p.pan, -1.0f, 1.0f);
    p.pitchFineCents = clampOrLow(p.pitchFineCents, -100.0f, 100.0f);
    p.offsetMs = clampOrLow(p.offsetMs, -4000.0f, 4000.0f);
    p.holdMs = clampOrLow(p.holdMs, 0.0f, 8000.0f);
    p.maxVoices = std::clamp(p.maxVoices, 1, kVoices);
    p.outputGainDb = clampOrLow(p.outputGainDb, -24.0f, 12.0f);
    p.chance = clampOrLow(p.chance, 0.0f, 1.0f);
    p.bpm = clampOrLow(p.bpm, 20.0f, 400.0f);
    p.voiceSpread = clampOrLow(p.voiceSpread, 0.0f, 1.0f);
    p.phaseShiftLDeg = clampOrLow(p.phaseShiftLDeg, -180.0f, 180.0f);
    p.phaseShiftRDeg = clampOrLow(p.phaseShiftRDeg, -180.0f, 180.0f);
    p.stereoPhaseRandom = clampOrLow(p.stereoPhaseRandom, 0.0f, 1.0f);
    p.pitchRandomSemitones = clampOrLow(p.pitchRandomSemitones, 0.0f, 12.0f);
    p.pitchStepSemitones = clampOrLow(p.pitchStepSemitones, -12.0f, 12.0f);
    p.pitchGlideSemitones = clampOrLow(p.pitchGlideSemitones, -12.0f, 12.0f);
    p.playbackSpeed = clampOrLow(p.playbackSpeed, 0.25f, 4.0f);
    p.feedbackDamping = clampOrLow(p.feedbackDamping, 0.0f, 1.0f);
    p.feedbackDrive = clampOrLow(p.feedbackDrive, 0.0f, 1.0f);
    p.softness = clampOrLow(p.softness, 0.0f, 1.0f);
    p.softInMs = clampOrLow(p.softInMs, 0.0f, 250.0f);
    p.softOutMs = clampOrLow(p.softOutMs, 0.0f, 250.0f);

    params = p;

    // Mix, output gain and voice-count scaling glide over 7, 12 and 2 ms.
    mixCoef = smootherCoefFromMs(sampleRate, 7.0f);
    gainCoef = smootherCoefFromMs(sampleRate, 12.0f);
    voiceNormCoef = smootherCoefFromMs(sampleRate, kVoiceNormGlideMs);
    outputGain = dbToGain(p.outputGainDb);
    // The feedback low-pass corner runs from 1700 Hz at damping 0 to 18200 Hz at damping 1.
    feedbackCoef = lowPassCoefFromHz(sampleRate, 1700.0 + 16500.0 * p.feedbackDamping);
    // driveScale is 1/tanh(k), with k = 2.65 x drive + 0.35, the same gain feedbackDrive uses. At
    // drive 0 this is about 2.97; at drive 1 it is about 1.005.
    driveScale = 1.0f / std::tanh(2.65f * p.feedbackDrive + 0.35f);
    const float power = 2.25f * p.softness + 0.75f;
    // The gate curve is a quarter sine raised to a power from 0.75 (softness 0) to 3 (softness 1),
    // sampled at kGateCurvePoints + 1 points. It is rebuilt only when that power changes.
    if (power != gateCurvePower) {
        gateCurvePower = power;
        for (int k = 0; k <= kGateCurvePoints; ++k)
            gateCurve[k] = std::pow(std::sin(static_cast<float>(k) / kGateCurvePoints * kPi * 0.5f), power);
    }
    // Counts calls to apply and skips 0 when it wraps, so the count stays nonzero.
    if (++settingsCount == 0)
        settingsCount = 1;
    // The new settings reach every voice on its next sample through updateDerived.
    underived = ~0u;
}

std::int32_t SliceRepeatEngine::activeVoices() const noexcept
{
    std::int32_t n = 0;
    for (std::int32_t a : lanes.active)
        n += a;
    return n;
}

float SliceRepeatEngine::feedbackDrive(float v) const noexcept
{
    const float d = params.feedbackDrive;
    // Below this drive the feedback passes unchanged within -1..1 and is only soft-limited beyond.
    if (d <= 0.000001f)
        return softLimit(v);
    return fastTanh((2.65f * d + 0.35f) * v) * driveScale;
}

// Without feedback the recording takes the input plus feedbackDrive(v) x 0: a zero with
// the sign of the drive (or NaN), which decides the sign of a silent input. The drive's
// sign is that of its argument (a NaN argument gives a positive drive), so the drive
// itself is not worked out.
float SliceRepeatEngine::feedbackDriveTimesZero(float v) const noexcept
{
    const float d = params.feedbackDrive;
    if (d <= 0.000001f)
        return v * 0.0f;
    return (2.65f * d + 0.35f) * v < 0.0f ? -0.0f : 0.0f;
}

float SliceRepeatEngine::randomLength() noexcept
{
    // A random length between sizeMs and sliceMs in whichever order they come. If both are equal,
    // no number is drawn, so the random sequence does not advance.
    const float lo = std::min(params.sizeMs, params.sliceMs), hi = std::max(params.sizeMs, params.sliceMs);
    if (hi - lo <= 0.0001f)
        return lo;
    const float u = randomUnit(rng);
    const float s = params.scatter;
    // The share u bends toward u squared as scatter grows. For example, u = 0.5 gives half the
    // range at scatter 0 but a quarter of it at scatter 1.
    return lo + (s * u * u + (1.0f - s) * u) * (hi - lo);
}

double SliceRepeatEngine::slicePosition(double length) noexcept
{
    const SliceRepeatParams& p = params;
    // Samples available to read: those recorded so far, but at most the history size less 8.
    const double avail = static_cast<double>(std::min<std::uint64_t>(static_cast<std::uint64_t>(historyL.size - 8), recorded));
    const double window = std::min(sampleRate * p.timeMs * 0.001, avail);
    // Returns -1 when the window cannot hold the slice plus 20 samples; callers treat a negative
    // start as no slice.
    if (window < length + 20.0)
        return -1.0;
    // Start delays are kept between window - 6 and a whole slice length plus 6 samples behind the
    // write position.
    const double oldest = window - 6.0, newest = length + 6.0;
    if (oldest <= newest + 1.0)
        return -1.0;
    const double u = randomUnit(rng);
    const double q = std::clamp(p.regionStart + (static_cast<double>(p.regionEnd) - p.regionStart) * u,
                                static_cast<double>(p.regionStart), static_cast<double>(p.regionEnd));
    const double r = randomBipolar(rng);
    // The region share runs from the oldest start (q = 0) to the newest (q = 1). A positive
    // offsetMs moves the start older, and the scatter jitter spans up to 16 % of the range. For
    // example, with a window of 48000, a length of 4800 and q = 0.5, oldest is 47994, newest is
    // 4806 and the start is 26400 before the offset.
    const double d = oldest + q * (newest - oldest) + sampleRate * p.offsetMs * 0.001 +
                     r * p.scatter * 0.16 * (oldest - newest);
    return std::clamp(d, newest, oldest);
}

void SliceRepeatEngine::startVoice(int slot, std::int32_t i, std::int32_t n) noexcept
{
    const SliceRepeatParams& p = params;
    const double fs = sampleRate;

    // Length: spread across the burst, scattered.
    const float lo = std::min(p.sizeMs, p.sliceMs), hi = std::max(p.sizeMs, p.sliceMs);
    // Voices spread across the burst from the shortest length (first) to the longest (last); a
    // lone voice takes the middle. Scatter adds up to plus or minus 0.22 of the range.
    const float spread = n < 2 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
    float f = n < 2 ? 0.5f : spread;
    f = std::clamp(f + 0.22f * p.scatter * randomBipolar(rng), 0.0f, 1.0f);
    float lengthMs = lo + f * (hi - lo);
    // Above a scatter of 0.02, the length is blended 35 % with an independent randomLength draw.
    if (p.scatter > 0.02f)
        lengthMs = 0.35f * randomLength() + 0.65f * lengthMs;
    const double length = std::max(fs * lengthMs * 0.001, 16.0);

    // Where the slice starts.
    const double start = slicePosition(length);
    SliceVoice& voice = voices[slot];
    // No room in the history: the slot is cleared and stays inactive, so triggerSlice does not
    // count it against room.
    if (start < 0.0) {
        voice = SliceVoice{};
        lanes.clear(slot);
        return;
    }

    // Direction.
    std::int32_t direction = p.direction == 1 ? -1 : (p.direction == 2 && i % 2 != 0 ? -1 : 1);
    if (randomUnit(rng) < p.reverseProbability)
        direction = -direction;

    // Pitch, and enough repeats to play for holdMs.
    const float pitch =
        randomBipolar(rng) * p.pitchRandomSemitones * (0.8f * p.scatter + 0.2f) + 0.01f * p.pitchFineCents + p.pitchSemitones;
    const float ratio = std::clamp(std::exp2(pitch / 12.0f) * p.playbackSpeed, 0.125f, 8.0f);
    // Enough repeats to sound for holdMs, each heard for lengthMs / ratio (at least 1 ms). For
    // example, a 1000 ms hold with 100 ms slices at ratio 2 gives 50 ms per repeat, so 20 repeats.
    const std::int32_t hold =
        p.holdMs <= 0.0f ? 1
                         : static_cast<std::int32_t>(std::ceil(p.holdMs / std::max(lengthMs / std::max(ratio, 0.125f), 1.0f)));

    // Pan and the stereo read offsets.
    const float pan = std::clamp(randomBipolar(rng) * p.voiceSpread * (0.75f * p.density + 0.25f) + p.pan, -1.0f, 1.0f);
    // An offset added to the left read and taken from the right, up to a quarter of the slice
    // length times stereoPhaseRandom times scatter.
    const float j = randomBipolar(rng) * p.stereoPhaseRandom * p.scatter * 0.25f * static_cast<float>(length);

    // The voices of a burst enter one after another across delayMs.
    const float u = randomUnit(rng);
    // The base entry runs from 0.35 x delayMs for the first voice to the whole delayMs for the
    // last, plus up to 0.45 x scatter x delayMs at random. For example, at 100 ms and 48 kHz with
    // u = 0, the first voice waits 1680 samples and the last 4800.
    const auto startDelay = static_cast<std::int32_t>(
        (u * p.delayMs * p.scatter * 0.45f + (0.65f * spread + 0.35f) * p.delayMs) * static_cast<float>(fs) * 0.001f);

    // The voice.
    voice = SliceVoice{};
    lanes.clear(slot);
    lanes.active[slot] = 1;
    lanes.direction[slot] = direction;
    // The repeat count is raised to the hold count when that is larger.
    voice.repeatCount = std::max(p.repeatCount, hold);
    lanes.startDelay[slot] = startDelay;
    lanes.lengthSamples[slot] = length;
    lanes.baseDelay[slot] = start;
    // Each voice's level is divided by sqrt(n); a burst of 4 at level 1 plays each voice at 0.5.
    voice.level = p.level / std::sqrt(static_cast<float>(std::max(n, 1)));
    voice.pitch = pitch;
    voice.pan = pan;
    // Equal-power pan scaled by sqrt(2). The centre gives 1 on both sides; pan -1 gives sqrt(2)
    // left and 0 right.
    const float angle = (pan + 1.0f) * kPi * 0.25f;
    lanes.gainL[slot] = kSqrt2 * std::cos(angle);
    lanes.gainR[slot] = kSqrt2 * std::sin(angle);
    // A phase shift is a share of the slice length, 360 degrees being the whole slice. For
    // example, 90 degrees of a 4800-sample slice offsets the read by 1200 samples.
    const float perDegree = static_cast<float>(length) / 360.0f;
    lanes.offsetL[slot] = perDegree * p.phaseShiftLDeg + j;
    lanes.offsetR[slot] = perDegree * p.phaseShiftRDeg - j;
    voice.ratio = ratio;
    // The pitch and speed the ratio was worked out for; updateDerived recomputes the ratio only
    // when these differ.
    voice.ratioSemitones = pitch;
    voice.ratioSpeed = p.playbackSpeed;
    lanes.row[slot] = pitchRow(ratio);
    underived |= 1u << slot;
}

void SliceRepeatEngine::nextRepeat(int slot) noexcept
{
    const SliceRepeatParams& p = params;
    SliceVoice& voice = voices[slot];
    // Direction: set, or alternating from repeat to repeat; now and then reversed.
    std::int32_t& direction = lanes.direction[slot];
    // Mode 0 plays forward and mode 1 backward; any other mode flips each repeat. Any mode may
    // then be flipped with probability reverseProbability x scatter.
    if (p.direction == 0)
        direction = 1;
    else if (p.direction == 1)
        direction = -1;
    else
        direction = -direction;
    if (randomUnit(rng) < p.reverseProbability * p.scatter)
        direction = -direction;

    // A new slice, counted from now, and a new pitch.
    if (!p.randomizeEachRepeat || p.scatter <= 0.00001f)
        return;
    const double length = std::max(sampleRate * randomLength() * 0.001, 16.0);
    const double start = slicePosition(length);
    // A failed draw (-1) keeps the old slice. A successful one is always at least length + 6, so
    // never 0.
    if (start > 0.0) {
        lanes.baseDelay[slot] = start - lanes.elapsed[slot];
        double& lengthSamples = lanes.lengthSamples[slot];
        // The length moves toward the new draw by the scatter share. For example, at scatter 0.5,
        // 4800 samples and a draw of 9600 give 7200.
        lengthSamples += (length - lengthSamples) * p.scatter;
        underived |= 1u << slot;
        const float j =
            randomBipolar(rng) * p.stereoPhaseRandom * p.scatter * 0.25f * static_cast<float>(lengthSamples);
        const float perDegree = static_cast<float>(lengthSamples) / 360.0f;
        lanes.offsetL[slot] = perDegree * p.phaseShiftLDeg + j;
        lanes.offsetR[slot] = perDegree * p.phaseShiftRDeg - j;
    }
    // The pitch drifts by up to plus or minus 0.2 x pitchRandomSemitones x scatter per repeat, and
    // the drift accumulates over repeats.
    voice.pitch += randomBipolar(rng) * p.pitchRandomSemitones * p.scatter * 0.2f;
}

void SliceRepeatEngine::triggerSlice() noexcept
{
    const SliceRepeatParams& p = params;
    if (!p.enabled)
        return;
    const bool low = p.quality == 0;
    // Voices per burst are capped at 6 in low quality and 12 otherwise.
    const std::int32_t maxV = std::min(p.maxVoices, kBurstVoices[low ? 0 : 1]);
    // One voice at density 0, maxV at density 1. For example, maxV 12 at density 0.5 gives
    // round(5.5) + 1 = 7.
    const auto n = std::max(std::min(maxV, static_cast<std::int32_t>(std::round((maxV - 1) * p.density)) + 1), 1);
    // No burst until the shortest slice plus 24 samples has been recorded.
    const auto needed = static_cast<std::uint64_t>(std::min(p.sizeMs, p.sliceMs) * sampleRate * 0.001 + 24.0);
    if (recorded < needed)
        return;
    // In low quality the voices playing at once are capped as well, so that overlapping
    // bursts do not fill every slot.
    std::int32_t room = low ? std::min(p.maxVoices, kLowQualityVoices) - activeVoices() : kVoices;
    for (std::int32_t i = 0; i < n && room > 0; ++i) {
        int slot = 0;
        while (slot < kVoices && lanes.active[slot] != 0)
            ++slot;
        if (slot == kVoices)
            break;
        startVoice(slot, i, n);
        // Room shrinks only when startVoice actually started the slot.
        room -= lanes.active[slot];
    }
}

void SliceRepeatEngine::updateDerived(int slot) noexcept
{
    const SliceRepeatParams& p = params;
    SliceVoice& v = voices[slot];
    // Playback ratio, with the pitch step of the repeat and the glide over it.
    const float semitones = static_cast<float>(v.repeatIndex) * p.pitchStepSemitones + v.pitch +
                            p.pitchGlideSemitones * static_cast<float>(lanes.phase[slot]);
    if (semitones != v.ratioSemitones || p.playbackSpeed != v.ratioSpeed) {
        // The ratio is clamped to 1/8 .. 8, and the history row is picked afresh from it.
        v.ratio = std::clamp(fastExp2(semitones * (1.0f / 12.0f)) * p.playbackSpeed, 0.125f, 8.0f);
        v.ratioSemitones = semitones;
        v.ratioSpeed = p.playbackSpeed;
        lanes.row[slot] = pitchRow(v.ratio);
    }
    underived &= ~(1u << slot);
    const double lengthSamples = lanes.lengthSamples[slot];
    // The phase advances by ratio / length per sample. For example, ratio 2 and 4800 samples give
    // 1/2400, so a repeat lasts 2400 samples.
    lanes.phaseStep[slot] = v.ratio / std::max(lengthSamples, 16.0);
    // Gate fades as shares of the repeat: at least 16 samples (at most 15 %), at most
    // 45 % of the gate each.
    const float fs = static_cast<float>(sampleRate);
    const float heard = std::max(static_cast<float>(lengthSamples) / v.ratio, 8.0f);   // samples per repeat
    const float shortest = std::min(16.0f / heard, 0.15f);
    const float longest = 0.45f * p.gate;
    // Fade times become shares of the heard repeat, floored at min(16 samples, 15 %) and capped at
    // 0.45 x gate. For example, 10 ms at 48 kHz over 2400 samples gives 0.2, so the scale is 5.
    const auto share = [&](float ms) { return std::max(std::min(std::max(fs * ms * 0.001f / heard, shortest), longest), 0.00001f); };
    lanes.fadeInScale[slot] = 1.0f / share(p.softInMs);
    lanes.fadeOutScale[slot] = 1.0f / share(p.softOutMs);
    // The decay factor is recomputed only when the repeat index or decay changes. It is exp(-2.25
    // x decay x index / count); with decay 1, index 9 of 10 gives about 0.132.
    if (v.cachedRepeat != v.repeatIndex || v.cachedDecay != p.decay) {
        v.decayFactor = std::exp(-p.decay * 2.25f * static_cast<float>(v.repeatIndex) /
                                 static_cast<float>(std::max(v.repeatCount, 1)));
        v.cachedRepeat = v.repeatIndex;
        v.cachedDecay = p.decay;
    }
    lanes.gain[slot] = v.level * v.repeatGain * v.decayFactor;
}

void SliceRepeatEngine::playVoices(float& accL, float& accR) noexcept
{
    const SliceRepeatParams& p = params;
    const std::uint32_t live = lanes.countElapsed();
    // The ratio changes on every sample while the pitch glides.
    const bool gliding = p.pitchGlideSemitones != 0.0f;
    // While the pitch glides, every live voice is recomputed each sample; otherwise only the
    // flagged ones are.
    for (std::uint32_t m = gliding ? live : live & underived; m != 0; m &= m - 1)
        updateDerived(__builtin_ctz(m));
    if (live == 0) {
        // No voice past its start delay: nothing sounds, reads or moves on.
        work.reads = work.outside = work.wrapped = 0;
        work.sounding = 0;
    } else {
        const std::int32_t size = historyL.size;
        // historyL's position and written count stand for both channels. Both histories are
        // prepared with the same slots, cleared together and written once per sample each.
        const SliceVoiceLanes::Shared shared{gateCurve,
                                             static_cast<float>(kGateCurvePoints),
                                             p.gate,
                                             static_cast<double>(size - 3),
                                             static_cast<double>(historyL.writeIndex),
                                             static_cast<double>(size),
                                             size,
                                             historyL.writeIndex,
                                             historyL.written,
                                             ModuleHistory::kFetchAhead};
        lanes.shape(live, shared, work);
    }

    // Each voice's four samples on either side, added in slot order; a voice whose read
    // places left the history ends.
    __m128 sumL = _mm_setzero_ps(), sumR = _mm_setzero_ps();
    // Voices are visited in slot order. A voice flagged outside is ended without adding anything.
    for (std::uint32_t m = work.reads | work.outside; m != 0; m &= m - 1) {
        const int i = __builtin_ctz(m);
        if ((work.outside >> i) & 1u) {
            lanes.active[i] = 0;
            continue;
        }
        const std::int32_t iL = work.slotL[i], iR = work.slotR[i], row = lanes.row[i];
        const float* left = historyL.rows[row].data();
        const float* right = historyR.rows[row].data();
        // The memory a few samples on in the voice's direction.
        _mm_prefetch(reinterpret_cast<const char*>(left + work.fetchL[i]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(right + work.fetchR[i]), _MM_HINT_T0);
        // A direct bit means the four taps lie contiguous and written, so they are loaded at once.
        // Otherwise tapsAt wraps the indices and zeroes unwritten slots.
        const __m128 tapsL = (work.directL >> i) & 1u ? _mm_loadu_ps(left + iL - 1) : historyL.tapsAt(iL, row);
        const __m128 tapsR = (work.directR >> i) & 1u ? _mm_loadu_ps(right + iR - 1) : historyR.tapsAt(iR, row);
        // The first four weights are for the left read and the next four for the right.
        sumL = _mm_fmadd_ps(tapsL, _mm_load_ps(work.weights[i]), sumL);
        sumR = _mm_fmadd_ps(tapsR, _mm_load_ps(work.weights[i] + 4), sumR);
    }

    // At the end of a repeat the next one starts, or the voice ends.
    const float repeatFactor = 0.3f + 0.7f * p.repeatDecay;
    for (std::uint32_t m = work.wrapped; m != 0; m &= m - 1) {
        const int i = __builtin_ctz(m);
        SliceVoice& v = voices[i];
        // The phase keeps only its fraction, so any overshoot carries into the next repeat.
        lanes.phase[i] -= std::trunc(lanes.phase[i]);
        ++v.repeatIndex;
        v.repeatGain *= repeatFactor;
        underived |= 1u << i;
        if (v.repeatIndex >= v.repeatCount || v.repeatGain < 0.0001f)
            lanes.active[i] = 0;
        else
            nextRepeat(i);
    }
    const int sounding = work.sounding;
    sumLanes(sumL, sumR, accL, accR);
    const float norm = voiceNormFor(sounding);
    // The scaling glides toward its target and snaps to it once within a relative 1e-6, so that it
    // rests on the target exactly.
    voiceNorm += (norm - voiceNorm) * voiceNormCoef;
    if (std::fabs(norm - voiceNorm) <= kVoiceNormSnap * norm)
        voiceNorm = norm;
    accL *= voiceNorm;
    accR *= voiceNorm;
}

void SliceRepeatEngine::process(const float* inL, const float* inR, float* outL, float* outR,
                                std::int32_t count) noexcept
{
    // Nothing is written for an empty block or a missing output.
    if (count <= 0 || !outL || !outR)
        return;
    if (historyL.size == 0) {   // not prepared: silence
        std::fill(outL, outL + count, 0.0f);
        std::fill(outR, outR + count, 0.0f);
        return;
    }
    const SliceRepeatParams& p = params;
    // Mix mode 2 outputs only the scaled wet signal; every other mode crossfades dry and wet.
    const bool wetOnly = p.mixMode == 2;
    // When disabled, the mix glides to 0 while voices already started keep playing and recording
    // continues.
    const float mixTarget = p.enabled ? p.mix : 0.0f;

    for (std::int32_t i = 0; i < count; ++i) {
        const float xL = readSample(inL, i);
        const float xR = readSample(inR, i);

        // Feedback through its low-pass and drive, and recording.
        feedbackState[0] += (lastWet[0] - feedbackState[0]) * feedbackCoef;
        feedbackState[1] += (lastWet[1] - feedbackState[1]) * feedbackCoef;
        if (p.feedback != 0.0f) {
            historyL.write(feedbackDrive(feedbackState[0]) * p.feedback + xL);
            historyR.write(feedbackDrive(feedbackState[1]) * p.feedback + xR);
        } else {
            historyL.write(feedbackDriveTimesZero(feedbackState[0]) + xL);
            historyR.write(feedbackDriveTimesZero(feedbackState[1]) + xR);
        }
        ++recorded;

        // Trigger clock.
        if (!p.enabled) {
            triggerCountdown = 0.0;
        } else if ((triggerCountdown -= 1.0) <= 0.0) {
            if (randomUnit(rng) <= p.chance)
                triggerSlice();
            double period;
            if (p.tempoSync) {
                // Tempo period: 60 / bpm x beats x rate. For example, 120 bpm, a quarter beat and
                // 48 kHz give 6000 samples.
                period = std::max(60.0 / std::max(p.bpm, 20.0f) * p.stutterBeats * sampleRate, 1.0);
            } else {
                const double r = randomBipolar(rng);
                // The free period is rate / rateHz, jittered by up to plus or minus 10 % x
                // scatter.
                period = std::max(sampleRate / std::max(p.rateHz, 0.05f), 1.0) * (1.0 + 0.1 * p.scatter * r);
            }
            // The period is added to the remaining countdown rather than replacing it, so the
            // fractional remainder keeps the average period exact.
            triggerCountdown += std::max(period, 1.0);
        }

        // Voices, DC-blocked; the wet signal is also the feedback.
        float accL = 0.0f, accR = 0.0f;
        playVoices(accL, accR);
        // The DC-blocked wet signal becomes the next sample's feedback as well as the output.
        const float wetL = dcState[0].process(accL);
        const float wetR = dcState[1].process(accR);
        lastWet[0] = wetL;
        lastWet[1] = wetR;

        // Output.
        mixSmoothed += (mixTarget - mixSmoothed) * mixCoef;
        gainSmoothed += (outputGain - gainSmoothed) * gainCoef;
        const float m = std::clamp(mixSmoothed, 0.0f, 1.0f);
        if (wetOnly) {
            outL[i] = m * gainSmoothed * wetL;
            outR[i] = m * gainSmoothed * wetR;
        } else {
            // Dry plus (gain x wet - dry) x mix: dry alone at mix 0 and wet alone at mix 1.
            outL[i] = xL + (gainSmoothed * wetL - xL) * m;
            outR[i] = xR + (gainSmoothed * wetR - xR) * m;
        }
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
