// What moving the filters costs the engine at 96 kHz in 32-sample blocks, the case where
// a block is shortest against the work a settings change brings: each iteration applies
// settings and plays one block.
//
//   EngineEveryBandChanges/changed:1  every band of the input EQ and the post EQ to new
//                                     values (a preset or Randomize) before every block;
//                                     changed:0 the same settings held (the playing block).
//   EngineHighCutSweep/moving:1       "Micro / Clone High Cut" swept from 20 to 8 kHz and
//                                     back, one step per block (automation), with the
//                                     doublers sounding; moving:0 held at 12 kHz.
// Reported per block ("per_block") and per engine sample ("per_sample").

#include "BenchSupport.h"

#include "core/EngineParams.h"
#include "core/ParamIds.h"
#include "dsp/DspEngine.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

namespace {

constexpr double kEngineRate = 96000.0;
constexpr int kEngineBlock = 32;

// A prepared engine at 96 kHz with a voice-like signal to play block after block.
struct PlayingEngine
{
    std::unique_ptr<DspEngine> engine = std::make_unique<DspEngine>();
    std::vector<float> left = testSignal(kEngineBlock * 3000);
    std::vector<float> right = std::vector<float>(left.rbegin(), left.rend());
    std::vector<float> outL = std::vector<float>(kEngineBlock), outR = std::vector<float>(kEngineBlock);
    std::size_t position = 0;

    explicit PlayingEngine(const EngineParams& params)
    {
        engine->applySettings(&params);
        engine->prepare(kEngineRate, kEngineBlock);
        for (int k = 0; k < 2000; ++k)
            play();
    }

    void play()
    {
        if (position + kEngineBlock > left.size())
            position = 0;
        engine->processBlock(left.data() + position, right.data() + position, nullptr, nullptr, outL.data(),
                             outR.data(), kEngineBlock, false, false, nullptr, nullptr, false, nullptr, nullptr, false);
        position += kEngineBlock;
    }
};

void countBlocks(benchmark::State& state)
{
    state.counters["per_block"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    countSamples(state, kEngineBlock);
}

EngineParams withValues(const std::vector<std::pair<ParamId, float>>& values)
{
    EngineParams p;
    for (const auto& [id, plain] : values)
        applyParamValue(p, id, plain);
    return p;
}

// Every band's gain and frequency of the input EQ (mid and side) and the post EQ.
constexpr ParamId kGains[] = {kSourceMidEQ60Hz,   kSourceMidEQ350Hz,  kSourceMidEQ750Hz,  kSourceMidEQ1p5kHz,
                              kSourceMidEQ3p2kHz, kSourceMidEQ7kHz,   kSourceSideEQBand1, kSourceSideEQBand2,
                              kSourceSideEQBand3, kSourceSideEQBand4, kSourceSideEQBand5, kSourceSideEQBand6,
                              kWetBusEQ250,       kWetBusEQ1kHz,      kWetBusEQ3p5kHz,    kWetBusEQ8kHz,
                              kPostEQSideGain1,   kPostEQSideGain2,   kPostEQSideGain3,   kPostEQSideGain4};
constexpr ParamId kFrequencies[] = {
    kSourceMidEQFrequency1,  kSourceMidEQFrequency2,  kSourceMidEQFrequency3,  kSourceMidEQFrequency4,
    kSourceMidEQFrequency5,  kSourceMidEQFrequency6,  kSourceSideEQFrequency1, kSourceSideEQFrequency2,
    kSourceSideEQFrequency3, kSourceSideEQFrequency4, kSourceSideEQFrequency5, kSourceSideEQFrequency6,
    kPostEQMidFrequency1,    kPostEQMidFrequency2,    kPostEQMidFrequency3,    kPostEQMidFrequency4,
    kPostEQSideFrequency1,   kPostEQSideFrequency2,   kPostEQSideFrequency3,   kPostEQSideFrequency4};

// One of a run of presets: every band at a gain and frequency of its own.
EngineParams preset(int which)
{
    std::vector<std::pair<ParamId, float>> values = {{kSourceEQToDirect, 1.0f}, {kPostEQOn, 1.0f}};
    for (int k = 0; k < 20; ++k) {
        const float share = std::fmod(0.37f * static_cast<float>(k + 7 * which) + 0.11f, 1.0f);
        values.emplace_back(kGains[k], -12.0f + 24.0f * share);
        values.emplace_back(kFrequencies[k], 60.0f * std::pow(300.0f, std::fmod(share + 0.5f, 1.0f)));
    }
    return withValues(values);
}

} // namespace

static void EngineEveryBandChanges(benchmark::State& state)
{
    FlushToZero ftz;
    const bool changed = state.range(0) != 0;
    EngineParams presets[8];
    for (int k = 0; k < 8; ++k)
        presets[k] = preset(k);
    PlayingEngine playing(presets[0]);
    int which = 0;
    for (auto _ : state) {
        if (changed) {
            which = (which + 1) % 8;
            playing.engine->applySettings(&presets[which]);
        }
        playing.play();
    }
    countBlocks(state);
}
BENCHMARK(EngineEveryBandChanges)->ArgName("changed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void EngineHighCutSweep(benchmark::State& state)
{
    FlushToZero ftz;
    const bool moving = state.range(0) != 0;
    EngineParams params = withValues({{kMicroShiftDryWet, 100.0f}, {kCloneDryWet, 100.0f}, {kMicroCloneHighCut, 12000.0f}});
    PlayingEngine playing(params);
    // 2 s from 20 to 8 kHz and 2 s back, one step per block.
    const int steps = static_cast<int>(2.0 * kEngineRate / kEngineBlock);
    int step = 0;
    for (auto _ : state) {
        if (moving) {
            step = (step + 1) % (2 * steps);
            const float t = static_cast<float>(step < steps ? step : 2 * steps - step) / static_cast<float>(steps);
            params.microCloneHighCut = 20000.0f * std::pow(0.4f, t);
            playing.engine->applySettings(&params);
        }
        playing.play();
    }
    countBlocks(state);
}
BENCHMARK(EngineHighCutSweep)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
