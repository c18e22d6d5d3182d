// The Easy layer's cost on the host's UI thread: a generated write, a macro move, and the
// two bulk buttons, through the controller with a recording component handler in place
// of the host (performEdit is the views' entry, which no host interface reaches).
#include "controller/Controller.h"
#include "core/ParamIds.h"
#include "host/PluginHost.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <benchmark/benchmark.h>

using namespace Steinberg;
using radiruzadir::vadorudeda::testhost::ComponentHandler;
using radiruzadir::vadorudeda::vst3::Controller;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// A controller with every module on and unlocked and Easy mode on.
struct EasyBench
{
    EasyBench()
    {
        controller->initialize(hostContext);
        controller->setComponentHandler(handler);
        for (const Vst::ParamID id : {kSpatialOn, kMicroOn, kCloneOn, kScatterOn, kWhisperOn, kDozizOvadaOn,
                                     kCloudEngineOn, kVoicesOn, kForgeLayersOn, kSliceRepeatOn, kTimeSketcherOn,
                                     kReverbOn, kFinishReverbOn, kComp3ReverbABOn, kMotionOn, kPanVariationOn,
                                     kAlignVariationOn, kAmbienceOn, kAudioTriggerOn, kSidechain3DTriggerOn,
                                     kTransientOn, kSourceEQToDirect, kPostEQOn, kSelfDuckOn, kPostCompOn, kEasyMode})
            controller->setParamNormalized(id, 1.0);
    }
    ~EasyBench()
    {
        controller->setComponentHandler(nullptr);
        controller->terminate();
    }
    void edit(Vst::ParamID id, double value)
    {
        controller->beginEdit(id);
        controller->setParamNormalized(id, value);
        controller->performEdit(id, value);
        controller->endEdit(id);
    }
    // Adds the host calls of one iteration and empties the record.
    void count(std::size_t& calls)
    {
        calls += handler->edits.size();
        handler->edits.clear();
    }

    IPtr<Vst::HostApplication> hostContext = owned(new Vst::HostApplication());
    IPtr<ComponentHandler> handler = owned(new ComponentHandler());
    IPtr<Controller> controller = Steinberg::owned(new Controller());
};

void report(benchmark::State& state, std::size_t calls)
{
    state.counters["host calls"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}

void GeneratedWrite(benchmark::State& state)
{
    EasyBench bench;
    std::size_t calls = 0;
    double v = 0.3;
    for (auto _ : state) {
        bench.controller->applyGeneratedValue(kWetMix, v);
        v = 1.0 - v;
        bench.count(calls);
    }
    report(state, calls);
}
BENCHMARK(GeneratedWrite);

void MacroMove(benchmark::State& state)
{
    EasyBench bench;
    const auto macro = static_cast<Vst::ParamID>(state.range(0));
    std::size_t calls = 0;
    double v = 0.3;
    for (auto _ : state) {
        bench.edit(macro, v);
        v = 1.0 - v;
        bench.count(calls);
    }
    report(state, calls);
}
BENCHMARK(MacroMove)->DenseRange(87, 91);

void Button(benchmark::State& state)
{
    EasyBench bench;
    const auto button = static_cast<Vst::ParamID>(state.range(0));
    std::size_t calls = 0;
    for (auto _ : state) {
        bench.edit(button, 1.0);
        bench.count(calls);
    }
    report(state, calls);
}
// "Randomize", "Auto Generate", "Randomize Spatial", "Randomize Reverb".
BENCHMARK(Button)->Arg(93)->Arg(94)->Arg(187)->Arg(188)->Unit(benchmark::kMicrosecond);

}   // namespace
