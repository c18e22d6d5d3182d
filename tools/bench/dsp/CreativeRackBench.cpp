// Per-sample cost of the creative rack as the engine drives it (one block update per 64
// samples and the Voices path every sample): switched off (the engine then calls nothing
// else), the three Forge layers alone, and the layers with all three formant filters,
// with and without "Lo-CPU", on a stereo layer input, and on a mono one (the engine's
// usual case, the wet input being mono-summed). The four engines and the Voices synth
// are off.

#include "BenchSupport.h"

#include "dsp/creative/CreativeRack.h"

#include <memory>

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

namespace {
enum Mode { Off = 0, Layers = 1, LayersAndFormants = 2, LayersAndFormantsLoCpu = 3, LayersAndFormantsMono = 4 };
}

static void BM_CreativeRack(benchmark::State& state)
{
    FlushToZero ftz;
    const auto in = testSignal();
    const int mode = static_cast<int>(state.range(0));
    EngineParams p;
    p.forgeLayersOn = mode != Off;
    p.forgeLayer1Pitch = 7.0f;
    p.forgeLayer2Pitch = -5.0f;
    p.forgeLayer3Pitch = 12.0f;
    for (float& level : p.forgeLayerLevel)
        level = 0.7f;
    if (mode >= LayersAndFormants) {
        p.layersFormant = 5.0f;
        p.layersFormantThroat = 0.5f;
        p.layersFormantVowel = -0.5f;
    }
    p.loCpu = mode == LayersAndFormantsLoCpu;
    const bool mono = mode == LayersAndFormantsMono;
    auto rack = std::make_unique<CreativeRack>();
    rack->prepare(kRate);
    rack->applySettings(p);
    rack->reset();
    std::uint32_t position = 0;
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in) {
            if ((position++ & 63u) == 0)
                rack->updateBlock(p);
            float voicesL, voicesR;
            rack->processVoices(x, x, p, voicesL, voicesR, 0.0f, 0.0f);
            acc += voicesL;
            if (mode == Off)
                continue;
            float outL, outR;
            rack->processSample(x, x, 0.3f, 0.0f, 0.0f, p, outL, outR, 0.0f, 0.0f, x, mono ? x : -x, nullptr, nullptr);
            acc += outL + outR;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_CreativeRack)
    ->ArgName("mode")
    ->Arg(Off)
    ->Arg(Layers)
    ->Arg(LayersAndFormants)
    ->Arg(LayersAndFormantsLoCpu)
    ->Arg(LayersAndFormantsMono);
