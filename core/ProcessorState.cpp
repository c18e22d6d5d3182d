/*
 * Serializes the normalized values into a fixed-size blob and back: a version header, then each
 * double's bit pattern as eight little-endian bytes at the header size plus 8 times its index.
 * Decoding checks the header, then reads into a scratch array, so a rejected blob never alters the
 * caller's values.
 */
#include "ProcessorState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Byte i holds bits 8i to 8i+7, so the layout does not depend on the machine's byte order; 0x1234
// written as two bytes gives 34 then 12.
void putLittleEndian(std::uint64_t bits, int bytes, unsigned char* out) noexcept
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFFu);
}

std::uint64_t getLittleEndian(const unsigned char* in, int bytes) noexcept
{
    std::uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i)
        bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return bits;
}

}   // namespace

void encodeProcessorState(const StateValues& values, StateBlob& blob) noexcept
{
    putLittleEndian(static_cast<std::uint32_t>(kProcessorStateVersion), 4, blob.data());
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits = 0;
        // The double's raw bits are copied, not converted, so every value round-trips exactly,
        // including the sign of zero.
        std::memcpy(&bits, &values[i], sizeof bits);
        putLittleEndian(bits, 8, blob.data() + kProcessorStateHeaderBytes + 8 * i);
    }
}

bool isProcessorStateHeader(const unsigned char* header) noexcept
{
    // The four bytes are read as unsigned and then cast to int32, so the comparison is against the
    // signed version constant.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(getLittleEndian(header, 4))) ==
           kProcessorStateVersion;
}

bool decodeProcessorState(const StateBlob& blob, StateValues& values) noexcept
{
    if (!isProcessorStateHeader(blob.data()))
        return false;
    StateValues read{};
    for (std::size_t i = 0; i < read.size(); ++i) {
        const std::uint64_t bits = getLittleEndian(blob.data() + kProcessorStateHeaderBytes + 8 * i, 8);
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            return false;
        // Clamping comes only after the finiteness check, so an infinity refuses the whole blob
        // instead of becoming 0 or 1.
        read[i] = std::clamp(value, 0.0, 1.0);
    }
    values = read;
    return true;
}

}   // namespace radiruzadir::vadorudeda::vst3
