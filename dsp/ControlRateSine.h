#pragma once
// A sine LFO that evaluates the parabolic sine once every eight samples and interpolates
// linearly in between. The caller owns and advances the phase.

#include "dsp/FastSine.h"
#include "dsp/Float8.h"
#include "dsp/PhaseJump.h"

#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct ControlRateSine
{
    float value = 0.0f;     // output of the current sample
    float increment = 0.0f; // per-sample change
    int32_t countdown = 0;  // samples left before the next evaluation

    float next(float phase, float phaseStep, float offset, bool enabled)
    {
        if (!enabled) {
            countdown = 0;
            return fastSin(phase + offset);
        }
        if (countdown == 0) {
            value = fastSin(phase + offset);
            increment = (fastSin(phase + offset + 8.0f * phaseStep) - value) / 8.0f;
            countdown = 8;
        }
        const float result = value;
        value += increment;
        --countdown;
        return result;
    }
};

// Eight ControlRateSines that are always stepped together (the LFOs of a feedback
// network's lines): the same results, with the eight sines evaluated at once and one
// countdown for all.
struct ControlRateSine8
{
    alignas(32) float value[8] = {};
    alignas(32) float increment[8] = {};
    int32_t countdown = 0;

    Float8 next(Float8 phase, Float8 phaseStep, Float8 offset, bool enabled)
    {
        if (!enabled) {
            countdown = 0;
            return fastSin(phase + offset);
        }
        if (countdown == 0) {
            const Float8 now = fastSin(phase + offset);
            now.store(value);
            ((fastSin(fma(phaseStep, Float8::all(8.0f), phase + offset)) - now) * 0.125f).store(increment);
            countdown = 8;
        }
        const Float8 result = Float8::load(value);
        (result + Float8::load(increment)).store(value);
        --countdown;
        return result;
    }

    // Where n calls of next leave the countdown; the values and increments are left
    // as they were, to be made afresh when the countdown next runs out.
    void skip(std::int64_t n, bool enabled)
    {
        countdown = enabled ? static_cast<int32_t>(((countdown - n) % 8 + 8) % 8) : 0;
    }

    // Eight phases stepped n times as the networks step them (the increment added, then
    // the whole cycles taken off by floor), moved in jumps to the same bits.
    static void jumpPhases(float* phases, const float* increments, std::int64_t n)
    {
        for (int i = 0; i < 8; ++i) {
            const float step = increments[i];
            if (step == 0.0f && phases[i] >= 0.0f && phases[i] < 1.0f)
                continue;   // a phase in range that does not move
            jumpPhase(phases[i], step, n, [step](float& p) {
                p = p + step;
                p = p - std::floor(p);
            });
        }
    }
};

} // namespace radiruzadir::vadorudeda::vst3
