#pragma once
// The Time Scatter engine's parameter record: the switches and modes the rack sets, then
// the continuous settings (ranges in the comments) and the random seed. The rack's
// settings translation fills it whole on every settings application; the engine's apply
// holds each setting in its range. It holds only what the engine reads.
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct TimeScatterParams
{
    // Switches and modes.
    std::uint8_t enabled = 0;            // the engine produces output (mix target 0 when off)
    std::uint8_t wetOnly = 1;            // 1: the dry input is not passed to the outputs
    std::uint8_t freezeHistory = 0;      // 1: the history is not written
    std::uint8_t autoVoices = 1;         // 1: voices are kept at the density count
    std::uint8_t rateTempoSync = 0;      // 1: the modulation cycle follows the tempo
    std::uint8_t rightOffsetSelect = 0;  // 0: right offset base is offsetRightDeg, 1: offsetLeftDeg
    std::uint8_t quality = 1;            // voice cap: 0 at most 6, 1 at most 12, else 16
    std::uint8_t speedMode = 1;          // 1 or 2: periodic speed modulation; 2 also bounces
    std::uint8_t direction = 2;          // 0 forward, 1 backward, 2 both ways
    std::uint8_t positionMode = 3;       // 3: new voices start at a scanning position

    // Voices, window and grains.
    std::int32_t maxVoices = 8;          // 1..16
    float mix = 1.0f;                    // 0..1
    float level = 1.0f;                  // 0..1.5
    float outputGainDb = 0.0f;           // -24..12
    float windowMs = 2000.0f;            // 50..historyMs
    float rangeStart = 0.0f;             // 0..1
    float rangeEnd = 1.0f;               // 0..1, raised to min(rangeStart + 0.005, 1) below it
    float grainMs = 120.0f;              // 4..4000
    float grainDuty = 0.65f;             // 0.05..1
    float crossfadeShape = 0.6f;         // 0..1: 12 x value + 1 ms
    float fadeInMs = 3.0f;               // 0..300
    float fadeOutMs = 15.0f;             // 0..300
    float positionJitter = 0.0f;         // 0..1
    float feedback = 0.0f;               // 0..0.82
    float feedbackTone = 0.5f;           // 0..1: cut-off 600 + 15000 x value Hz
    float speed = 1.0f;                  // 0.02..4
    float altSpeedAmount = 0.0f;         // 0..1
    float altSpeed = 0.06f;              // 0.01..1
    float speedModDepth = 0.0f;          // 0..1

    // Speed and pitch modulation, stereo offsets.
    float speedModRateHz = 1.0f;         // 0.01..30
    float speedSmoothMs = 18.0f;         // 0..1000
    float wobbleDepth = 0.0f;            // 0..1
    float wobbleRateHz = 0.35f;          // 0.01..8
    float flutterDepth = 0.0f;           // 0..1
    float flutterRateHz = 7.0f;          // 0.1..30
    float pitchSemitones = 0.0f;         // -36..36
    float fineCents = 0.0f;              // -100..100
    float pitchModDepth = 0.0f;          // 0..24 semitones
    float pitchModRateHz = 1.0f;         // 0.01..40
    float pitchRandom = 0.0f;            // 0..12 semitones
    float pitchBend = 0.0f;              // -24..24 semitones
    float offsetLeftDeg = 0.0f;          // -180..180
    float offsetRightDeg = 0.0f;         // -180..180
    float offsetModDepthDeg = 0.0f;      // 0..180
    float offsetModRateHz = 1.0f;        // 0.01..30

    // Panorama, envelope, density and scanning.
    float rightPhaseDeg = 90.0f;         // -180..180
    float panSpread = 0.0f;              // 0..1
    float oscillatorMix = 0.0f;          // 0..1
    float attackMs = 4.0f;               // 0.1..4000
    float releaseMs = 90.0f;             // 1..8000
    float density = 0.5f;                // 0..1, share of the voice cap that plays
    float rateBeats = 1.0f;              // 0.03125..8
    float scanSpeed = 0.32f;             // 0..2
    float pan = 0.0f;                    // -1..1
    std::uint32_t seed = 0x0057A6E5u;    // 0 counts as 1

    bool operator==(const TimeScatterParams&) const = default;
};

}   // namespace radiruzadir::vadorudeda::vst3
