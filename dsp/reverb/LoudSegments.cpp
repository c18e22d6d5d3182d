#include "dsp/reverb/LoudSegments.h"

#include "dsp/DelayLine.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

static_assert(LoudSegments::kSegment == 64, "wholeSegmentPeak reads eight vectors");

// peakMagnitude of a whole segment, its eight vectors folded in a tree.
[[gnu::always_inline]] inline float wholeSegmentPeak(const float* x)
{
    const __m256i magnitude = _mm256_set1_epi32(0x7fffffff);
    __m256i v[8];
    for (int k = 0; k < 8; ++k)
        v[k] = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 8 * k)), magnitude);
    for (int width = 4; width >= 1; width /= 2)
        for (int k = 0; k < width; ++k)
            v[k] = _mm256_max_epu32(v[k], v[k + width]);
    __m128i m = _mm_max_epu32(_mm256_castsi256_si128(v[0]), _mm256_extracti128_si256(v[0], 1));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    return std::bit_cast<float>(_mm_cvtsi128_si32(m));
}

}   // namespace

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
        const bool whole = from == segment * kSegment && stop - from == kSegment;
        open = largerPeak(open, whole ? wholeSegmentPeak(line + from) : peakMagnitude(line + from, stop - from));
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
