// What the plug-in benchmarks share: the built bundle loaded once, an instance started
// at 48 kHz at a chosen oversampling factor, and the per-sample counter.
#pragma once

#include "host/PluginHost.h"

#include "core/ParamConversion.h"
#include "core/ParamIds.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

inline constexpr double kBenchRate = 48000.0;
inline constexpr int kBenchBlock = 512;

inline PluginModule& benchModule()
{
    static std::unique_ptr<PluginModule> loaded = [] {
        std::string error;
        auto m = PluginModule::load(defaultBundlePath(), error);
        if (!m) {
            std::fprintf(stderr, "plugin_bench: %s\n", error.c_str());
            std::exit(1);
        }
        return m;
    }();
    return *loaded;
}

// An instance processing at 48 kHz with blocks of kBenchBlock, its global oversampling
// factor and the given plain values in place (an activation restart applies the
// factors), and the first `sidechains` sidechain buses active. Null on failure.
inline std::unique_ptr<HostedPlugin> startedPlugin(
    int factor, int sidechains = 0,
    const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& plainValues = {})
{
    std::string error;
    auto plugin = HostedPlugin::create(benchModule(), error);
    if (!plugin)
        return nullptr;
    for (int bus = 1; bus <= 3; ++bus)
        plugin->component()->activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kInput, bus, bus <= sidechains);
    plugin->setup(kBenchRate, kBenchBlock);
    plugin->activate(true);
    {
        ProcessRunner runner(*plugin, kBenchBlock);
        runner.setParameter(vst3::kOSGlobal, vst3::toNormalized(vst3::kOSGlobal, factor));
        for (auto [id, plain] : plainValues)
            runner.setParameter(id, vst3::toNormalized(id, plain));
        runner.process(nullptr, nullptr, nullptr, nullptr, 0);
    }
    plugin->activate(false);
    plugin->activate(true);
    return plugin;
}

// Time per host sample over the benchmark's iterations of one block each.
inline benchmark::Counter perSampleCounter(const benchmark::State& state, int block = kBenchBlock)
{
    return benchmark::Counter(static_cast<double>(state.iterations()) * block,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}   // namespace radiruzadir::vadorudeda::testhost
