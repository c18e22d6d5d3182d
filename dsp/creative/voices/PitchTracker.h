#pragma once
// The Voices synth's pitch tracker: turns the sung input into notes and an auto-tuned
// frequency. A front end (25 Hz DC blocker, three 1200 Hz one-pole low-passes, a level
// follower and a noise-floor estimate) feeds a 512-sample ring at 4000 Hz; every hop
// (64 ring samples, 128 in Lo-CPU) a normalised autocorrelation of the newest 384 ring
// samples finds the period. A note must stay stable for a time that depends on the
// tracking character, the reaction time and the size of the jump before it is taken;
// silence or an unpitched input releases it.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct PitchTracker
{
    static constexpr int kRingSize = 512;
    static constexpr int kFrame = 384;      // ring samples analysed
    static constexpr int kWindow = 256;     // products summed per lag
    static constexpr int kMinLag = 4;       // 1000 Hz
    static constexpr int kMaxLag = 128;     // 31.25 Hz
    static constexpr float kRingRate = 4000.0f;
    // The largest stability any jump can require: twice the longest reaction (4 x 200 ms).
    static constexpr int kMaxStableCount = 1600;

    // What an input sample led to; most samples lead to nothing.
    struct Decision
    {
        enum class Kind : std::uint8_t { None, Stop, Play };
        Kind kind = Kind::None;
        std::int32_t note = -1;   // MIDI note (Play)
        float level = 0.0f;       // 0..0.6 (Play)
        float freqHz = 0.0f;      // the auto-tuned frequency (Play)
    };

    // Message thread: the front end's coefficients for the engine rate (at least 8000).
    void prepare(double sampleRate);
    // Clears powers, ring, counters, notes, filter states, level and noise floor.
    void reset() noexcept;
    // Settings: tracking character 0..5 ("UltraFast", "Vocal", "Bass", "Pluck", "Pad",
    // "Stable"), auto-tune reaction in ms, auto-tune amount 0..1 (1 snaps to the
    // semitone), Lo-CPU (longer hop) and the synth's attack, which sets how fast the
    // level follower moves (never faster than 25 ms).
    void configure(std::int32_t character, float reactionMs, float autoTune, bool lowCpu, float attackMs) noexcept;
    // One input sample. noteOn tells whether the synth holds a note (the noise floor
    // learns only while it does not).
    Decision process(float inL, float inR, bool noteOn) noexcept;

    // --- State --------------------------------------------------------------------------
    float powerL = 0.0f;
    float powerR = 0.0f;
    bool useRight = false;        // the tracked channel
    float ring[kRingSize] = {};   // low-passed input at 4000 Hz
    std::int32_t ringWrite = 0;
    std::int32_t ringFilled = 0;
    std::int32_t hopCounter = 0;
    std::int32_t lastNote = -1;   // the note last taken, -1 for none
    std::int32_t candidateNote = -1;
    std::int32_t stableCount = 0;   // ring samples the candidate has lasted
    std::int32_t silenceCount = 0;  // ring samples without a usable pitch
    float dcIn = 0.0f;
    float dcOut = 0.0f;
    float lowPass[3] = {};
    float trackLevel = 0.0f;   // follows the front end's output magnitude
    float decimPhase = 0.0f;
    float noiseFloor = 0.0f;

    // --- Settings and coefficients ---------------------------------------------------------
    double sampleRate = 48000.0;
    float dcPole = 0.0f;
    float lowPassCoef = 0.0f;
    float levelCoef = 0.0f;
    float decimStep = 0.0f;      // 4000 / sampleRate
    float powerCoef = 0.001f;    // per-sample constants given at 48 kHz, scaled to the rate
    float noiseFloorCoef = 0.000008f;
    std::int32_t hop = 64;
    std::int32_t character = 1;
    std::int32_t reaction = 300;   // ring samples
    float autoTune = 1.0f;

private:
    // The autocorrelation analysis of one hop: the period, its confidence and the note decision.
    Decision analyse() noexcept;
    // The gate and weak-correlation paths: count silence, stop the note at `limit`.
    Decision countSilence(std::int32_t limit, bool forget) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
