#pragma once
// The twelve distortion curves of the Voices synth ("Soft", "Hard", "Maximizer",
// "Normalizer", "Analog", "Cubic", "Asymmetric", "Diode", "Tube", "Foldback",
// "SineFold", "Bass"). Two of them keep state: "Normalizer" follows the input level and
// "Bass" low-passes the input; each distortion stage and channel has its own.

#include "dsp/DspMath.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct VoiceDistortion
{
    static constexpr std::int32_t kTypeCount = 12;

    struct State
    {
        float follower = 0.0f;   // "Normalizer"
        float lowPass = 0.0f;    // "Bass"
    };

    // Message thread: the coefficients for the engine rate.
    void prepare(double sampleRate);
    // The curve `type` at `amount` (clamped to 0..1); a type outside 0..11 returns x.
    // (Inline, as the other per-sample stages: both channels' chains overlap.)
    float process(float x, std::int32_t type, float amount, State& state) const noexcept;

    float bassCoef = 0.0f;           // 160 Hz one-pole
    float followAttack = 0.08f;      // per sample at 48 kHz, scaled to the rate
    float followRelease = 0.002f;
};

inline float VoiceDistortion::process(float x, std::int32_t type, float amount, State& state) const noexcept
{
    const float a = clamp01(amount);
    switch (type) {
    case 0: return fastTanh((10.0f * a + 1.0f) * x);   // Soft
    case 1: {                                           // Hard
        const float k = 1.0f / (4.0f * a + 1.0f);
        return std::clamp(x, -k, k) / k;
    }
    case 2: return 0.98f * fastTanh((16.0f * a + 1.0f) * x);   // Maximizer
    case 3: {                                                   // Normalizer
        const float level = std::fabs(x);
        state.follower += (level - state.follower) * (state.follower < level ? followAttack : followRelease);
        return fastTanh(std::min(0.88f / std::max(state.follower, 0.08f), 5.0f) * x * (2.0f * a + 1.0f));
    }
    case 4: return 0.63661975f * std::atan((8.0f * a + 1.0f) * x);   // Analog
    case 5: {                                                        // Cubic
        const float v = std::clamp((4.5f * a + 1.0f) * x, -1.5f, 1.5f);
        return std::clamp(1.15f * (v - v * v * v / 3.0f), -1.0f, 1.0f);
    }
    case 6:   // Asymmetric
        return x < 0.0f ? 1.02f * fastTanh((5.0f * a + 1.0f) * x) : 0.94f * fastTanh((9.0f * a + 1.0f) * x);
    case 7: {   // Diode
        const float v = (7.0f * a + 1.0f) * x;
        const float forward = 1.0f - std::exp(-1.35f * std::max(v, 0.0f));
        const float reverse = 1.0f - std::exp(-0.88f * std::max(-v, 0.0f));
        return std::clamp(forward - 0.92f * reverse, -1.0f, 1.0f);
    }
    case 8: {   // Tube
        const float t = fastTanh((6.0f * a + 1.0f) * x);
        return std::clamp(t - 0.085f * a * t * t * t, -1.0f, 1.0f);
    }
    case 9: {   // Foldback
        float v = std::fmod((5.5f * a + 1.0f) * x + 3.0f, 4.0f);
        if (v < 0.0f)
            v += 4.0f;
        return std::clamp(std::fabs(v - 2.0f) - 1.0f, -1.0f, 1.0f);
    }
    case 10: return std::sin(std::clamp((5.0f * a + 1.0f) * x, -7.853982f, 7.853982f));   // SineFold
    case 11: {                                                                            // Bass
        state.lowPass += (x - state.lowPass) * bassCoef;
        const float f = fastTanh(((1.25f * a + 0.35f) * state.lowPass + x) * (7.0f * a + 1.0f));
        return f + 0.08f * a * f * f * (f >= 0.0f ? 1.0f : -0.65f);
    }
    default: return x;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
