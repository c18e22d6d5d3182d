// The engine's doubler and scatter voices: their preparation, restart and settings, the
// per-sample calls of the chain, and the smallest latency of the pitch-shifted stages
// that "Auto Phase Align" waits for.
#include "dsp/DspEngine.h"

#include "dsp/DspMath.h"
#include "dsp/voices/VoiceDelayLimits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

enum Doubler { kMicroL = 0, kMicroR, kCloneL, kCloneR };

// Fixed voice constants: the doublers' LFO start phases, and per scatter voice its
// start phase, delay scale and detune in cents (left side, then right side).
constexpr float kDoublerStartPhase[4] = {0.13f, 0.67f, 0.29f, 0.81f};
struct ScatterConstants
{
    float phase, delayScale, pitchOffsetCents;
};
constexpr ScatterConstants kScatterConstants[2][3] = {
    {{0.17f, 1.0f, 0.0f}, {0.40f, 1.72f, 1.6f}, {0.63f, 2.53f, -1.1f}},
    {{0.61f, 1.0f, 0.0f}, {0.80f, 1.72f, -1.6f}, {0.99f, 2.53f, 1.1f}},
};

// The reads between samples whose loss at 48 kHz each side's scatter sum takes above
// 48 kHz. A voice reads its line and its shifter's taps between samples (two reads), but
// at 48 kHz the consonant gain that moves the sum sample by sample also folds products
// back into the top octave, which a higher rate filters out: on speech that makes up for
// much of the second read's loss, on a steady vowel for none of it. One read's loss lies
// between the two.
constexpr int kScatterCubicReads = 1;

}   // namespace

void DspEngine::prepareVoices(double rate)
{
    for (int k = 0; k < 4; ++k) {
        const bool isRight = k == kMicroR || k == kCloneR;
        doublers.voice(k).prepare(rate, isRight ? 0.089 : 0.071, isRight);
    }
    for (int k = 0; k < 3; ++k) {
        scatter[0].voice(k).prepare(rate, k, false);
        scatter[1].voice(k).prepare(rate, k, true);
    }
    for (Biquad& side : scatterReadLoss) {
        designCubicReadLossAsAt48kHz(side, rate, kScatterCubicReads);
        side.clear();
    }
    scatterReadLossRuns = rate > 48000.0;
}

// Lines cleared, shifters and strips reset, delays unset, and the fixed constants
// written: the LFOs restart from their start phases.
void DspEngine::resetVoices() noexcept
{
    for (int k = 0; k < 4; ++k) {
        DoublerVoice& voice = doublers.voice(k);
        voice.restart();
        voice.shifter.resetToZeroPitch();
        voice.lfoPhase = kDoublerStartPhase[k];
    }
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < 3; ++k) {
            const ScatterConstants& c = kScatterConstants[side][k];
            ScatterVoice& voice = scatter[side].voice(k);
            voice.restart();
            voice.shifter.resetToZeroPitch();
            voice.lfoPhase = c.phase;
            voice.delayScale = c.delayScale;
            voice.pitchOffsetCents = c.pitchOffsetCents;
        }
    }
    scatterReadLoss[0].clear();
    scatterReadLoss[1].clear();
}

// From the effective settings: linear reads under "Lo-CPU", the short windows of "Low
// Latency Mode", the doublers' tone strip (moving to new designs over glideSamples) and
// the drift depths (the delay's gliding to its setting).
//
// Once the engine has run since its reset (a glide), the settings last taken, bit for
// bit, leave the voices as they stand: the shifters hold those windows and read modes,
// the strips those designs and the drift glide that target (nothing else sets them
// between applications).
void DspEngine::configureVoices(int glideSamples) noexcept
{
    const EngineParams& e = settings;
    VoiceSettings s;
    s.loCpu = e.loCpu ? 1 : 0;
    s.lowLatency = e.lowLatencyMode ? 1 : 0;
    s.eqGains[0] = e.microCloneEq250;
    s.eqGains[1] = e.microCloneEq1000;
    s.eqGains[2] = e.microCloneEq3500;
    s.eqGains[3] = e.microCloneEq8000;
    s.lowCut = e.microCloneLowCut;
    s.highCut = e.microCloneHighCut;
    s.delayDrift = e.delayDrift;
    s.pitchDrift = e.pitchDrift;
    static_assert(sizeof(VoiceSettings) == 10 * 4, "compared bit for bit: no padding");
    if (glideSamples > 0 && voicesConfigured && std::memcmp(&s, &voicesTaken, sizeof s) == 0)
        return;
    voicesTaken = s;
    voicesConfigured = true;

    const bool lowLatency = s.lowLatency != 0;
    const bool loCpu = s.loCpu != 0;
    for (int k = 0; k < 4; ++k) {
        const bool micro = k == kMicroL || k == kMicroR;
        DoublerVoice& voice = doublers.voice(k);
        voice.shifter.setLinearInterpolation(loCpu);
        voice.shifter.setWindow(micro ? (lowLatency ? 0.6f : 8.0f) : (lowLatency ? 0.65f : 9.0f));
    }
    for (ScatterBank& side : scatter) {
        for (int k = 0; k < 3; ++k) {
            ScatterVoice& voice = side.voice(k);
            voice.shifter.setLinearInterpolation(loCpu);
            voice.shifter.setWindow(lowLatency ? 0.6f : 8.0f);
        }
    }
    const std::array<float, 4> gains = {s.eqGains[0], s.eqGains[1], s.eqGains[2], s.eqGains[3]};
    const std::array<float, 4> freqs = {FilterStrip::kDefaultFreqsHz[0], FilterStrip::kDefaultFreqsHz[1],
                                        FilterStrip::kDefaultFreqsHz[2], FilterStrip::kDefaultFreqsHz[3]};
    for (int k = 0; k < 4; ++k)
        doublers.voice(k).strip.set(s.lowCut, s.highCut, gains, freqs, glideSamples);

    // Kept within their ranges here: the voices' lines are sized for the deepest drift.
    voiceModulation.smoothCoef = smoothCoef;
    delayDriftDepth.set(0, std::clamp(finiteOr(s.delayDrift, 0.0f), 0.0f, kMaxDelayDriftMs));
    voiceModulation.delayDriftMs = delayDriftDepth[0];
    voiceModulation.pitchDriftCents = finiteOr(s.pitchDrift, 0.0f);
}

// The micro doublers start afresh when their switch turns on: the first read snaps to
// its delay instead of sweeping there.
void DspEngine::restartMicroVoices() noexcept
{
    doublers.voice(kMicroL).restart();
    doublers.voice(kMicroR).restart();
}

void DspEngine::restartCloneVoices() noexcept
{
    doublers.voice(kCloneL).restart();
    doublers.voice(kCloneR).restart();
}

void DspEngine::restartScatterVoices() noexcept
{
    for (int k = 0; k < 3; ++k) {
        scatter[0].voice(k).restart();
        scatter[1].voice(k).restart();
    }
    scatterReadLoss[0].clear();
    scatterReadLoss[1].clear();
}

std::int32_t DspEngine::samplesOfMs(float ms) const noexcept
{
    return static_cast<std::int32_t>(std::ceil(static_cast<double>(ms) * sampleRate * 0.001)) + 1;
}

std::int32_t DspEngine::doublerReadSamples(int firstVoice, float delayMsL, float delayMsR) const noexcept
{
    auto window = [&](int k) { return std::max(doublers.windowMs(k), doublers.windowTargetMs(k)); };
    const float shifterMs = std::max(window(firstVoice), window(firstVoice + 1));
    return samplesOfMs(std::max(delayMsL, delayMsR) + voiceModulation.delayDriftMs + shifterMs);
}

std::int32_t DspEngine::scatterReadSamples(float delayMsL, float delayMsR) const noexcept
{
    const float scaled = (1.0f + 0.35f * clamp01(settings.depth)) * kMaxScatterDelayScale * std::max(delayMsL, delayMsR);
    return samplesOfMs(scaled + voiceModulation.delayDriftMs +
                       std::max(scatter[0].windowMs(0), scatter[0].windowTargetMs(0)));
}

void DspEngine::processScatterVoices(float xL, float xR, float delayMsL, float delayMsR, float* outL,
                                     float* outR) noexcept
{
    const EngineParams& s = settings;
    voiceModulation.readBlend = 1.0f - qualityFade;
    const float x[2] = {xL, xR};
    const float delayMs[2] = {delayMsL, delayMsR};
    const float pitchCents[2] = {s.scatterPitchL, s.scatterPitchR};
    float* out[2] = {outL, outR};
    for (int side = 0; side < 2; ++side) {
        ScatterBank::Input in;
        in.depth = clamp01(s.depth);
        for (int k = 0; k < 3; ++k) {
            in.x[k] = x[side];
            in.delayMs[k] = delayMs[side];
            in.pitchCents[k] = pitchCents[side];
            in.humanize[k] = s.humanize;
        }
        scatter[side].process(0x7u, in, voiceModulation, out[side]);
    }
}

// The smallest inherent latency of the pitch-shifted stages that sound: half the window
// of each shifting voice (0 for a stage whose pitch is 0), the smallest over the stages
// on with a dry/wet above 1e-5, 0 without any.
float DspEngine::minActiveDelay() const noexcept
{
    const EngineParams& s = settings;
    if (!s.spatialOn)
        return 0.0f;
    auto latency = [](const DelayPitchShifter& shifter, float pitch) {
        return std::fabs(pitch) > 0.01f ? 0.5f * shifter.windowTargetMs : 0.0f;
    };
    auto bankLatency = [](const auto& bank, int k, float pitch) {
        return std::fabs(pitch) > 0.01f ? 0.5f * bank.windowTargetMs(k) : 0.0f;
    };
    float result = std::numeric_limits<float>::infinity();
    bool found = false;
    auto stage = [&](bool on, float dryWet, float left, float right) {
        if (on && dryWet > 1e-5f) {
            result = std::min(result, std::max(0.0f, std::min(left, right)));
            found = true;
        }
    };
    stage(s.microOn, s.microShiftDryWet, bankLatency(doublers, kMicroL, s.microPitchL),
          bankLatency(doublers, kMicroR, s.microPitchR));
    stage(s.cloneOn, s.cloneDryWet, bankLatency(doublers, kCloneL, s.clonePitchL),
          bankLatency(doublers, kCloneR, s.clonePitchR));
    stage(s.scatterOn, s.scatterDryWet, bankLatency(scatter[0], 0, s.scatterPitchL),
          bankLatency(scatter[1], 0, s.scatterPitchR));
    stage(s.whisperOn, s.whisperDryWet, latency(whisper.shifter[0], s.whisperPitchL),
          latency(whisper.shifter[1], s.whisperPitchR));
    return found ? result : 0.0f;
}

}   // namespace radiruzadir::vadorudeda::vst3
