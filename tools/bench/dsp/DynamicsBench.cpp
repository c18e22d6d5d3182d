// Per-sample cost of the saturator at each factor, the compressor models and the
// safety limiter.

#include "BenchSupport.h"

#include "dsp/Compressor.h"
#include "dsp/DspMath.h"
#include "dsp/OversampledSaturator.h"
#include "dsp/SafetyLimiter.h"

#include <memory>

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

static void BM_OversampledSaturator(benchmark::State& state)
{
    FlushToZero ftz;
    const auto in = testSignal();
    auto sat = std::make_unique<OversampledSaturator>();
    sat->prepare();
    // The factor arg takes the values 1, 2, 4 and 8, set once before timing.
    sat->setFactor(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in)
            acc += sat->process(2.0f * x, 1.08f);
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_OversampledSaturator)->ArgName("factor")->Arg(1)->Arg(2)->Arg(4)->Arg(8);

static void BM_Compressor(benchmark::State& state)
{
    // One stereo sample per step; args: model, sidechain.
    FlushToZero ftz;
    const auto in = testSignal();
    // The model index comes from arg 0 (1 through 5). The sidechain flag from arg 1 is set only
    // together with model 1.
    const int model = static_cast<int>(state.range(0));
    const bool side = state.range(1) != 0;
    Compressor c;
    c.prepare(kRate);
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in) {
            float l, r;
            // The left and right inputs differ, -0.7x on the right, and the 0.5x pair goes along
            // in every call whether or not the sidechain flag is set.
            c.process(x, -0.7f * x, 0.5f * x, 0.5f * x, side, model, -24.0f, 4.0f, 5.0f, 120.0f, &l, &r);
            acc += l + r;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_Compressor)
    ->ArgNames({"model", "sidechain"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({5, 0})
    ->Args({1, 1});

static void BM_SafetyLimiter(benchmark::State& state)
{
    FlushToZero ftz;
    const auto in = testSignal();
    // Both coefficients are computed once from the limiter's own time constants, so only process()
    // is timed.
    const float attack = smootherCoefFromSeconds(kRate, SafetyLimiter::kAttackSeconds);
    const float release = smootherCoefFromSeconds(kRate, SafetyLimiter::kReleaseSeconds);
    // The gain state lives here, starting at 1, and carries across samples and iterations.
    float gain = 1.0f;
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in) {
            // Scaling by 3 brings peaks to about 2.4, with the right channel inverted.
            float l = 3.0f * x, r = -3.0f * x;
            SafetyLimiter::process(&l, &r, &gain, attack, release);
            acc += l + r;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_SafetyLimiter);
