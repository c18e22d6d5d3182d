#pragma once
// One channel of the Time Scatter engine's recording. Row 0 holds the input; rows 1 to 3
// hold it through a cascade of one-pole low-passes (20000 Hz, then 11800, 6500 and 3400
// Hz, each limited to 0.45 of the rate): row 1 has passed two of them, row 2 three, row 3
// four. A read head playing faster than the recording picks a darker row and aliases
// less, without filtering per read.
//
// Reads take a delay in samples behind the newest sample (limited to 2 .. size - 5) in
// double precision, so that a long history keeps its sub-sample resolution, and
// interpolate with a Catmull-Rom spline. Clearing costs nothing: the history counts how
// many slots were written since, and older slots read as silence.

#include "dsp/SampleBuffer.h"

#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

struct TimeScatterHistory
{
    static constexpr std::int32_t kRows = 4;
    static constexpr std::int32_t kMinSize = 64;

    SampleBuffer data;         // the four rows, one after the other
    float state[kRows] = {};   // the four cascaded low-passes
    float coef[kRows] = {};
    std::int32_t writeIndex = 0;   // next slot written
    std::int32_t size = 0;         // slots per row, at least 64 once prepared
    std::int32_t filled = 0;       // slots written since the last clear, at most size

    // Allocates max(slots, 64) zeros per row. Message thread.
    void prepare(double sampleRate, std::int32_t slots);
    // Nothing counts as written any more; the filters restart from 0 and writing from slot 0.
    void clear() noexcept;
    // Stores x in row 0 and the filtered versions in rows 1 to 3; nothing before prepare.
    // Inline: the engine writes both channels every sample.
    void write(float x) noexcept
    {
        if (size == 0)
            return;
        record(x);
        if (++writeIndex >= size)
            writeIndex = 0;
        if (filled < size)
            ++filled;
    }
    // x into a and y into b: two histories prepared and cleared together, so that they
    // share one write position and count.
    static void writePair(TimeScatterHistory& a, TimeScatterHistory& b, float x, float y) noexcept
    {
        if (a.size == 0)
            return;
        a.record(x);
        b.record(y);
        const std::int32_t next = a.writeIndex + 1 < a.size ? a.writeIndex + 1 : 0;
        const std::int32_t count = a.filled < a.size ? a.filled + 1 : a.filled;
        a.writeIndex = b.writeIndex = next;
        a.filled = b.filled = count;
    }

private:
    // x and its filtered versions into the slot at the write position.
    void record(float x) noexcept
    {
        float* const slot = data.data() + writeIndex;
        const auto n = static_cast<std::size_t>(size);
        slot[0] = x;
        state[0] += (x - state[0]) * coef[0];
        state[1] += (state[0] - state[1]) * coef[1];
        slot[n] = state[1];
        state[2] += (state[1] - state[2]) * coef[2];
        slot[2 * n] = state[2];
        state[3] += (state[2] - state[3]) * coef[3];
        slot[3 * n] = state[3];
    }

public:
    // The sample `delay` slots behind the newest in row clamp(row, 0, 3); 0 for a history
    // of fewer than 8 slots and for slots not written since the last clear.
    float read(double delay, std::int32_t row) const noexcept;
    // read of `count` delays (each in its row 0..3) into out, eight at a time.
    void readMany(const double* delays, const std::int32_t* rows, float* out, std::int32_t count) const noexcept;
    // readMany of two histories written in step (the left and right channels), `count`
    // reads of each with the same rows; four reads of each that are left over after the
    // groups of eight are taken together as one group of eight.
    static void readManyPair(const TimeScatterHistory& left, const TimeScatterHistory& right,
                             const double* delaysL, const double* delaysR, const std::int32_t* rows, float* outL,
                             float* outR, std::int32_t count) noexcept;

    const float* row(std::int32_t r) const noexcept { return data.data() + static_cast<std::size_t>(r) * size; }
};

}   // namespace radiruzadir::vadorudeda::vst3
