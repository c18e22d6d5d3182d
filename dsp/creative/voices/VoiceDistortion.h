#pragma once
// The twelve distortion curves of the Voices synth ("Soft", "Hard", "Maximizer",
// "Normalizer", "Analog", "Cubic", "Asymmetric", "Diode", "Tube", "Foldback",
// "SineFold", "Bass"). Two of them keep state: "Normalizer" follows the input level and
// "Bass" low-passes the input; each distortion stage and channel has its own.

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
    float process(float x, std::int32_t type, float amount, State& state) const noexcept;

    float bassCoef = 0.0f;           // 160 Hz one-pole
    float followAttack = 0.08f;      // per sample at 48 kHz, scaled to the rate
    float followRelease = 0.002f;
};

}   // namespace radiruzadir::vadorudeda::vst3
