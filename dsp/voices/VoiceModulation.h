#pragma once
// What the doubler and scatter voices read from the engine on every sample.

namespace radiruzadir::vadorudeda::vst3 {

struct VoiceModulation
{
    float smoothCoef = 0.0f;      // 8 ms, the glide of a voice's delay
    float readBlend = 0.0f;       // 1 - quality fade: 0 cubic delay reads ... 1 linear
    float delayDriftMs = 0.0f;    // "Delay Drift", 0..15 ms: LFO depth on the delay
    float pitchDriftCents = 0.0f; // "Pitch Drift": LFO depth on the pitch
};

} // namespace radiruzadir::vadorudeda::vst3
