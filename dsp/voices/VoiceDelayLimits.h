#pragma once
// The longest delays the voices are asked for, and the line lengths that hold them. The
// chain limits every doubler and whisper time to kMaxVoiceDelayMs and every scatter time
// to kMaxScatterDelayMs once the 3D depth scale is applied; the voices then add their
// own modulation, and their lines are sized for the sum so that no voice ever reads a
// shorter delay than it computed.

namespace radiruzadir::vadorudeda::vst3 {

inline constexpr float kMaxVoiceDelayMs = 8000.0f;
inline constexpr float kMaxScatterDelayMs = 3000.0f;
// "Delay Drift" at its maximum: the depth of a voice's LFO on its delay.
inline constexpr float kMaxDelayDriftMs = 15.0f;
// A scatter voice multiplies its time by 1 + 0.35 x "Depth" and by its delay scale
// (1, 1.72 or 2.53) before adding its LFO.
inline constexpr float kMaxScatterDepthScale = 1.35f;
inline constexpr float kMaxScatterDelayScale = 2.53f;

// Doubler and whisper lines.
inline constexpr float kVoiceLineMs = 8200.0f;
// Scatter lines: about 10.26 s.
inline constexpr float kScatterLineMs =
    kMaxScatterDelayMs * kMaxScatterDepthScale * kMaxScatterDelayScale + kMaxDelayDriftMs + 1.0f;

static_assert(kVoiceLineMs >= kMaxVoiceDelayMs + kMaxDelayDriftMs);

} // namespace radiruzadir::vadorudeda::vst3
