// Shared set-up of the voice, whisper and ambience measurements: an engine whose wet
// bus carries only the stages a test switches on, heard without the dry signal and
// without anything after the voices that would reshape them.
#pragma once

#include "EngineFixture.h"
#include "core/ParamIds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace voicetest {

using namespace enginetest;
using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;

// The wet bus alone at unity gain, left and right kept apart ("True Dual L/R"), width,
// depth and motion neutral, no drift, and no stage on.
inline const Settings kIsolatedWetBus = {
    {kWetMix, 100},  {kWetOutput, 0}, {kDryMix, 0},     {kMonoSafe, 0},     {kPhaseGuard, 0},
    {kTrueDualLR, 1},  {kStereoWidth, 50}, {kDepth, 0},   {kMotionOn, 0},     {kMicroOn, 0},
    {kHumanize, 0},  {kDelayDrift, 0}, {kPitchDrift, 0}, {kMicroCloneLowCut, 20}, {kMicroCloneHighCut, 20000},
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
