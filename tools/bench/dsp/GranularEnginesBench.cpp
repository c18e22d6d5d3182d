// Per-sample cost of the Cloud and Slice Repeat engines at their heaviest settings, at
// 48 kHz, as the rack calls them (one sample per call), with a voice-like stereo input.
// The counters "grains" and "voices" give how many grains or voices played on average.
//
// Cloud: every grain slot playing (grain count 48 at quality 2, or the 12 grains "Lo-CPU"
// allows at quality 0), all three layers pitched away from unity (cubic reads from the
// darker rows), the sine window raised to its power on every sample, feedback at its
// maximum and full diffusion.
// Slice Repeat: 12 voices (or the 8 of low quality) at all times, repeating 60 to 140 ms
// slices for seconds, the whole repeat gated open with soft fades, new positions, lengths
// and pitches on every repeat, pitched voices, feedback and drive at their maximum.

#include "BenchSupport.h"

#include "dsp/creative/CloudEngine.h"
#include "dsp/creative/SliceRepeatEngine.h"

#include <algorithm>
#include <memory>

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

namespace {

CloudParams heaviestCloud(bool lowCpu)
{
    CloudParams p;
    p.enabled = true;
    p.quality = lowCpu ? 0 : 2;
    p.grainCount = lowCpu ? 12 : 48;
    p.mix = 1.0f;
    p.historyMs = 8000.0f;
    p.regionStart = 0.0f;
    p.regionEnd = 1.0f;
    p.grainSizeMs = 650.0f;
    p.densityHz = 120.0f;
    p.pitchSemitones = 5.0f;
    p.random = 1.0f;
    p.positionJitter = 1.0f;
    p.sizeJitter = 1.0f;
    p.pitchJitterCents = 80.0f;
    p.windowSoftness = 1.0f;
    p.stereoWidth = 1.5f;
    p.feedback = 0.75f;
    p.feedbackDamping = 1.0f;
    p.diffusion = 1.0f;
    p.transientProtect = 1.0f;
    p.inputFollow = 1.0f;
    for (int k = 0; k < 3; ++k) {
        p.layers[k].level = 1.5f;
        p.layers[k].densityScale = 3.0f;
        p.layers[k].direction = static_cast<std::uint8_t>(k);
    }
    p.layers[1].pitchOffsetSemitones = 12.0f;
    p.layers[2].pitchOffsetSemitones = -12.0f;
    return p;
}

SliceRepeatParams heaviestSlice(bool lowQuality)
{
    SliceRepeatParams p;
    p.enabled = true;
    p.quality = lowQuality ? 0 : 1;
    p.maxVoices = lowQuality ? 8 : 16;
    p.density = 1.0f;
    p.mixMode = 2;
    p.mix = 1.0f;
    p.direction = 2;
    p.sliceMs = 60.0f;
    p.sizeMs = 140.0f;
    p.repeatCount = 64;
    p.repeatDecay = 1.0f;
    p.holdMs = 8000.0f;
    p.delayMs = 0.0f;
    p.timeMs = 4000.0f;
    p.regionEnd = 0.8f;   // away from the newest end, where voices fade out and end early
    p.scatter = 1.0f;
    p.gate = 1.0f;
    p.softInMs = 10.0f;
    p.softOutMs = 16.0f;
    p.pitchSemitones = 3.0f;
    p.pitchRandomSemitones = 12.0f;
    p.feedback = 0.82f;
    p.feedbackDrive = 1.0f;
    p.rateHz = 0.05f;
    return p;
}

}   // namespace

static void BM_CloudEngine(benchmark::State& state)
{
    // Arg: Lo-CPU caps (quality 0, 12 grains) or not (quality 2, 48 grains).
    FlushToZero ftz;
    Feed<CloudEngine> feed(8200.0f, heaviestCloud(state.range(0) != 0));
    for (int b = 0; b < 300; ++b)   // 3 s: the history holds enough for full-length grains
        feed.run();
    double grains = 0.0;
    for (auto _ : state) {
        feed.run();
        grains += feed.engine->activeGrains;
    }
    countSamples(state, kBlock);
    state.counters["grains"] = grains / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CloudEngine)->ArgName("lowcpu")->Arg(0)->Arg(1);

static void BM_SliceRepeatEngine(benchmark::State& state)
{
    // Arg: low quality (8 voices at most) or not (12).
    FlushToZero ftz;
    const bool low = state.range(0) != 0;
    SliceRepeatParams p = heaviestSlice(low);
    Feed<SliceRepeatEngine> feed(12500.0f, p);
    SliceRepeatEngine& slice = *feed.engine;
    for (int b = 0; b < 450; ++b)   // 4.5 s of history
        feed.run();
    // The clock starts no burst of its own; whenever voices have ended, a burst of just
    // the missing ones follows, so that the full number keeps playing.
    const int perBurst = low ? 6 : 12, target = low ? SliceRepeatEngine::kLowQualityVoices : 12;
    p.chance = 0.0f;
    slice.apply(p);
    double voices = 0.0;
    for (auto _ : state) {
        const int missing = target - slice.activeVoices();
        if (missing > 0) {
            state.PauseTiming();
            p.density = static_cast<float>(std::min(missing, perBurst) - 1) / static_cast<float>(perBurst - 1);
            slice.apply(p);
            slice.triggerSlice();
            state.ResumeTiming();
        }
        feed.run();
        voices += slice.activeVoices();
    }
    countSamples(state, kBlock);
    state.counters["voices"] = voices / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SliceRepeatEngine)->ArgName("lowquality")->Arg(0)->Arg(1);

static void BM_GranularSwitchOn(benchmark::State& state)
{
    // What switching both engines on costs the audio thread (the rack resets each on its
    // rising enable), with their histories sized for an engine rate of Arg Hz.
    const double rate = static_cast<double>(state.range(0));
    auto cloud = std::make_unique<CloudEngine>();
    auto slice = std::make_unique<SliceRepeatEngine>();
    cloud->prepare(rate, 8200.0f);
    slice->prepare(rate, 12500.0f);
    for (auto _ : state) {
        cloud->reset();
        slice->reset();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GranularSwitchOn)->ArgName("rate")->Arg(48000)->Arg(384000)->Unit(benchmark::kMicrosecond);
