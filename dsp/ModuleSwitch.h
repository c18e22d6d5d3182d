#pragma once
// Fades a switchable stage in and out. Switching on mutes the stage for a hold (its
// owner sees takeActivated(), clears its buffers and may lengthen the hold until they
// hold signal as old as its longest read), then ramps it in; switching off ramps it out
// and then reports it inactive, so the owner can stop running it. With smoothFades, a
// ramp in from silence or out to it follows a smoothstep (no corner at either end, where
// a straight ramp puts a faint click into a tone); other ramps go straight.

#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct ModuleSwitch
{
    enum State : int32_t { Off = 0, Hold = 1, Ramp = 2, On = 3 };

    bool initialised = false;
    bool activated = false; // one-shot: true only on the call that switched the stage on
    int32_t fadeSamples = 1;
    int32_t holdSamples = 0;
    int32_t rampRemaining = 0;
    int32_t holdRemaining = 0;
    float gain = 0.0f;
    float target = 0.0f;
    float rampStep = 0.0f;
    float rampFrom = 0.0f;      // the gain a smoothstep ramp starts from
    bool rampShaped = false;    // the ramp runs from or to silence: a smoothstep
    bool smoothFades = false;   // the owner's choice: fades from and to silence as smoothsteps
    float perFadeSample = 1.0f; // 1 / fadeSamples
    int32_t state = Off;

    void init(double sampleRate, float fadeMs, float holdMs);
    void reset();

    // The fade gain for this sample, 0..1.
    float process(float newTarget)
    {
        if (!(newTarget > 0.0f) || !std::isfinite(newTarget))
            newTarget = 0.0f;
        else if (newTarget > 1.0f)
            newTarget = 1.0f;
        activated = false;

        if (!initialised) {
            initialised = true;
            state = newTarget > 0.0f ? On : Off;
            gain = newTarget;
            target = newTarget;
            return newTarget;
        }

        if (newTarget != target) {
            rampRemaining = fadeSamples;
            rampStep = (newTarget - gain) / static_cast<float>(fadeSamples);
            rampFrom = gain;
            rampShaped = smoothFades && (gain == 0.0f || newTarget == 0.0f);
            target = newTarget;
            if (state == Off && newTarget > 0.0f) {
                holdRemaining = holdSamples;
                activated = true;
                state = holdSamples > 0 ? Hold : Ramp;
            } else if (state != Hold) {
                state = Ramp;
            }
        }

        if (state == Hold) {
            if (target == 0.0f) {
                state = Off;
                gain = 0.0f;
                rampRemaining = 0;
                holdRemaining = 0;
            } else {
                if (holdRemaining > 0)
                    --holdRemaining;
                if (holdRemaining == 0)
                    state = Ramp;
            }
            return 0.0f;
        }

        if (rampRemaining > 0 && rampShaped) {
            const float t = 1.0f - static_cast<float>(rampRemaining - 1) * perFadeSample;
            gain = rampFrom + (target - rampFrom) * (t * t * (3.0f - 2.0f * t));
            if (--rampRemaining == 0) {
                gain = target;
                state = target > 0.0f ? On : Off;
            }
        } else if (rampRemaining > 0) {
            gain += rampStep;
            if (--rampRemaining == 0) {
                gain = target;
                state = target > 0.0f ? On : Off;
            }
        }
        return gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain);
    }

    // Keeps a stage that is starting muted for at least `samples` more calls. Its owner
    // calls this when it sees takeActivated(), with the age of the oldest signal the stage
    // reads, so that the fade starts once its cleared lines hold that much: a read that
    // reaches past what was written since the start would bring the signal in as a step.
    void holdAtLeast(int32_t samples)
    {
        if (state == Hold && samples > holdRemaining)
            holdRemaining = samples;
    }

    // Whether process(newTarget) leaves the switch as it is on every call: set up, at this
    // target, neither holding nor ramping. `active` is then whether its stage runs.
    bool restsAt(float newTarget, bool& active) const
    {
        if (!(newTarget > 0.0f) || !std::isfinite(newTarget))
            newTarget = 0.0f;
        else if (newTarget > 1.0f)
            newTarget = 1.0f;
        active = isActive();
        return initialised && newTarget == target && rampRemaining == 0 && (state == On || state == Off);
    }

    // Off at once, as a stage that has faded out: switched on again (or still asked for at
    // its next call), it starts afresh, holds and ramps in.
    void stopAtOnce()
    {
        initialised = true;
        activated = false;
        rampRemaining = holdRemaining = 0;
        gain = target = rampStep = 0.0f;
        state = Off;
    }

    bool isActive() const { return state != Off; }
    bool takeActivated() const { return activated; }
};

} // namespace radiruzadir::vadorudeda::vst3
