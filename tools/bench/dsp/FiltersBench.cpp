// Per-sample cost of the filters.

#include "BenchSupport.h"

#include "dsp/Biquad.h"
#include "dsp/FittedDesigns.h"
#include "dsp/FilterStrip.h"
#include "dsp/PeakingEqBank.h"

using namespace radiruzadir::vadorudeda::vst3;
using namespace dspbench;

static void BM_Biquad(benchmark::State& state)
{
    FlushToZero ftz;
    const auto in = testSignal();
    Biquad s;
    // The peaking design at 1 kHz is made once, outside the loop, so only process() is timed.
    designPeaking(s, kRate, 1000.0f, 0.85f, 6.0f);
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in)
            acc += s.process(x);
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_Biquad);

// This times a single design call per iteration. With no countSamples, the result is reported per
// design.
static void BM_BiquadDesign(benchmark::State& state)
{
    Biquad s;
    float f = 1000.0f;
    for (auto _ : state) {
        designPeaking(s, kRate, f, 0.85f, 6.0f);
        // The frequency moves 1 Hz per iteration and returns to 1000 once past 9000, so no two
        // designs in a row are identical.
        f = f > 9000.0f ? 1000.0f : f + 1.0f;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_BiquadDesign);

// Cost of one band made for a rate above 48 kHz to sound as at 48 kHz, from the rate's
// table (what the audio thread does whenever an automated band's frequency or gain
// moves); each iteration moves the band a little, as automation does from block to
// block.
static void BM_PeakingDesignAt384k(benchmark::State& state)
{
    // The rate's tables are fetched once before timing. Each iteration times only the design call
    // taken from them.
    const PeakingAsAt48kHz& designs = peakingAsAt48kHz(384000.0, 0.8f);
    Biquad s;
    float gainDb = 6.0f;
    for (auto _ : state) {
        designs.design(s, 8000.0f, gainDb);
        // At 0.05 dB per step, gain goes from 6 dB to just over 12 dB in about 121 iterations and
        // then restarts.
        gainDb = gainDb > 12.0f ? 6.0f : gainDb + 0.05f;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_PeakingDesignAt384k);

static void BM_LowPassDesignAt384k(benchmark::State& state)
{
    const LowPassAsAt48kHz& designs = lowPassAsAt48kHz(384000.0, 0.70710677f);
    Biquad s, warp;
    float cutoffHz = 8000.0f;
    for (auto _ : state) {
        // This design fills two biquads, s and warp.
        designs.design(s, warp, cutoffHz);
        // At 10 Hz per step, the cutoff sweeps from 8000 to just over 14000 Hz in about 601
        // iterations.
        cutoffHz = cutoffHz > 14000.0f ? 8000.0f : cutoffHz + 10.0f;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_LowPassDesignAt384k);

// The fits of a rate's tables, made once per rate when the first engine is prepared.
static void BM_PeakingTableAt384k(benchmark::State& state)
{
    // The whole table is built and destroyed each iteration, which is why the result is reported
    // in milliseconds.
    for (auto _ : state) {
        PeakingAsAt48kHz table(384000.0, 0.8f);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_PeakingTableAt384k)->Unit(benchmark::kMillisecond);

static void BM_LowPassTableAt384k(benchmark::State& state)
{
    for (auto _ : state) {
        LowPassAsAt48kHz table(384000.0, 0.70710677f, 0);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_LowPassTableAt384k)->Unit(benchmark::kMillisecond);

static void BM_PeakingEqBank(benchmark::State& state)
{
    // Arg: 6 = six bands boosted/cut, 4 = four bands, 0 = six flat bands (skipped).
    FlushToZero ftz;
    const auto in = testSignal();
    PeakingEqBank bank;
    const int layout = static_cast<int>(state.range(0));
    // The flag is true for layouts 6 and 0 and false for 4, matching whether setSixBand or
    // setFourBand is called below.
    bank.prepare(kRate, layout != 4);
    const float six[6] = {3.0f, -2.0f, 4.0f, -3.0f, 2.0f, 1.0f};
    // Layout 0 uses these all-zero gains with the same six frequencies as layout 6.
    const float flat[6] = {};
    const float freqs6[6] = {60.0f, 350.0f, 750.0f, 1500.0f, 3200.0f, 7000.0f};
    const float four[4] = {3.0f, -2.0f, 4.0f, -3.0f};
    const float freqs4[4] = {250.0f, 1000.0f, 3500.0f, 8000.0f};
    if (layout == 4)
        bank.setFourBand(four, freqs4);
    else
        bank.setSixBand(layout == 6 ? six : flat, freqs6);
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in)
            acc += bank.process(x);
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_PeakingEqBank)->ArgName("bands")->Arg(6)->Arg(4)->Arg(0);

static void BM_FilterStrip(benchmark::State& state)
{
    FlushToZero ftz;
    const auto in = testSignal();
    FilterStrip strip;
    strip.prepare(kRate);
    const float gains[4] = {3.0f, -2.0f, 4.0f, -3.0f};
    // Set is called once after prepare, with the strip's default band frequencies, and the loop
    // then times only process().
    strip.set(80.0f, 12000.0f, gains, FilterStrip::kDefaultFreqsHz);
    for (auto _ : state) {
        float acc = 0.0f;
        for (const float x : in)
            acc += strip.process(x);
        benchmark::DoNotOptimize(acc);
    }
    countSamples(state, kBlock);
}
BENCHMARK(BM_FilterStrip);

static void BM_FilterStripSetUnchanged(benchmark::State& state)
{
    FilterStrip strip;
    strip.prepare(kRate);
    const float gains[4] = {3.0f, -2.0f, 4.0f, -3.0f};
    for (auto _ : state) {
        // Every iteration repeats identical settings, so this measures set() when nothing has
        // changed since the previous call. ClobberMemory keeps its writes from being optimized
        // away.
        strip.set(80.0f, 12000.0f, gains, FilterStrip::kDefaultFreqsHz);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FilterStripSetUnchanged);
