#pragma once
// Gains and levels that move to a new setting sample by sample instead of stepping at
// the start of a block: each glides through two one-poles in series towards its target
// (each at half the engine's smoothing time: the glide starts without a corner, which a
// single one-pole puts into a tone as a faint click) and takes the target exactly once
// within a millionth of it, so a gain held at its setting is that setting to the bit.
// Until the gains have run (advance or markLive) since they were reset, a new target is
// taken at once: settings that arrive before the audio apply from its first sample. Only
// gains still moving cost a step per sample.

#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

template <int N>
struct GainGlides
{
    static_assert(N <= 32, "one bit of `moving` per gain");

    float value[N] = {};
    float inner[N] = {};   // the first one-pole's state
    float target[N] = {};
    std::uint32_t moving = 0;   // bit k: gain k is not at its target
    bool live = false;          // the gains have run since they were reset

    // Sets gain k's target; taken at once while the gains have not run since a reset.
    void set(int k, float newTarget) noexcept
    {
        target[k] = newTarget;
        if (!live) {
            value[k] = inner[k] = newTarget;
            moving &= ~(1u << k);
        } else if (value[k] != newTarget) {
            moving |= 1u << k;
        }
    }
    // The gains run from now on (what advance also says).
    void markLive() noexcept { live = true; }

    // One sample: every moving gain a step towards its target; `coef` is the one-pole
    // coefficient of half the smoothing time.
    void advance(float coef) noexcept
    {
        live = true;
        for (std::uint32_t m = moving; m != 0; m &= m - 1) {
            const int k = __builtin_ctz(m);
            inner[k] += (target[k] - inner[k]) * coef;
            value[k] += (inner[k] - value[k]) * coef;
            const float near = kSnap * std::fmax(std::fabs(target[k]), kSnapFloor);
            if (std::fabs(target[k] - value[k]) <= near && std::fabs(target[k] - inner[k]) <= near) {
                value[k] = inner[k] = target[k];
                moving &= ~(1u << k);
            }
        }
    }

    float operator[](int k) const noexcept { return value[k]; }
    bool anyMoving() const noexcept { return moving != 0; }
    // Back to rest at the targets; the next target is taken at once.
    void reset() noexcept
    {
        for (int k = 0; k < N; ++k)
            value[k] = inner[k] = target[k];
        live = false;
        moving = 0;
    }

private:
    // Within this share of the target (or of kSnapFloor, for targets near 0) the glide
    // ends on the target: 120 dB under it.
    static constexpr float kSnap = 1e-6f;
    static constexpr float kSnapFloor = 1e-3f;
};

}   // namespace radiruzadir::vadorudeda::vst3
