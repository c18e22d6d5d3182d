#include "dsp/reverb/LoudSegments.h"

#include "dsp/DelayLine.h"

#include <algorithm>

namespace radiruzadir::vadorudeda::vst3 {

void LoudSegments::prepare(std::int32_t lineSize, float loudLevel)
{
    size = std::max<std::int32_t>(lineSize, 0);
    level = loudLevel;
    loud = decltype(loud)(static_cast<std::size_t>((size + kSegment - 1) / kSegment));
    loudCount = 0;
    seen = 0;
    open = 0.0f;
}

void LoudSegments::forget(std::int32_t writeIndex) noexcept
{
    // With none loud every mark is already 0 (and its memory may stay untouched).
    if (loudCount > 0)
        std::fill(loud.begin(), loud.end(), std::uint8_t{0});
    loudCount = 0;
    seen = writeIndex;
    open = 0.0f;
}

void LoudSegments::mark(std::int32_t segment, bool isLoud) noexcept
{
    std::uint8_t& m = loud[static_cast<std::size_t>(segment)];
    loudCount += static_cast<std::int32_t>(isLoud) - static_cast<std::int32_t>(m);
    m = isLoud;
}

std::int32_t LoudSegments::takeWrites(const float* line, std::int32_t writeIndex) noexcept
{
    if (size == 0)
        return 0;
    std::int32_t reads = 0;
    std::int32_t from = seen;
    while (from != writeIndex) {
        const std::int32_t segment = from / kSegment;
        const std::int32_t end = std::min((segment + 1) * kSegment, size);
        const std::int32_t stop = writeIndex > from && writeIndex < end ? writeIndex : end;
        open = largerPeak(open, peakMagnitude(line + from, stop - from));
        reads += stop - from;
        if (stop < end) {
            from = stop;
            break;
        }
        // The write left the segment: what it put there is all the segment holds.
        mark(segment, !(open < level));
        open = 0.0f;
        from = end == size ? 0 : end;
    }
    seen = writeIndex;
    return reads;
}

bool LoudSegments::quiet(const float* line, std::int32_t writeIndex, std::int32_t written, std::int32_t ahead,
                         std::int64_t& reads) const noexcept
{
    if (size == 0)
        return true;
    // The write's segment and those the slots written ahead reach into (past a short last
    // segment and round to the first, at most three): read, not taken from their marks.
    std::int32_t read[3];
    int count = 0;
    const std::int32_t current = writeIndex / kSegment;
    std::int32_t segment = current, position = writeIndex;
    std::int32_t left = std::clamp(ahead, 1, size);
    std::int32_t others = loudCount;
    while (true) {
        read[count++] = segment;
        others -= loud[static_cast<std::size_t>(segment)];
        const std::int32_t end = std::min((segment + 1) * kSegment, size);
        left -= end - position;
        position = end == size ? 0 : end;
        segment = position / kSegment;
        if (left <= 0 || count == 3 || segment == current)
            break;
    }
    reads += count + 1;
    if (others > 0 || !(open < level))
        return false;

    // The slots from position a to b - 1 (one side of the write position) that count as
    // written: the newer ones, from the first whose age is below `written`.
    const auto peakOf = [&](std::int32_t a, std::int32_t b) {
        const std::int32_t firstWritten = a >= writeIndex ? writeIndex + size - written : writeIndex - written;
        a = std::max(a, firstWritten);
        if (a >= b)
            return 0.0f;
        reads += b - a;
        return peakMagnitude(line + a, b - a);
    };
    // What the write's segment holds from before, from the write position on (the part
    // before it is `open`), then the other segments whole.
    float peak = peakOf(writeIndex, std::min((current + 1) * kSegment, size));
    for (int k = 1; k < count; ++k) {
        const std::int32_t start = read[k] * kSegment;
        peak = largerPeak(peak, peakOf(start, std::min(start + kSegment, size)));
    }
    return peak < level;
}

} // namespace radiruzadir::vadorudeda::vst3
