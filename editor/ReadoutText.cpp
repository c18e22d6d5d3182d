/*
 * Turns parameter values into readout strings. readoutText prefers a parameter's own display text;
 * failing that, it converts to the plain value, shows the EQ cut ends as "Off" and passes
 * everything else to plainReadout, which picks a format by the unit string from the parameter
 * table. Precision falls as magnitude grows. Each threshold sits where rounding would add a digit,
 * so 99.96 Hz shows "100 Hz" rather than "100.0 Hz".
 */
#include "ReadoutText.h"

#include "../controller/ParamDisplayText.h"
#include "../core/ParamConversion.h"
#include "../core/ParamIds.h"
#include "../core/ParamTable.h"

#include <cmath>
#include <cstdio>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Where the EQ cuts are off: a low cut at 0 Hz, a high cut at the top of its range.
constexpr double kLowCutOffHz = 0.001;
constexpr double kHighCutOffHz = 29999.9;

std::string formatted(const char* format, double value)
{
    // Output longer than the buffer is cut off by snprintf.
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A value rounded to the decimals shown, so that "-0.0" never shows.
double shown(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    // Rounding -0.04 to one decimal gives -0.0, which compares equal to 0.0; returning the literal
    // 0.0 drops the sign.
    return rounded == 0.0 ? 0.0 : rounded;
}

std::string withoutTrailingZeros(std::string number)
{
    // A string without a point, such as "350", is left as it is; "1.50" becomes "1.5" and "7.00"
    // becomes "7".
    if (number.find('.') == std::string::npos)
        return number;
    while (number.back() == '0')
        number.pop_back();
    if (number.back() == '.')
        number.pop_back();
    return number;
}

std::string signedDecimal(double value, int decimals, const char* unit)
{
    const double v = shown(value, decimals);
    char format[16];
    // The format is built first: 1 decimal and "dB" give "%+.1f dB", so 3.04 shows "+3.0 dB". A
    // zero gets no sign and shows "0.0 dB".
    std::snprintf(format, sizeof format, v == 0.0 ? "%%.%df %s" : "%%+.%df %s", decimals, unit);
    char text[48];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}   // namespace

std::string frequencyReadout(double hz, bool trimmed)
{
    const double magnitude = std::fabs(hz);
    std::string number;
    const char* unit = " Hz";
    // At 999.5 Hz and above, the Hz text would round to "1000", so kHz is used: 999.6 shows "1.00
    // kHz", and from 9.995 kHz one decimal is kept ("10.0 kHz").
    if (magnitude >= 999.5) {
        const double khz = hz / 1000.0;
        number = formatted(std::fabs(khz) >= 9.995 ? "%.1f" : "%.2f", khz);
        unit = " kHz";
    } else {
        const int decimals = magnitude >= 99.5 ? 0 : magnitude >= 9.995 ? 1 : 2;
        number = formatted(decimals == 0 ? "%.0f" : decimals == 1 ? "%.1f" : "%.2f", shown(hz, decimals));
    }
    return (trimmed ? withoutTrailingZeros(number) : number) + unit;
}

std::string plainReadout(double plain, std::string_view unit)
{
    const double magnitude = std::fabs(plain);
    if (unit == "Hz")
        return frequencyReadout(plain);
    if (unit == "dB")
        return signedDecimal(plain, 1, "dB");
    if (unit == "%")
        return formatted(magnitude >= 9.95 ? "%.0f %%" : "%.1f %%", shown(plain, magnitude >= 9.95 ? 0 : 1));
    if (unit == "ms" || unit == "ms/sync") {
        // A time of a second or more is shown in seconds: 1500 ms gives "1.50 s".
        if (magnitude >= 999.5)
            return formatted("%.2f s", plain / 1000.0);
        return formatted(magnitude >= 9.995 ? "%.1f ms" : "%.2f ms", plain);
    }
    if (unit == "s")
        return formatted(magnitude >= 9.995 ? "%.1f s" : "%.2f s", plain);
    if (unit == "cent")
        return signedDecimal(plain, magnitude >= 9.95 ? 0 : 1, "ct");
    if (unit == "st")
        return signedDecimal(plain, 1, "st");
    if (unit == "deg")
        return signedDecimal(plain, 1, "\xC2\xB0");
    if (unit == "x")
        return formatted("%.2f x", plain);
    // Counts and other plain numbers.
    if (plain == std::round(plain))
        return formatted("%.0f", plain);
    return formatted("%.2f", plain);
}

std::string readoutText(std::uint32_t id, double normalized, bool deadSpaceMode)
{
    // A parameter's own text comes first, so the cut checks below never see those parameters.
    if (auto own = paramValueText(id, normalized, deadSpaceMode))
        return *own;
    const ParamDesc& desc = findParamDesc(id);
    const double plain = toPlain(id, normalized);
    // The EQ cuts that switch off at an end of their range (as their curve views show).
    const bool lowCutOff = (id == kEQInLowCut || id == kWetBusLowCut) && plain <= kLowCutOffHz;
    const bool highCutOff = (id == kEQInHighCut || id == kWetBusHighCut) && plain >= kHighCutOffHz;
    if (lowCutOff || highCutOff)
        return "Off";
    return plainReadout(plain, desc.unit);
}

}   // namespace radiruzadir::vadorudeda::vst3
