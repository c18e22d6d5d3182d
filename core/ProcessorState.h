// The project state the processor saves and restores: a little-endian int32 version
// (122), then the normalized value of every host parameter as a little-endian double,
// in state order. 4244 bytes; bytes after the values are never read.
#pragma once

#include "core/ParamTable.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

inline constexpr std::int32_t kProcessorStateVersion = 122;
inline constexpr std::size_t kProcessorStateHeaderBytes = 4;
inline constexpr std::size_t kProcessorStateBytes = kProcessorStateHeaderBytes + 8 * kParamCount;

using StateValues = std::array<double, kParamCount>;
using StateBlob = std::array<unsigned char, kProcessorStateBytes>;

// The blob of a set of normalized values in state order, written as they are.
void encodeProcessorState(const StateValues& values, StateBlob& blob) noexcept;

// Whether a four-byte header names the version this program reads.
bool isProcessorStateHeader(const unsigned char* header) noexcept;

// The values of a complete blob, each clamped to 0..1. Returns false and leaves the
// values untouched when the version differs or any value is not finite.
bool decodeProcessorState(const StateBlob& blob, StateValues& values) noexcept;

}   // namespace radiruzadir::vadorudeda::vst3
