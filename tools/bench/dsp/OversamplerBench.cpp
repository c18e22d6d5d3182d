// The polyphase oversampler alone: one host-rate sample up and one back down, per
// factor. Reported as time per host sample ("per_sample").
#include "core/PolyphaseOversampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using radiruzadir::vadorudeda::vst3::PolyphaseOversampler;

namespace {

// Separate up and down instances keep their own filter histories. Each host sample becomes factor
// samples in work and is then decimated back to one.
void OversamplerRoundTrip(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    auto up = std::make_unique<PolyphaseOversampler>();
    auto down = std::make_unique<PolyphaseOversampler>();
    up->prepare(factor);
    down->prepare(factor);
    constexpr int kBlock = 512;
    // work holds kBlock × 8 samples, enough for the largest factor benchmarked.
    std::vector<float> in(kBlock), work(kBlock * 8), out(kBlock);
    for (int i = 0; i < kBlock; ++i)
        in[i] = static_cast<float>(std::sin(0.05 * i));
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            up->interpolate(in[i], work.data() + i * factor);
        for (int i = 0; i < kBlock; ++i)
            out[i] = down->decimate(work.data() + i * factor);
        benchmark::DoNotOptimize(out.data());
    }
    // kIsRate with kInvert turns host samples per second into seconds per host sample.
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}   // namespace

BENCHMARK(OversamplerRoundTrip)->ArgName("factor")->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
