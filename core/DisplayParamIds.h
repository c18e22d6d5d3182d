// IDs of the read-only display parameters: the controller registers them, the processor
// publishes some of them as output parameters, and the controller fills the others from
// the processor's replies. The views read them.
#pragma once

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

inline constexpr std::uint32_t kParamInputAudible = 300;
inline constexpr std::uint32_t kParamWetAudible = 301;
inline constexpr std::uint32_t kParamAlgorithmInfo = 304;
inline constexpr std::uint32_t kParamScopeCorrelation = 305;
inline constexpr std::uint32_t kParamScopeMotionPan = 306;
inline constexpr std::uint32_t kParamScopePanorama = 307;
inline constexpr std::uint32_t kParamScopeWidth = 308;
inline constexpr std::uint32_t kParamScopeDepth = 309;
inline constexpr std::uint32_t kParamScopeWetLevel = 310;
inline constexpr std::uint32_t kParamScopeBand = 311;   // 311..315: 120 Hz, 400 Hz, 1.2 kHz, 4 kHz, 10 kHz
inline constexpr std::uint32_t kParamScopeAir = 316;
inline constexpr std::uint32_t kParamTriggerEnvelope = 317;
inline constexpr std::uint32_t kParamSidechain3DActivity = 318;
inline constexpr std::uint32_t kParamOutputPeakL = 319;
inline constexpr std::uint32_t kParamOutputPeakR = 320;
inline constexpr std::uint32_t kParamOutputMidPeak = 321;
inline constexpr std::uint32_t kParamOutputSidePeak = 322;
inline constexpr std::uint32_t kParamOutputWave = 5000;       // 128 mid waveform values
inline constexpr std::uint32_t kParamOutputBand = 5128;       // 32 stereo band levels
inline constexpr std::uint32_t kParamOutputWindow = 5160;
inline constexpr std::uint32_t kParamOutputSpectrumTop = 5161;
inline constexpr std::uint32_t kParamOutputSideWave = 5200;   // 128 side waveform values
inline constexpr std::uint32_t kParamOutputMidBand = 5328;    // 32 mid band levels
inline constexpr std::uint32_t kParamOutputSideBand = 5360;   // 32 side band levels
inline constexpr std::uint32_t kParamAnalyzerSampleRate = 5392;
inline constexpr std::uint32_t kParamReverbHostTempo = 5393;
inline constexpr std::uint32_t kParamReverbAActivity = 5394;
inline constexpr std::uint32_t kParamReverbBActivity = 5395;
inline constexpr std::uint32_t kParamReverbActivityTick = 5396;
inline constexpr std::uint32_t kParamActiveGlobalOs = 6230;
inline constexpr std::uint32_t kParamActiveSaturationOs = 6231;
inline constexpr std::uint32_t kParamDryEnvelope = 6500;
inline constexpr std::uint32_t kParamTransientActivity = 6501;

}   // namespace radiruzadir::vadorudeda::vst3
