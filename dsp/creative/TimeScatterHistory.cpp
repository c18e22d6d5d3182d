#include "TimeScatterHistory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace radiruzadir::vadorudeda::vst3 {

void TimeScatterHistory::prepare(double sampleRate, std::int32_t slots)
{
    size = std::max(slots, kMinSize);
    for (std::vector<float>& row : rows)
        row.assign(static_cast<std::size_t>(size), 0.0f);
    constexpr double cutoffs[kRows] = {20000.0, 11800.0, 6500.0, 3400.0};
    for (int k = 0; k < kRows; ++k)
        coef[k] = static_cast<float>(
            1.0 - std::exp(-2.0 * std::numbers::pi * std::min(0.45 * sampleRate, cutoffs[k]) / sampleRate));
    clear();
}

void TimeScatterHistory::clear() noexcept
{
    std::fill(std::begin(state), std::end(state), 0.0f);
    writeIndex = 0;
    filled = 0;
}

void TimeScatterHistory::write(float x) noexcept
{
    if (size == 0)
        return;
    const auto w = static_cast<std::size_t>(writeIndex);
    rows[0][w] = x;
    state[0] += (x - state[0]) * coef[0];
    state[1] += (state[0] - state[1]) * coef[1];
    rows[1][w] = state[1];
    state[2] += (state[1] - state[2]) * coef[2];
    rows[2][w] = state[2];
    state[3] += (state[2] - state[3]) * coef[3];
    rows[3][w] = state[3];
    if (++writeIndex >= size)
        writeIndex = 0;
    if (filled < size)
        ++filled;
}

float TimeScatterHistory::read(double delay, std::int32_t row) const noexcept
{
    if (size < 8)
        return 0.0f;
    const double d = std::max(std::min(delay, static_cast<double>(size - 5)), 2.0);
    double p = static_cast<double>(writeIndex - 1) - d;
    if (p < 0.0)
        p += size;
    auto i = static_cast<std::int32_t>(p);
    const auto t = static_cast<float>(p - i);
    if (i >= size)   // p rounded up onto size
        i -= size;
    const std::int32_t im1 = i == 0 ? size - 1 : i - 1;
    const std::int32_t i1 = i + 1 >= size ? i + 1 - size : i + 1;
    const std::int32_t i2 = i + 2 >= size ? i + 2 - size : i + 2;
    const float* r = rows[std::clamp(row, 0, kRows - 1)].data();
    float ym1, y0, y1, y2;
    if (d + 2.0 <= static_cast<double>(filled)) {
        // The oldest of the four points lies less than d + 2 slots back: all written.
        ym1 = r[im1];
        y0 = r[i];
        y1 = r[i1];
        y2 = r[i2];
    } else {
        auto at = [&](std::int32_t j) {
            const std::int32_t age = j < writeIndex ? writeIndex - 1 - j : writeIndex + size - 1 - j;
            return age < filled ? r[j] : 0.0f;
        };
        ym1 = at(im1);
        y0 = at(i);
        y1 = at(i1);
        y2 = at(i2);
    }
    const float c3 = 1.5f * y0 - 0.5f * ym1 - 1.5f * y1 + 0.5f * y2;
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c1 = 0.5f * y1 - 0.5f * ym1;
    return ((c3 * t + c2) * t + c1) * t + y0;
}

}   // namespace radiruzadir::vadorudeda::vst3
