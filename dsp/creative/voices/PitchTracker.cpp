#include "PitchTracker.h"

#include "dsp/DspMath.h"
#include "dsp/creative/voices/ReferenceRate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numbers>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kLags = PitchTracker::kMaxLag - PitchTracker::kMinLag + 1;

// The stability a new note needs per tracking character, in ring samples.
constexpr std::int32_t kCharacterNeed[6] = {128, 256, 320, 128, 384, 448};
// The gate releases the note after this much silence, a weak correlation after more.
constexpr std::int32_t kGateRelease = 384;
constexpr std::int32_t kWeakRelease = 512;
constexpr double kMinCorrelation = 0.82;

}   // namespace

void PitchTracker::prepare(double rate)
{
    sampleRate = std::max(rate, 8000.0);
    dcPole = lowPassPoleFromHz(sampleRate, 25.0);
    lowPassCoef = lowPassCoefFromHz(sampleRate, 1200.0);
    decimStep = static_cast<float>(kRingRate / sampleRate);
    powerCoef = coefAtRate(0.001f, sampleRate);
    noiseFloorCoef = coefAtRate(0.000008f, sampleRate);
    levelCoef = smootherCoefFromMs(sampleRate, 25.0f);
    reset();
}

void PitchTracker::reset() noexcept
{
    powerL = powerR = 0.0f;
    useRight = false;
    std::fill(std::begin(ring), std::end(ring), 0.0f);
    ringWrite = ringFilled = hopCounter = 0;
    lastNote = candidateNote = -1;
    stableCount = silenceCount = 0;
    dcIn = dcOut = 0.0f;
    lowPass[0] = lowPass[1] = lowPass[2] = 0.0f;
    trackLevel = decimPhase = noiseFloor = 0.0f;
}

void PitchTracker::configure(std::int32_t characterIn, float reactionMs, float autoTuneIn, bool lowCpu,
                             float attackMs) noexcept
{
    character = std::clamp(characterIn, 0, 5);
    const float ms = std::clamp(finiteOr(reactionMs, 0.0f), 0.0f, 1000.0f);
    reaction = std::clamp(4 * static_cast<std::int32_t>(ms), 64, 800);
    autoTune = clamp01(finiteOr(autoTuneIn, 0.0f));
    hop = lowCpu ? 128 : 64;
    levelCoef = smootherCoefFromMs(sampleRate, std::max(finiteOr(attackMs, 0.0f), 25.0f));
}

PitchTracker::Decision PitchTracker::process(float inL, float inR, bool noteOn) noexcept
{
    powerL += (inL * inL - powerL) * powerCoef;
    powerR += (inR * inR - powerR) * powerCoef;
    const float x = useRight ? inR : inL;

    dcOut = dcPole * dcOut + (x - dcIn);
    dcIn = x;
    lowPass[0] += (dcOut - lowPass[0]) * lowPassCoef;
    lowPass[1] += (lowPass[0] - lowPass[1]) * lowPassCoef;
    lowPass[2] += (lowPass[1] - lowPass[2]) * lowPassCoef;
    trackLevel += (std::fabs(lowPass[2]) - trackLevel) * levelCoef;
    if (!noteOn)
        noiseFloor += (std::min(0.08f, trackLevel) - noiseFloor) * noiseFloorCoef;

    decimPhase += decimStep;
    if (decimPhase < 1.0f)
        return {};
    decimPhase -= 1.0f;
    ring[ringWrite] = lowPass[2];
    ringWrite = (ringWrite + 1) & (kRingSize - 1);
    ringFilled = std::min(ringFilled + 1, kRingSize);
    if (++hopCounter < hop)
        return {};
    hopCounter = 0;
    return analyse();
}

PitchTracker::Decision PitchTracker::countSilence(std::int32_t limit, bool forget) noexcept
{
    silenceCount = std::min(silenceCount + hop, kWeakRelease);
    if (silenceCount < limit)
        return {};
    if (forget) {
        lastNote = candidateNote = -1;
        stableCount = 0;
    }
    Decision stop;
    stop.kind = Decision::Kind::Stop;
    return stop;
}

PitchTracker::Decision PitchTracker::analyse() noexcept
{
    // A huge input may have overflowed the channel powers; they only choose the channel.
    if (!std::isfinite(powerL + powerR))
        powerL = powerR = 0.0f;
    if (powerR > 1.5f * powerL)
        useRight = true;
    else if (powerL > 1.5f * powerR)
        useRight = false;

    const float threshold = std::max(std::min(2.6f * noiseFloor, 0.0025f), 0.0011f);
    if (trackLevel < threshold || ringFilled < kFrame)
        return countSilence(kGateRelease, true);

    // The newest kFrame ring samples, newest first, and their cumulative energies.
    double x[kFrame];
    const std::int32_t newest = ringWrite - 1;
    for (int j = 0; j < kFrame; ++j)
        x[j] = ring[(newest - j) & (kRingSize - 1)];
    double energy[kFrame + 1];
    energy[0] = 0.0;
    for (int j = 0; j < kFrame; ++j)
        energy[j + 1] = energy[j] + x[j] * x[j];

    // Products summed lag by lag in the same order as sum over j, written so that the
    // inner loop runs across lags (vectorised).
    double sums[kLags] = {};
    for (int j = 0; j < kWindow; ++j) {
        const double xj = x[j];
        const double* later = x + j + kMinLag;
        for (int k = 0; k < kLags; ++k)
            sums[k] += xj * later[k];
    }
    double r[kMaxLag + 1] = {};
    const double e0 = energy[kWindow];
    double best = -2.0;
    int bestLag = kMinLag;
    for (int lag = kMinLag; lag <= kMaxLag; ++lag) {
        const double norm = std::sqrt(std::max(e0 * (energy[lag + kWindow] - energy[lag]), 1e-20));
        r[lag] = sums[lag - kMinLag] / norm;
        if (r[lag] > best) {
            best = r[lag];
            bestLag = lag;
        }
    }
    if (best < kMinCorrelation)
        return countSilence(kWeakRelease, false);

    // The shortest period that correlates almost as well as the best one (guards
    // against octave-down errors), refined by a parabola.
    int chosen = bestLag;
    for (int lag = kMinLag + 1; lag < kMaxLag; ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] > 0.86 && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            chosen = lag;
            break;
        }
    }
    double lag = chosen;
    if (chosen > kMinLag && chosen < kMaxLag) {
        const double d = r[chosen - 1] - 2.0 * r[chosen] + r[chosen + 1];
        if (std::fabs(d) > 0.000001)
            lag += std::clamp((r[chosen - 1] - r[chosen + 1]) * 0.5 / d, -0.5, 0.5);
    }

    double midi = 12.0 * std::log2(kRingRate / lag / 440.0) + 69.0;
    std::int32_t note = static_cast<std::int32_t>(std::round(midi));
    // Octave guard: a big jump away from the held note is ignored while the held note's
    // period still correlates almost as well as the best.
    if (lastNote >= 0) {
        const auto m = static_cast<int>(std::round(kRingRate / (440.0 * std::exp2((lastNote - 69) / 12.0))));
        if (m >= kMinLag && m <= kMaxLag && std::abs(lastNote - note) > 9 && r[m] > 0.94 * best)
            note = lastNote;
    }

    if (note == candidateNote) {
        stableCount = std::min(stableCount + hop, kMaxStableCount);
    } else {
        candidateNote = note;
        stableCount = hop;
    }
    const std::int32_t characterNeed = kCharacterNeed[character];
    std::int32_t need;
    if (lastNote < 0)
        need = std::max(std::clamp(characterNeed, 256, 384), reaction);
    else if (std::abs(note - lastNote) <= 9)
        need = std::max(characterNeed, reaction);
    else
        need = std::max(2 * reaction, 768);
    if (note != lastNote && stableCount < need)
        return {};

    lastNote = note;
    silenceCount = 0;
    Decision play;
    play.kind = Decision::Kind::Play;
    play.note = note;
    play.level = std::clamp(4.0f * trackLevel / (2.4f * trackLevel + 1.0f), 0.0f, 0.6f);
    // Auto-tune: the measured pitch, brought within an octave of the note, moves toward
    // the note by the auto-tune amount.
    if (std::fabs(midi - note) > 7.0)
        midi += 12.0 * std::round((note - midi) / 12.0);
    play.freqHz = static_cast<float>(440.0 * std::exp2(((note - midi) * autoTune + midi - 69.0) / 12.0));
    return play;
}

}   // namespace radiruzadir::vadorudeda::vst3
