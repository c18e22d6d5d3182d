#pragma once
// The Slice Repeat engine's parameter block, filled whole by the rack's settings
// translation on every settings application. The values given here are those a new
// engine holds; the engine's apply clamps every field to its own range.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct SliceRepeatParams
{
    bool enabled = false;             // false: no slice is triggered
    bool freezeCapture = false;       // the rack writes false: every sample is recorded
    bool autoTrigger = true;          // the rack writes true: the trigger clock starts slices
    bool tempoSync = false;           // trigger period from bpm and stutterBeats instead of rateHz
    bool randomizeEachRepeat = true;  // new position, length and pitch on each repeat
    std::uint8_t quality = 1;         // 0: at most 6 voices per burst, 1: at most 12
    std::uint8_t direction = 0;       // 0 forward, 1 reverse, 2 alternating
    std::uint8_t positionMode = 2;    // 2: random position in the region
    std::uint8_t mixMode = 0;         // the rack writes 2: wet output only
    std::uint8_t pitchPattern = 0;    // the rack writes 0: no pattern offset
    float sliceMs = 35.0f;            // 2..1200, one end of the slice-length range
    std::int32_t repeatCount = 4;     // 1..64
    float delayMs = 12.0f;            // 0..2000, start delay spread across a burst
    float density = 0.65f;            // 0..1, share of the available voices a burst uses
    float pitchSemitones = 0.0f;      // -24..24
    float sizeMs = 42.0f;             // 2..2400, other end of the slice-length range
    float level = 0.7f;               // 0..1.5
    float timeMs = 180.0f;            // 20..historyCapacityMs, how far back slices may start
    float decay = 0.45f;              // 0..1, level decay over the repeats
    float rateHz = 8.0f;              // 0.05..40, free-running trigger rate
    float scatter = 0.12f;            // 0..1, amount of every random deviation
    float regionStart = 0.0f;         // 0..1, 0 = oldest, 1 = newest
    float regionEnd = 1.0f;           // 0..1, at least regionStart + 0.005 (at most 1)
    float reverseProbability = 0.0f;  // 0..1
    float mix = 0.5f;                 // 0..1, wet amount
    float gate = 0.5f;                // 0.05..1, sounding share of each repeat
    float feedback = 0.0f;            // 0..0.82
    float stutterBeats = 1.0f;        // 0.03125..8, trigger period in beats with tempoSync
    float repeatDecay = 0.55f;        // 0..1, per-repeat gain factor 0.3 + 0.7 x repeatDecay
    float pan = 0.0f;                 // -1..1
    float pitchFineCents = 0.0f;      // -100..100
    float offsetMs = 0.0f;            // -4000..4000, shift of the start position
    float holdMs = 45.0f;             // 0..8000, minimum playing time
    std::int32_t maxVoices = 16;      // 1..16, voices per burst before the quality limit
    float outputGainDb = 0.0f;        // -24..12, wet gain
    float chance = 1.0f;              // 0..1, probability that a trigger starts a burst
    float bpm = 120.0f;               // 20..400
    float voiceSpread = 0.72f;        // 0..1, random pan width
    float phaseShiftLDeg = 0.0f;      // -180..180
    float phaseShiftRDeg = 0.0f;      // -180..180
    float stereoPhaseRandom = 0.12f;  // 0..1
    float pitchRandomSemitones = 0.0f;   // 0..12
    float pitchStepSemitones = 0.0f;     // -12..12, added per repeat
    float pitchGlideSemitones = 0.0f;    // -12..12, glide over each repeat
    float playbackSpeed = 1.0f;       // 0.25..4
    float feedbackDamping = 0.55f;    // 0..1, brightness of the feedback low-pass
    float feedbackDrive = 0.12f;      // 0..1
    float softness = 0.82f;           // 0..1, power of the gate envelope
    float softInMs = 3.0f;            // 0..250
    float softOutMs = 4.0f;           // 0..250
    std::uint32_t seed = 0x511CE5EDu; // 0 is used as 1

    bool operator==(const SliceRepeatParams&) const = default;
};

}   // namespace radiruzadir::vadorudeda::vst3
