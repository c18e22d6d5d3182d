#pragma once
// The audio trigger: turns a key signal into a 0..1 envelope. A fast and a slow follower
// of the key give its level; a gate with hysteresis opens at the threshold (scaled by
// "Trigger Sensitivity") and closes below 0.72 of it. Five modes: FOLLOW tracks the
// level directly; GATE, PULSE, RETRIGGER and RANDOM TRIGGER run an attack / decay /
// sustain-hold / release envelope started by the gate's rising edges (PULSE only from
// rest or release; GATE holds while the gate stays open; RANDOM TRIGGER draws a level and
// a chaos waveform that shapes the envelope for each note). Switched off, or under
// "Lo-CPU", it releases to 0 in 30 ms.

#include "core/EngineParams.h"
#include "dsp/VariationWaves.h"
#include "dsp/XorShift32.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct AudioTrigger
{
    enum Stage : std::int32_t { kIdle = 0, kAttack, kDecay, kSustain, kRelease };
    enum Mode : std::int32_t { kFollow = 1, kGate, kPulse, kRetrigger, kRandom };

    float envelopeFast = 0.0f;
    float envelopeSlow = 0.0f;
    float output = 0.0f;        // the envelope, 0..1
    float gate = 0.0f;          // 0 or 1
    float holdCounter = 0.0f;   // samples of hold left
    float level = 1.0f;         // the note's level (drawn in RANDOM TRIGGER)
    std::int32_t chaosIndex = 1;   // the note's chaos algorithm, 1..50
    VariationAlgorithm chaos;      // what its wave takes from chaosIndex
    float chaosPhase = 0.0f;
    // The note's chaos wave worked out ahead, eight phases at a time, for an algorithm with
    // partials: chaosAhead[i] is the wave at the i-th phase from the one it was worked out
    // at; chaosAheadNext the entry of the current phase, chaosAheadCount the entries made
    // (0: none). A new note, a new phase step and reset make it afresh.
    static constexpr int kChaosAhead = 32;
    alignas(32) float chaosAhead[kChaosAhead] = {};
    int chaosAheadNext = 0;
    int chaosAheadCount = 0;
    std::int32_t stage = kIdle;
    XorShift32 random{0x2200A11Du};
    // Per block: fast attack/release 1.2/28 ms, slow 10/135 ms, off release 30 ms,
    // "Envelope Attack", "Envelope Release", "Envelope Decay"; the gate's threshold, the
    // hold in samples and the chaos phase's step per sample.
    float coef[8] = {};
    float threshold = 1e-6f;
    float holdSamples = 0.0f;
    float chaosStep = 0.0f;
    double sampleRate = 48000.0;

    void prepare(double rate) noexcept { sampleRate = rate; }
    // Everything back to rest; the random source runs on.
    void reset() noexcept;
    // The coefficients, threshold, hold and chaos step from the settings; once per block.
    void updateCoefficients(const EngineParams& s) noexcept;
    // One sample: t is the dry/level key, key the first sidechain's mid (used with
    // "Trigger Source" SIDECHAIN while sc1On). Returns the envelope times the note's level
    // and chaos shape, 0..1.
    float detect(float t, float key, bool sc1On, const EngineParams& s) noexcept;
    // detect in two halves while the gate is open and stays open (staysOpen): what
    // detect returns depends then on the envelope alone, not on the key. envelopeOpen
    // takes detect's steps of the envelope, the note and its shape, with the gate held
    // open and no note starting; hearKey takes its steps of the level followers and the
    // gate, the same key given. Either may run ahead of the other.
    float envelopeOpen(const EngineParams& s) noexcept;
    void hearKey(float t, float key, bool sc1On, const EngineParams& s) noexcept;
    // Whether the gate, open now in a mode other than FOLLOW, stays open over the next n
    // samples whatever the key: the followers, which a key never below 0 cannot bring
    // down faster than their release, cannot fall to the closing level in n steps.
    bool staysOpen(int n, const EngineParams& s) const noexcept;
    // Whether detect, switched off, leaves everything as it is and returns 0: released
    // to exact rest.
    bool restsOff() const noexcept { return output == 0.0f && stage == kIdle && gate == 0.0f; }
    bool stateIsFinite() const noexcept;

private:
    // The chaos wave at the current phase, for "Trigger Mode" RANDOM TRIGGER.
    float chaosWave() noexcept;
    // detect's level followers and gate on the key x; the followers' level.
    float follow(float x, bool& open, bool& rising) noexcept;
    // detect's envelope, note and shape after the gate, in a mode other than FOLLOW.
    float envelope(int mode, bool open, bool rising, const EngineParams& s) noexcept;
};

}   // namespace radiruzadir::vadorudeda::vst3
