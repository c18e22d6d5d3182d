/*
 * Runs the granular engine one sample at a time. prepare sizes the two histories and the diffusers
 * and ends in reset; apply copies and clamps a parameter block and derives the per-layer travel
 * steps, feedback filter and output gain from it. Per sample, process follows the input level and
 * glides the feedback and diffusion settings. Unless frozen, it writes the input plus filtered
 * feedback into the history. It then moves each layer's travel position, spawns grains into the
 * bank when a layer's countdown runs out, and sums the grains through playGrains. The sum is
 * diffused, ducked, DC-blocked, fed back and mixed. Before prepare, the history has size 0 and
 * process outputs silence.
 */
#include "CloudEngine.h"

#include "dsp/DspMath.h"
#include "dsp/FastMath.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

// Each of the two one-poles of "Cloud Feedback" and "Cloud Diffusion".
constexpr float kSettingGlideMs = 4.0f;

constexpr float kPi = 3.14159265358979f;
// Grain limits for quality 0, 1 and 2. grainCap uses these as the upper clamp of grainCount.
constexpr std::int32_t kGrainCaps[3] = {20, 34, 48};
// The left and right chains use different delay lengths and gains, so the two channels are
// diffused differently.
constexpr double kDiffuserMsL[3] = {1.73, 3.91, 7.13};
constexpr double kDiffuserMsR[3] = {2.11, 4.67, 8.29};
constexpr float kDiffuserGainL[3] = {0.37f, 0.41f, 0.45f};
constexpr float kDiffuserGainR[3] = {0.35f, 0.395f, 0.44f};
constexpr float kMaxDensityHz = 120.0f;     // per layer, as set
constexpr float kMaxSpawnRateHz = 150.0f;   // per layer, with the input pushing the rate

// apply caps a layer's direction at Stationary (5), so any larger value acts as Stationary.
enum Direction : std::uint8_t { Forward = 0, Reverse, PingPong, Alternate, Random, Stationary };

// Fractional part, including for negative inputs: 1.2 gives 0.2 and -0.1 gives 0.9.
double wrapUnit(double x) noexcept { return x - std::floor(x); }

}   // namespace

void CloudEngine::prepare(double rate, float capacityMs)
{
    sampleRate = std::max(rate, 8000.0);
    // One over 8 ms of samples. At 48000 Hz that is 384 samples, so each step is about 0.0026.
    linearBlendStep = static_cast<float>(1.0 / std::max(0.008 * sampleRate, 1.0));
    mixCoef = smootherCoefFromMs(sampleRate, 10.0f);
    settingGlideCoef = smootherCoefFromMs(sampleRate, kSettingGlideMs);
    gainCoef = smootherCoefFromMs(sampleRate, 14.0f);
    fastCoef = smootherCoefFromMs(sampleRate, 2.5f);
    slowCoef = smootherCoefFromMs(sampleRate, 48.0f);
    // Re-derives the rate-dependent values (travel steps, feedback coefficient) for the new rate
    // from the parameters already held.
    apply(params);

    historyCapacityMs = clampOrLow(capacityMs, 250.0f, 20000.0f);
    // Capacity plus 32 slots of margin. For example, 8200 ms at 48000 Hz gives 393600 + 32 =
    // 393632 slots.
    const auto slots = static_cast<std::int32_t>(std::ceil(historyCapacityMs * sampleRate * 0.001)) + 32;
    historyL.prepare(sampleRate, slots);
    historyR.prepare(sampleRate, slots);
    for (int k = 0; k < kDiffusers; ++k) {
        const auto sized = [&](double ms) {
            const auto n = static_cast<std::size_t>(ms * sampleRate * 0.001);
            // Lines shorter than 3 samples get 2 slots.
            return n < 3 ? std::size_t{2} : n;
        };
        diffuserL[k].buffer.assign(sized(kDiffuserMsL[k]), 0.0f);
        diffuserR[k].buffer.assign(sized(kDiffuserMsR[k]), 0.0f);
        diffuserL[k].gain = kDiffuserGainL[k];
        diffuserR[k].gain = kDiffuserGainR[k];
        diffuserL[k].index = diffuserR[k].index = 0;
    }
    reset();
}

void CloudEngine::reset() noexcept
{
    recorded = 0;
    // The blend starts at its target for the current quality, so a reset does not fade the linear
    // reads.
    linearBlend = params.quality == 0 ? 1.0f : 0.0f;
    historyL.clear();
    historyR.clear();
    grains.clear();
    activeGrains = 0;
    // Starting travel states, the same values the members are initialised with.
    static constexpr double kTravelStart[kLayers] = {0.15, 0.55, 0.82};
    static constexpr float kPingPongStart[kLayers] = {1.0f, -1.0f, 1.0f};
    static constexpr bool kAlternateStart[kLayers] = {false, true, false};
    for (int j = 0; j < kLayers; ++j) {
        spawnCountdown[j] = 0.0;
        travelPhase[j] = kTravelStart[j];
        pingPongDirection[j] = kPingPongStart[j];
        alternateFlag[j] = kAlternateStart[j];
    }
    clearDiffusers();
    settingGlides.reset();
    // After the glides are reset, the working feedback and diffusion are taken from the glides'
    // values.
    params.feedback = settingGlides[kFeedback];
    params.diffusion = settingGlides[kDiffusion];
    // A zero xorshift state would stay zero forever, so seed 0 becomes 1.
    rng.state = params.seed == 0 ? 1u : params.seed;
    // The mix smoother starts at its target, so the engine does not fade in after a reset.
    mixSmoothed = params.enabled ? params.mix : 0.0f;
    gainSmoothed = 1.0f;
    fastEnvelope = slowEnvelope = 0.0f;
    lastWet[0] = lastWet[1] = 0.0f;
    feedbackState[0] = feedbackState[1] = 0.0f;
    dcState[0].clear();
    dcState[1].clear();
}

void CloudEngine::apply(const CloudParams& block) noexcept
{
    // Kept before the block overwrites it, so that only a real seed change reseeds.
    const std::uint32_t previousSeed = params.seed;
    CloudParams& p = params;
    p = block;
    p.quality = std::min<std::uint8_t>(p.quality, 2);
    p.mix = clampOrLow(p.mix, 0.0f, 1.0f);
    p.outputGainDb = clampOrLow(p.outputGainDb, -24.0f, 12.0f);
    p.historyMs = clampOrLow(p.historyMs, 80.0f, historyCapacityMs);
    p.regionStart = clampOrLow(p.regionStart, 0.0f, 1.0f);
    // The end is kept at least 0.01 past the start and no later than 1. For example, start 0.5
    // with end 0.3 gives end 0.51.
    p.regionEnd = std::min(std::max(clampOrLow(p.regionEnd, 0.0f, 1.0f), p.regionStart + 0.01f), 1.0f);
    p.grainSizeMs = clampOrLow(p.grainSizeMs, 8.0f, 650.0f);
    p.densityHz = clampOrLow(p.densityHz, 0.1f, kMaxDensityHz);
    p.pitchSemitones = clampOrLow(p.pitchSemitones, -72.0f, 72.0f);
    p.fineCents = clampOrLow(p.fineCents, -100.0f, 100.0f);
    p.random = clampOrLow(p.random, 0.0f, 1.0f);
    p.positionJitter = clampOrLow(p.positionJitter, 0.0f, 1.0f);
    p.sizeJitter = clampOrLow(p.sizeJitter, 0.0f, 1.0f);
    p.pitchJitterCents = clampOrLow(p.pitchJitterCents, 0.0f, 80.0f);
    p.windowSoftness = clampOrLow(p.windowSoftness, 0.0f, 1.0f);
    p.stereoWidth = clampOrLow(p.stereoWidth, 0.0f, 1.5f);
    p.feedback = clampOrLow(p.feedback, 0.0f, 0.75f);
    p.feedbackDamping = clampOrLow(p.feedbackDamping, 0.0f, 1.0f);
    p.diffusion = clampOrLow(p.diffusion, 0.0f, 1.0f);
    // The glides receive the new targets, but params keeps each glide's current value. process
    // then moves them a sample at a time.
    settingGlides.set(kFeedback, p.feedback);
    settingGlides.set(kDiffusion, p.diffusion);
    p.feedback = settingGlides[kFeedback];
    p.diffusion = settingGlides[kDiffusion];
    p.transientProtect = clampOrLow(p.transientProtect, 0.0f, 1.0f);
    p.inputFollow = clampOrLow(p.inputFollow, 0.0f, 1.0f);
    p.travelTimeMs = clampOrLow(p.travelTimeMs, 40.0f, 8000.0f);
    // Used clamped where they are read; a NaN would pass those clamps.
    p.attackMs = clampOrLow(p.attackMs, 0.0f, 1e6f);
    p.hold = clampOrLow(p.hold, 0.0f, 0.9f);
    p.decay = clampOrLow(p.decay, 0.0f, 1.0f);
    if (p.seed == 0)
        p.seed = 1;
    for (CloudLayerParams& l : p.layers) {
        l.level = clampOrLow(l.level, 0.0f, 1.5f);
        l.densityScale = clampOrLow(l.densityScale, 0.15f, 3.0f);
        l.grainSizeScale = clampOrLow(l.grainSizeScale, 0.25f, 4.0f);
        l.timeScale = clampOrLow(l.timeScale, 0.125f, 8.0f);
        l.positionOffset = clampOrLow(l.positionOffset, -1.0f, 1.0f);
        l.pitchOffsetSemitones = clampOrLow(l.pitchOffsetSemitones, -24.0f, 24.0f);
        l.stereoSpread = clampOrLow(l.stereoSpread, 0.0f, 1.0f);
        l.drift = clampOrLow(l.drift, 0.0f, 1.0f);
        l.direction = std::min<std::uint8_t>(l.direction, Stationary);
    }

    // One over the samples a full traversal takes, with a floor of 40 ms. For example, 2000 ms at
    // time scale 1 and 48000 Hz gives a step of 1/96000.
    for (int j = 0; j < kLayers; ++j)
        travelStep[j] =
            1.0 / (std::max(static_cast<double>(p.travelTimeMs) * p.layers[j].timeScale * 0.001, 0.04) * sampleRate);
    // Damping 0 to 1 moves the feedback low-pass cutoff from 2200 to 17200 Hz.
    feedbackCoef = lowPassCoefFromHz(sampleRate, 2200.0 + 15000.0 * p.feedbackDamping);
    outputGain = dbToGain(p.outputGainDb);
    // The old seed is normalised the same way (0 counts as 1), so reapplying an unchanged block
    // keeps the random sequence running.
    if (p.seed != (previousSeed == 0 ? 1u : previousSeed))
        rng.state = p.seed;
}

void CloudEngine::clearDiffusers() noexcept
{
    for (int k = 0; k < kDiffusers; ++k) {
        for (DiffusionAllpass* d : {&diffuserL[k], &diffuserR[k]}) {
            std::fill(d->buffer.begin(), d->buffer.end(), 0.0f);
            d->index = 0;
        }
    }
}

// "Cloud Feedback" and "Cloud Diffusion" a sample on towards their settings.
void CloudEngine::glideSettings(float& diffusion) noexcept
{
    settingGlides.advance(settingGlideCoef);
    params.feedback = settingGlides[kFeedback];
    params.diffusion = diffusion = settingGlides[kDiffusion];
}

std::int32_t CloudEngine::grainCap() const noexcept
{
    return std::clamp(params.grainCount, 1, kGrainCaps[std::min<std::uint8_t>(params.quality, 2)]);
}

void CloudEngine::advanceTravel(int j) noexcept
{
    switch (params.layers[j].direction) {
    case Forward:
    case Alternate:
        travelPhase[j] = wrapUnit(travelPhase[j] + travelStep[j]);
        break;
    case Reverse:
        travelPhase[j] = wrapUnit(travelPhase[j] - travelStep[j]);
        break;
    case PingPong:
        travelPhase[j] += travelStep[j] * pingPongDirection[j];
        // PingPong stops at either end and reverses; the other travelling directions wrap around
        // instead.
        if (travelPhase[j] >= 1.0) {
            travelPhase[j] = 1.0;
            pingPongDirection[j] = -1.0f;
        } else if (travelPhase[j] <= 0.0) {
            travelPhase[j] = 0.0;
            pingPongDirection[j] = 1.0f;
        }
        break;
    default:   // Random and Stationary positions do not travel
        break;
    }
}

void CloudEngine::spawnGrain(std::int32_t j, float envelope) noexcept
{
    // A free slot under the cap, for a layer that sounds.
    if (j < 0 || j >= kLayers || activeGrains >= grainCap())
        return;
    // Returns -1 when every slot is taken.
    const int slot = grains.firstFree();
    const CloudParams& p = params;
    const CloudLayerParams& layer = p.layers[j];
    if (slot < 0 || !layer.enabled || layer.level <= 0.00001f)
        return;
    const double fs = sampleRate;
    const bool frozen = p.freeze;

    // Length.
    const float r1 = randomBipolar(rng);
    // Size jitter moves the length by up to ±75 percent. For example, 100 ms with sizeJitter and
    // random at 1 and r1 = -1 gives 25 ms.
    const float lengthMs =
        std::clamp((1.0f + r1 * p.sizeJitter * p.random * 0.75f) * layer.grainSizeScale * p.grainSizeMs, 8.0f, 650.0f);

    // Direction.
    float sign = 1.0f;
    switch (layer.direction) {
    case Reverse:
        sign = -1.0f;
        break;
    case PingPong:
        sign = pingPongDirection[j];
        break;
    case Alternate:
        sign = alternateFlag[j] ? -1.0f : 1.0f;
        alternateFlag[j] = !alternateFlag[j];
        break;
    case Random:
        sign = randomUnit(rng) > 0.5f ? 1.0f : -1.0f;
        break;
    default:
        break;
    }

    // Pitch and how fast the read delay changes.
    const float r2 = randomBipolar(rng);
    // Jitter keeps a quarter of its depth even at random 0. A 12-semitone setting with no jitter
    // gives 1200 cents, a ratio of 2.
    const float cents = r2 * p.pitchJitterCents * (0.75f * p.random + 0.25f) +
                        100.0f * (layer.pitchOffsetSemitones + p.pitchSemitones) + p.fineCents;
    const float ratio = std::exp2(cents / 1200.0f);
    // How fast the grain's distance behind the write head changes per sample, since the writer
    // advances 1 unless frozen. Forward at ratio 1 gives 0 (constant delay), reverse at ratio 1
    // gives 2, and frozen forward at ratio 2 gives -2.
    const double drift = (frozen ? 0.0 : 1.0) - static_cast<double>(sign) * ratio;

    // Enough history, and a length whose read stays inside the span.
    if (recorded < 64)
        return;
    const std::int32_t size = historyL.size;
    double lengthSamples = std::max(fs * lengthMs * 0.001, 8.0);
    // The readable span is limited by historyMs, by what was recorded and by size - 8, with a
    // floor of 64 samples.
    const double span = std::max(std::min(fs * p.historyMs * 0.001, static_cast<double>(std::min(recorded, size - 8))), 64.0);
    const double absDrift = std::fabs(drift);
    if (absDrift > 0.00001)
        lengthSamples = std::min(lengthSamples, std::max((span - 32.0) / absDrift, 8.0));

    // The range of start positions that the read can travel from.
    const double travel = lengthSamples * absDrift + 12.0;
    double newest = 8.0, oldest = span - 8.0;
    // A growing delay must start at least `travel` newer than the oldest slot. A shrinking delay
    // must start at least `travel` older than the newest.
    if (drift >= 0.0)
        oldest = std::max(oldest - travel, 9.0);
    else
        newest = std::min(travel + 8.0, oldest - 1.0);
    // No room left between the two limits, so no grain is started.
    if (newest + 1.0 >= oldest)
        return;

    // Position in the region.
    const float u3 = randomUnit(rng);
    const double base = layer.direction == Random       ? static_cast<double>(randomUnit(rng))
                        : layer.direction == Stationary ? 0.5
                                                        : travelPhase[j];
    const double s = static_cast<double>(p.regionEnd) - p.regionStart;
    const double position = std::clamp(0.5 * layer.positionOffset + base +
                                           (2.0 * u3 - 1.0) * s * p.positionJitter * p.random * (0.65 * layer.drift + 0.35),
                                       0.0, 1.0);
    // Maps the 0 to 1 position into the region. The region start then lies at the oldest allowed
    // delay, and 1 lies at the newest.
    const double q = std::clamp(position * s + p.regionStart, 0.0, 1.0);
    const double centre = oldest + q * (newest - oldest);

    // Pan and stereo time offset.
    const float width = std::clamp(layer.stereoSpread * p.stereoWidth, 0.0f, 1.5f);
    const float pan = std::clamp(randomBipolar(rng) * width, -1.0f, 1.0f);
    // Pan -1 to 1 maps to an angle of 0 to pi/2, so the cos and sin gains keep equal power. Pan 0
    // gives about 0.707 on each side.
    const float angle = (pan + 1.0f) * kPi * 0.25f;
    // Up to ±3.2 ms times the width, applied with opposite signs to the two delays. For example,
    // width 1 at 48000 Hz gives up to ±153.6 samples.
    const double offset = static_cast<double>(randomBipolar(rng)) * width * 3.2 * fs * 0.001;

    // The grain.
    CloudGrain g;
    g.lengthSamples = lengthSamples;
    g.delayL = std::clamp(centre + offset, 2.0, static_cast<double>(historyL.size - 3));
    g.delayR = std::clamp(centre - offset, 2.0, static_cast<double>(historyR.size - 3));
    // The bank stores the negation as the grain's speed, so the read index moves by sign times
    // ratio per sample.
    g.readStep = -sign * ratio;
    g.gainL = std::cos(angle);
    g.gainR = std::sin(angle);
    // A slow input level of 0.5 or more gives full amplitude; silence gives 78 percent.
    g.amplitude = (0.78f + 0.22f * std::clamp(2.0f * envelope, 0.0f, 1.0f)) * layer.level;
    g.windowPower = 1.0f + 1.65f * p.windowSoftness;
    g.row = pitchRow(ratio);
    g.shape = p.attackMs > 0.0f ? 1 : 0;
    // Attack as a fraction of the grain. For example, 20 ms in a 100 ms grain gives 0.2. With hold
    // 0.5, the release then starts at 0.6.
    g.attack = std::clamp(p.attackMs / lengthMs, 0.02f, 0.48f);
    g.releaseStart = g.attack + p.hold * (1.0f - g.attack);
    g.releaseCurve = 0.5f + 2.0f * p.decay;
    grains.store(slot, g, historyL.writeIndex, historyL.size);
    ++activeGrains;
}

void CloudEngine::playGrains(float& accL, float& accR) noexcept
{
    // Fills the per-slot tap weights (envelope and pan gain included), the envelope sum and the
    // playing and careful bit masks.
    grains.prepareReads(linearBlend, historyL, reads);
    const float* rowsL[ModuleHistory::kRows];
    const float* rowsR[ModuleHistory::kRows];
    for (int r = 0; r < ModuleHistory::kRows; ++r) {
        rowsL[r] = historyL.rows[r].data();
        rowsR[r] = historyR.rows[r].data();
    }
    const std::int32_t lastSlot = historyL.size - 1;
    __m128 sumL = _mm_setzero_ps(), sumR = _mm_setzero_ps();
    // Visits each set bit of the playing mask, lowest slot first.
    for (std::uint64_t playing = reads.playing; playing != 0; playing &= playing - 1) {
        const int k = __builtin_ctzll(playing);
        const std::int32_t row = grains.row[k];
        const float* rowL = rowsL[row];
        const float* rowR = rowsR[row];
        const std::int32_t iL = grains.indexL[k], iR = grains.indexR[k];
        // The memory a little further on in the grain's direction.
        const std::int32_t ahead = grains.speed[k] < 0.0f ? -ModuleHistory::kFetchAhead : ModuleHistory::kFetchAhead;
        _mm_prefetch(reinterpret_cast<const char*>(rowL + std::clamp(iL + ahead, 0, lastSlot)), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(rowR + std::clamp(iR + ahead, 0, lastSlot)), _MM_HINT_T0);
        const bool careful = (reads.careful >> k) & 1u;
        // Plain reads load the four samples index - 1 to index + 2 directly. prepareReads marks a
        // read careful when those samples cross the ring's end or were not written since the last
        // clear.
        const __m128 tapsL = careful ? historyL.tapsAt(iL, row) : _mm_loadu_ps(rowL + iL - 1);
        const __m128 tapsR = careful ? historyR.tapsAt(iR, row) : _mm_loadu_ps(rowR + iR - 1);
        sumL = _mm_fmadd_ps(tapsL, _mm_load_ps(reads.weightsL + 4 * k), sumL);
        sumR = _mm_fmadd_ps(tapsR, _mm_load_ps(reads.weightsR + 4 * k), sumR);
    }
    sumLanes(sumL, sumR, accL, accR);
    const float weight = reads.envelopeSum;
    if (weight > 1e-12f) {
        // Divides by the square root of the summed envelopes, with a floor of 0.72. A sum of 4
        // halves the output; a sum of 0.25 divides by 0.72.
        const float norm = 1.0f / std::max(std::sqrt(weight), 0.72f);
        accL *= norm;
        accR *= norm;
    }

    // Every grain one sample on.
    activeGrains = grains.advance(historyL, params.freeze);
}

void CloudEngine::process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count) noexcept
{
    if (count <= 0 || !outL || !outR)
        return;
    if (historyL.size == 0) {   // not prepared: silence
        std::fill(outL, outL + count, 0.0f);
        std::fill(outR, outR + count, 0.0f);
        return;
    }
    const CloudParams& p = params;
    const float fs = static_cast<float>(sampleRate);
    // The same limit the header gives for recorded: the history size minus 8.
    const std::int32_t recordLimit = historyL.size - 8;
    float diffusion = p.diffusion;
    const float mixTarget = p.enabled ? p.mix : 0.0f;

    for (std::int32_t i = 0; i < count; ++i) {
        const float xL = readSample(inL, i);
        const float xR = readSample(inR, i);

        // Input followers and the transient measure.
        const float e = (std::fabs(xL) + std::fabs(xR)) * 0.5f;
        fastEnvelope += (e - fastEnvelope) * fastCoef;
        slowEnvelope += (e - slowEnvelope) * slowCoef;
        // A fast envelope 0.1 above the slow one gives a transient of 0.75; the value is clamped
        // to 0 to 1.
        const float transient = std::clamp(7.5f * (fastEnvelope - slowEnvelope), 0.0f, 1.0f);

        if (settingGlides.anyMoving())
            glideSettings(diffusion);
        else
            settingGlides.markLive();

        // Feedback (soft-limited, so the recording stays bounded) and recording.
        feedbackState[0] += (lastWet[0] - feedbackState[0]) * feedbackCoef;
        feedbackState[1] += (lastWet[1] - feedbackState[1]) * feedbackCoef;
        if (!p.freeze) {
            historyL.write(softLimit(feedbackState[0]) * p.feedback + xL);
            historyR.write(softLimit(feedbackState[1]) * p.feedback + xR);
            recorded = std::min(recorded + 1, recordLimit);
        }

        // The layers travel and spawn, faster with a louder input.
        const float follow =
            p.inputFollow * (1.65f * std::clamp(2.5f * slowEnvelope, 0.0f, 1.0f) + 0.35f) + 1.0f - p.inputFollow;
        for (int j = 0; j < kLayers; ++j) {
            const CloudLayerParams& layer = p.layers[j];
            if (!layer.enabled)
                continue;
            advanceTravel(j);
            const float rate = std::min(follow * layer.densityScale * p.densityHz, kMaxSpawnRateHz);
            // Spawning is attempted even when spawnGrain refuses; the countdown is refilled in
            // either case.
            spawnCountdown[j] -= 1.0;
            if (spawnCountdown[j] <= 0.0) {
                spawnGrain(j, slowEnvelope);
                const float r = randomBipolar(rng);
                // Added rather than assigned, so a fractional remainder carries into the next
                // interval. For example, 20 Hz at 48000 Hz gives 2400 samples, ±42 percent times
                // random, with at least 1 sample.
                spawnCountdown[j] += std::max((1.0f + 0.42f * p.random * r) * fs / std::max(rate, 0.05f), 1.0f);
            }
        }

        // Linear reads for unity-speed grains fade in and out over 8 ms.
        linearBlend = p.quality == 0 ? std::min(linearBlend + linearBlendStep, 1.0f)
                                     : std::max(linearBlend - linearBlendStep, 0.0f);

        // The grains, normalised by their summed envelopes.
        float accL = 0.0f, accR = 0.0f;
        if (activeGrains > 0)
            playGrains(accL, accR);

        // Diffusion. The diffusers run at every setting: started only once it rose, they
        // would take the grains' sum in as a step and give it back one line later.
        float dL = accL, dR = accR;
        for (int k = 0; k < kDiffusers; ++k) {
            dL = diffuserL[k].process(dL);
            dR = diffuserR[k].process(dR);
        }
        if (diffusion > 0.00001f) {
            // At full diffusion, 72 percent of the dry grain sum is replaced by the diffused one.
            accL += (dL - accL) * 0.72f * diffusion;
            accR += (dR - accR) * 0.72f * diffusion;
        }

        // Transient protection, DC blocking; the wet signal is also the feedback.
        const float duck = 1.0f - 0.82f * p.transientProtect * transient;
        const float wetL = dcState[0].process(accL * duck);
        const float wetR = dcState[1].process(accR * duck);
        lastWet[0] = wetL;
        lastWet[1] = wetR;

        // Equal-power mix; switched off, only the fading wet signal.
        mixSmoothed += (mixTarget - mixSmoothed) * mixCoef;
        gainSmoothed += (outputGain - gainSmoothed) * gainCoef;
        const float m = std::clamp(mixSmoothed, 0.0f, 1.0f);   // sin and cos of m pi / 2
        // At m 0.5, both the wet and dry gains are about 0.707.
        const float wetGain = sinPi(0.5f * m) * gainSmoothed;
        const float dryGain = p.enabled ? sinPi(0.5f - 0.5f * m) : 0.0f;
        outL[i] = wetGain * wetL + dryGain * xL;
        outR[i] = wetGain * wetR + dryGain * xR;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
