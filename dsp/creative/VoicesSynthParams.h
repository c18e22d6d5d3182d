#pragma once
// The Voices synth's settings record, filled by the rack in this order on every settings
// application; the synth's apply clamps the fields (ranges in the comments).

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct VoicesSynthParams
{
    // One of the three oscillator voices.
    struct Voice
    {
        std::int32_t wave = 0;   // 0..29, clamped by the rack
        float pitch = 0.0f;      // semitones
        float detune = 0.0f;     // cents
        float level = 0.0f;      // 0..1.5
        float pan = 0.0f;        // -1..1
        float delayMs = 0.0f;    // 0..80

        bool operator==(const Voice&) const = default;
    };

    bool voicesOn = false;
    bool distortionOn = false;
    bool bassOn = false;
    bool lowCpu = false;
    bool vocalToDistortion = false;
    bool clipperOn = false;
    bool sidechainOn = false;
    bool limiterOn = false;
    float sidechainDepth = 0.0f;         // 0..1
    float limiterCeilingDb = 0.0f;       // -24..0
    float dryDistortionSend = 0.0f;      // 0..1
    float clipperDriveDb = 0.0f;         // 0..18
    std::int32_t distortionType = 0;     // 0..11
    std::int32_t distortion2Type = 0;    // 0..11
    std::int32_t trackingCharacter = 1;  // 0..5
    float autoTune = 0.0f;               // 0..1
    float autoTunePitch = 0.0f;          // semitones, -12..12 where used
    float autoTuneReactionMs = 0.0f;
    float twoStep = 0.0f;                // 0..1
    float distortion2DriveDb = 0.0f;     // 0..18
    float distortion2Amount = 0.0f;      // 0..1
    float toneDb = 0.0f;                 // -18..18
    float phase = 0.0f;                  // -0.92..0.92
    float override = 0.0f;               // 0..1
    float distortionDriveDb = 0.0f;      // 0..18
    float distortionAmount = 0.0f;       // 0..1
    float subFreqHz = 30.0f;             // 20..40 in the bass stage
    float subBoostDb = 0.0f;             // 0..15
    float bodyBoostDb = 0.0f;            // 0..15
    float harmonics = 0.0f;              // 0..1
    float attackMs = 10.0f;
    float releaseMs = 200.0f;
    float phaseGuard = 0.0f;
    float decayMs = 300.0f;              // 5..2000
    float sustain = 1.0f;                // 0..1
    float bodyFreqHz = 100.0f;           // 40..300, then 80..120 in the bass stage
    Voice voice[3];

    bool operator==(const VoicesSynthParams&) const = default;
};

}   // namespace radiruzadir::vadorudeda::vst3
