// Per-sample cost of the modulation stages on their own: the motion stage (from
// everything at work, tremolo, auto-pan with pan variation and a motion gain pushed by a
// moving trigger envelope, down to switched off), the audio trigger per mode, the
// transient shaper with its tone and one output's delay alignment.

#include "BenchSupport.h"

#include "core/ParamIds.h"
#include "dsp/AudioTrigger.h"
#include "dsp/DelayAlignment.h"
#include "dsp/MotionStage.h"
#include "dsp/TransientShaper.h"

#include <cmath>

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// Starts from a default EngineParams and applies each (ID, plain value) pair through
// applyParamValue, in list order. Any parameter that is not listed keeps its default.
EngineParams with(std::initializer_list<std::pair<std::uint32_t, float>> values)
{
    EngineParams p;
    for (const auto& [id, plain] : values)
        applyParamValue(p, id, plain);
    return p;
}

}   // namespace

// Motion with everything at work, then with less and less of it, then switched off.
const struct
{
    // Shown as the benchmark label, so each result row names its case.
    const char* name;
    // Built once, when the table is statically initialised, so no parameter conversion falls
    // inside the timed loop.
    EngineParams settings;
} kMotionCases[] = {
    {"full", with({{kMotionOn, 1}, {kTremoloDryWet, 60}, {kMotionPanDryWet, 60}, {kPanVariationOn, 1},
                   {kMotionGain, 3}})},
    {"tremolo+pan", with({{kMotionOn, 1}, {kTremoloDryWet, 60}, {kMotionPanDryWet, 60}, {kPanVariationOn, 0},
                          {kMotionGain, 3}})},
    {"tremolo", with({{kMotionOn, 1}, {kTremoloDryWet, 60}, {kMotionPanDryWet, 0}, {kPanVariationOn, 0},
                      {kMotionGain, 3}})},
    {"gain only", with({{kMotionOn, 1}, {kTremoloDryWet, 0}, {kMotionPanDryWet, 0}, {kPanVariationOn, 0},
                        {kMotionGain, 3}})},
    {"off", with({{kMotionOn, 0}, {kTremoloDryWet, 0}, {kMotionPanDryWet, 0}, {kPanVariationOn, 0}, {kMotionGain, 3}})},
};

static void BM_MotionStage(benchmark::State& state)
{
    FlushToZero ftz;
    const auto in = testSignal();
    // The benchmark argument indexes kMotionCases directly. It must stay below the table's size,
    // which DenseRange(0, 4) below matches.
    const auto& motionCase = kMotionCases[state.range(0)];
    state.SetLabel(motionCase.name);
    const EngineParams& s = motionCase.settings;
    MotionStage m;
    m.prepare(kRate);
    // Resetting with the case's own settings starts every case from the same state.
    m.reset(s);
    MotionStage::Inputs inputs;
    for (auto _ : state) {
        // Called once per block of kBlock samples before the per-sample calls, so its per-block
        // work is counted in the time.
        m.beginBlock(s);
        float acc = 0.0f, pan = 0.0f;
        for (int n = 0; n < kBlock; ++n) {
            const float x = in[static_cast<size_t>(n)];
            inputs.wetInL = inputs.wetInR = x;
            inputs.scopeOut = 0.3f;
            // Marks an onset of 0.5 on every 64th sample (n = 0, 64, 128, ...) and 0 elsewhere.
            inputs.onset = n % 64 == 0 ? 0.5f : 0.0f;
            inputs.triggerEnvelope = 0.5f + 0.4f * x;   // the trigger pushing the motion gain
            // The right channel carries the inverted input, so the two channels always differ.
            float L = x, R = -x;
            m.process(L, R, inputs, s, pan);
            acc += L + R;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
// Runs all five cases, 0 "full" through 4 "off".
BENCHMARK(BM_MotionStage)->DenseRange(0, 4);

static void BM_AudioTrigger(benchmark::State& state)
{
    FlushToZero ftz;
    const auto in = testSignal();
    // The benchmark argument sets the trigger mode. The threshold of -12 is the same for every
    // mode.
    const EngineParams s = with({{kAudioTriggerOn, 1}, {kTriggerMode, static_cast<float>(state.range(0))},
                                 {kTriggerThreshold, -12}});
    AudioTrigger t;
    t.prepare(kRate);
    t.reset();
    for (auto _ : state) {
        // Kept inside the timed loop, so recomputing the coefficients once per block is part of
        // each mode's cost.
        t.updateCoefficients(s);
        float acc = 0.0f;
        for (int n = 0; n < kBlock; ++n)
            acc += t.detect(in[static_cast<size_t>(n)], 0.0f, false, s);
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_AudioTrigger)->ArgName("mode")->DenseRange(1, 5);

static void BM_TransientShaper(benchmark::State& state)
{
    FlushToZero ftz;
    const auto in = testSignal();
    const EngineParams s = with({{kTransientOn, 1}, {kTransientDepth, 80}});
    TransientShaper t;
    t.prepare(kRate);
    t.configure(kRate, s);
    for (auto _ : state) {
        float acc = 0.0f;
        for (int n = 0; n < kBlock; ++n) {
            float l = in[static_cast<size_t>(n)], r = l, dL = l, dR = l;
            // The toneGate returned here feeds tone() on the next line, so shape() has to run
            // first on each sample.
            const TransientShaper::Sample g = t.shape(l, r, l, 0.03f, 1.0f, 0.8f, 1.0f);
            // dL and dR are separate copies of the input, so the tone stage works on its own pair
            // and l and r are left as shape() wrote them.
            t.tone(dL, dR, g.toneGate, 1.0f);
            acc += l + r + dL + dR;
        }
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_TransientShaper);

static void BM_DelayAlignment(benchmark::State& state)
{
    FlushToZero ftz;
    const auto in = testSignal();
    DelayAlignment a;
    a.prepare(kRate);
    // One-pole coefficient for a 4 ms time constant at 48 kHz: 1 - exp(-1/192) ≈ 0.0052.
    const float coef = 1.0f - std::exp(-1.0f / (48000.0f * 0.004f));
    for (auto _ : state) {
        float acc = 0.0f;
        for (int n = 0; n < kBlock; ++n)
            acc += a.process(in[static_cast<size_t>(n)], 7.3f + 0.5f * in[static_cast<size_t>(n)], coef);
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_DelayAlignment);
