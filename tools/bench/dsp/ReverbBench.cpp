// Per-sample cost of the two reverbs, one stereo sample per step, at the plug-in's
// default settings: the main reverb per type and number of early reflections, the finish
// reverb per algorithm, each with cubic reads and in the low-CPU mode (linear reads); the
// finish reverb also a block at a time, as the engine runs it.

#include "BenchSupport.h"

#include "dsp/reverb/FinishReverb.h"
#include "dsp/reverb/MainReverb.h"

#include <array>
#include <memory>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

// Reverb A prepared at the bench rate and configured for the arguments type, ER points
// and low-CPU, its output strips flat between 90 Hz and 14.5 kHz.
static std::unique_ptr<MainReverb> preparedMainReverb(const benchmark::State& state)
{
    auto reverb = std::make_unique<MainReverb>();
    reverb->interpolationTarget = state.range(2) != 0 ? 1.0f : 0.0f;
    reverb->prepare(kRate);
    reverb->configure(static_cast<int>(state.range(0)), 18.0f, static_cast<int>(state.range(1)), 0.52f, 0.28f, 0.68f,
                      0.72f, 0.22f, 0.9f, 0.42f, 0.46f, 1.1f, 0.58f, 0.0f, 260.0f, 0.32f, 0.14f, 0.68f, 0.34f);
    const std::array<float, 4> gains = {0.0f, 0.0f, 0.0f, 0.0f};
    reverb->outputStrips.set(90.0f, 14500.0f, gains, FilterStrip::kDefaultFreqsHz);
    return reverb;
}

static void BM_MainReverb(benchmark::State& state)
{
    // Args: type, ER points, low-CPU.
    FlushToZero ftz;
    const auto in = testSignal();
    auto reverb = preparedMainReverb(state);
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in) {
            float l, r;
            reverb->process(x, -0.5f * x, 5.5f, 0.62f, 0.18f, 0.86f, 0.72f, &l, &r);
            acc += l + r;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
// The same after the lines have filled (two seconds), as a reverb plays once it has
// sounded for a while.
static void BM_MainReverbFilled(benchmark::State& state)
{
    // Args: type, ER points, low-CPU.
    FlushToZero ftz;
    const auto in = testSignal();
    auto reverb = preparedMainReverb(state);
    float acc = 0.0f;
    auto block = [&] {
        for (const float x : in) {
            float l, r;
            reverb->process(x, -0.5f * x, 5.5f, 0.62f, 0.18f, 0.86f, 0.72f, &l, &r);
            acc += l + r;
        }
    };
    for (int k = 0; k < 200; ++k)
        block();
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_MainReverbFilled)->ArgNames({"type", "points", "locpu"})->Args({1, 8, 0})->Args({1, 8, 1});

BENCHMARK(BM_MainReverb)
    ->ArgNames({"type", "points", "locpu"})
    ->Args({1, 8, 0})
    ->Args({8, 8, 0})
    ->Args({1, 32, 0})
    ->Args({1, 8, 1})
    ->Args({1, 32, 1});

static void BM_FinishReverb(benchmark::State& state)
{
    // Args: algorithm, low-CPU.
    FlushToZero ftz;
    const auto in = testSignal();
    auto reverb = std::make_unique<FinishReverb>();
    reverb->interpolationTarget = state.range(1) != 0 ? 1.0f : 0.0f;
    reverb->prepare(kRate);
    reverb->configure(0.72f, 0.92f, 28.0f, 0.82f, 0.48f, 0.18f, static_cast<int>(state.range(0)));
    reverb->reset();
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in) {
            float l, r;
            reverb->process(x, -0.5f * x, &l, &r);
            acc += l + r;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_FinishReverb)->ArgNames({"algorithm", "locpu"})->Args({3, 0})->Args({6, 0})->Args({3, 1});

// The same a block at a time, as the engine runs it, after the lines have filled.
static void BM_FinishReverbBlock(benchmark::State& state)
{
    // Args: algorithm, low-CPU.
    FlushToZero ftz;
    const auto in = testSignal();
    std::vector<float> right(in.size()), outL(in.size()), outR(in.size());
    for (std::size_t k = 0; k < in.size(); ++k)
        right[k] = -0.5f * in[k];
    auto reverb = std::make_unique<FinishReverb>();
    reverb->interpolationTarget = state.range(1) != 0 ? 1.0f : 0.0f;
    reverb->prepare(kRate);
    reverb->configure(0.72f, 0.92f, 28.0f, 0.82f, 0.48f, 0.18f, static_cast<int>(state.range(0)));
    reverb->reset();
    const int n = static_cast<int>(in.size());
    for (int k = 0; k < 200; ++k)
        reverb->processBlock(in.data(), right.data(), outL.data(), outR.data(), n);
    for (auto _ : state) {
        reverb->processBlock(in.data(), right.data(), outL.data(), outR.data(), n);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_FinishReverbBlock)->ArgNames({"algorithm", "locpu"})->Args({3, 0})->Args({3, 1});
