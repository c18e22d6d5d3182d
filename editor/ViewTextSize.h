// How large the data views draw their texts. Plain C++: the views and the hosted editor
// tests share it.
#pragma once

namespace radiruzadir::vadorudeda::vst3 {

// Design pixels: 13 stay 9 pixels high where the editor opens (about 0.69 of its design).
inline constexpr double kViewTextSize = 13.0;
// The family of the views' texts: condensed, so that values and captions keep their room.
inline constexpr const char* kViewTextFamily = "DejaVu Sans Condensed";

}   // namespace radiruzadir::vadorudeda::vst3
