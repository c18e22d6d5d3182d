// The one plain <-> normalized conversion of every parameter ID, used by processor,
// controller and views alike. Pure, allocation-free, safe on any thread.
#pragma once

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// Split point between the time range and the tempo-step range of a syncable time.
inline constexpr double kSyncSplit = 0.78;
// Width of the seven step bands above the split (computed, 0.21999999999999997).
inline constexpr double kSyncBandWidth = 1.0 - kSyncSplit;
inline constexpr int kSyncStepCount = 7;
// Steps of an oversampling choice: the factors 1, 2, 4 and 8, evenly spaced.
inline constexpr int kOversamplingSteps = 3;

bool isOversamplingParam(std::uint32_t id) noexcept;
bool isSyncTimeParam(std::uint32_t id) noexcept;
bool isPitchSkewParam(std::uint32_t id) noexcept;
// Largest time in ms of a syncable time parameter (120 for voice delays, 4000 for pre-delay).
double syncTimeLimitMs(std::uint32_t id) noexcept;

double toNormalized(std::uint32_t id, double plain) noexcept;
double toPlain(std::uint32_t id, double normalized) noexcept;

}   // namespace radiruzadir::vadorudeda::vst3
