// Per-sample cost of one doubler voice and one scatter voice: a line write, the drift
// LFO, the delay glide, the line read and the pitch shifter (and the doubler's tone
// strip), with their drift off and on.

#include "BenchSupport.h"

#include "dsp/voices/VoiceBank.h"
#include "dsp/voices/ScatterVoice.h"

#include <array>
#include <cmath>

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

namespace {

VoiceModulation modulation(bool drift)
{
    VoiceModulation m;
    // Smoothing coefficient for an 8 ms time constant at 48 kHz: 1 - exp(-1/384) ≈ 0.0026.
    m.smoothCoef = 1.0f - std::exp(-1.0f / (48000.0f * 0.008f));
    m.readBlend = 0.0f;
    // With drift false, both drift depths are zero, which gives the drift-off case.
    m.delayDriftMs = drift ? 0.15f : 0.0f;     // the defaults
    m.pitchDriftCents = drift ? 0.25f : 0.0f;
    return m;
}

} // namespace

static void BM_DoublerVoice(benchmark::State& state)
{
    // Arg: drift (0 off; 1 the default Delay/Pitch Drift with Humanize 100 %).
    FlushToZero ftz;
    const auto in = testSignal();
    const bool drift = state.range(0) != 0;
    DoublerVoice voice;
    voice.prepare(kRate, 0.071, false);
    voice.shifter.setWindow(8.0f);
    const std::array<float, 4> flat = {0.0f, 0.0f, 0.0f, 0.0f};
    voice.strip.set(160.0f, 12000.0f, flat, FilterStrip::kDefaultFreqsHz);
    // Restarts only after the window and strip are set, so the timed run starts from the
    // configured state.
    voice.restart();
    const VoiceModulation m = modulation(drift);
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in)
            acc += voice.process(x, 4.5f, -2.0f, 1.0f, m);
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_DoublerVoice)->ArgName("drift")->Arg(0)->Arg(1);

static void BM_ScatterVoice(benchmark::State& state)
{
    FlushToZero ftz;
    const auto in = testSignal();
    const bool drift = state.range(0) != 0;
    ScatterVoice voice;
    voice.prepare(kRate, 1, false);
    voice.shifter.setWindow(8.0f);
    voice.delayScale = 1.72f;
    voice.pitchOffsetCents = 1.6f;
    voice.restart();
    const VoiceModulation m = modulation(drift);
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in)
            acc += voice.process(x, 8.0f, -4.0f, 1.0f, 0.42f, m);
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_ScatterVoice)->ArgName("drift")->Arg(0)->Arg(1);

static void BM_DoublerBank(benchmark::State& state)
{
    // Args: voices running (2: the micro pair, one by one; 4: micro and clone, in lanes);
    // drift as above.
    FlushToZero ftz;
    const auto in = testSignal();
    // An argument of 4 gives mask 0xF, which runs all four voices. Any other value gives 0x3,
    // which runs voices 0 and 1.
    const unsigned running = state.range(0) == 4 ? 0xFu : 0x3u;
    const bool drift = state.range(1) != 0;
    DoublerBank bank;
    const std::array<float, 4> flat = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 4; ++k) {
        DoublerVoice& voice = bank.voice(k);
        // Even-numbered voices get 0.071 and odd-numbered voices 0.089, and only the odd ones get
        // true as the last argument.
        voice.prepare(kRate, k % 2 == 0 ? 0.071 : 0.089, k % 2 == 1);
        // Voices 0 and 1 use an 8 ms window and voices 2 and 3 use 9 ms.
        voice.shifter.setWindow(k < 2 ? 8.0f : 9.0f);
        voice.strip.set(160.0f, 12000.0f, flat, FilterStrip::kDefaultFreqsHz);
        voice.restart();
    }
    const VoiceModulation m = modulation(drift);
    DoublerBank::Input lanes;
    const float delays[4] = {4.5f, 7.5f, 12.0f, 17.0f};
    const float pitches[4] = {-2.0f, 2.0f, -2.5f, 3.0f};
    for (int k = 0; k < 4; ++k) {
        lanes.delayMs[k] = delays[k];
        lanes.pitchCents[k] = pitches[k];
        lanes.humanize[k] = 1.0f;
    }
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in) {
            // All four lanes get the same input sample, whichever voices the mask runs.
            for (float& lane : lanes.x)
                lane = x;
            // out is zeroed for each sample, so the sum starts from zero every time.
            float out[4] = {};
            bank.process(running, lanes, m, out);
            acc += out[0] + out[1] + out[2] + out[3];
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
// Only the drift-on setting is measured for the bank, once with two voices and once with four.
BENCHMARK(BM_DoublerBank)->ArgNames({"voices", "drift"})->Args({2, 1})->Args({4, 1});
