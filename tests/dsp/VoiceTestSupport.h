// Shared set-up of the voice, whisper and ambience measurements: an engine whose wet
// bus carries only the stages a test switches on, heard without the dry signal and
// without anything after the voices that would reshape them.
#pragma once

#include "EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace voicetest {

using namespace enginetest;

constexpr double kRate = 48000.0;

// IDs used by the voice, whisper and ambience tests.
enum : unsigned {
    kWetMix = 0,
    kWetOutput = 1,
    kMicroDryWet = 2,
    kCloneDryWet = 3,
    kScatterDryWet = 4,
    kWhisperDryWet = 5,
    kMicroDelayL = 6,
    kMicroDelayR = 7,
    kMicroPitchL = 8,
    kMicroPitchR = 9,
    kCloneDelayL = 12,
    kCloneDelayR = 13,
    kClonePitchL = 14,
    kClonePitchR = 15,
    kScatterDelayL = 16,
    kScatterDelayR = 17,
    kScatterPitchL = 18,
    kScatterPitchR = 19,
    kReflectionDecay = 20,
    kWhisperDelayL = 21,
    kWhisperDelayR = 22,
    kWhisperPitchL = 23,
    kWhisperPitchR = 24,
    kWhisperBreath = 25,
    kWhisperDuck = 26,
    kStereoWidth = 29,
    kHumanize = 30,
    kDelayDrift = 31,
    kPitchDrift = 32,
    kDepth = 35,
    kTrueDual = 36,
    kMonoSafe = 37,
    kPhaseGuard = 38,
    kStripLowCut = 46,
    kStripHighCut = 47,
    kLowLatency = 82,
    kRandomAmount = 92,
    kDeadSpace = 100,
    kDryMix = 189,
    kWhisperAlgorithm = 201,
    kAmbienceWidth = 227,
    kAmbienceDelay = 226,
    kAmbienceAmount = 228,
    kAmbienceDeep = 238,
    kMotionOn = 6019,
    kMicroOn = 6042,
    kCloneOn = 6043,
    kAmbienceDamping = 6048,
    kAmbienceCrossfeed = 6049,
    kAmbienceErBalance = 6050,
    kWhisperDecay = 6170,
    kWhisperRelease = 6171,
};

using Settings = std::vector<Setting>;

// The wet bus alone at unity gain, left and right kept apart ("True Dual L/R"), width,
// depth and motion neutral, no drift, and no stage on.
inline const Settings kIsolatedWetBus = {
    {kWetMix, 100},  {kWetOutput, 0}, {kDryMix, 0},     {kMonoSafe, 0},     {kPhaseGuard, 0},
    {kTrueDual, 1},  {kStereoWidth, 50}, {kDepth, 0},   {kMotionOn, 0},     {kMicroOn, 0},
    {kHumanize, 0},  {kDelayDrift, 0}, {kPitchDrift, 0}, {kStripLowCut, 20}, {kStripHighCut, 20000},
};

// kIsolatedWetBus, then `extra` (later entries win), at the given host tempo.
inline EngineParams isolated(const Settings& extra, float tempo = 120.0f)
{
    EngineParams p;
    for (const Settings* list : {&kIsolatedWetBus, &extra})
        for (const auto& [id, plain] : *list)
            radiruzadir::vadorudeda::vst3::applyParamValue(p, id, plain);
    p.hostTempo = tempo;
    return p;
}

inline std::size_t samplesOf(double ms) { return static_cast<std::size_t>(std::lround(ms * kRate / 1000.0)); }

// Index of the largest magnitude in [from, to).
inline std::size_t peakIndexIn(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    std::size_t best = from;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

// A unit impulse at each of the given samples, on both channels.
inline Stereo impulses(std::size_t n, std::initializer_list<std::size_t> at)
{
    Stereo s(n);
    for (std::size_t i : at)
        s.left[i] = s.right[i] = 1.0f;
    return s;
}

} // namespace voicetest
