// Per-sample cost of the delay-line reads and the pitch shifter.

#include "BenchSupport.h"

#include "dsp/DelayLine.h"
#include "dsp/DelayPitchShifter.h"

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

namespace {
// These values are the first benchmark arg and select the read function below.
enum Read { Linear = 0, Cubic = 1, Blend = 2 };
}

static void BM_DelayLineWriteRead(benchmark::State& state)
{
    // Args: read mode; whether the line was just cleared (reads test each slot).
    FlushToZero ftz;
    const auto in = testSignal();
    const int mode = static_cast<int>(state.range(0));
    const bool cleared = state.range(1) != 0;
    DelayLine line;
    line.prepare(kRate, 100.0f);
    float delayMs = 12.3f;
    for (auto _ : state) {
        if (cleared)
            line.invalidate();
        float acc = 0.0f;
        for (const float x : in) {
            line.write(x);
            // At 0.001 ms per sample the tap moves 0.48 ms per block. It climbs from 12.3 ms to
            // just over 40 ms in about 58 blocks, then jumps back.
            delayMs = delayMs > 40.0f ? 12.3f : delayMs + 0.001f; // a slowly moving tap
            acc += mode == Linear ? line.readLinear(delayMs)
                   : mode == Cubic ? line.readCubic(delayMs)
                                   : line.readBlend(delayMs, 0.4f);
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
// The cleared variant runs only for Linear and Cubic, not Blend.
BENCHMARK(BM_DelayLineWriteRead)
    ->ArgNames({"mode", "cleared"})
    ->Args({Linear, 0})
    ->Args({Cubic, 0})
    ->Args({Blend, 0})
    ->Args({Linear, 1})
    ->Args({Cubic, 1});

static void BM_DelayPitchShifter(benchmark::State& state)
{
    // Args: cents; linear reads (1) or cubic (0).
    FlushToZero ftz;
    const auto in = testSignal();
    DelayPitchShifter ps;
    ps.prepare(kRate, 8.0f);
    ps.setLinearInterpolation(state.range(1) != 0);
    // Set after prepare and before reset. In cents, 700 is a fifth up and -1200 an octave down.
    ps.setPitch(static_cast<float>(state.range(0)));
    ps.reset();
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in)
            acc += ps.process(x);
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_DelayPitchShifter)
    ->ArgNames({"cents", "linear"})
    ->Args({0, 0})
    ->Args({700, 0})
    ->Args({-1200, 0})
    ->Args({700, 1})
    ->Args({2400, 1});
