#pragma once
// The Voices synth's note envelope: an exponential attack toward 1, a decay that reaches
// 60 dB toward the sustain level over the decay time, a smoothed sustain, and an
// exponential release once the note is off.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct VoiceEnvelope
{
    enum class Stage : std::uint8_t { Attack, Decay, Sustain, Release };

    float value = 0.0f;
    Stage stage = Stage::Release;
    float attackPole = 0.0f;
    float decayPole = 0.0f;
    float releasePole = 0.0f;
    float sustainCoef = 0.0f;   // the synth's 4 ms smoothing coefficient

    // One sample; without a note the envelope releases, and a value below 1e-5 becomes 0.
    float process(bool noteOn, float sustainLevel) noexcept
    {
        if (!noteOn)
            stage = Stage::Release;
        switch (stage) {
        case Stage::Attack:
            value = attackPole * value + (1.0f - attackPole);
            if (value >= 0.999f)
                stage = Stage::Decay;
            break;
        case Stage::Decay:
            value = (value - sustainLevel) * decayPole + sustainLevel;
            if (value - sustainLevel <= 0.001f && sustainLevel - value <= 0.001f)
                stage = Stage::Sustain;
            break;
        case Stage::Sustain: value += (sustainLevel - value) * sustainCoef; break;
        case Stage::Release: value *= releasePole; break;
        }
        if (!noteOn && value < 0.00001f)
            value = 0.0f;
        return value;
    }
};

}   // namespace radiruzadir::vadorudeda::vst3
