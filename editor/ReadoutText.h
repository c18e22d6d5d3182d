// The values the editor shows under its knobs and in its panels, each with its unit and
// a precision that suits its size: "350 Hz", "1.50 kHz", "18.3 kHz", "-3.0 dB", "72 %",
// "12.0 ms", "1.20 s"; the EQ cuts "Off" at the end of their range where they switch off.
// Parameters with texts of their own (choices, tempo divisions, counts, the voice times
// and pitches of "Dead Space Mode") show those, as the host shows them. Plain C++, no SDK
// header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace radiruzadir::vadorudeda::vst3 {

// The readout of a normalized value of a parameter; `deadSpaceMode` is the state of
// "Dead Space Mode".
std::string readoutText(std::uint32_t id, double normalized, bool deadSpaceMode = false);
// A plain value in one of the table's units, as readoutText writes it.
std::string plainReadout(double plain, std::string_view unit);
// A frequency: Hz below 1 kHz, kHz from there; `trimmed` drops trailing zeros (axis
// marks: "60 Hz", "1.5 kHz", "7 kHz").
std::string frequencyReadout(double hz, bool trimmed = false);

}   // namespace radiruzadir::vadorudeda::vst3
