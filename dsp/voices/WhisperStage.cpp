// The whisper stage: a band-limited copy of the wet input mixed with noise that follows
// the voice's body, shaped by one of ten rhythmic modulations, compressed and softly
// saturated, delayed, pitch-shifted, and gated and ducked by the dry signal.
#include "dsp/voices/WhisperStage.h"

#include "dsp/DspMath.h"
#include "dsp/FittedDesigns.h"
#include "dsp/FastSine.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr float kButterworthQ = 0.70710677f;
// Time constant of the delays' glide to a new time, as the voices' delays glide.
constexpr double kDelayGlideSeconds = 0.008;
// The rate at which the breath noise has its designed level per hertz.
constexpr double kNoiseReferenceRate = 48000.0;
// The reads between samples whose loss at 48 kHz each side takes above 48 kHz: one. The
// shifter's taps sweep through every place between two samples and lose what a moving
// read loses; the line's read holds at the delay's time or drifts slowly, so where it
// reads between two samples barely moves, and at 48 kHz it loses about nothing more
// than at a higher rate.
constexpr int kWhisperCubicReads = 1;
// The rate whose reads between samples the whisper sounds like at every rate.
constexpr double kReadLossReferenceRate = 48000.0;

inline float pow4(float x)
{
    const float x2 = x * x;
    return x2 * x2;
}

inline float pow8(float x)
{
    const float x4 = pow4(x);
    return x4 * x4;
}

// Gain, pitch offset and compressor constants of one modulation sample.
struct Modulation
{
    float gain = 1.0f;         // the level the modulation asks for (the gain glides to it)
    float threshold = 0.2f;    // the compressor's threshold, as an envelope level
    float slope = 0.28f;       // how hard it compresses above the threshold
    float makeup = 1.04f;      // its make-up gain
};

}   // namespace

void WhisperStage::setRate(double rate) noexcept
{
    sampleRate = rate;
    gainCoef = static_cast<float>(1.0 - std::exp(-1.0 / std::max(1.0, rate * 0.0006)));
    glideCoef = static_cast<float>(1.0 - std::exp(-1.0 / (rate * kDelayGlideSeconds)));
    noiseGain = static_cast<float>(std::sqrt(rate / kNoiseReferenceRate));
    Biquad highPass, lowPass, lowPassWarp;
    designHighPass(highPass, rate, 550.0f, kButterworthQ);
    designLowPassAsAt48kHz(lowPass, lowPassWarp, rate, 12500.0f, kButterworthQ);
    breathBand.take(0, highPass);
    breathBand.take(1, lowPass);
    breathBand.take(2, lowPassWarp);
    for (int c = 0; c < 2; ++c) {
        compressorEnv[c].prepare(rate, 1.4f, 72.0f);
        designCubicReadLossAsAt48kHz(readLoss[c], rate, kWhisperCubicReads);
        readLoss[c].clear();
    }
    readLossRuns = rate > kReadLossReferenceRate;
}

void WhisperStage::prepare(double rate)
{
    setRate(rate);
    for (int c = 0; c < 2; ++c) {
        line[c].prepare(rate, 8200.0f);
        shifter[c].prepare(rate, 18.0f);
    }
}

void WhisperStage::reset() noexcept
{
    for (int c = 0; c < 2; ++c) {
        line[c].clear();
        shifter[c].resetToZeroPitch();
        compressorEnv[c].state = 0.0f;
        readLoss[c].clear();
    }
    breathBand.clear();
    modulator = Modulator{};
    glidedDelayMs[0] = glidedDelayMs[1] = -1.0f;
    modulatorRandom.state = kModulatorSeed;
    breathRandom[0].state = kBreathSeedL;
    breathRandom[1].state = kBreathSeedR;
}

void WhisperStage::restart() noexcept
{
    for (int c = 0; c < 2; ++c) {
        line[c].clear();
        shifter[c].reset();
        glidedDelayMs[c] = -1.0f;
        readLoss[c].clear();
    }
    breathBand.clear();
}

void WhisperStage::configure(const EngineParams& s) noexcept
{
    for (DelayPitchShifter& sh : shifter) {
        sh.setLinearInterpolation(s.loCpu);
        sh.setWindow(s.lowLatencyMode ? 0.7f : 8.0f);
    }
}

void WhisperStage::beginBlock(const EngineParams& s) noexcept
{
    bodyAttackCoef = smootherCoefFromMs(sampleRate, 1.5f);
    decayCoef = smootherCoefFromMs(sampleRate, s.whisperDecay);
    releaseCoef = smootherCoefFromMs(sampleRate, s.whisperRelease);
    duckAttackCoef = smootherCoefFromMs(sampleRate, 2.0f);
    duckReleaseCoef = smootherCoefFromMs(sampleRate, 45.0f + 420.0f * s.reflectionDecay);
}

// The breath of one channel: the input between 550 Hz and 12.5 kHz plus noise shaped by
// the body envelope, both following the consonant/tail balance.
float WhisperStage::breath(int channel, float band, float consonant, float body, const EngineParams& s) noexcept
{
    const float noise = breathRandom[channel].nextFloat() * noiseGain;
    const float follow = std::clamp((1.0f - consonant) * s.tailFollow + consonant * s.consonants + 0.35f, 0.0f, 1.6f);
    return ((0.34f * s.whisperBreath + 0.08f) * noise * body + (0.68f - 0.28f * s.whisperBreath) * band) * follow;
}

// "Whisper Algorithm" 2..10: a rhythmic gain (and for 9 and 10 a pitch wobble) at a rate
// that follows the host tempo, then a soft compressor and saturation per channel.
// Algorithm 1 leaves the pair untouched.
void WhisperStage::modulate(float& left, float& right, float consonant, float onset, const EngineParams& s) noexcept
{
    Modulator& w = modulator;
    const int mode = std::min(s.whisperAlgorithm, 10);
    w.pitchOffset = 0.0f;
    if (mode <= 1)
        return;

    const float beat = std::max(0.45f, std::min(finiteOr(s.hostTempo, 120.0f) / 60.0f, 5.5f));
    float rate = beat;
    switch (mode) {
    case 2:
    case 5: rate = 2.0f * beat; break;
    case 3: rate = 4.0f * beat; break;
    case 4: rate = std::clamp(4.5f * beat + 14.0f, 16.0f, 38.0f); break;
    case 6: rate = std::clamp(0.65f * beat + 1.6f, 2.0f, 5.5f); break;
    case 7: rate = std::clamp(1.8f * beat + 5.0f, 6.0f, 14.0f); break;
    case 8: rate = beat; break;
    case 9: rate = std::clamp(2.0f * beat + 7.0f, 8.0f, 18.0f); break;
    default: rate = std::clamp(5.0f * beat + 18.0f, 22.0f, 46.0f); break;
    }
    w.phase += static_cast<float>(rate / sampleRate);
    const bool wrapped = w.phase >= 1.0f;
    if (wrapped)
        w.phase -= std::floor(w.phase);
    const float l = fastSin(w.phase);
    const float x = clamp01(l);

    Modulation m;
    switch (mode) {
    case 2: m = {0.66f * pow4(x) + 0.34f, 0.2f, 0.28f, 1.04f}; break;
    case 3: m = {0.92f * pow8(x) + 0.08f, 0.22f, 0.22f, 1.04f}; break;
    case 4: m = {0.97f * pow8(x) + 0.03f, 0.18f, 0.34f, 1.06f}; break;
    case 5: m = {0.94f * clamp01(1.55f * onset + 1.75f * consonant) + 0.06f, 0.18f, 0.25f, 1.04f}; break;
    case 6: m = {0.76f * (0.5f * l + 0.5f) + 0.24f, 0.19f, 0.32f, 1.05f}; break;
    case 7:
        // A random level held for each cycle of the modulator.
        if (wrapped) {
            const float v = 0.5f * modulatorRandom.nextFloat() + 0.5f;
            w.heldLevel = v > 0.67f ? 1.0f : (v > 0.32f ? 0.36f : 0.06f);
        }
        m = {w.heldLevel, 0.23f, 0.2f, 1.03f};
        break;
    case 8: m = {0.28f * x * x + 0.72f, 0.14f, 0.55f, 1.08f}; break;
    case 9:
        m = {0.82f * pow4(x) + 0.18f, 0.2f, 0.26f, 1.04f};
        w.pitchOffset = 18.0f * l;
        break;
    default: {
        // Two chopping gates a little apart in phase, one per channel.
        m = {1.0f, 0.17f, 0.38f, 1.05f};
        const float y = clamp01(fastSin(w.phase + 0.37f));
        left *= 0.97f * pow8(x) + 0.03f;
        right *= 0.97f * pow8(y) + 0.03f;
        w.pitchOffset = 11.0f * l;
        break;
    }
    }

    w.gain += (m.gain - w.gain) * gainCoef;
    left *= w.gain;
    right *= w.gain;

    auto compress = [&m](float sample, EnvelopeFollower& env) {
        const float e = env.process(sample);
        const float c = sample * m.makeup / (std::max(e - m.threshold, 0.0f) * m.slope / std::max(m.threshold, 0.035f) + 1.0f);
        return c / (1.0f + 0.12f * std::fabs(c));
    };
    left = compress(left, compressorEnv[0]);
    right = compress(right, compressorEnv[1]);
}

void WhisperStage::process(float wetInL, float wetInR, const Detectors& d, const float delayMs[2], float readBlend,
                           const EngineParams& s, float& outL, float& outR) noexcept
{
    Modulator& w = modulator;

    // The breath pair, modulated, into the lines.
    const __m128 band = breathBand.process(_mm_setr_ps(wetInL, wetInR, 0.0f, 0.0f));
    float bL = breath(0, _mm_cvtss_f32(band), d.consonant, d.body, s);
    float bR = breath(1, _mm_cvtss_f32(_mm_movehdup_ps(band)), d.consonant, d.body, s);
    modulate(bL, bR, d.consonant, d.onset, s);
    line[0].write(finiteOr(bL, 0.0f));
    line[1].write(finiteOr(bR, 0.0f));

    // Delayed and pitch-shifted, the modulator's pitch offset in opposite directions on
    // the two sides.
    for (int c = 0; c < 2; ++c) {
        float& glided = glidedDelayMs[c];
        if (glided < 0.0f)
            glided = delayMs[c];
        glided += (delayMs[c] - glided) * glideCoef;
    }
    float dL = line[0].read(glidedDelayMs[0], readBlend);
    float dR = line[1].read(glidedDelayMs[1], readBlend);
    shifter[0].setPitch(s.whisperPitchL + w.pitchOffset);
    shifter[1].setPitch(s.whisperPitchR - w.pitchOffset);
    dL = shifter[0].process(dL);
    dR = shifter[1].process(dR);
    if (readLossRuns) {
        dL = readLoss[0].process(dL);
        dR = readLoss[1].process(dR);
    }

    // Gate and body follow the dry signal: open while it is audible, the gate closing
    // with "Whisper Release" and the body falling to 0.36 with "Whisper Decay" after.
    const bool active = clamp01(4.0f * std::max(std::fabs(wetInL), std::fabs(wetInR)) + 0.35f * d.onset) > 0.025f;
    w.bodyGain += ((active ? 1.0f : 0.36f) - w.bodyGain) * (active ? bodyAttackCoef : decayCoef);
    w.gateGain += ((active ? 1.0f : 0.0f) - w.gateGain) * (active ? bodyAttackCoef : releaseCoef);

    // Ducked while the voice is loud.
    const float duckTarget = clamp01(3.8f * d.fast + 0.65f * d.onset);
    w.duck += (duckTarget - w.duck) * (duckTarget > w.duck ? duckAttackCoef : duckReleaseCoef);
    const float duckGain = std::clamp(1.0f - (0.8f * w.duck + 0.18f) * s.whisperDuck, 0.02f, 1.0f);

    const float g = w.gateGain * w.bodyGain * duckGain;
    outL = g * dL;
    outR = g * dR;
}

bool WhisperStage::stateIsFinite() const noexcept
{
    const Modulator& w = modulator;
    return allFinite({compressorEnv[0].state, compressorEnv[1].state, w.phase, w.gain, w.heldLevel, w.pitchOffset,
                      w.bodyGain, w.gateGain, w.duck, glidedDelayMs[0], glidedDelayMs[1]});
}

}   // namespace radiruzadir::vadorudeda::vst3
