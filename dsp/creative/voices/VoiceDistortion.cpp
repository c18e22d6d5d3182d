#include "VoiceDistortion.h"

#include "dsp/DspMath.h"
#include "dsp/creative/voices/ReferenceRate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace radiruzadir::vadorudeda::vst3 {

void VoiceDistortion::prepare(double sampleRate)
{
    bassCoef = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 160.0 / sampleRate));
    followAttack = coefAtRate(0.08f, sampleRate);
    followRelease = coefAtRate(0.002f, sampleRate);
}

float VoiceDistortion::process(float x, std::int32_t type, float amount, State& state) const noexcept
{
    const float a = clamp01(amount);
    switch (type) {
    case 0: return std::tanh((10.0f * a + 1.0f) * x);   // Soft
    case 1: {                                           // Hard
        const float k = 1.0f / (4.0f * a + 1.0f);
        return std::clamp(x, -k, k) / k;
    }
    case 2: return 0.98f * std::tanh((16.0f * a + 1.0f) * x);   // Maximizer
    case 3: {                                                   // Normalizer
        const float level = std::fabs(x);
        state.follower += (level - state.follower) * (state.follower < level ? followAttack : followRelease);
        return std::tanh(std::min(0.88f / std::max(state.follower, 0.08f), 5.0f) * x * (2.0f * a + 1.0f));
    }
    case 4: return 0.63661975f * std::atan((8.0f * a + 1.0f) * x);   // Analog
    case 5: {                                                        // Cubic
        const float v = std::clamp((4.5f * a + 1.0f) * x, -1.5f, 1.5f);
        return std::clamp(1.15f * (v - v * v * v / 3.0f), -1.0f, 1.0f);
    }
    case 6:   // Asymmetric
        return x < 0.0f ? 1.02f * std::tanh((5.0f * a + 1.0f) * x) : 0.94f * std::tanh((9.0f * a + 1.0f) * x);
    case 7: {   // Diode
        const float v = (7.0f * a + 1.0f) * x;
        const float forward = 1.0f - std::exp(-1.35f * std::max(v, 0.0f));
        const float reverse = 1.0f - std::exp(-0.88f * std::max(-v, 0.0f));
        return std::clamp(forward - 0.92f * reverse, -1.0f, 1.0f);
    }
    case 8: {   // Tube
        const float t = std::tanh((6.0f * a + 1.0f) * x);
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
        const float f = std::tanh(((1.25f * a + 0.35f) * state.lowPass + x) * (7.0f * a + 1.0f));
        return f + 0.08f * a * f * f * (f >= 0.0f ? 1.0f : -0.65f);
    }
    default: return x;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
