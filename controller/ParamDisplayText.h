// The texts the host and the editor's stock controls show for parameter values, in both
// directions: value to text, and a typed text back to a value. Plain C++ (UTF-8 texts),
// no SDK header; the controller widens the texts to UTF-16.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace radiruzadir::vadorudeda::vst3 {

// The program's own text for a normalized value of a parameter, or nothing when the
// parameter shows the default text of its parameter object. `deadSpaceMode` is the
// current state of "Dead Space Mode". A non-finite value reads as 0, values outside
// 0..1 are clamped.
std::optional<std::string> paramValueText(std::uint32_t id, double normalized, bool deadSpaceMode);

// The normalized value of a typed text. Accepts the texts paramValueText produces (case
// and surrounding spaces do not matter), the bare names of choices, and numbers in the
// parameter's plain units (with or without the unit the text shows).
struct ParsedText
{
    enum Outcome
    {
        DefaultText,   // the parameter uses the default text: its parameter object parses
        Refused,       // the parameter has its own texts and this is none of them
        Parsed,        // `normalized` holds the value (0..1)
    } outcome;
    double normalized;
};
ParsedText paramValueFromText(std::uint32_t id, std::string_view text, bool deadSpaceMode);

}   // namespace radiruzadir::vadorudeda::vst3
