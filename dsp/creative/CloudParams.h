#pragma once
// The Cloud engine's parameter block, filled whole by the rack's settings translation on
// every settings application. The values given here are those a new engine holds; the
// engine's apply clamps every field to its own range.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// One of the Cloud's three grain layers.
struct CloudLayerParams
{
    bool enabled = true;                  // a disabled layer spawns no grains; its travel stands still
    float level = 0.82f;                  // 0..1.5; 0.00001 or less spawns nothing
    float densityScale = 1.0f;            // 0.15..3, factor on densityHz
    float grainSizeScale = 1.0f;          // 0.25..4, factor on grainSizeMs
    float timeScale = 1.0f;               // 0.125..8, factor on travelTimeMs
    float positionOffset = 0.0f;          // -1..1, added (halved) to the travel position
    float pitchOffsetSemitones = 0.0f;    // -24..24, added to pitchSemitones
    float stereoSpread = 0.7f;            // 0..1, factor on stereoWidth
    float drift = 0.08f;                  // 0..1
    std::uint8_t direction = 0;           // at most 5: 0 "FORWARD", 1 "REVERSE", 2 "PING PONG",
                                          // 3 "ALTERNATE", 4 "RANDOM", 5 "STATIONARY"

    bool operator==(const CloudLayerParams&) const = default;
};

struct CloudParams
{
    bool enabled = false;           // false: the mix target is 0; grains keep running
    bool freeze = false;            // stops recording
    std::uint8_t quality = 1;       // at most 2: grain cap 20 / 34 / 48
    std::int32_t grainCount = 48;   // requested grain limit, used as clamp(grainCount, 1, cap)
    float attackMs = 0.0f;          // above 0 selects the attack/hold/release grain envelope
    float hold = 0.45f;             // used clamped to 0..0.9
    float decay = 0.55f;            // used clamped to 0..1
    float mix = 0.5f;               // 0..1, dry/wet
    float outputGainDb = 0.0f;      // -24..12, wet gain
    float historyMs = 2400.0f;      // 80..historyCapacityMs, how far back grains may start
    float regionStart = 0.08f;      // 0..1, 0 = oldest end of historyMs
    float regionEnd = 0.92f;        // 0..1, at least regionStart + 0.01 (at most 1)
    float grainSizeMs = 64.0f;      // 8..650
    float densityHz = 18.0f;        // 0.1..120, grains per second per layer
    float pitchSemitones = 0.0f;    // -72..72
    float fineCents = 0.0f;         // -100..100
    float random = 0.18f;           // 0..1, amount of every random deviation
    float positionJitter = 0.08f;   // 0..1
    float sizeJitter = 0.08f;       // 0..1
    float pitchJitterCents = 7.0f;  // 0..80
    float windowSoftness = 0.82f;   // 0..1
    float stereoWidth = 0.86f;      // 0..1.5
    float feedback = 0.08f;         // 0..0.75
    float feedbackDamping = 0.55f;  // 0..1, brightness of the feedback low-pass
    float diffusion = 0.22f;        // 0..1
    float transientProtect = 0.3f;  // 0..1
    float inputFollow = 0.22f;      // 0..1
    float travelTimeMs = 900.0f;    // 40..8000
    std::uint32_t seed = 0xC10D5EEDu;   // 0 becomes 1
    CloudLayerParams layers[3] = {
        {true, 0.82f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.7f, 0.08f, 0},
        {true, 0.62f, 0.78f, 1.45f, 1.65f, -0.1f, 0.0f, 0.88f, 0.16f, 1},
        {true, 0.48f, 0.56f, 2.1f, 2.4f, 0.14f, 7.0f, 1.0f, 0.24f, 2},
    };

    bool operator==(const CloudParams&) const = default;
};

}   // namespace radiruzadir::vadorudeda::vst3
