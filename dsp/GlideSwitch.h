#pragma once
// A stage's gain that glides (one pole) toward its target, and whether the stage runs:
// while its target or its gain lies above kRunFloor. The glide also smooths a target that
// moves continuously (a dry/wet amount), which is why it serves stages whose gain is such
// an amount; ModuleSwitch fades a stage along a straight ramp of fixed length instead.
//
// A stage whose lines are written only while it runs holds stale signal after a stretch
// without running. The sample it runs again, process returns Starts: its owner clears the
// stage and calls restartHeld with the age of the oldest signal the stage reads, which
// puts the gain back at 0 and keeps it there until the lines hold signal that old (a read
// reaching past it would bring the signal in as a step). An owner that keeps nothing
// stale calls glide instead of process.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct GlideSwitch
{
    static constexpr float kRunFloor = 1e-6f;

    float gain = 0.0f;
    std::int32_t holdRemaining = 0;   // samples the gain still glides toward 0 instead of the target
    bool linesStale = false;          // the stage did not run at the previous sample

    void reset() noexcept { *this = GlideSwitch{}; }

    // What the stage does this sample: nothing, run, or run after a sample it did not run.
    enum Run { Off, Runs, Starts };

    // One sample of the glide at `coef` per sample.
    Run process(float target, float coef) noexcept
    {
        if (holdRemaining > 0)
            --holdRemaining;
        gain += ((holdRemaining > 0 ? 0.0f : target) - gain) * coef;
        const bool runs = runsAt(target);
        const bool wasStale = linesStale;
        linesStale = !runs;
        return !runs ? Off : wasStale ? Starts : Runs;
    }

    // One sample of the glide alone, for a stage that keeps nothing stale (no hold, no
    // start to report); returns whether the stage runs.
    bool glide(float target, float coef) noexcept
    {
        gain += (target - gain) * coef;
        return runsAt(target);
    }

    // Whether process(target, coef) gives the same answer on every coming sample: the
    // stage running without a start (`runs`), or not running.
    bool restsRunning(float target, bool& runs) const noexcept
    {
        runs = target > kRunFloor;
        return runs ? !linesStale : !(gain > kRunFloor);
    }

    // Whether process(target, coef) leaves the switch as it is: no hold, the gain on the
    // target and the lines' staleness what the answer makes it.
    bool restsAt(float target) const noexcept
    {
        return holdRemaining == 0 && gain == target && linesStale == !runsAt(target);
    }

    // Whether the stage runs with this target at the gain it has now.
    bool runsAt(float target) const noexcept { return target > kRunFloor || gain > kRunFloor; }

    // The gain back at 0, held there for `samples` samples counting the current one.
    void restartHeld(std::int32_t samples) noexcept
    {
        gain = 0.0f;
        holdRemaining = samples;
    }

    // A gain below the floor becomes exact 0; returns whether it did. For an owner that
    // keeps using the gain after its stage stopped running, to bring its output to exact
    // silence.
    bool settleBelowFloor() noexcept
    {
        if (!(gain < kRunFloor))
            return false;
        gain = 0.0f;
        return true;
    }
};

}   // namespace radiruzadir::vadorudeda::vst3
