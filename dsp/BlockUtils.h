#pragma once
// Whole-block helpers: RMS, peak and copy.

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// Square root of the mean of the squares; 0 for a null pointer or an empty block.
float blockRms(const float* samples, int32_t count);
// Largest absolute value; 0 for a null pointer or an empty block.
float blockPeak(const float* samples, int32_t count);
// Copies `count` floats when both pointers are set and count > 0.
void copyBlock(const float* source, float* destination, int32_t count);

} // namespace radiruzadir::vadorudeda::vst3
