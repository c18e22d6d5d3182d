// The messages between the edit controller and the processor: their IDs, and the
// analyzer reply's frame of little-endian floats.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace radiruzadir::vadorudeda::vst3 {

inline constexpr const char* kMsgScopeRequest = "Dovidar.Scope.Request";
inline constexpr const char* kMsgOutputMetersRequest = "Dovidar.OutputMeters.Request";
inline constexpr const char* kMsgOutputMetersFrame = "Dovidar.OutputMeters.Frame";
inline constexpr const char* kMsgAnalyzerRequest = "Dovidar.Analyzer.Request";
inline constexpr const char* kMsgAnalyzerFrame = "Dovidar.Analyzer.Frame";
inline constexpr const char* kMsgReverbRequest = "Dovidar.Reverb.Request";
inline constexpr const char* kMsgReverbLevels = "Dovidar.Reverb.Levels";
inline constexpr const char* kMsgOsConfigure = "Dovidar.OS.Configure";

// An analyzer request may name the parts of the analysis its view shows (the integer
// attribute "Show": kAnalyzerEnvelope, kAnalyzerSpectrum or both); a request without it
// asks for both. The parts not asked for are sent as zero.
inline constexpr const char* kAnalyzerShowAttribute = "Show";
inline constexpr std::int64_t kAnalyzerEnvelope = 1;
inline constexpr std::int64_t kAnalyzerSpectrum = 2;
inline constexpr std::int64_t kAnalyzerAllParts = kAnalyzerEnvelope | kAnalyzerSpectrum;

// The analyzer frame: the mid and the side RMS envelopes, the stereo, mid and side band
// levels, then the analysed window in ms, the top of the band range in Hz and the sample
// rate in Hz.
inline constexpr int kAnalyzerRmsValues = 128;
inline constexpr int kAnalyzerBands = 32;
inline constexpr int kFrameMidRms = 0;
inline constexpr int kFrameSideRms = kFrameMidRms + kAnalyzerRmsValues;
inline constexpr int kFrameStereoBands = kFrameSideRms + kAnalyzerRmsValues;
inline constexpr int kFrameMidBands = kFrameStereoBands + kAnalyzerBands;
inline constexpr int kFrameSideBands = kFrameMidBands + kAnalyzerBands;
inline constexpr int kFrameWindowMs = kFrameSideBands + kAnalyzerBands;
inline constexpr int kFrameBandTopHz = kFrameWindowMs + 1;
inline constexpr int kFrameSampleRate = kFrameBandTopHz + 1;
inline constexpr int kAnalyzerFrameFloats = kFrameSampleRate + 1;
static_assert(kAnalyzerFrameFloats == 355);
inline constexpr std::size_t kAnalyzerFrameBytes = 4 * kAnalyzerFrameFloats;

using AnalyzerFrame = std::array<float, kAnalyzerFrameFloats>;
using AnalyzerFrameBytes = std::array<unsigned char, kAnalyzerFrameBytes>;

inline void encodeAnalyzerFrame(const AnalyzerFrame& frame, AnalyzerFrameBytes& bytes) noexcept
{
    for (std::size_t i = 0; i < frame.size(); ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &frame[i], sizeof bits);
        for (std::size_t k = 0; k < 4; ++k)
            bytes[4 * i + k] = static_cast<unsigned char>((bits >> (8 * k)) & 0xFFu);
    }
}

// The frame of kAnalyzerFrameBytes bytes.
inline void decodeAnalyzerFrame(const unsigned char* bytes, AnalyzerFrame& frame) noexcept
{
    for (std::size_t i = 0; i < frame.size(); ++i) {
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 4; ++k)
            bits |= static_cast<std::uint32_t>(bytes[4 * i + k]) << (8 * k);
        std::memcpy(&frame[i], &bits, sizeof bits);
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
