#pragma once
// One channel of a creative module's long recording, read back at fractional positions.
// Row 0 holds the input itself; rows 1 to 3 hold the input through three parallel
// one-pole low-passes (cut-offs at 32 %, 22 % and 12 % of the rate, never below 80 Hz),
// so that a read playing faster than the recording can pick a darker row and alias less.
//
// Positions are given as a delay in samples behind the write position (1 would be the
// newest sample; reads are limited to 2 .. size - 3). They are taken in double precision
// so that a long history keeps its sub-sample resolution, and every index is wrapped.

#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

struct ModuleHistory
{
    static constexpr std::int32_t kRows = 4;
    static constexpr std::int32_t kMinSize = 64;

    std::vector<float> rows[kRows];
    float lowpassState[3] = {};
    float lowpassCoef[3] = {};
    std::int32_t writeIndex = 0;   // next slot to be written
    std::int32_t size = 0;         // slots per row; 0 before prepare

    // Allocates max(slots, 64) zeros per row. Message thread.
    void prepare(double sampleRate, std::int32_t slots);
    // Zeroes the rows and the low-pass states; writing restarts at slot 0.
    void clear() noexcept;
    // Stores one sample in every row; nothing before prepare.
    void write(float x) noexcept;
    // The sample `delay` slots behind the write position in row clamp(row, 0, 3); 0 while
    // the history holds fewer than 5 slots.
    float readLinear(double delay, std::int32_t row) const noexcept;
    // The same read through the cubic polynomial that passes through the four
    // neighbouring samples.
    float readCubic(double delay, std::int32_t row) const noexcept;

private:
    struct Position
    {
        const float* row;
        std::int32_t index;   // 0..size-1
        float fraction;       // 0..1
    };
    bool locate(double delay, std::int32_t row, Position& position) const noexcept;
    std::int32_t wrap(std::int32_t index) const noexcept
    {
        return index < 0 ? index + size : (index >= size ? index - size : index);
    }
};

}   // namespace radiruzadir::vadorudeda::vst3
