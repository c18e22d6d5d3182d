// Parameters that come as numbered sets (EQ bands, layers, voices, the Easy macros) as
// arrays of their names, so that code walks a set by index instead of computing IDs.
#pragma once

#include "ParamIds.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace radiruzadir::vadorudeda::vst3 {

// The input EQ's six bands, 60 Hz to 7 kHz.
inline constexpr std::size_t kInputEQBands = 6;
using InputEQSet = std::array<ParamId, kInputEQBands>;
inline constexpr InputEQSet kInputEQCommonGains = {
    kInputEQMidSideCommon60Hz,   kInputEQMidSideCommon350Hz,  kInputEQMidSideCommon750Hz,
    kInputEQMidSideCommon1p5kHz, kInputEQMidSideCommon3p2kHz, kInputEQMidSideCommon7kHz};
inline constexpr InputEQSet kSourceMidEQGains = {kSourceMidEQ60Hz,   kSourceMidEQ350Hz,  kSourceMidEQ750Hz,
                                                 kSourceMidEQ1p5kHz, kSourceMidEQ3p2kHz, kSourceMidEQ7kHz};
inline constexpr InputEQSet kSourceSideEQGains = {kSourceSideEQBand1, kSourceSideEQBand2, kSourceSideEQBand3,
                                                  kSourceSideEQBand4, kSourceSideEQBand5, kSourceSideEQBand6};
inline constexpr InputEQSet kSourceMidEQFrequencies = {kSourceMidEQFrequency1, kSourceMidEQFrequency2,
                                                       kSourceMidEQFrequency3, kSourceMidEQFrequency4,
                                                       kSourceMidEQFrequency5, kSourceMidEQFrequency6};
inline constexpr InputEQSet kSourceSideEQFrequencies = {kSourceSideEQFrequency1, kSourceSideEQFrequency2,
                                                        kSourceSideEQFrequency3, kSourceSideEQFrequency4,
                                                        kSourceSideEQFrequency5, kSourceSideEQFrequency6};

// The four-band EQs, 250 Hz to 8 kHz: the wet bus (post EQ), the two reverbs and the
// micro / clone voices.
inline constexpr std::size_t kFourBandEQBands = 4;
using FourBandEQSet = std::array<ParamId, kFourBandEQBands>;
inline constexpr FourBandEQSet kWetBusEQGains = {kWetBusEQ250, kWetBusEQ1kHz, kWetBusEQ3p5kHz, kWetBusEQ8kHz};
inline constexpr FourBandEQSet kPostEQSideGains = {kPostEQSideGain1, kPostEQSideGain2, kPostEQSideGain3,
                                                   kPostEQSideGain4};
inline constexpr FourBandEQSet kPostEQMidFrequencies = {kPostEQMidFrequency1, kPostEQMidFrequency2,
                                                        kPostEQMidFrequency3, kPostEQMidFrequency4};
inline constexpr FourBandEQSet kPostEQSideFrequencies = {kPostEQSideFrequency1, kPostEQSideFrequency2,
                                                         kPostEQSideFrequency3, kPostEQSideFrequency4};
inline constexpr FourBandEQSet kReverbEQGains = {kReverbEQ250, kReverbEQ1k, kReverbEQ3p5k, kReverbEQ8k};
inline constexpr FourBandEQSet kReverbBEQGains = {kReverbBEQ250, kReverbBEQ1k, kReverbBEQ3p5k, kReverbBEQ8k};
inline constexpr FourBandEQSet kMicroCloneEQGains = {kMicroCloneEQ250, kMicroCloneEQ1kHz, kMicroCloneEQ3p5kHz,
                                                     kMicroCloneEQ8kHz};

// The three Forge layers.
struct ForgeLayerIds
{
    ParamId pitch;
    ParamId detune;
    ParamId lr;
    ParamId level;
    ParamId delay;
};

inline constexpr std::array<ForgeLayerIds, 3> kForgeLayers = {{
    {kForgeLayer1Pitch, kForgeLayer1Detune, kForgeLayer1LR, kForgeLayer1Level, kForgeLayer1Delay},
    {kForgeLayer2Pitch, kForgeLayer2Detune, kForgeLayer2LR, kForgeLayer2Level, kForgeLayer2Delay},
    {kForgeLayer3Pitch, kForgeLayer3Detune, kForgeLayer3LR, kForgeLayer3Level, kForgeLayer3Delay},
}};

// The three voices of the Voices synth.
struct ForgeVoiceIds
{
    ParamId pitch;
    ParamId detune;
    ParamId lr;
    ParamId delay;
    ParamId level;
    ParamId wave;
};

inline constexpr std::array<ForgeVoiceIds, 3> kForgeVoices = {{
    {kForgeVoice1Pitch, kForgeVoice1Detune, kForgeVoice1LR, kForgeVoice1Delay, kForgeVoice1Level, kVoxVoice1Wave},
    {kForgeVoice2Pitch, kForgeVoice2Detune, kForgeVoice2LR, kForgeVoice2Delay, kForgeVoice2Level, kVoxVoice2Wave},
    {kForgeVoice3Pitch, kForgeVoice3Detune, kForgeVoice3LR, kForgeVoice3Delay, kForgeVoice3Level, kVoxVoice3Wave},
}};

// The Cloud engine's three pitch layers.
struct CloudLayerIds
{
    ParamId pitch;
    ParamId level;
    ParamId direction;
};

inline constexpr std::array<CloudLayerIds, 3> kCloudLayers = {{
    {kCloudLayer1Pitch, kCloudLayer1Level, kCloudLayer1Direction},
    {kCloudLayer2Pitch, kCloudLayer2Level, kCloudLayer2Direction},
    {kCloudLayer3Pitch, kCloudLayer3Level, kCloudLayer3Direction},
}};

// The four spatial modules' switches, in the bit order of "Spatial remembered modules",
// which keeps them while "Spatial On" is off.
inline constexpr std::array<ParamId, 4> kSpatialModuleSwitches = {kMicroOn, kCloneOn, kScatterOn, kWhisperOn};
inline constexpr unsigned kAllSpatialModulesBits = (1u << kSpatialModuleSwitches.size()) - 1u;

// The five Easy macro knobs, in the order of the Easy layer's macro caches.
inline constexpr std::array<ParamId, 5> kEasyMacros = {kEasyMass, kEasySpace, kEasyMotion, kSpectralColor,
                                                       kEasyChaos};

// The position of an ID in a set, or -1 when it is not in it.
template <std::size_t N>
constexpr int indexIn(const std::array<ParamId, N>& set, std::uint32_t id) noexcept
{
    for (std::size_t i = 0; i < N; ++i)
        if (set[i] == id)
            return static_cast<int>(i);
    return -1;
}

// True when the ID is one of a set.
constexpr bool isIn(std::span<const ParamId> set, std::uint32_t id) noexcept
{
    return std::find(set.begin(), set.end(), id) != set.end();
}

}   // namespace radiruzadir::vadorudeda::vst3
