// The ambience stage: a short room impression from eight taps on two 260 ms lines (tap
// times, spreads and damping corner derived from the settings), with early and late
// groups, crossfeed, a "deep" late group, damping, width and soft saturation.
#include "dsp/AmbienceStage.h"

#include "dsp/DspMath.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Time constant of each of the two one-poles the tap times glide through to a new setting.
constexpr double kTapGlideSeconds = 0.015;
// Time constant of each of the two one-poles the levels glide through.
constexpr double kLevelGlideSeconds = 0.004;

// The taps each line reads, in the order they are read side by side.
constexpr int kLeftTaps[4] = {0, 1, 2, 6};
constexpr int kRightTaps[4] = {3, 4, 5, 7};

// x as computed, kept from being fused into the sum that takes it.
inline float rounded(float x) noexcept
{
    asm("" : "+x"(x));
    return x;
}

inline float fraction(float x) noexcept
{
    return std::fmod(x, 1.0f);
}

}   // namespace

void AmbienceStage::prepare(double rate)
{
    sampleRate = rate;
    configured = false;   // the damping corner follows the rate
    glideCoef = static_cast<float>(1.0 - std::exp(-1.0 / (rate * kTapGlideSeconds)));
    levelCoef = static_cast<float>(1.0 - std::exp(-1.0 / (rate * kLevelGlideSeconds)));
    for (DelayLine& l : line)
        l.prepare(rate, kLineMs);
}

void AmbienceStage::reset() noexcept
{
    restart();
    inputMix = -1.0f;
    level = 0.0f;
}

void AmbienceStage::restart() noexcept
{
    line[0].clear();
    line[1].clear();
    dampL = dampR = 0.0f;
    glidedTapMs[0] = -1.0f;
    levels.reset();
}

void AmbienceStage::configure(const EngineParams& settings) noexcept
{
    Settings s;
    s.preDelay = settings.ambiencePreDelay;
    s.delay = settings.ambienceDelay;
    s.algorithm = settings.ambienceAlgorithm;
    s.deep = settings.ambienceDeep;
    s.damping = settings.ambienceDamping;
    s.crossfeed = settings.ambienceCrossfeed;
    s.erBalance = settings.ambienceErBalance;
    s.width = settings.ambienceWidth;
    s.levelL = settings.ambienceL;
    s.levelR = settings.ambienceR;
    static_assert(sizeof(Settings) == 10 * 4, "compared bit for bit: no padding");
    if (configured && std::memcmp(&s, &taken, sizeof s) == 0)
        return;
    taken = s;
    configured = true;

    // Taps: each algorithm spreads its eight taps by two golden-ratio-like fractions; the
    // deep pair moves out with "Ambience Deep".
    const float pre = std::clamp(s.preDelay, 0.0f, 60.0f);
    const float del = std::clamp(s.delay, 1.0f, 120.0f);
    const float a = static_cast<float>(std::clamp(s.algorithm, 1, 20));
    const float g = fraction(a * 0.618034f);
    const float h = fraction(a * 0.41421357f);
    const float deep = std::clamp(s.deep, 0.0f, 1.0f);
    spread[0] = g;
    spread[1] = h;
    const float taps[8] = {
        (0.28f * g + 0.42f) * del + pre + 0.3f * a,
        (0.31f * h + 0.79f) * del + pre + 1.1f,
        (0.34f * g + 1.08f) * del + pre + 2.3f,
        (0.24f * h + 0.47f) * del + pre + 0.5f * a,
        (0.29f * g + 0.86f) * del + pre + 1.9f,
        (0.31f * h + 1.14f) * del + pre + 3.7f,
        (0.25f * h + 1.34f) * del + pre + 8.0f + 12.0f * deep,
        (0.23f * g + 1.39f) * del + pre + 10.0f + 14.0f * deep,
    };
    for (int k = 0; k < 8; ++k)
        tapMs[k] = std::min(taps[k], kLongestTapMs);

    // Damping corner: 20 kHz at 0 down to 400 Hz at 1.
    const float d = std::clamp(s.damping, 0.0f, 1.0f);
    const double cutoff = 20000.0 * std::pow(0.02, static_cast<double>(d));
    dampCoef = static_cast<float>(1.0 - std::exp(-2.0 * M_PI * cutoff / sampleRate));

    levels.set(kDeep, deep);
    levels.set(kCrossfeed, clamp01(s.crossfeed));
    levels.set(kErBalance, clamp01(s.erBalance));
    levels.set(kDampAmount, clamp01(s.damping));
    levels.set(kDampCoef, dampCoef);
    levels.set(kWidth, s.width);
    levels.set(kLevelL, s.levelL);
    levels.set(kLevelR, s.levelR);
}

void AmbienceStage::process(float inL, float inR, float readBlend, const EngineParams& s, float& outL,
                            float& outR) noexcept
{
    line[0].write(finiteOr(inL, 0.0f));
    line[1].write(finiteOr(inR, 0.0f));

    float* t = glidedTapMs;
    float* inner = glidedTapInnerMs;
    if (t[0] < 0.0f) {
        std::copy(std::begin(tapMs), std::end(tapMs), t);
        std::copy(std::begin(tapMs), std::end(tapMs), inner);
    } else {
        for (int k = 0; k < 8; ++k) {
            inner[k] += (tapMs[k] - inner[k]) * glideCoef;
            t[k] += (inner[k] - t[k]) * glideCoef;
        }
    }
    levels.advance(levelCoef);
    // The taps, each line's four side by side with the other's where the reads are cubic.
    alignas(32) float tap[8];
    if (!(readBlend >= 0.0001f)) {
        // Gathered in a register and stored whole, so that the reads load them at once.
        alignas(32) float ms[8];
        _mm256_store_ps(ms, _mm256_permutevar8x32_ps(
                                _mm256_loadu_ps(t), _mm256_setr_epi32(kLeftTaps[0], kLeftTaps[1], kLeftTaps[2], kLeftTaps[3],
                                                                      kRightTaps[0], kRightTaps[1], kRightTaps[2],
                                                                      kRightTaps[3])));
        DelayLine::readCubicFourEach(line[0], line[1], ms, tap);
    } else {
        for (int k = 0; k < 4; ++k) {
            tap[k] = line[0].read(t[kLeftTaps[k]], readBlend);
            tap[k + 4] = line[1].read(t[kRightTaps[k]], readBlend);
        }
    }
    const float a0 = tap[0], a1 = tap[1], a2 = tap[2], a6 = tap[3];
    const float a3 = tap[4], a4 = tap[5], a5 = tap[6], a7 = tap[7];

    const float deep = levels[kDeep];
    const float cf = levels[kCrossfeed];
    const float er = levels[kErBalance];
    const float earlyGain = 2.0f * (1.0f - er);
    const float lateGain = 2.0f * er;
    const float spreadA = spread[0];
    const float spreadB = spread[1];

    // Early reflections, each side with a little of the other; the deep group and the
    // late sums. Each product and fused step is spelled out (rounded() keeps a product
    // from being fused into the sum it feeds), so that the mix rounds alike however the
    // taps reach it.
    const float crossEarly = rounded(0.07f * cf), crossDeep = rounded(0.09f * cf);
    const float eL = std::fma(std::fma(-0.1f, spreadA, 0.5f), a0, rounded(crossEarly * a3));
    const float eR = std::fma(std::fma(-0.1f, spreadB, 0.5f), a3, rounded(crossEarly * a0));
    const float dL = std::fma(a6, 0.16f, rounded(crossDeep * a7));
    const float dR = std::fma(a7, 0.16f, rounded(crossDeep * a6));
    const float lateL = std::fma(rounded(std::fma(spreadB, 0.16f, 0.22f) * cf), a4, rounded(0.14f * a2));
    const float lateR = std::fma(a5, 0.14f, rounded(rounded(std::fma(spreadA, 0.16f, 0.22f) * cf) * a1));
    float L = std::fma(earlyGain, eL, rounded(lateGain * std::fma(deep, dL, lateL)));
    float R = std::fma(earlyGain, eR, rounded(lateGain * std::fma(deep, dR, lateR)));

    // Damping: the one-pole states always run; "Ambience Damping" blends them in.
    dampL += (L - dampL) * levels[kDampCoef];
    dampR += (R - dampR) * levels[kDampCoef];
    const float amount = levels[kDampAmount];
    L = lerp(L, dampL, amount);
    R = lerp(R, dampR, amount);

    // Width, then soft saturation and the channel gains.
    const float mid = (L + R) / 2.0f;
    const float side = (L - R) / 2.0f * levels[kWidth];
    L = mid + side;
    R = mid - side;
    outL = L / (1.0f + 0.12f * std::fabs(L)) * levels[kLevelL];
    outR = R / (1.0f + 0.12f * std::fabs(R)) * levels[kLevelR];
}

bool AmbienceStage::stateIsFinite() const noexcept
{
    return allFinite({dampL, dampR, inputMix, level});
}

}   // namespace radiruzadir::vadorudeda::vst3
