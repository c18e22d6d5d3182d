#pragma once
// The switch of a stage that is switched on and off: its gain, whether the stage runs and
// when it starts afresh. One rule for every such stage:
//
// - The stage runs while its target asks for it or its gain has not faded out yet.
// - After a stretch without running its lines hold stale signal. The sample it runs again
//   is a start (process returns Starts): the owner clears the stage and calls holdFor with
//   the age in samples of the oldest signal the stage reads. The gain stays at 0 until the
//   cleared lines hold signal that old (a read reaching past it would bring the signal in
//   as a step), then fades to the target. A stage that stops running during its hold
//   stops at once.
// - An owner that passes samples by without the switch tells it: linesMissed (the next
//   run is a start) or stopAtOnce (silent at once, as a stage that has faded out).
//
// What differs from stage to stage is the Fade policy (no virtual call):
//   RampFade    a straight ramp of a fixed length from the gain reached to the target, a
//               smoothstep from and to silence where asked; targets held to 0..1; every
//               start holds for a least length; the first call after a reset takes its
//               target at once (the stage starts with its lines empty, nothing is stale).
//   GlideFade   a one-pole glide at a fixed coefficient, which also smooths a target that
//               moves (a dry/wet amount); the stage runs while its target or its gain lies
//               above the floor.
//   GlideOutFade  the glide for a stage that keeps sounding from stale lines rather than
//               stop in one step: only a sample that asks to run after a stretch without
//               running is a start (one that only fades out fades on), the gain glides
//               down through the hold instead of dropping to 0, and it settles at exact 0
//               when the stage stops.

#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// A straight ramp of fadeSamples from the gain reached to each new target.
struct RampFade
{
    // The ramp starts one sample after the cleared lines hold the oldest read.
    static constexpr std::int32_t kHoldSpare = 1;
    // Its answer follows the ramp: it is steady only at rest.
    static constexpr bool kRunsWhileAsked = false;
    static constexpr bool kStartsWhenAsked = false;
    static constexpr bool kSettlesOnStop = false;

    bool initialised = false;
    bool smooth = false;        // the owner's choice: fades from and to silence as smoothsteps
    bool shaped = false;        // the ramp under way runs from or to silence: a smoothstep
    std::int32_t fadeSamples = 1;
    std::int32_t leastHold = 0; // samples every start stays muted after the starting one
    std::int32_t remaining = 0; // samples of the ramp still to go
    float perFadeSample = 1.0f; // 1 / fadeSamples
    float gain = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    float from = 0.0f;          // the gain a smoothstep ramp starts from

    // The fade over fadeMs, a start muted for at least holdMs; then reset.
    void init(double sampleRate, float fadeMs, float holdMs);
    void reset() noexcept
    {
        initialised = false;
        remaining = 0;
        gain = target = step = 0.0f;
    }

    // A target held to 0..1, a non-finite one 0.
    static float admit(float t) noexcept
    {
        if (!(t > 0.0f) || !std::isfinite(t))
            return 0.0f;
        return t > 1.0f ? 1.0f : t;
    }
    bool asks(float t) const noexcept { return t > 0.0f; }
    // The stage runs until its ramp has ended at 0 (in a hold the target is above 0).
    bool runs() const noexcept { return target > 0.0f || remaining > 0; }
    bool runsAt(float) const noexcept { return runs(); }
    float output() const noexcept { return gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain); }

    // A new target starts a ramp of the full length from the gain reached.
    void aim(float t) noexcept
    {
        if (t == target)
            return;
        remaining = fadeSamples;
        step = (t - gain) / static_cast<float>(fadeSamples);
        from = gain;
        shaped = smooth && (gain == 0.0f || t == 0.0f);
        target = t;
    }
    // In a hold the gain rests at 0, a new target sets the ramp up from there.
    void holdStep(float t) noexcept { aim(t); }
    bool runsHeld(float t) const noexcept { return asks(t); }
    // One sample outside a hold; returns whether the stage runs.
    bool advance(float t) noexcept
    {
        if (!initialised) {
            initialised = true;
            gain = target = t;
            return runs();
        }
        aim(t);
        if (remaining > 0) {
            if (shaped) {
                const float x = 1.0f - static_cast<float>(remaining - 1) * perFadeSample;
                gain = from + (target - from) * (x * x * (3.0f - 2.0f * x));
            } else {
                gain += step;
            }
            if (--remaining == 0)
                gain = target;
        }
        return runs();
    }
    // A start: the gain back at 0, with the whole ramp from 0 to the target ahead.
    void mute() noexcept
    {
        const float t = target;
        gain = 0.0f;
        target = -1.0f;   // no target: aim sets the ramp up afresh
        aim(t);
    }
    // Silent and at rest (the gain is 0 in a hold).
    void stop() noexcept
    {
        initialised = true;
        remaining = 0;
        gain = target = step = 0.0f;
    }
    // process(t) leaves the fade as it is: set up, at this target, not ramping.
    bool restsAt(float t) const noexcept { return initialised && t == target && remaining == 0; }
    bool answersSteadily(float t) const noexcept { return restsAt(t); }
    bool moving() const noexcept { return remaining > 0; }
};

// A one-pole glide at coef per sample; the stage runs while its target or gain lies above
// floor.
struct GlideFade
{
    static constexpr float kRunFloor = 1e-6f;
    // The glide starts on the sample the cleared lines hold the oldest read.
    static constexpr std::int32_t kHoldSpare = 0;
    static constexpr std::int32_t leastHold = 0;
    // It runs for as long as its target asks, wherever its gain stands.
    static constexpr bool kRunsWhileAsked = true;
    static constexpr bool kStartsWhenAsked = false;
    static constexpr bool kSettlesOnStop = false;

    float coef = 1.0f;
    float floor = kRunFloor;
    float gain = 0.0f;

    void reset() noexcept { gain = 0.0f; }
    static float admit(float t) noexcept { return t; }
    bool asks(float t) const noexcept { return t > floor; }
    // Whether the stage runs with this target at the gain it has now.
    bool runsAt(float t) const noexcept { return t > floor || gain > floor; }
    bool runsHeld(float t) const noexcept { return runsAt(t); }
    float output() const noexcept { return gain; }

    bool advance(float t) noexcept
    {
        gain += (t - gain) * coef;
        return runsAt(t);
    }
    // In a hold the gain glides toward 0 (from 0 after a start that muted it).
    void holdStep(float) noexcept { gain += (0.0f - gain) * coef; }
    void mute() noexcept { gain = 0.0f; }
    void stop() noexcept { gain = 0.0f; }
    // process(t) leaves the gain as it is: on the target.
    bool restsAt(float t) const noexcept { return gain == t; }
    bool moving() const noexcept { return false; }

    // A gain below the floor becomes exact 0; returns whether it did. For an owner that
    // keeps using the gain after its stage stopped running, to bring its output to exact
    // silence.
    bool settleBelowFloor() noexcept
    {
        if (!(gain < floor))
            return false;
        gain = 0.0f;
        return true;
    }
};

// The glide for a stage whose own fade-out may run on stale lines (see the top).
struct GlideOutFade : GlideFade
{
    static constexpr bool kStartsWhenAsked = true;
    static constexpr bool kSettlesOnStop = true;
};

template <class Fade>
struct StageSwitch
{
    // What the stage does at a sample: nothing; run; run through a hold (its gain at 0, or
    // gliding down to it); run after a stretch without running (the hold begins).
    enum Run { Off, Runs, Held, Starts };

    Fade fade;
    std::int32_t holdRemaining = 0;   // samples still muted after the current one
    bool linesStale = false;          // the stage did not run at the previous sample
    bool starting = false;            // the last sample was a start

    void reset() noexcept
    {
        fade.reset();
        holdRemaining = 0;
        linesStale = starting = false;
    }

    // One sample: what the stage does. Its gain for the sample is gain().
    Run process(float target) noexcept
    {
        target = Fade::admit(target);
        starting = false;
        if (!linesStale) {
            if (holdRemaining > 0) {
                fade.holdStep(target);
                if (!fade.runsHeld(target)) {
                    fade.stop();
                    stopRunning();
                    return Off;
                }
                --holdRemaining;
                return Held;
            }
            if (fade.advance(target))
                return Runs;
            stopRunning();
            return Off;
        }
        if constexpr (Fade::kStartsWhenAsked) {
            if (fade.asks(target)) {
                // The gain glides down through the hold.
                linesStale = false;
                starting = true;
                holdRemaining = fade.leastHold;
                fade.holdStep(target);
                return Starts;
            }
            if (!fade.advance(target)) {
                stopRunning();
                return Off;
            }
            // Fading out on stale lines; a hold left from before counts on.
            if (holdRemaining == 0)
                return Runs;
            --holdRemaining;
            return Held;
        } else {
            if (!fade.advance(target))
                return Off;
            linesStale = false;
            fade.mute();
            holdRemaining = fade.leastHold;
            starting = true;
            return Starts;
        }
    }

    // On the sample of a start: the gain stays at 0 until the stage's cleared lines hold
    // readSamples samples (the age of the oldest signal it reads).
    void holdFor(std::int32_t readSamples) noexcept
    {
        const std::int32_t samples = readSamples - 1 + Fade::kHoldSpare;
        if (starting && samples > holdRemaining)
            holdRemaining = samples;
    }

    // One sample of the fade alone, for a stage that keeps no lines of its own to go stale
    // (no start, no hold); returns whether the stage runs.
    bool fadeOnly(float target) noexcept { return fade.advance(Fade::admit(target)); }

    // The stage stops running: its lines go stale.
    void stopRunning() noexcept
    {
        linesStale = true;
        holdRemaining = 0;
        if constexpr (Fade::kSettlesOnStop)
            fade.stop();
    }

    // The stage's lines missed samples: its next run is a start.
    void linesMissed() noexcept { linesStale = true; }
    // Silent at once, as a stage that has faded out: asked to run again, it starts afresh.
    void stopAtOnce() noexcept
    {
        fade.stop();
        holdRemaining = 0;
        linesStale = true;
        starting = false;
    }

    float gain() const noexcept { return fade.output(); }
    // Whether the stage runs: a ramp until it has ended at 0 (RampFade only).
    bool isActive() const noexcept { return fade.runs(); }
    // Whether the stage runs with this target at the gain it has now.
    bool runsAt(float target) const noexcept { return fade.runsAt(Fade::admit(target)); }
    // Whether the gain is on its way: held after a start or fading.
    bool moving() const noexcept { return holdRemaining > 0 || fade.moving(); }

    // Whether process(target) leaves the switch as it is on every call; `runs` is then
    // whether the stage runs.
    bool restsAt(float target, bool& runs) const noexcept
    {
        target = Fade::admit(target);
        runs = runsAt(target);
        return holdRemaining == 0 && fade.restsAt(target) && linesStale == !runs;
    }
    // Whether process(target) gives the same answer on every coming sample, the gain
    // perhaps still on its way; `runs` is then whether the stage runs.
    bool answersSteadily(float target, bool& runs) const noexcept
    {
        if constexpr (Fade::kRunsWhileAsked) {
            target = Fade::admit(target);
            runs = fade.asks(target);
            return runs ? !linesStale : !fade.runsAt(target);
        } else {
            return restsAt(target, runs);
        }
    }
};

}   // namespace radiruzadir::vadorudeda::vst3
