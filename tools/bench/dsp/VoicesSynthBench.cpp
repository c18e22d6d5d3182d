// Per-sample cost of the Voices synth as the rack drives it (processVoices: pitch
// tracking, then rendering), on a sung-like input (a harmonic tone at 220 Hz with
// vibrato, pausing for a breath every second) with a sidechain key playing: at the
// parameter defaults, and at its heaviest (three voices on the costliest waves with
// delays, both distortion stages on their stateful curves, tone, phase, override,
// clipper, the 808 stage with harmonics, ducking, phase guard, limiter and the vocal into
// the distortion), with and without "Lo-CPU".

#include "BenchSupport.h"

#include "core/ParamIds.h"
#include "dsp/creative/CreativeRack.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

enum Mode { Defaults = 0, Heaviest = 1, HeaviestLoCpu = 2 };

// Plain values by parameter ID: the synth at its heaviest.
const std::pair<std::uint32_t, float> kHeaviest[] = {
    {kVoicesOn, 1}, {kVoicesDistortionOn, 1}, {kVoicesDistortionType, 3}, {kVoicesDistortionDrive, 18},
    {kVoicesDistortionAmount, 100}, {kVoicesDistortionTwoStep, 100}, {kVoicesDistortionIIType, 11},
    {kVoicesDistortionIIDrive, 18}, {kVoicesDistortionIIAmount, 100}, {kVoicesDistortionTone, 6},
    {kVoicesDistortionPhase, 50}, {kVoicesDistortionOverride, 30}, {kVoicesClipperOn, 1}, {kVoicesClipperDrive, 12},
    {kVoices808BassOn, 1}, {kVoices808Harmonics, 100}, {kVoices808SubBoost, 12}, {kVoices808BodyBoost, 9},
    {kVoicesV117SidechainOn, 1}, {kVoicesV117SidechainDepth, 50}, {kVoicesV117LimiterOn, 1},
    {kVoicesV117LimiterCeiling, -3}, {kVocalToDistortion, 1}, {kDryInputDistortionSend, 50}, {kVoiceSynthFX, 70},
    {kVoicesSyncPhaseGuard, 100}, {kVoxVoice1Wave, 1}, {kVoxVoice2Wave, 10}, {kVoxVoice3Wave, 21},
    {kForgeVoice1Delay, 20}, {kForgeVoice2Delay, 40}, {kForgeVoice3Delay, 60}};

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
    applyParamValue(p, kVoicesOn, 1.0f);
    if (mode != Defaults)
        for (const auto& [id, plain] : kHeaviest)
            applyParamValue(p, id, plain);
    applyParamValue(p, kLoCpu, mode == HeaviestLoCpu ? 1.0f : 0.0f);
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
