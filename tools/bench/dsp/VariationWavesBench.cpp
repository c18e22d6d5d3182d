// Cost per call of the variation waveforms: LFO shapes (a plain, a stepped and the
// three-sine shapes) and one algorithm of each variation family (with a stepped chaos
// one). The phase moves on every call as it does in the engine.

#include "BenchSupport.h"

#include "dsp/VariationWaves.h"

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

static void BM_LfoShape(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    float phase = 0.0f;
    const float step = 1.7f / 48000.0f;
    for (auto _ : state) {
        float acc = 0.0f;
        for (int n = 0; n < kBlock; ++n) {
            acc += lfoShape(phase, shape, 0.3f, -0.2f);
            phase += step;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_LfoShape)->ArgName("shape")->Arg(1)->Arg(10)->Arg(15)->Arg(19)->Arg(20);

static void BM_VariationWave(benchmark::State& state)
{
    const int algorithm = static_cast<int>(state.range(0));
    float phase = 0.0f;
    const float step = 1.7f / 48000.0f;
    for (auto _ : state) {
        float acc = 0.0f;
        for (int n = 0; n < kBlock; ++n) {
            acc += variationWave(algorithm, phase, n & 7);
            phase += step;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_VariationWave)->ArgName("algorithm")->Arg(1)->Arg(11)->Arg(21)->Arg(31)->Arg(41)->Arg(42);
