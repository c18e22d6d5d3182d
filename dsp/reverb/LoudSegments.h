#pragma once
// Whether every slot of a ring buffer that counts as written holds less than a fixed
// level, answered from a few numbers instead of a read of the whole buffer. The buffer is
// cut into segments of kSegment slots; as the write moves through a segment the peak of
// what it puts there is kept, and when the write leaves the segment the segment is marked
// loud or quiet, with a count of the loud ones. A look then needs the count, the peak of
// what the write put into its segment and a read of what that segment still holds from
// before, with the segments that slots written ahead of the write position reach into:
// at most three segments.
//
// The owner hands over what was written (takeWrites) at least once every `size` writes,
// and forgets everything when the buffer's contents stop counting (a clear, an
// invalidation, zeroLazily).

#include "dsp/SampleBuffer.h"

#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

struct LoudSegments
{
    static constexpr std::int32_t kSegment = 64;

    std::int32_t size = 0;            // slots of the buffer
    std::int32_t loudCount = 0;       // segments marked loud
    std::int32_t seen = 0;            // the write position up to which writes were taken in
    float open = 0.0f;                // the peak of what the write put into its segment since it came in
    float level = 0.0f;               // a segment holding this or more (or a non-finite value) is loud
    std::vector<std::uint8_t, ZeroPageAllocator<std::uint8_t>> loud;   // per segment: 1 = loud

    // Sized for a buffer of lineSize slots, everything quiet (allocates).
    void prepare(std::int32_t lineSize, float loudLevel);
    // Nothing written counts any more; the write is at writeIndex.
    void forget(std::int32_t writeIndex) noexcept;
    // Takes in the slots written from the last call's write position up to writeIndex
    // (fewer than `size` of them). Returns the slots it read.
    std::int32_t takeWrites(const float* line, std::int32_t writeIndex) noexcept;
    // Whether every slot among the `written` most recent ones (the write at writeIndex)
    // holds less than the level, as the buffer holds them, where the `ahead` slots from
    // the write position on may have been written since the last takeWrites (written
    // ahead of their time). After takeWrites up to writeIndex. Adds the slots and marks
    // it read to `reads`.
    bool quiet(const float* line, std::int32_t writeIndex, std::int32_t written, std::int32_t ahead,
               std::int64_t& reads) const noexcept;

private:
    void mark(std::int32_t segment, bool isLoud) noexcept;
};

} // namespace radiruzadir::vadorudeda::vst3
