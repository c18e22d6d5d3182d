#pragma once
// The level below which a reverb's tail counts as died away: once every line and filter
// of a reverb with silent input holds less than this (-150 dBFS) its tail is cleared to
// exact silence, a difference from letting it ring far under anything heard.

namespace radiruzadir::vadorudeda::vst3 {

inline constexpr float kTailFloor = 3.1623e-8f;

} // namespace radiruzadir::vadorudeda::vst3
