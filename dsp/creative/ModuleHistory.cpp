#include "ModuleHistory.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

void ModuleHistory::prepare(double sampleRate, std::int32_t slots)
{
    size = std::max(slots, kMinSize);
    for (auto& row : rows)
        row.assign(static_cast<std::size_t>(size), 0.0f);
    static constexpr double kCutoffShare[3] = {0.32, 0.22, 0.12};
    for (int k = 0; k < 3; ++k) {
        const double cutoff = std::max(kCutoffShare[k] * sampleRate, 80.0);
        lowpassCoef[k] = static_cast<float>(1.0 - std::exp(-2.0 * M_PI * cutoff / sampleRate));
        lowpassState[k] = 0.0f;
    }
    writeIndex = 0;
}

void ModuleHistory::clear() noexcept
{
    for (auto& row : rows)
        std::fill(row.begin(), row.end(), 0.0f);
    for (float& state : lowpassState)
        state = 0.0f;
    writeIndex = 0;
}

void ModuleHistory::write(float x) noexcept
{
    if (size == 0)
        return;
    const auto i = static_cast<std::size_t>(writeIndex);
    rows[0][i] = x;
    for (int k = 0; k < 3; ++k) {
        lowpassState[k] += (x - lowpassState[k]) * lowpassCoef[k];
        rows[k + 1][i] = lowpassState[k];
    }
    if (++writeIndex >= size)
        writeIndex = 0;
}

bool ModuleHistory::locate(double delay, std::int32_t row, Position& position) const noexcept
{
    if (size < 5)
        return false;
    // NaN reads the nearest allowed slot, like any other position outside the range.
    const double d = std::isnan(delay) ? 2.0 : std::clamp(delay, 2.0, static_cast<double>(size - 3));
    double p = static_cast<double>(writeIndex) - d;
    if (p < 0.0)
        p += size;
    const double whole = std::floor(p);
    position.row = rows[std::clamp(row, 0, kRows - 1)].data();
    position.index = wrap(static_cast<std::int32_t>(whole));
    position.fraction = static_cast<float>(p - whole);
    return true;
}

float ModuleHistory::readLinear(double delay, std::int32_t row) const noexcept
{
    Position at;
    if (!locate(delay, row, at))
        return 0.0f;
    const float y0 = at.row[at.index];
    const float y1 = at.row[wrap(at.index + 1)];
    return y0 + (y1 - y0) * at.fraction;
}

float ModuleHistory::readCubic(double delay, std::int32_t row) const noexcept
{
    Position at;
    if (!locate(delay, row, at))
        return 0.0f;
    const float y0 = at.row[wrap(at.index - 1)];
    const float y1 = at.row[at.index];
    const float y2 = at.row[wrap(at.index + 1)];
    const float y3 = at.row[wrap(at.index + 2)];
    // The cubic polynomial through the four samples (Lagrange form).
    const float c1 = y2 - y0 * (1.0f / 3.0f) - 0.5f * y1 - y3 * (1.0f / 6.0f);
    const float c2 = 0.5f * (y0 + y2) - y1;
    const float c3 = (y3 - y0) * (1.0f / 6.0f) + 0.5f * (y1 - y2);
    const float t = at.fraction;
    return ((c3 * t + c2) * t + c1) * t + y1;
}

}   // namespace radiruzadir::vadorudeda::vst3
