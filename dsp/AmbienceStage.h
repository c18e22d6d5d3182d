#pragma once
// The ambience stage: a short room impression from eight taps on two 260 ms lines, with
// early and late groups, crossfeed, a "deep" late group, damping, width and soft
// saturation. Its tap times, spreads and damping corner follow the ambience settings.

#include "core/EngineParams.h"
#include "dsp/DelayLine.h"
#include "dsp/GainGlides.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct AmbienceStage
{
    static constexpr float kLineMs = 260.0f;
    static constexpr float kLongestTapMs = 258.0f;   // within the lines, with room for the reads

    double sampleRate = 48000.0;
    DelayLine line[2];
    float tapMs[8] = {};      // taps 0, 1, 2, 6 read the left line, 3, 4, 5, 7 the right
    // The tap times read: they glide to new settings sample by sample through two
    // one-poles in series (a time that jumped once per block would click at every block
    // while a control moves, and a single one-pole started a step's glide with a corner);
    // -1: unset, the next sample snaps to the settings.
    float glidedTapMs[8] = {-1.0f};
    float glidedTapInnerMs[8] = {};
    float glideCoef = 0.0f;
    // The levels and blends the stage applies per sample, gliding to their settings.
    enum Level { kDeep = 0, kCrossfeed, kErBalance, kDampAmount, kDampCoef, kWidth, kLevelL, kLevelR, kLevelCount };
    GainGlides<kLevelCount> levels;
    float levelCoef = 0.0f;
    float spread[2] = {};     // per-algorithm balance of the early and crossfed taps
    float dampL = 0.0f;       // one-pole damping states
    float dampR = 0.0f;
    float dampCoef = 0.0f;
    float inputMix = -1.0f;   // smoothed "Ambience Dry/Wet In"; -1: unset, snaps on first use
    // The stage's mono output level at its last sample (0 while switched off), which the
    // audio trigger hears at the next one; set by the engine with the stage's gain.
    float level = 0.0f;

    // Sizes the lines and sets the glide.
    void prepare(double rate);
    // Lines, damping and the input blend back to their start.
    void reset() noexcept;
    // On switching on: lines and damping start afresh, the tap times at their settings.
    void restart() noexcept;
    // The settings configure reads, as it last took them; prepare forgets them.
    struct Settings
    {
        float preDelay = 0.0f, delay = 0.0f;
        std::int32_t algorithm = 0;
        float deep = 0.0f, damping = 0.0f, crossfeed = 0.0f, erBalance = 0.0f, width = 0.0f, levelL = 0.0f,
              levelR = 0.0f;
    };
    Settings taken;
    bool configured = false;
    // Tap times, spreads and the damping corner from the settings; the settings last taken,
    // bit for bit, leave the stage as it stands.
    void configure(const EngineParams& s) noexcept;
    // The input blend of this sample, moving towards the voices' sum (1) or the wet input
    // (0) by "Ambience Dry/Wet In" with the given smoother coefficient.
    float advanceInputMix(const EngineParams& s, float smoothCoef) noexcept
    {
        const float target = s.ambienceDryWetIn ? 1.0f : 0.0f;
        if (inputMix < 0.0f)
            inputMix = target;
        inputMix += (target - inputMix) * smoothCoef;
        return inputMix;
    }

    // One sample; readBlend: 0 cubic .. 1 linear tap reads.
    void process(float inL, float inR, float readBlend, const EngineParams& s, float& outL, float& outR) noexcept;

    bool stateIsFinite() const noexcept;
};

} // namespace radiruzadir::vadorudeda::vst3
