#pragma once
// Eight slowly wandering random values for "Dead Space Mode": every 0.55 to 1.5 times
// (1.85 - 1.35 x amount) seconds it draws eight new targets in -1..1 (their magnitudes
// pushed towards 1) and glides its outputs towards them, faster as the amount grows.
// With no amount (Dead Space Mode off, or "Random Amount" at 1.5 % or below) it glides
// everything back to 0 with a 0.18 s time constant. Runs once per block.

#include "dsp/XorShift32.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct DriftGenerator
{
    float outputs[8] = {}; // the smoothed values, each -1..1
    float targets[8] = {}; // the current random targets, each -1..1
    int64_t countdown = 0; // samples left until the next targets are drawn
    XorShift32 rng{0x0B17A14Du}; // seeded at construction only

    // Outputs, targets and countdown back to 0; the random sequence continues.
    void reset();
    // Advances by one block of n samples (0 counts as 1) at rate fs. amount: "Random
    // Amount" (0..1) while "Dead Space Mode" is on, else 0.
    void update(int n, float amount, double fs);
};

} // namespace radiruzadir::vadorudeda::vst3
