// Per-sample cost of the Voices synth as the rack drives it (processVoices: pitch
// tracking, then rendering), on a sung-like input (a harmonic tone at 220 Hz with
// vibrato, pausing for a breath every second) with a sidechain key playing: at the
// parameter defaults, and at its heaviest (three voices on the costliest waves with
// delays, both distortion stages on their stateful curves, tone, phase, override,
// clipper, the 808 stage with harmonics, ducking, phase guard, limiter and the vocal into
// the distortion), with and without "Lo-CPU".

#include "BenchSupport.h"

#include "dsp/creative/CreativeRack.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

namespace {

enum Mode { Defaults = 0, Heaviest = 1, HeaviestLoCpu = 2 };

// Plain values by parameter ID: the synth at its heaviest.
const std::pair<std::uint32_t, float> kHeaviest[] = {
    {204, 1},   {6071, 1},  {6063, 3},   {6061, 18},  {6062, 100}, {6128, 100}, {6129, 11}, {6130, 18},
    {6131, 100}, {6132, 6}, {6133, 50},  {6134, 30},  {6149, 1},   {6150, 12},  {6072, 1},  {6067, 100},
    {6065, 12}, {6066, 9},  {6166, 1},   {6167, 50},  {6168, 1},   {6169, -3},  {6147, 1},  {6148, 50},
    {6139, 70}, {6089, 100}, {6052, 1},  {6053, 10},  {6054, 21},  {212, 20},   {217, 40},  {222, 60}};

// One second: 0.8 s of a sung-like tone, 0.2 s of breath.
std::vector<float> sungInput()
{
    std::vector<float> x(static_cast<std::size_t>(kRate));
    double phase = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 220.0 * std::exp2(0.3 / 12.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t)) / kRate;
        double y = 0.0;
        for (int h = 1; h <= 12; ++h)
            y += std::sin(2.0 * std::numbers::pi * h * phase) / (h * h);
        x[i] = t < 0.8 ? static_cast<float>(0.3 * y) : 0.0f;
    }
    return x;
}

}   // namespace

static void BM_VoicesSynth(benchmark::State& state)
{
    FlushToZero ftz;
    const auto in = sungInput();
    const auto mode = static_cast<Mode>(state.range(0));
    EngineParams p;
    applyParamValue(p, 204, 1.0f);
    if (mode != Defaults)
        for (const auto& [id, plain] : kHeaviest)
            applyParamValue(p, id, plain);
    applyParamValue(p, 6117, mode == HeaviestLoCpu ? 1.0f : 0.0f);
    auto rack = std::make_unique<CreativeRack>();
    rack->prepare(kRate);
    rack->applySettings(p);
    rack->reset();
    std::size_t position = 0;
    for (auto _ : state) {
        float acc = 0.0f;
        for (int i = 0; i < kBlock; ++i, position = (position + 1) % in.size()) {
            const float x = in[position];
            const float key = (position / 4800) % 4 == 0 ? 0.3f : 0.0f;
            float left, right;
            rack->processVoices(x, x, p, left, right, key, key);
            acc += left + right;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_VoicesSynth)->ArgName("mode")->Arg(Defaults)->Arg(Heaviest)->Arg(HeaviestLoCpu);
