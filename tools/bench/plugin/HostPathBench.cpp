// The plug-in's host path through the built bundle: process() with the engine host,
// its oversamplers and the engine's dry path, per global oversampling factor. Reported
// as time per host sample ("per_sample"), the baseline later engine work is measured
// against. Arguments: factor, active sidechain buses (0 or 3).
#include "BenchPlugin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

constexpr int kBlock = kBenchBlock;

void HostPath(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const int sidechains = static_cast<int>(state.range(1));
    auto plugin = startedPlugin(factor, sidechains);
    if (!plugin) {
        state.SkipWithError("cannot start the plug-in");
        return;
    }
    std::vector<float> inL(kBlock), inR(kBlock), side(kBlock), outL(kBlock), outR(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        inL[i] = static_cast<float>(0.5 * std::sin(0.031 * i));
        inR[i] = static_cast<float>(0.5 * std::sin(0.017 * i));
        side[i] = static_cast<float>(0.3 * std::sin(0.05 * i));
    }
    if (plugin->processor()->getLatencySamples() != (factor > 1 ? 128u : 0u)) {
        state.SkipWithError("the oversampling factor did not take effect");
        return;
    }

    ProcessRunner runner(*plugin, kBlock);
    for (int s = 1; s <= sidechains; ++s)
        runner.setSidechain(s, side.data(), side.data());
    for (auto _ : state) {
        runner.process(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] = perSampleCounter(state);
    plugin->activate(false);
}

}   // namespace

BENCHMARK(HostPath)
    ->ArgNames({"factor", "sidechains"})
    ->ArgsProduct({{1, 2, 4, 8}, {0, 3}})
    ->Unit(benchmark::kMicrosecond);
