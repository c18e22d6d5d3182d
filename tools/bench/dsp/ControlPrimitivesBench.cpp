// Per-sample cost of the control primitives.

#include "BenchSupport.h"

#include "dsp/BlockUtils.h"
#include "dsp/ControlRateSine.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/FastSine.h"
#include "dsp/StageSwitch.h"
#include "dsp/SoftClip.h"
#include "dsp/XorShift32.h"

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

// The same 480-sample block is replayed every iteration while the follower's state carries on from
// one iteration to the next, and each output is summed so that no per-sample call can be dropped.
static void BM_EnvelopeFollower(benchmark::State& state)
{
    // The flush-to-zero mode is held for the whole function and restored by the destructor when it
    // returns, so the timed loop runs under the same mode as the engine.
    FlushToZero ftz;
    const auto in = testSignal();
    EnvelopeFollower env;
    env.prepare(kRate, 1.0f, 80.0f);
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in)
            acc += env.process(x);
        benchmark::DoNotOptimize(acc);
    }
    // The time per sample is the iteration time divided by 480, so 2 µs per block reports about
    // 4.2 ns per sample.
    countSamples(state, kBlock);
}
BENCHMARK(BM_EnvelopeFollower);

static void BM_FastSinLfo(benchmark::State& state)
{
    float phase = 0.0f;
    // Phase runs over [0, 1) per cycle, so this step is 3 Hz at 48 kHz. A block advances it by
    // 0.03, and subtracting 1 once is enough to wrap it.
    const float step = 3.0f / 48000.0f;
    for (auto _ : state) {
        float acc = 0.0f;
        for (int n = 0; n < kBlock; ++n) {
            acc += fastSin(phase);
            phase += step;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_FastSinLfo);

static void BM_ControlRateSine(benchmark::State& state)
{
    // Arg 0 or 1 becomes the everyEighth flag handed to each next() call.
    const bool everyEighth = state.range(0) != 0;
    ControlRateSine lfo;
    float phase = 0.0f;
    // The step is 0.7 Hz. The caller keeps and advances the phase itself and passes both phase and
    // step to next().
    const float step = 0.7f / 48000.0f;
    for (auto _ : state) {
        float acc = 0.0f;
        for (int n = 0; n < kBlock; ++n) {
            acc += lfo.next(phase, step, 0.25f, everyEighth);
            phase += step;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_ControlRateSine)->ArgName("everyEighth")->Arg(0)->Arg(1);

static void BM_StageSwitchRamp(benchmark::State& state)
{
    // Arg 0: steadily on; arg 1: toggled every block (hold and ramps).
    const bool toggling = state.range(0) != 0;
    StageSwitch<RampFade> sw;
    sw.fade.init(kRate, 8.0f, 2.0f);
    float target = 1.0f;
    for (auto _ : state) {
        // When toggling, the target flips between 1 and 0 at the start of every block, so each
        // block begins a new change. Otherwise it stays at 1 throughout.
        if (toggling)
            target = target > 0.0f ? 0.0f : 1.0f;
        float acc = 0.0f;
        for (int n = 0; n < kBlock; ++n) {
            sw.process(target);
            acc += sw.gain();
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_StageSwitchRamp)->ArgName("toggling")->Arg(0)->Arg(1);

static void BM_XorShift32(benchmark::State& state)
{
    // A fixed seed makes every run draw the same sequence.
    XorShift32 rng{0x1234567u};
    for (auto _ : state) {
        float acc = 0.0f;
        for (int n = 0; n < kBlock; ++n)
            acc += rng.nextFloat();
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_XorShift32);

static void BM_SoftClipBlock(benchmark::State& state)
{
    const auto in = testSignal();
    std::vector<float> buffer(in.size());
    for (auto _ : state) {
        // The raw signal is copied back before each pass so that the clipper never sees its own
        // output. The copy is part of the timed work.
        buffer = in;
        softClipBlock(buffer.data(), kBlock, 1.08f);
        benchmark::ClobberMemory();
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_SoftClipBlock);

static void BM_BlockRms(benchmark::State& state)
{
    const auto in = testSignal();
    // One call covers the whole block, and DoNotOptimize keeps its result.
    for (auto _ : state)
        benchmark::DoNotOptimize(blockRms(in.data(), kBlock));
    countSamples(state, kBlock);
}
BENCHMARK(BM_BlockRms);

static void BM_BlockPeak(benchmark::State& state)
{
    const auto in = testSignal();
    for (auto _ : state)
        benchmark::DoNotOptimize(blockPeak(in.data(), kBlock));
    countSamples(state, kBlock);
}
BENCHMARK(BM_BlockPeak);
