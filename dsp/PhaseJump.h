#pragma once
// Moves a single-precision phase accumulator on by many samples at once, to the very
// value that stepping it sample by sample gives.
//
// A step adds a fixed increment and wraps into 0 <= phase < 1. While the sum stays
// within one binade [B, 2B) of the phase, every sum is rounded to a multiple of that
// binade's spacing u, so each step adds the increment rounded to a multiple of u: the
// same amount every time, unless the increment lies exactly halfway between two
// multiples (then the rounding alternates with the phase's last bit). Runs of such steps
// are taken as one multiplication; the steps that cross into another binade or wrap, and
// every halfway case, are taken one at a time by the caller's own step.

#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// Advances `phase` by `count` applications of `stepOnce` (which adds `increment` to the
// phase and wraps it the caller's way), with the result bit-identical to applying it
// `count` times. Runs are taken only below 1, where no step wraps.
template <class StepOnce>
void jumpPhase(float& phase, float increment, std::int64_t count, StepOnce stepOnce) noexcept
{
    while (count > 0) {
        float binadeMantissa = 0.0f;
        int exponent = 0;
        if (phase > 0.0f && std::isfinite(increment) && increment != 0.0f)
            binadeMantissa = std::frexp(phase, &exponent);
        if (binadeMantissa == 0.0f || exponent > 0) {   // zero, or at 1 (a wrap may be due)
            stepOnce(phase);
            --count;
            continue;
        }
        // phase = m 2^exponent with 0.5 <= m < 1: the binade is [2^(exponent-1), 2^exponent)
        // and its spacing 2^(exponent-24). Both are powers of two, so these are exact.
        const double low = std::ldexp(1.0, exponent - 1);
        const double high = 2.0 * low;
        const double spacing = std::ldexp(1.0, exponent - 24);
        const double inSpacings = static_cast<double>(increment) / spacing;
        const double rounded = std::nearbyint(inSpacings);
        if (std::fabs(inSpacings - rounded) == 0.5) {
            stepOnce(phase);   // halfway: the rounding depends on the phase
            --count;
            continue;
        }
        const double moved = rounded * spacing;   // what each step adds in this binade
        if (moved == 0.0)
            return;   // the increment is below half the spacing: the phase stays put
        // Steps j = 0, 1, ... from p + j moved are taken alike while their exact sum
        // p + j moved + increment stays one spacing inside the binade (so its rounding
        // cannot reach a neighbour binade nor wrap). Every term here is a multiple of a
        // power of two within 50 bits of the others: the double arithmetic is exact.
        const double p = phase;
        const double room = moved > 0.0 ? (high - spacing) - (p + increment) : (p + increment) - (low + spacing);
        double alike = room < 0.0 ? 0.0 : std::floor(room / std::fabs(moved)) + 1.0;
        // The quotient was rounded: the last step counted must truly stay inside.
        const auto inside = [&](double j) {
            const double sum = p + (j - 1.0) * moved + increment;
            return moved > 0.0 ? sum <= high - spacing : sum >= low + spacing;
        };
        while (alike >= 1.0 && !inside(alike))
            alike -= 1.0;
        if (alike < 1.0) {
            stepOnce(phase);
            --count;
            continue;
        }
        const std::int64_t taken = alike < static_cast<double>(count) ? static_cast<std::int64_t>(alike) : count;
        phase = static_cast<float>(p + static_cast<double>(taken) * moved);
        count -= taken;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
