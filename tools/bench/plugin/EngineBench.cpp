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
#include "core/ParamIds.h"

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

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = kBenchRate;
constexpr int kBlock = kBenchBlock;

// Plain values that switch every stage of the core chain on.
const std::vector<std::pair<Vst::ParamID, double>> kAllStages = {
    // vocal compressor on the vocal bus
    {kComp2VocalOn, 1}, {kComp2SidechainEffect, 1}, {kComp2Mix, 100}, {kComp2Threshold, -30},
    // input EQ and cuts
    {kSourceEQToDirect, 1}, {kSourceMidEQ60Hz, 3}, {kSourceSideEQBand2, -2}, {kEQInLowCut, 80}, {kEQInHighCut, 16000},
    // transient, audio and 3D triggers
    {kTransientOn, 1}, {kAudioTriggerOn, 1}, {kSidechain3DTriggerOn, 1},
    // voices, whisper, ambience
    {kCloneDryWet, 30}, {kScatterDryWet, 30}, {kWhisperDryWet, 30}, {kAmbienceOn, 1}, {kAmbience, 50},
    // spatial rotation, motion
    {kSpatial3DRotation, 30}, {kTremoloDryWet, 50}, {kMotionPanDryWet, 50},
    // reverbs with their compressor
    {kReverbOn, 1}, {kFinishReverbOn, 1}, {kComp3ReverbABOn, 1},
    // post compressor, early, keyed
    {kPostCompOn, 1}, {kComp1MasterMixPostReverb, 0}, {kComp1ExternalSC, 1}, {kPostCompThreshold, -30},
    // self duck
    {kSelfDuckOn, 1}, {kSelfDuckAmount, 60},
    // saturation 4x, phase fine, align variation
    {kOSSat, 4}, {kPhaseFine, 0.3}, {kAlignVariationOn, 1},
    // wet-bus EQ
    {kWetBusLowCut, 80}, {kWetBusEQ250, 2}, {kPostEQSideGain1, 2},
    // creative rack
    {kForgeLayersOn, 1}, {kVoicesOn, 1},
};

// Plain values that switch the Forge layers on, pitched, with all three formant filters.
const std::vector<std::pair<Vst::ParamID, double>> kForgeLayers = {
    // three layers, pitched
    {kForgeLayersOn, 1}, {kForgeLayer1Pitch, 7}, {kForgeLayer2Pitch, -5}, {kForgeLayer3Pitch, 12},
    // formant shifter, throat, vowel
    {kLayersFormant, 5}, {kLayersFormantThroat, 50}, {kLayersFormantVowel, -50},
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
    {"baseline", {{kMotionOn, 0}}},
    // Switched on with their other settings at the defaults (no tremolo or pan; the
    // trigger following the dry signal at no gain).
    {"motion on", {{kMotionOn, 1}}},
    {"trigger on", {{kMotionOn, 0}, {kAudioTriggerOn, 1}}},
    {"motion+trigger on", {{kMotionOn, 1}, {kAudioTriggerOn, 1}}},
    // Everything of the two at work: tremolo, auto-pan with the pan variation and the
    // motion gain; the trigger in its costliest mode (RANDOM TRIGGER) gating by half,
    // keyed by the dry signal and the motion level, pushing the motion gain.
    {"motion full", {{kMotionOn, 1}, {kTremoloDryWet, 60}, {kMotionPanDryWet, 60}, {kPanVariationOn, 1},
                     {kMotionGain, 3}}},
    {"trigger full", {{kMotionOn, 0}, {kAudioTriggerOn, 1}, {kTriggerMode, 5}, {kEnvelopeAmount, 50},
                      {kTriggerDetectMotion, 1}}},
    {"motion+trigger full", {{kMotionOn, 1}, {kTremoloDryWet, 60}, {kMotionPanDryWet, 60}, {kPanVariationOn, 1},
                             {kMotionGain, 3}, {kAudioTriggerOn, 1}, {kTriggerMode, 5}, {kEnvelopeAmount, 50},
                             {kTriggerDetectMotion, 1}}},
    {"transient", {{kMotionOn, 0}, {kTransientOn, 1}, {kTransientDepth, 80}}},
    // Delay alignment of both outputs with its variation (default shape, then "Morph
    // Hold", which reads every waveform) and the automatic phase alignment; the
    // variation needs "Motion On".
    {"alignment", {{kMotionOn, 1}, {kDelayAlignmentL, 5}, {kDelayAlignmentR, 7}, {kAlignVariationOn, 1},
                   {kAutoPhaseAlign, 1}}},
    {"alignment morph", {{kMotionOn, 1}, {kDelayAlignmentL, 5}, {kDelayAlignmentR, 7}, {kAlignVariationOn, 1},
                         {kAlignVariationLfoShape, 20}, {kAlignVariationAlgorithm, 44}, {kAutoPhaseAlign, 1}}},
    // Each reverb at its default settings ("Reverb On", "Finish Reverb On").
    {"reverb A", {{kMotionOn, 0}, {kReverbOn, 1}}},
    {"reverb B", {{kMotionOn, 0}, {kFinishReverbOn, 1}}},
    // The voice stages, each alone against the baseline without the micro doublers (the
    // one voice stage on by default): the doublers' cost is "baseline" minus "no voices".
    {"no voices", {{kMotionOn, 0}, {kMicroOn, 0}}},
    {"clone", {{kMotionOn, 0}, {kMicroOn, 0}, {kCloneDryWet, 50}}},
    {"scatter", {{kMotionOn, 0}, {kMicroOn, 0}, {kScatterDryWet, 50}}},
    {"whisper", {{kMotionOn, 0}, {kMicroOn, 0}, {kWhisperDryWet, 50}}},
    {"whisper algorithm 10", {{kMotionOn, 0}, {kMicroOn, 0}, {kWhisperDryWet, 50}, {kWhisperAlgorithm, 10}}},
    {"ambience", {{kMotionOn, 0}, {kMicroOn, 0}, {kAmbience, 50}}},
    // Dead Space drift on the micro doublers (their times stretched, wandering).
    {"micro dead space", {{kMotionOn, 0}, {kDeadSpaceMode, 1}}},
    // Every voice stage at once, with cubic reads and with "Lo-CPU".
    {"all voices", {{kMotionOn, 0}, {kCloneDryWet, 50}, {kScatterDryWet, 50}, {kWhisperDryWet, 50}, {kAmbience, 50}}},
    {"all voices lo-cpu", {{kMotionOn, 0}, {kCloneDryWet, 50}, {kScatterDryWet, 50}, {kWhisperDryWet, 50},
                           {kAmbience, 50}, {kLoCpu, 1}}},
    // Each Time Sketcher engine at the heaviest the rack allows: type 1 with 36 grains at
    // full density, jitter and spread, pitched, over the long history of "Dead Space
    // Mode"; type 2 with its 12 voices (high quality) at full density, maximal feedback
    // and pitch modulation.
    {"time sketcher", {{kMotionOn, 0}, {kDozizOvadaOn, 1}, {kTimeSketcherOn, 1}, {kTimeSketcherGrainCount, 36},
                       {kTimeSketcherDensity, 100}, {kTimeSketcherDensityMod, 100}, {kTimeSketcherJitter, 100},
                       {kTimeSketcherSpread, 100}, {kTimeSketcherPitch, 12}, {kTimeSketcherPeriodMod, 100},
                       {kDeadSpaceMode, 1}, {kTimeSketcherMix, 100}, {kTimeSketcherLevel, 100}}},
    {"time scatter", {{kMotionOn, 0}, {kDozizOvadaOn, 1}, {kTimeScatterType2On, 1}, {kTimeSketcherGrainCount, 16},
                      {kTimeSketcherDensity, 100}, {kTimeSketcherJitter, 100}, {kTimeSketcherFeedback, 95},
                      {kTimeSketcherPitchShift, 24}, {kTimeSketcherPeriodMod, 100}, {kTimeSketcherMix, 100},
                      {kTimeSketcherLevel, 100}}},
    // The Voices synth tracking the input's pitch and playing its three voices: at the
    // defaults, and at its heaviest (the costliest waves with delays, both distortion
    // stages on their stateful curves, tone, phase, override, clipper, the 808 stage with
    // harmonics, ducking by the sidechains, phase guard, limiter, the vocal into the
    // distortion).
    {"voices", {{kMotionOn, 0}, {kVoicesOn, 1}}},
    {"voices heaviest",
     {{kMotionOn, 0}, {kVoicesOn, 1}, {kVoicesDistortionOn, 1}, {kVoicesDistortionType, 3},
      {kVoicesDistortionDrive, 18}, {kVoicesDistortionAmount, 100}, {kVoicesDistortionTwoStep, 100},
      {kVoicesDistortionIIType, 11}, {kVoicesDistortionIIDrive, 18}, {kVoicesDistortionIIAmount, 100},
      {kVoicesDistortionTone, 6}, {kVoicesDistortionPhase, 50}, {kVoicesDistortionOverride, 30}, {kVoicesClipperOn, 1},
      {kVoicesClipperDrive, 12}, {kVoices808BassOn, 1}, {kVoices808Harmonics, 100}, {kVoices808SubBoost, 12},
      {kVoices808BodyBoost, 9}, {kVoicesV117SidechainOn, 1}, {kVoicesV117SidechainDepth, 50}, {kVoicesV117LimiterOn, 1},
      {kVoicesV117LimiterCeiling, -3}, {kVocalToDistortion, 1}, {kDryInputDistortionSend, 50}, {kVoiceSynthFX, 70},
      {kVoicesSyncPhaseGuard, 100}, {kVoxVoice1Wave, 1}, {kVoxVoice2Wave, 10}, {kVoxVoice3Wave, 21},
      {kForgeVoice1Delay, 20}, {kForgeVoice2Delay, 40}, {kForgeVoice3Delay, 60}}},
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
void measureSilent(benchmark::State& state, const std::vector<std::pair<Vst::ParamID, double>>& values)
{
    const int factor = static_cast<int>(state.range(0));
    auto plugin = startedPlugin(factor, 0, values);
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

void EngineSilent(benchmark::State& state)
{
    measureSilent(state, {});
}

// The same with both reverbs on, their tails died away (cleared) before the measurement.
void EngineSilentReverbs(benchmark::State& state)
{
    measureSilent(state, {{kReverbOn, 1}, {kFinishReverbOn, 1}});
}

}   // namespace

BENCHMARK(EngineSilentReverbs)->ArgName("factor")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineSilent)->ArgName("factor")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Engine)
    ->ArgNames({"factor", "stages"})
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineStage)->ArgName("stage")->DenseRange(0, static_cast<int>(kStageRows.size()) - 1)->Unit(benchmark::kMicrosecond);
