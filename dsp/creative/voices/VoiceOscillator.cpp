#include "VoiceOscillator.h"

#include "dsp/DspMath.h"
#include "dsp/creative/voices/ReferenceRate.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

// sin(2 pi t) for four phases t: reduced to a quarter period, then an odd polynomial of
// degree 11 (error below 1e-7, so the oscillator adds no harmonics of its own).
inline __m128 sinTurns4(__m128 t)
{
    const __m128 quarter = _mm_set1_ps(0.25f), half = _mm_set1_ps(0.5f);
    t = _mm_sub_ps(t, _mm_floor_ps(_mm_add_ps(t, half)));   // -0.5 .. 0.5
    t = _mm_blendv_ps(t, _mm_sub_ps(half, t), _mm_cmpgt_ps(t, quarter));
    t = _mm_blendv_ps(t, _mm_sub_ps(_mm_setzero_ps(), _mm_add_ps(half, t)), _mm_cmplt_ps(t, _mm_set1_ps(-0.25f)));
    const __m128 x = _mm_mul_ps(_mm_set1_ps(6.2831853f), t);
    const __m128 x2 = _mm_mul_ps(x, x);
    __m128 poly = _mm_fmadd_ps(x2, _mm_set1_ps(-2.5052108e-8f), _mm_set1_ps(2.7557319e-6f));
    poly = _mm_fmadd_ps(x2, poly, _mm_set1_ps(-1.9841270e-4f));
    poly = _mm_fmadd_ps(x2, poly, _mm_set1_ps(8.3333333e-3f));
    poly = _mm_fmadd_ps(x2, poly, _mm_set1_ps(-1.6666667e-1f));
    poly = _mm_fmadd_ps(x2, poly, _mm_set1_ps(1.0f));
    return _mm_mul_ps(x, poly);
}

inline float polyBlep(float t, float dt)
{
    if (dt <= 0.0f)
        return 0.0f;
    if (t < dt) {
        const float u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - dt) {
        const float u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

inline float fraction(float x) { return x - std::floor(x); }

// The highest sine harmonic each waveform reads.
constexpr std::int32_t kTopHarmonic[VoiceOscillator::kWaveCount] = {
    1, 13, 0, 0, 0, 0, 1, 1, 5, 7, 13, 5, 6, 4, 2, 3, 7, 6, 4, 5, 4, 7, 13, 4, 3, 2, 4, 5, 6, 1};

// Odd harmonics 1..13 with alternating signs over h^2, scaled to a peak of 1.
template <class Harmonics> float triangle(Harmonics s)
{
    return 0.8105694f * (s[1] - s[3] * (1.0f / 9.0f) + s[5] * (1.0f / 25.0f) - s[7] * (1.0f / 49.0f) +
                         s[9] * (1.0f / 81.0f) - s[11] * (1.0f / 121.0f) + s[13] * (1.0f / 169.0f));
}

// The rising ramp 2p - 1 has its harmonics in opposite phase to the sines s_h; the
// blends of a saw with sines use the falling ramp, whose harmonics add to theirs.
// (With the rising one the "RoundedSaw" would lose nearly all of its fundamental and
// "SawFold" its 2nd, 3rd and 5th harmonics.)
inline float saw(float p, float dt) { return 2.0f * p - 1.0f - polyBlep(p, dt); }

inline float pulse(float p, float dt, float width)
{
    return (p < width ? 1.0f : -1.0f) + polyBlep(p, dt) - polyBlep(fraction(p - width), dt);
}

}   // namespace

void VoiceOscillator::prepare(double rate)
{
    sampleRate = std::max(rate, 8000.0);
    fastCoef = smootherCoefFromMs(sampleRate, 0.8f);
    slowCoef = smootherCoefFromMs(sampleRate, 8.0f);
    fadeLength = std::max(24, static_cast<std::int32_t>(0.002 * sampleRate));
    dcPole = poleAtRate(0.9955f, sampleRate);
    harmonicLimit = static_cast<float>(0.44 * sampleRate);
    inverseRate = static_cast<float>(1.0 / sampleRate);
    reset();
}

void VoiceOscillator::reset() noexcept
{
    phase = freq = 0.0f;
    wave = -1;
    previousWave = 0;
    fadeRemaining = 0;
    lastRaw = output = 0.0f;
    noiseState = 0x4d595df4u;
}

float VoiceOscillator::noise() noexcept
{
    std::uint32_t s = noiseState;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    noiseState = s;
    return static_cast<float>(s & 0xFFFFFFu) / 8388607.5f - 1.0f;
}

float VoiceOscillator::shape(std::int32_t w, float p, float dt, Column s) noexcept
{
    switch (w) {
    case 0: return s[1];                                                              // Sine
    case 1: return triangle(s);                                                       // Triangle
    case 2: return saw(p, dt);                                                        // Saw
    case 3: return pulse(p, dt, 0.5f);                                                // Square
    case 4: return pulse(p, dt, 0.25f);                                               // Pulse25
    case 5: return pulse(p, dt, 0.125f);                                              // Pulse12
    case 6: return -0.64f * saw(p, dt) + 0.36f * s[1];                                // RoundedSaw
    case 7: return 0.62f * pulse(p, dt, 0.5f) + 0.38f * s[1];                         // RoundedSquare
    case 8: return 0.74f * s[1] + 0.23f * s[3] + 0.11f * s[5];                        // SineFold1
    case 9: return 0.58f * s[1] + 0.27f * s[3] + 0.18f * s[5] + 0.1f * s[7];          // SineFold2
    case 10: return 0.78f * triangle(s) + 0.2f * s[3] + 0.09f * s[5];                 // TriangleFold
    case 11:                                                                          // SawFold
        return -0.58f * saw(p, dt) + 0.22f * s[2] + 0.13f * s[3] + 0.08f * s[5];
    case 12: return 0.6f * s[2] + 0.23f * s[4] + 0.12f * s[6] - 0.2f;                 // RectifiedSine
    case 13: return 0.62f * s[1] + 0.26f * s[2] + 0.09f * s[4];                       // HalfRectified
    case 14: return 0.78f * s[1] + 0.34f * s[2];                                      // SineSecond
    case 15: return 0.8f * s[1] + 0.3f * s[3];                                        // SineThird
    case 16: return 0.72f * s[1] + 0.24f * s[3] + 0.14f * s[5] + 0.09f * s[7];        // OddHarmonics
    case 17: return 0.65f * s[1] + 0.28f * s[2] + 0.16f * s[4] + 0.1f * s[6];         // EvenHarmonics
    case 18: return 0.58f * s[1] + 0.26f * s[2] + 0.18f * s[3] + 0.1f * s[4];         // Organ
    case 19: return 0.72f * s[1] - 0.25f * s[3] + 0.11f * s[5];                       // Hollow
    case 20: return 0.48f * s[1] + 0.36f * s[2] + 0.26f * s[3] + 0.16f * s[4];        // Nasal
    case 21:                                                                          // Bright
        return 0.42f * s[1] + 0.3f * s[2] + 0.22f * s[3] + 0.16f * s[4] + 0.11f * s[5] + 0.07f * s[7];
    case 22: return 0.88f * s[1] + 0.12f * triangle(s);                               // Dark
    case 23: return 0.7f * s[1] + 0.22f * s[2] - 0.13f * s[3] + 0.08f * s[4];         // PhaseDistort
    case 24: return 0.82f * s[1] + 0.16f * s[2] - 0.06f * s[3];                       // SkewSine
    case 25: return 0.72f * s[1] + 0.42f * s[2];                                      // DoubleSine
    case 26: return 0.62f * s[1] + 0.38f * s[2] + 0.12f * s[4];                       // SyncTone
    case 27: return 0.46f * s[1] + 0.34f * s[2] + 0.34f * s[4] + 0.18f * s[5];        // WarmHarmonics
    case 28: return 0.56f * s[1] + 0.29f * s[3] + 0.25f * s[5] + 0.14f * s[6];        // SoftHarmonics
    default: return 0.86f * s[1] + 0.14f * noise();                                   // AirNoise
    }
}

// Glide: steps beyond half a semitone with the slow coefficient, vibrato with the fast.
void VoiceOscillator::glide(float freqHz) noexcept
{
    const float target = std::clamp(std::isfinite(freqHz) ? freqHz : 0.0f, 0.0f, harmonicLimit);
    if (freq > 0.0f) {
        const bool far = target > 1.0293022f * freq || target < 0.9715323f * freq;
        freq += (target - freq) * (far ? slowCoef : fastCoef);
        freq = std::clamp(freq, 0.0f, harmonicLimit);
    } else {
        freq = target;
    }
}

void VoiceOscillator::advanceSilent(float freqHz) noexcept
{
    glide(freqHz);
    phase = fraction(phase + std::max(freq * inverseRate, 0.0000001f));
}

VoiceOscillator::Step VoiceOscillator::begin(float freqHz, std::int32_t waveIn, float phaseOffset) noexcept
{
    glide(freqHz);

    const std::int32_t w = std::clamp(waveIn, 0, kWaveCount - 1);
    if (w != wave) {
        if (wave >= 0) {
            previousWave = wave;
            fadeRemaining = fadeLength;
        }
        wave = w;
    }

    Step step;
    step.phase = fraction(phaseOffset + phase);
    step.dt = std::max(freq * inverseRate, 0.0000001f);
    // The harmonics the wave (and the one it fades from) reads, and those of them below
    // the limit.
    step.top = kTopHarmonic[wave];
    if (fadeRemaining > 0)
        step.top = std::max(step.top, kTopHarmonic[previousWave]);
    step.harmonics = step.top;
    while (step.harmonics > 0 && static_cast<float>(step.harmonics) * freq >= harmonicLimit)
        --step.harmonics;
    return step;
}

// From one sine and one cosine per oscillator, the recurrence s(h) = 2 cos(2x) s(h - 2) -
// s(h - 4), whose odd and even chains run side by side, four oscillators in the lanes.
void VoiceOscillator::harmonics(const Step* steps, int count, HarmonicTable& table) noexcept
{
    std::int32_t most = 0, top = 0;
    for (int i = 0; i < count; ++i) {
        most = std::max(most, steps[i].harmonics);
        top = std::max(top, steps[i].top);
    }
    // Built from registers: a vector load of four just-stored floats would stall.
    const auto phaseOf = [steps, count](int i) { return i < count ? steps[i].phase : 0.0f; };
    const auto limitOf = [steps, count](int i) { return i < count ? steps[i].harmonics : 0; };
    const __m128i limits = _mm_setr_epi32(limitOf(0), limitOf(1), limitOf(2), limitOf(3));
    // Row h keeps the lanes whose oscillator allows harmonic h.
    const auto store = [&table, limits](std::int32_t h, __m128 row) {
        const __m128 keep = _mm_castsi128_ps(_mm_cmpgt_epi32(limits, _mm_set1_epi32(h - 1)));
        _mm_store_ps(table.rows[h], _mm_and_ps(row, keep));
    };
    if (most >= 1) {
        const __m128 p = _mm_setr_ps(phaseOf(0), phaseOf(1), phaseOf(2), phaseOf(3));
        const __m128 sine = sinTurns4(p);
        store(1, sine);
        if (most >= 2) {
            const __m128 cosine = sinTurns4(_mm_add_ps(p, _mm_set1_ps(0.25f)));
            const __m128 twoCos2 = _mm_fmsub_ps(_mm_mul_ps(_mm_set1_ps(4.0f), cosine), cosine, _mm_set1_ps(2.0f));
            __m128 older = _mm_sub_ps(_mm_setzero_ps(), sine);   // s(-1)
            __m128 old = _mm_setzero_ps();                        // s(0)
            __m128 previous = sine;                               // s(1)
            __m128 current = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), cosine), sine);   // s(2)
            store(2, current);
            for (std::int32_t h = 3; h <= most; ++h) {
                const __m128 next = _mm_fmsub_ps(twoCos2, previous, older);
                store(h, next);
                older = old;
                old = previous;
                previous = current;
                current = next;
            }
        }
    }
    for (std::int32_t h = most + 1; h <= top; ++h)
        _mm_store_ps(table.rows[h], _mm_setzero_ps());
}

float VoiceOscillator::finish(const Step& step, const HarmonicTable& table, int lane) noexcept
{
    const Column s{&table.rows[0][lane]};
    float y = shape(wave, step.phase, step.dt, s);
    if (fadeRemaining > 0) {
        const float y0 = shape(previousWave, step.phase, step.dt, s);
        const float t = 1.0f - static_cast<float>(fadeRemaining) / static_cast<float>(std::max(fadeLength, 1));
        y = y0 + (y - y0) * t * t * (3.0f - 2.0f * t);
        --fadeRemaining;
    }
    phase = fraction(phase + step.dt);
    output = y - lastRaw + dcPole * output;
    lastRaw = y;
    return output;
}

float VoiceOscillator::process(float freqHz, std::int32_t waveIn, float phaseOffset) noexcept
{
    const Step step = begin(freqHz, waveIn, phaseOffset);
    HarmonicTable table;
    harmonics(&step, 1, table);
    return finish(step, table, 0);
}

}   // namespace radiruzadir::vadorudeda::vst3
