// What the processor's exchange with its editor and host costs.
//  - HostPathBusy: process() through the built bundle as in HostPath (no sidechains),
//    with 0 or 4 note events in every block and the analyzer capturing all the time or
//    not (a request every eight blocks, sent outside the timed part); compare its
//    per_sample with HostPath.
//  - AnalyzerRequest: one analyzer request answered with a fresh capture, the analysis
//    and the reply to the controller included (message thread).
//  - AnalyseCapture: the analysis alone (4096-point FFTs of both channels, RMS, bands).
//  - StateRoundTrip: getState and setState of the 4244-byte state (message thread).
#include "BenchPlugin.h"

#include "core/OutputSpectrumAnalyzer.h"
#include "core/ParamConversion.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = kBenchRate;
constexpr int kBlock = kBenchBlock;

void request(HostedPlugin& plugin, const char* id)
{
    auto message = owned(new Vst::HostMessage());
    message->setMessageID(id);
    U::cast<Vst::IConnectionPoint>(plugin.component())->notify(message);
}

Vst::Event note(bool on, int16 pitch, int32 offset)
{
    Vst::Event e{};
    e.sampleOffset = offset;
    e.type = on ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = 0.8f;
    e.noteOn.noteId = -1;
    return e;
}

std::vector<float> testTone(double step)
{
    std::vector<float> x(kBlock);
    for (int i = 0; i < kBlock; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(step * i));
    return x;
}

void HostPathBusy(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const int notes = static_cast<int>(state.range(1));
    const bool analyzer = state.range(2) != 0;
    auto plugin = startedPlugin(factor);
    if (!plugin) {
        state.SkipWithError("cannot create the plug-in");
        return;
    }
    ProcessRunner runner(*plugin, kBlock);
    const std::vector<float> inL = testTone(0.031), inR = testTone(0.017);
    std::vector<float> outL(kBlock), outR(kBlock);
    std::int64_t block = 0;
    for (auto _ : state) {
        if (analyzer && block % 8 == 0) {
            state.PauseTiming();
            request(*plugin, "Dovidar.Analyzer.Request");
            state.ResumeTiming();
        }
        for (int k = 0; k < notes; ++k)
            runner.addEvent(note(k % 2 == 0, static_cast<int16>(48 + (block + k) % 24), (k * 131) % kBlock));
        runner.process(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        benchmark::DoNotOptimize(outL.data());
        ++block;
    }
    state.counters["per_sample"] = perSampleCounter(state);
    plugin->activate(false);
}

void AnalyzerRequest(benchmark::State& state)
{
    auto plugin = startedPlugin(1);
    if (!plugin) {
        state.SkipWithError("cannot create the plug-in");
        return;
    }
    ProcessRunner runner(*plugin, kBlock);
    const std::vector<float> inL = testTone(0.031), inR = testTone(0.017);
    std::vector<float> outL(kBlock), outR(kBlock);
    for (auto _ : state) {
        state.PauseTiming();
        for (int b = 0; b < 8; ++b)   // a fresh capture of 4096 samples
            runner.process(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        state.ResumeTiming();
        request(*plugin, "Dovidar.Analyzer.Request");
    }
    plugin->activate(false);
}

void AnalyseCapture(benchmark::State& state)
{
    auto analyzer = std::make_unique<model::OutputSpectrumAnalyzer>();
    auto slot = std::make_unique<model::CaptureSlot>();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int i = 0; i < model::CaptureSlot::kLength; ++i) {
        slot->left[i] = noise(rng);
        slot->right[i] = noise(rng);
    }
    analyzer->analyse(*slot);
    for (auto _ : state) {
        analyzer->analyse(*slot);
        benchmark::ClobberMemory();
    }
}

void StateRoundTrip(benchmark::State& state)
{
    auto plugin = startedPlugin(1);
    if (!plugin) {
        state.SkipWithError("cannot create the plug-in");
        return;
    }
    for (auto _ : state) {
        auto stream = owned(new MemoryStream());
        plugin->component()->getState(stream);
        stream->pos = 0;
        plugin->component()->setState(stream);
    }
    plugin->activate(false);
}

}   // namespace

BENCHMARK(HostPathBusy)
    ->ArgNames({"factor", "notes", "analyzer"})
    ->ArgsProduct({{1, 8}, {0, 4}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(AnalyzerRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnalyseCapture)->Unit(benchmark::kMicrosecond);
BENCHMARK(StateRoundTrip)->Unit(benchmark::kMicrosecond);
