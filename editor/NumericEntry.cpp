/*
 * Parses a typed plain value. It turns a decimal comma into a point and skips leading blanks, then
 * reads the number with from_chars, so the locale plays no part. Only the table's unit may follow
 * the number. The result is clamped to the parameter's range and converted to a normalized value.
 */
#include "NumericEntry.h"

#include "../core/ParamConversion.h"
#include "../core/ParamIds.h"
#include "../core/ParamTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}   // namespace

std::optional<double> parseNumericEntry(const char* text, std::uint32_t id)
{
    std::string entry = text ? text : "";
    std::replace(entry.begin(), entry.end(), ',', '.');

    const char* p = entry.data();
    const char* const end = p + entry.size();
    while (p < end && isBlank(*p))
        ++p;
    // from_chars rejects a leading '+', so a single '+' is skipped; in "+-5" the '+' is kept and
    // the entry fails.
    if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-')
        ++p;
    double value = 0.0;
    const auto [after, error] = std::from_chars(p, end, value);
    if (error != std::errc() || after == p || !std::isfinite(value))
        return std::nullopt;

    const char* rest = after;
    while (rest < end && isBlank(*rest))
        ++rest;
    const ParamDesc& desc = findParamDesc(id);
    const std::string_view unit = desc.unit ? desc.unit : "";
    // Blanks alone after the number pass; the unit must match byte for byte, so any difference in
    // case or spacing fails.
    if (rest != end && std::string_view(rest, static_cast<std::size_t>(end - rest)) != unit)
        return std::nullopt;

    value = std::clamp(value, desc.minValue, desc.maxValue);
    if (id == kERPoints)
        value = std::round(value);
    return toNormalized(id, value);
}

}   // namespace radiruzadir::vadorudeda::vst3
