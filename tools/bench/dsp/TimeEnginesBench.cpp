// Per-sample cost of the two Time Sketcher engines at their heaviest settings, at 48 kHz,
// as the rack calls them (one sample per call), with a voice-like stereo input, after
// their histories have filled. The counters "grains" and "voices" give how many played.
//
// Time Sketcher (type 1): all 36 grains (or the 8 "Lo-CPU" allows) at full density, full
// randomness, scatter and spread, their read points sweeping both ways at up to about
// seven times real time, pitch-shifted by 6 to 18 semitones, pulsed and following the
// input; grains of 90 ms (the default size) or 6000 ms (reads spread over seconds of
// history), over the long history of "Dead Space Mode".
// Time Scatter (type 2): 16 voices (12 at the rack's high quality, 6 at low quality),
// sounding all the time, every modulation at its deepest (speed, pitch, wobble, flutter,
// read offset), random transpositions, feedback at its maximum, heads bouncing at the
// edges of the whole 16 s window.

#include "BenchSupport.h"

#include "dsp/creative/TimeScatterEngine.h"
#include "dsp/creative/TimeSketcherEngine.h"

#include <cmath>
#include <memory>

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

namespace {

constexpr int kWarmUpBlocks = 1300;   // 13 s: longer than either history

// The Time Sketcher driven as the rack drives it at its heaviest: the period oscillator
// (2.4 Hz) sweeps the direction from fully backwards to fully forwards (read heads
// moving up to about seven times faster than the recording, either way) and moves the
// position, pulse and pitch with it; the density stays at its maximum.
struct SketcherRun
{
    std::unique_ptr<TimeSketcherEngine> engine = std::make_unique<TimeSketcherEngine>();
    float sizeMs;
    int grainCount;
    float periodPhase = 0.0f;

    SketcherRun(float size, int count) : sizeMs(size), grainCount(count) { engine->prepare(kRate, 12000.0f); }

    float sample(float l, float r)
    {
        periodPhase += 2.4f / static_cast<float>(kRate);
        if (periodPhase >= 1.0f)
            periodPhase -= 1.0f;
        const float lfo = std::sin(6.2831853f * periodPhase);
        float outL, outR;
        engine->process(l, r, sizeMs, 1.0f, 0.05f * sizeMs, 0.35f, 0.8f, 0.45f + 0.15f * lfo, 1.0f,
                        1.0f, 12.0f + 6.0f * lfo, lfo, 1.0f, 0.5f, 0.3f, 0.68f, 0.15f + 0.55f * std::fabs(lfo),
                        2.4f, 0.5f, grainCount, false, false, true, &outL, &outR);
        return outL + outR;
    }
};

TimeScatterParams heaviestScatter(std::uint8_t quality)
{
    TimeScatterParams q;
    q.enabled = 1;
    q.quality = quality;
    q.speedMode = 2;
    q.direction = 2;
    q.maxVoices = 16;
    q.density = 1.0f;
    q.mix = 1.0f;
    q.level = 1.5f;
    q.windowMs = 16500.0f;
    q.grainMs = 400.0f;
    q.grainDuty = 1.0f;
    q.fadeInMs = q.fadeOutMs = 20.0f;
    q.crossfadeShape = 1.0f;
    q.positionJitter = 1.0f;
    q.feedback = 0.82f;
    q.feedbackTone = 0.5f;
    q.speed = 1.3f;
    q.altSpeedAmount = 0.3f;
    q.speedModDepth = 1.0f;
    q.speedModRateHz = 2.4f;
    q.speedSmoothMs = 18.0f;
    q.wobbleDepth = q.flutterDepth = 1.0f;
    q.pitchSemitones = 5.0f;
    q.fineCents = 30.0f;
    q.pitchModDepth = 24.0f;
    q.pitchModRateHz = 0.7f;
    q.pitchRandom = 12.0f;
    q.offsetModDepthDeg = 180.0f;
    q.offsetModRateHz = 2.4f;
    q.panSpread = 1.0f;
    q.scanSpeed = 1.0f;
    return q;
}

}   // namespace

static void BM_TimeSketcher(benchmark::State& state)
{
    // Args: grain size in ms; grain count.
    FlushToZero ftz;
    const StereoTestSignal in;
    SketcherRun run(static_cast<float>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t position = 0;
    auto block = [&] {
        float acc = 0.0f;
        for (int i = 0; i < kBlock; ++i, position = (position + 1) % in.left.size())
            acc += run.sample(in.left[position], in.right[position]);
        benchmark::DoNotOptimize(acc);
    };
    for (int b = 0; b < kWarmUpBlocks; ++b)
        block();
    double grains = 0.0;
    for (auto _ : state) {
        block();
        for (float gate : run.engine->grainGate)
            grains += gate > 0.5f ? 1.0 : 0.0;
    }
    countSamples(state, kBlock);
    state.counters["grains"] = grains / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TimeSketcher)->ArgNames({"sizeMs", "grains"})->Args({90, 36})->Args({6000, 36})->Args({90, 8});

static void BM_TimeScatter(benchmark::State& state)
{
    // Arg: quality (2: 16 voices, 1: 12, 0: 6).
    FlushToZero ftz;
    Feed<TimeScatterEngine> feed(16500.0f, heaviestScatter(static_cast<std::uint8_t>(state.range(0))));
    for (int b = 0; b < kWarmUpBlocks; ++b)
        feed.run();
    double voices = 0.0;
    for (auto _ : state) {
        feed.run();
        for (float active : feed.engine->voices.active)
            voices += active;
    }
    countSamples(state, kBlock);
    state.counters["voices"] = voices / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TimeScatter)->ArgName("quality")->Arg(2)->Arg(1)->Arg(0);
