// A parameter value typed in plain units, as the reverb field's value boxes accept it.
// Plain C++ over the parameter table.
#pragma once

#include <cstdint>
#include <optional>

namespace radiruzadir::vadorudeda::vst3 {

// The normalized value of a typed entry for parameter `id`: a number (',' or '.' as the
// decimal separator, read the same whatever the process locale), optionally followed by
// blanks and the parameter's unit exactly as the parameter table spells it. The number
// is clamped to the parameter's range ("ER Points" rounded to a whole count). Nothing for
// an empty or null text, a text that does not start with a number, a value that is not
// finite, or anything else after the number.
std::optional<double> parseNumericEntry(const char* text, std::uint32_t id);

}   // namespace radiruzadir::vadorudeda::vst3
