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
constexpr std::int32_t kBurstVoices[2] = {6, 12};   // per burst, low and normal quality
constexpr double kEdgeFadeSamples = 64.0;
// The sum's scaling by the number of voices sounding glides over this time, and takes
// its target once within this share of it.
constexpr float kVoiceNormGlideMs = 2.0f;
constexpr float kVoiceNormSnap = 1e-6f;

// The scaling of the sum of `sounding` voices.
float voiceNormFor(std::int32_t sounding) noexcept
{
    return sounding > 1 ? 1.0f / std::sqrt(0.65f * static_cast<float>(sounding) + 0.55f) : 1.0f;
}

// ModuleHistory::cubicWeights of the fractions in lanes 0 and 1, in the low and the high
// half, each worked out in the same steps.
inline __m256 cubicWeightsPair(__m128 fractions) noexcept
{
    const __m256 f = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(fractions), _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    const __m256 v = _mm256_sub_ps(f, _mm256_setr_ps(-1.0f, 0.0f, 1.0f, 2.0f, -1.0f, 0.0f, 1.0f, 2.0f));
    const __m256 swapped = _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
    const __m256 pairs = _mm256_mul_ps(v, swapped);
    const __m256 others = _mm256_mul_ps(swapped, _mm256_shuffle_ps(pairs, pairs, _MM_SHUFFLE(0, 0, 2, 2)));
    return _mm256_mul_ps(others, _mm256_setr_ps(-1.0f / 6.0f, 0.5f, -0.5f, 1.0f / 6.0f, -1.0f / 6.0f, 0.5f, -0.5f,
                                                 1.0f / 6.0f));
}

}   // namespace

void SliceRepeatEngine::prepare(double rate, float capacityMs)
{
    sampleRate = std::max(rate, 8000.0);
    historyCapacityMs = clampOrLow(capacityMs, 500.0f, 30000.0f);
    const auto slots = static_cast<std::int32_t>(std::ceil(historyCapacityMs * sampleRate * 0.001)) + 64;
    historyL.prepare(sampleRate, slots);
    historyR.prepare(sampleRate, slots);
    apply(params);
    reset();
}

void SliceRepeatEngine::reset() noexcept
{
    historyL.clear();
    historyR.clear();
    for (SliceVoice& v : voices)
        v = SliceVoice{};
    rng.state = params.seed == 0 ? 1u : params.seed;
    triggerCountdown = 0.0;
    recorded = 0;
    lastWet[0] = lastWet[1] = 0.0f;
    feedbackState[0] = feedbackState[1] = 0.0f;
    mixSmoothed = 0.0f;
    gainSmoothed = 1.0f;
    voiceNorm = 1.0f;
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
    p.timeMs = clampOrLow(p.timeMs, 20.0f, historyCapacityMs);
    p.decay = clampOrLow(p.decay, 0.0f, 1.0f);
    p.rateHz = clampOrLow(p.rateHz, 0.05f, 40.0f);
    p.scatter = clampOrLow(p.scatter, 0.0f, 1.0f);
    p.regionStart = clampOrLow(p.regionStart, 0.0f, 1.0f);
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

    mixCoef = smootherCoefFromMs(sampleRate, 7.0f);
    gainCoef = smootherCoefFromMs(sampleRate, 12.0f);
    voiceNormCoef = smootherCoefFromMs(sampleRate, kVoiceNormGlideMs);
    outputGain = dbToGain(p.outputGainDb);
    feedbackCoef = lowPassCoefFromHz(sampleRate, 1700.0 + 16500.0 * p.feedbackDamping);
    driveScale = 1.0f / std::tanh(2.65f * p.feedbackDrive + 0.35f);
    const float power = 2.25f * p.softness + 0.75f;
    if (power != gateCurvePower) {
        gateCurvePower = power;
        for (int k = 0; k <= kGateCurvePoints; ++k)
            gateCurve[k] = std::pow(std::sin(static_cast<float>(k) / kGateCurvePoints * kPi * 0.5f), power);
    }
    if (++settingsCount == 0)
        settingsCount = 1;
}

std::int32_t SliceRepeatEngine::activeVoices() const noexcept
{
    std::int32_t n = 0;
    for (const SliceVoice& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

float SliceRepeatEngine::feedbackDrive(float v) const noexcept
{
    const float d = params.feedbackDrive;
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
    const float lo = std::min(params.sizeMs, params.sliceMs), hi = std::max(params.sizeMs, params.sliceMs);
    if (hi - lo <= 0.0001f)
        return lo;
    const float u = randomUnit(rng);
    const float s = params.scatter;
    return lo + (s * u * u + (1.0f - s) * u) * (hi - lo);
}

double SliceRepeatEngine::slicePosition(double length) noexcept
{
    const SliceRepeatParams& p = params;
    const double avail = static_cast<double>(std::min<std::uint64_t>(static_cast<std::uint64_t>(historyL.size - 8), recorded));
    const double window = std::min(sampleRate * p.timeMs * 0.001, avail);
    if (window < length + 20.0)
        return -1.0;
    const double oldest = window - 6.0, newest = length + 6.0;
    if (oldest <= newest + 1.0)
        return -1.0;
    const double u = randomUnit(rng);
    const double q = std::clamp(p.regionStart + (static_cast<double>(p.regionEnd) - p.regionStart) * u,
                                static_cast<double>(p.regionStart), static_cast<double>(p.regionEnd));
    const double r = randomBipolar(rng);
    const double d = oldest + q * (newest - oldest) + sampleRate * p.offsetMs * 0.001 +
                     r * p.scatter * 0.16 * (oldest - newest);
    return std::clamp(d, newest, oldest);
}

void SliceRepeatEngine::startVoice(SliceVoice& voice, std::int32_t i, std::int32_t n) noexcept
{
    const SliceRepeatParams& p = params;
    const double fs = sampleRate;

    // Length: spread across the burst, scattered.
    const float lo = std::min(p.sizeMs, p.sliceMs), hi = std::max(p.sizeMs, p.sliceMs);
    const float spread = n < 2 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
    float f = n < 2 ? 0.5f : spread;
    f = std::clamp(f + 0.22f * p.scatter * randomBipolar(rng), 0.0f, 1.0f);
    float lengthMs = lo + f * (hi - lo);
    if (p.scatter > 0.02f)
        lengthMs = 0.35f * randomLength() + 0.65f * lengthMs;
    const double length = std::max(fs * lengthMs * 0.001, 16.0);

    // Where the slice starts.
    const double start = slicePosition(length);
    if (start < 0.0) {
        voice = SliceVoice{};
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
    const std::int32_t hold =
        p.holdMs <= 0.0f ? 1
                         : static_cast<std::int32_t>(std::ceil(p.holdMs / std::max(lengthMs / std::max(ratio, 0.125f), 1.0f)));

    // Pan and the stereo read offsets.
    const float pan = std::clamp(randomBipolar(rng) * p.voiceSpread * (0.75f * p.density + 0.25f) + p.pan, -1.0f, 1.0f);
    const float j = randomBipolar(rng) * p.stereoPhaseRandom * p.scatter * 0.25f * static_cast<float>(length);

    // The voices of a burst enter one after another across delayMs.
    const float u = randomUnit(rng);
    const auto startDelay = static_cast<std::int32_t>(
        (u * p.delayMs * p.scatter * 0.45f + (0.65f * spread + 0.35f) * p.delayMs) * static_cast<float>(fs) * 0.001f);

    // The voice.
    voice = SliceVoice{};
    voice.active = true;
    voice.direction = direction;
    voice.repeatCount = std::max(p.repeatCount, hold);
    voice.startDelay = startDelay;
    voice.lengthSamples = length;
    voice.baseDelay = start;
    voice.level = p.level / std::sqrt(static_cast<float>(std::max(n, 1)));
    voice.pitch = pitch;
    voice.pan = pan;
    const float angle = (pan + 1.0f) * kPi * 0.25f;
    voice.gainL = kSqrt2 * std::cos(angle);
    voice.gainR = kSqrt2 * std::sin(angle);
    const float perDegree = static_cast<float>(length) / 360.0f;
    voice.offsetL = perDegree * p.phaseShiftLDeg + j;
    voice.offsetR = perDegree * p.phaseShiftRDeg - j;
    voice.ratio = ratio;
    voice.ratioSemitones = pitch;
    voice.ratioSpeed = p.playbackSpeed;
    voice.row = pitchRow(ratio);
    voice.derivedFor = 0;
}

void SliceRepeatEngine::nextRepeat(SliceVoice& voice) noexcept
{
    const SliceRepeatParams& p = params;
    // Direction: set, or alternating from repeat to repeat; now and then reversed.
    if (p.direction == 0)
        voice.direction = 1;
    else if (p.direction == 1)
        voice.direction = -1;
    else
        voice.direction = -voice.direction;
    if (randomUnit(rng) < p.reverseProbability * p.scatter)
        voice.direction = -voice.direction;

    // A new slice, counted from now, and a new pitch.
    if (!p.randomizeEachRepeat || p.scatter <= 0.00001f)
        return;
    const double length = std::max(sampleRate * randomLength() * 0.001, 16.0);
    const double start = slicePosition(length);
    if (start > 0.0) {
        voice.baseDelay = start - voice.elapsed;
        voice.lengthSamples += (length - voice.lengthSamples) * p.scatter;
        voice.derivedFor = 0;
        const float j =
            randomBipolar(rng) * p.stereoPhaseRandom * p.scatter * 0.25f * static_cast<float>(voice.lengthSamples);
        const float perDegree = static_cast<float>(voice.lengthSamples) / 360.0f;
        voice.offsetL = perDegree * p.phaseShiftLDeg + j;
        voice.offsetR = perDegree * p.phaseShiftRDeg - j;
    }
    voice.pitch += randomBipolar(rng) * p.pitchRandomSemitones * p.scatter * 0.2f;
}

void SliceRepeatEngine::triggerSlice() noexcept
{
    const SliceRepeatParams& p = params;
    if (!p.enabled)
        return;
    const bool low = p.quality == 0;
    const std::int32_t maxV = std::min(p.maxVoices, kBurstVoices[low ? 0 : 1]);
    const auto n = std::max(std::min(maxV, static_cast<std::int32_t>(std::round((maxV - 1) * p.density)) + 1), 1);
    const auto needed = static_cast<std::uint64_t>(std::min(p.sizeMs, p.sliceMs) * sampleRate * 0.001 + 24.0);
    if (recorded < needed)
        return;
    // In low quality the voices playing at once are capped as well, so that overlapping
    // bursts do not fill every slot.
    std::int32_t room = low ? std::min(p.maxVoices, kLowQualityVoices) - activeVoices() : kVoices;
    for (std::int32_t i = 0; i < n && room > 0; ++i) {
        SliceVoice* slot = nullptr;
        for (SliceVoice& v : voices) {
            if (!v.active) {
                slot = &v;
                break;
            }
        }
        if (!slot)
            break;
        startVoice(*slot, i, n);
        room -= slot->active ? 1 : 0;
    }
}

void SliceRepeatEngine::updateDerived(SliceVoice& v) noexcept
{
    const SliceRepeatParams& p = params;
    // Playback ratio, with the pitch step of the repeat and the glide over it.
    const float semitones = static_cast<float>(v.repeatIndex) * p.pitchStepSemitones + v.pitch +
                            p.pitchGlideSemitones * static_cast<float>(v.phase);
    if (semitones != v.ratioSemitones || p.playbackSpeed != v.ratioSpeed) {
        v.ratio = std::clamp(fastExp2(semitones * (1.0f / 12.0f)) * p.playbackSpeed, 0.125f, 8.0f);
        v.ratioSemitones = semitones;
        v.ratioSpeed = p.playbackSpeed;
        v.row = pitchRow(v.ratio);
    }
    v.derivedFor = settingsCount;
    v.phaseStep = v.ratio / std::max(v.lengthSamples, 16.0);
    // Gate fades as shares of the repeat: at least 16 samples (at most 15 %), at most
    // 45 % of the gate each.
    const float fs = static_cast<float>(sampleRate);
    const float heard = std::max(static_cast<float>(v.lengthSamples) / v.ratio, 8.0f);   // samples per repeat
    const float shortest = std::min(16.0f / heard, 0.15f);
    const float longest = 0.45f * p.gate;
    const auto share = [&](float ms) { return std::max(std::min(std::max(fs * ms * 0.001f / heard, shortest), longest), 0.00001f); };
    v.fadeInScale = 1.0f / share(p.softInMs);
    v.fadeOutScale = 1.0f / share(p.softOutMs);
    if (v.cachedRepeat != v.repeatIndex || v.cachedDecay != p.decay) {
        v.decayFactor = std::exp(-p.decay * 2.25f * static_cast<float>(v.repeatIndex) /
                                 static_cast<float>(std::max(v.repeatCount, 1)));
        v.cachedRepeat = v.repeatIndex;
        v.cachedDecay = p.decay;
    }
    v.gain = v.level * v.repeatGain * v.decayFactor;
}

void SliceRepeatEngine::playVoices(float& accL, float& accR) noexcept
{
    const SliceRepeatParams& p = params;
    const std::int32_t size = historyL.size;
    const double last = size - 3;
    const double writeIndex = historyL.writeIndex;
    const float repeatFactor = 0.3f + 0.7f * p.repeatDecay;
    const bool gliding = p.pitchGlideSemitones != 0.0f;   // the ratio changes on every sample
    int sounding = 0;
    __m128 sumL = _mm_setzero_ps(), sumR = _mm_setzero_ps();
    const __m128d lowest = _mm_set1_pd(2.0), highest = _mm_set1_pd(last);
    const __m128d writeAt = _mm_set1_pd(writeIndex), wrapBy = _mm_set1_pd(size);
    const __m256i kLeftThenRight = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    for (SliceVoice& v : voices) {
        if (!v.active)
            continue;
        if (++v.elapsed <= v.startDelay)
            continue;
        if (gliding || v.derivedFor != settingsCount)
            updateDerived(v);

        // Gate: the sounding share of the repeat, with soft fades at both ends.
        const float phase = static_cast<float>(v.phase);   // 0..1
        float env = 0.0f;
        if (phase < p.gate) {
            const float e = std::min(std::min(phase * v.fadeInScale, (p.gate - phase) * v.fadeOutScale), 1.0f);
            if (e >= 1.0f) {
                env = 1.0f;
            } else if (e > 0.0f) {
                const float x = e * static_cast<float>(kGateCurvePoints);
                const auto k = static_cast<int>(x);
                env = gateCurve[k] + (gateCurve[k + 1] - gateCurve[k]) * (x - static_cast<float>(k));
            }
        }

        // Read positions, left and right side by side: the slice stays where it was in the
        // recording while time moves.
        const double travel = v.direction < 0 ? v.lengthSamples - v.lengthSamples * v.phase : v.lengthSamples * v.phase;
        const double base = static_cast<double>(v.elapsed) + v.baseDelay - travel;
        const __m128d d = _mm_add_pd(_mm_set1_pd(base), _mm_setr_pd(v.offsetL, v.offsetR));
        if (_mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(d, lowest), _mm_cmpgt_pd(d, highest))) != 0) {
            v.active = false;
            continue;
        }
        // A closed gate neither sounds nor reads.
        if (env != 0.0f) {
            // Reads within 64 samples of either end of the history fade out smoothly.
            const double dL = _mm_cvtsd_f64(d), dR = _mm_cvtsd_f64(_mm_unpackhi_pd(d, d));
            float g1 = env;
            const double edge = std::min(std::min(dL, dR) - 2.0, last - std::max(dL, dR));
            if (edge < kEdgeFadeSamples) {
                const auto s = static_cast<float>(edge / kEdgeFadeSamples);
                g1 *= s * s * (3.0f - 2.0f * s);
            }
            sounding += g1 > 0.00001f ? 1 : 0;

            const float g = g1 * v.gain;
            if (g != 0.0f) {
                // d lies within 2 .. size - 3: its slots need no clamping.
                const __m128d place = _mm_sub_pd(writeAt, d);
                const __m128d pos = _mm_add_pd(place, _mm_and_pd(_mm_cmplt_pd(place, _mm_setzero_pd()), wrapBy));
                const __m128i slots = _mm_cvttpd_epi32(pos);
                const __m128 fractions = _mm_cvtpd_ps(_mm_sub_pd(pos, _mm_cvtepi32_pd(slots)));
                const std::int32_t iL = _mm_cvtsi128_si32(slots), iR = _mm_extract_epi32(slots, 1);
                // The memory a few samples on in the voice's direction.
                const std::int32_t ahead = v.direction < 0 ? -ModuleHistory::kFetchAhead : ModuleHistory::kFetchAhead;
                historyL.prefetch(iL + ahead, v.row);
                historyR.prefetch(iR + ahead, v.row);
                const __m128 gains = _mm_mul_ps(_mm_setr_ps(v.gainL, v.gainR, 0.0f, 0.0f), _mm_set1_ps(g));
                const __m256 w = _mm256_mul_ps(cubicWeightsPair(fractions),
                                               _mm256_permutevar8x32_ps(_mm256_castps128_ps256(gains), kLeftThenRight));
                sumL = _mm_fmadd_ps(historyL.tapsAt(iL, v.row), _mm256_castps256_ps128(w), sumL);
                sumR = _mm_fmadd_ps(historyR.tapsAt(iR, v.row), _mm256_extractf128_ps(w, 1), sumR);
            }
        }

        // Progress; at the end of a repeat the next one starts, or the voice ends.
        v.phase += v.phaseStep;
        if (v.phase >= 1.0) {
            v.phase -= std::trunc(v.phase);
            ++v.repeatIndex;
            v.repeatGain *= repeatFactor;
            v.derivedFor = 0;
            if (v.repeatIndex >= v.repeatCount || v.repeatGain < 0.0001f)
                v.active = false;
            else
                nextRepeat(v);
        }
    }
    sumLanes(sumL, sumR, accL, accR);
    const float norm = voiceNormFor(sounding);
    voiceNorm += (norm - voiceNorm) * voiceNormCoef;
    if (std::fabs(norm - voiceNorm) <= kVoiceNormSnap * norm)
        voiceNorm = norm;
    accL *= voiceNorm;
    accR *= voiceNorm;
}

void SliceRepeatEngine::process(const float* inL, const float* inR, float* outL, float* outR,
                                std::int32_t count) noexcept
{
    if (count <= 0 || !outL || !outR)
        return;
    if (historyL.size == 0) {   // not prepared: silence
        std::fill(outL, outL + count, 0.0f);
        std::fill(outR, outR + count, 0.0f);
        return;
    }
    const SliceRepeatParams& p = params;
    const bool wetOnly = p.mixMode == 2;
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
                period = std::max(60.0 / std::max(p.bpm, 20.0f) * p.stutterBeats * sampleRate, 1.0);
            } else {
                const double r = randomBipolar(rng);
                period = std::max(sampleRate / std::max(p.rateHz, 0.05f), 1.0) * (1.0 + 0.1 * p.scatter * r);
            }
            triggerCountdown += std::max(period, 1.0);
        }

        // Voices, DC-blocked; the wet signal is also the feedback.
        float accL = 0.0f, accR = 0.0f;
        playVoices(accL, accR);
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
            outL[i] = xL + (gainSmoothed * wetL - xL) * m;
            outR[i] = xR + (gainSmoothed * wetR - xR) * m;
        }
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
