// The whole engine inside the built plug-in, per global oversampling factor: at the
// default settings, and with every stage of the engine's core chain switched on (vocal
// compressor on the vocal sidechain, input cuts and EQ, the 3D trigger, the spatial
// stage with rotation, position, width and depth, the post compressor keyed by its
// sidechain, Reverb A's return compressor, self-duck, oversampled wet-bus saturation,
// phase alignment, wet-bus EQ and the side limiter, the voices, whisper and ambience,
// both reverbs and the creative rack), with the rack's three Forge layers and formant filters
// on (the rest at the defaults), and with everything on at once: every stage of the all-on
// row plus the rack's four time engines (Cloud, Slice Repeat, Time Sketcher and Time
// Scatter) at their defaults. Reported as processing time per host sample ("per_sample"),
// as processing time per second of audio at 48 kHz ("realtime": 4.3ms there is 0.43 % of
// real time) and per 512-sample block ("per_block": a block lasts 10.67 ms at 48 kHz).
// Arguments: factor, stages (0 default, 1 all on, 2 the Forge layers and formant filters,
// 3 everything on).
//
// EngineStage runs one stage alone at 1x against a baseline of the default settings with
// "Motion On" off; a stage's cost is its row minus the baseline.
#include "BenchPlugin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = kBenchRate;
constexpr int kBlock = kBenchBlock;

// Plain values that switch every stage of the core chain on.
const std::vector<std::pair<Vst::ParamID, double>> kAllStages = {
    {6155, 1},  {6156, 1},  {6162, 100}, {6158, -30},   // vocal compressor on the vocal bus
    {39, 1},    {40, 3},    {6001, -2},  {6118, 80},  {6119, 16000},   // input EQ and cuts
    {134, 1},   {351, 1},   {372, 1},                   // transient, audio and 3D triggers
    {3, 30},    {4, 30},    {5, 30},     {6021, 1},   {228, 50},   // voices, whisper, ambience
    {6044, 30}, {70, 50},   {74, 50},                   // spatial rotation, motion
    {114, 1},   {190, 1},   {362, 1},                   // reverbs with their compressor
    {157, 1},   {6154, 0},  {163, 1},    {159, -30},    // post compressor, early, keyed
    {368, 1},   {369, 60},                              // self duck
    {84, 4},    {98, 0.3},  {264, 1},                   // saturation 4x, phase fine, align variation
    {52, 80},   {54, 2},    {6104, 2},                  // wet-bus EQ
    {83, 1},    {204, 1},                               // creative rack
};

// Plain values that switch the Forge layers on, pitched, with all three formant filters.
const std::vector<std::pair<Vst::ParamID, double>> kForgeLayers = {
    {83, 1},   {164, 7},  {168, -5}, {172, 12},   // three layers, pitched
    {6172, 5}, {6179, 50}, {6180, -50},           // formant shifter, throat, vowel
};

// Switched on with the all-on row's stages for everything on: the rack's four time
// engines, each at its defaults.
const std::vector<std::pair<Vst::ParamID, double>> kTimeEngines = {
    {model::kDozizOvadaOn, 1}, {model::kCloudEngineOn, 1}, {model::kSliceRepeatOn, 1},
    {model::kTimeSketcherOn, 1}, {model::kTimeScatterType2On, 1},
};

// Untimed processing before the everything-on row is measured.
constexpr double kTimeEnginesWarmUpSeconds = 4.0;

std::vector<std::pair<Vst::ParamID, double>> everythingOn()
{
    auto values = kAllStages;
    values.insert(values.end(), kTimeEngines.begin(), kTimeEngines.end());
    return values;
}

// Processes two seconds of input in a loop, one block per iteration, with all three
// sidechains playing; the first `warmUpSeconds` of it untimed.
void runBlocks(benchmark::State& state, HostedPlugin& plugin, double warmUpSeconds = 0.0)
{
    const int length = 2 * static_cast<int>(kRate) / kBlock * kBlock;
    std::vector<float> inL(length), inR(length), side(length), outL(kBlock), outR(kBlock);
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i);
        inL[i] = static_cast<float>(0.5 * std::sin(0.031 * t) * (0.6 + 0.4 * std::sin(0.0003 * t)));
        inR[i] = static_cast<float>(0.5 * std::sin(0.017 * t));
        side[i] = static_cast<float>(0.3 * std::sin(0.05 * t) * (std::sin(0.0002 * t) > 0 ? 1.0 : 0.1));
    }
    ProcessRunner runner(plugin, kBlock);
    int position = 0;
    auto block = [&] {
        for (int s = 1; s <= 3; ++s)
            runner.setSidechain(s, side.data() + position, side.data() + position);
        runner.process(inL.data() + position, inR.data() + position, outL.data(), outR.data(), kBlock);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
        position = (position + kBlock) % length;
    };
    for (int b = static_cast<int>(warmUpSeconds * kRate) / kBlock; b > 0; --b)
        block();
    for (auto _ : state)
        block();
    const double samples = static_cast<double>(state.iterations()) * kBlock;
    const auto kPerUnit = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["per_sample"] = perSampleCounter(state);
    state.counters["realtime"] = benchmark::Counter(samples / kRate, kPerUnit);
    state.counters["per_block"] = benchmark::Counter(static_cast<double>(state.iterations()), kPerUnit);
    plugin.activate(false);
}

void Engine(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const int stages = static_cast<int>(state.range(1));
    const bool allStages = stages == 1 || stages == 3;
    const auto values = stages == 1   ? kAllStages
                        : stages == 2 ? kForgeLayers
                        : stages == 3 ? everythingOn()
                                      : decltype(kAllStages){};
    auto plugin = startedPlugin(factor, 3, values);
    if (!plugin) {
        state.SkipWithError("cannot start the plug-in");
        return;
    }
    const unsigned latency = (factor > 1 ? 128u : 0u) + (allStages ? (64u + factor - 1) / factor : 0u);
    if (plugin->processor()->getLatencySamples() != latency) {
        state.SkipWithError("the oversampling factors did not take effect");
        return;
    }
    // The time engines play at their steady cost once their histories hold what they
    // read and their voices have started.
    runBlocks(state, *plugin, stages == 3 ? kTimeEnginesWarmUpSeconds : 0.0);
}

// One stage on at a time, at 1x.
struct StageRow
{
    const char* name;
    std::vector<std::pair<Vst::ParamID, double>> values;
};
const std::vector<StageRow> kStageRows = {
    {"baseline", {{6019, 0}}},
    // Switched on with their other settings at the defaults (no tremolo or pan; the
    // trigger following the dry signal at no gain).
    {"motion on", {{6019, 1}}},
    {"trigger on", {{6019, 0}, {351, 1}}},
    {"motion+trigger on", {{6019, 1}, {351, 1}}},
    // Everything of the two at work: tremolo, auto-pan with the pan variation and the
    // motion gain; the trigger in its costliest mode (RANDOM TRIGGER) gating by half,
    // keyed by the dry signal and the motion level, pushing the motion gain.
    {"motion full", {{6019, 1}, {70, 60}, {74, 60}, {260, 1}, {259, 3}}},
    {"trigger full", {{6019, 0}, {351, 1}, {353, 5}, {361, 50}, {6026, 1}}},
    {"motion+trigger full", {{6019, 1}, {70, 60}, {74, 60}, {260, 1}, {259, 3}, {351, 1}, {353, 5}, {361, 50}, {6026, 1}}},
    {"transient", {{6019, 0}, {134, 1}, {391, 80}}},
    // Delay alignment of both outputs with its variation (default shape, then "Morph
    // Hold", which reads every waveform) and the automatic phase alignment; the
    // variation needs "Motion On".
    {"alignment", {{6019, 1}, {80, 5}, {81, 7}, {264, 1}, {97, 1}}},
    {"alignment morph", {{6019, 1}, {80, 5}, {81, 7}, {264, 1}, {265, 20}, {266, 44}, {97, 1}}},
    // Each reverb at its default settings ("Reverb On", "Finish Reverb On").
    {"reverb A", {{6019, 0}, {114, 1}}},
    {"reverb B", {{6019, 0}, {190, 1}}},
    // The voice stages, each alone against the baseline without the micro doublers (the
    // one voice stage on by default): the doublers' cost is "baseline" minus "no voices".
    {"no voices", {{6019, 0}, {6042, 0}}},
    {"clone", {{6019, 0}, {6042, 0}, {3, 50}}},
    {"scatter", {{6019, 0}, {6042, 0}, {4, 50}}},
    {"whisper", {{6019, 0}, {6042, 0}, {5, 50}}},
    {"whisper algorithm 10", {{6019, 0}, {6042, 0}, {5, 50}, {201, 10}}},
    {"ambience", {{6019, 0}, {6042, 0}, {228, 50}}},
    // Dead Space drift on the micro doublers (their times stretched, wandering).
    {"micro dead space", {{6019, 0}, {100, 1}}},
    // Every voice stage at once, with cubic reads and with "Lo-CPU".
    {"all voices", {{6019, 0}, {3, 50}, {4, 50}, {5, 50}, {228, 50}}},
    {"all voices lo-cpu", {{6019, 0}, {3, 50}, {4, 50}, {5, 50}, {228, 50}, {6117, 1}}},
    // Each Time Sketcher engine at the heaviest the rack allows: type 1 with 36 grains at
    // full density, jitter and spread, pitched, over the long history of "Dead Space
    // Mode"; type 2 with its 12 voices (high quality) at full density, maximal feedback
    // and pitch modulation.
    {"time sketcher", {{6019, 0}, {400, 1}, {255, 1}, {437, 36}, {423, 100}, {258, 100}, {431, 100}, {430, 100},
                       {424, 12}, {257, 100}, {100, 1}, {436, 100}, {428, 100}}},
    {"time scatter", {{6019, 0}, {400, 1}, {6092, 1}, {437, 16}, {423, 100}, {431, 100}, {435, 95}, {200, 24},
                      {257, 100}, {436, 100}, {428, 100}}},
    // The Voices synth tracking the input's pitch and playing its three voices: at the
    // defaults, and at its heaviest (the costliest waves with delays, both distortion
    // stages on their stateful curves, tone, phase, override, clipper, the 808 stage with
    // harmonics, ducking by the sidechains, phase guard, limiter, the vocal into the
    // distortion).
    {"voices", {{6019, 0}, {204, 1}}},
    {"voices heaviest",
     {{6019, 0},  {204, 1},   {6071, 1},  {6063, 3},   {6061, 18},  {6062, 100}, {6128, 100}, {6129, 11},
      {6130, 18}, {6131, 100}, {6132, 6},  {6133, 50},  {6134, 30},  {6149, 1},   {6150, 12},  {6072, 1},
      {6067, 100}, {6065, 12}, {6066, 9},  {6166, 1},   {6167, 50},  {6168, 1},   {6169, -3},  {6147, 1},
      {6148, 50}, {6139, 70},  {6089, 100}, {6052, 1},  {6053, 10},  {6054, 21},  {212, 20},   {217, 40},
      {222, 60}}},
};

void EngineStage(benchmark::State& state)
{
    const StageRow& row = kStageRows[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(row.name);
    auto plugin = startedPlugin(1, 3, row.values);
    if (!plugin) {
        state.SkipWithError("cannot start the plug-in");
        return;
    }
    runBlocks(state, *plugin);
}

// An idle instance at its defaults: silent input, first for longer than the plug-in
// waits before it skips silence, then measured. Against Engine/factor:F/stages:0, the
// cost of an instance on a silent or stopped track.
void EngineSilent(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    auto plugin = startedPlugin(factor);
    if (!plugin) {
        state.SkipWithError("cannot start the plug-in");
        return;
    }
    std::vector<float> silence(kBlock, 0.0f), outL(kBlock), outR(kBlock);
    ProcessRunner runner(*plugin, kBlock);
    const int warmBlocks = static_cast<int>(12.0 * kRate) / kBlock;
    for (int b = 0; b < warmBlocks; ++b)
        runner.process(silence.data(), silence.data(), outL.data(), outR.data(), kBlock);
    if (runner.data().outputs[0].silenceFlags != 3) {
        state.SkipWithError("the plug-in did not skip the silence");
        return;
    }
    for (auto _ : state) {
        runner.process(silence.data(), silence.data(), outL.data(), outR.data(), kBlock);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] = perSampleCounter(state);
    plugin->activate(false);
}

}   // namespace

BENCHMARK(EngineSilent)->ArgName("factor")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Engine)
    ->ArgNames({"factor", "stages"})
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineStage)->ArgName("stage")->DenseRange(0, static_cast<int>(kStageRows.size()) - 1)->Unit(benchmark::kMicrosecond);
