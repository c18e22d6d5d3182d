// Whole reads and writes over a host stream, which may move fewer bytes per call than
// asked, and the reading of a saved processor state from one.
#pragma once

#include "core/ProcessorState.h"

#include "pluginterfaces/base/ibstream.h"

#include <cstddef>

namespace radiruzadir::vadorudeda::vst3 {

// Reads exactly n bytes, in as many reads as the stream needs; false when it ends first.
inline bool readExactly(Steinberg::IBStream* stream, void* out, std::size_t n) noexcept
{
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < n) {
        Steinberg::int32 got = 0;
        const auto wanted = static_cast<Steinberg::int32>(n - done);
        if (stream->read(bytes + done, wanted, &got) != Steinberg::kResultOk || got <= 0 || got > wanted)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Writes exactly n bytes; false as soon as a write fails.
inline bool writeExactly(Steinberg::IBStream* stream, const void* in, std::size_t n) noexcept
{
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(in));
    std::size_t done = 0;
    while (done < n) {
        Steinberg::int32 put = 0;
        const auto wanted = static_cast<Steinberg::int32>(n - done);
        if (stream->write(bytes + done, wanted, &put) != Steinberg::kResultOk || put <= 0 || put > wanted)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// The values of a complete saved state, read whole and checked before anything is
// returned: false (values untouched) for a short stream, another version or a value that
// is not finite.
inline bool readProcessorState(Steinberg::IBStream* stream, StateValues& values) noexcept
{
    StateBlob blob{};
    if (!readExactly(stream, blob.data(), kProcessorStateHeaderBytes) || !isProcessorStateHeader(blob.data()))
        return false;
    if (!readExactly(stream, blob.data() + kProcessorStateHeaderBytes, blob.size() - kProcessorStateHeaderBytes))
        return false;
    return decodeProcessorState(blob, values);
}

}   // namespace radiruzadir::vadorudeda::vst3
