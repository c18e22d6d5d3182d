#pragma once
// Shared pieces of the DSP block benchmarks: a 10 ms block of test signal at 48 kHz, a
// second of it in stereo and a feed of it into a creative engine, flush-to-zero as around
// the engine, and the per-sample counter.

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace dspbench {

inline constexpr double kRate = 48000.0;
inline constexpr int kBlock = 480; // 10 ms at 48 kHz

// A voice-like test signal: two partials and a little noise, peak about 0.8.
inline std::vector<float> testSignal(int count = kBlock)
{
    std::vector<float> x(static_cast<size_t>(count));
    uint32_t s = 0x2545F491u;
    for (int n = 0; n < count; ++n) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const double noise = static_cast<double>(s) / 4294967296.0 - 0.5;
        x[static_cast<size_t>(n)] = static_cast<float>(0.5 * std::sin(0.0575 * n) + 0.25 * std::sin(0.377 * n) + 0.1 * noise);
    }
    return x;
}

class FlushToZero
{
public:
    FlushToZero() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
    ~FlushToZero() { _mm_setcsr(saved_); }

private:
    unsigned saved_;
};

// Reports samples per second and the time per sample ("per_sample", e.g. 4.1n = 4.1 ns).
inline void countSamples(benchmark::State& state, int64_t samplesPerIteration)
{
    state.SetItemsProcessed(state.iterations() * samplesPerIteration);
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(samplesPerIteration),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// A second of stereo test signal: the voice-like signal, reversed on the right.
struct StereoTestSignal
{
    std::vector<float> left = testSignal(kBlock * 100);
    std::vector<float> right = std::vector<float>(left.rbegin(), left.rend());
};

// A prepared creative engine (prepare, apply, reset) fed block after block of the stereo
// test signal, one sample per call as the rack feeds it.
template <typename Engine>
struct Feed : StereoTestSignal
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::size_t block = 0;
    float outL = 0.0f, outR = 0.0f;

    template <typename Params>
    Feed(float historyMs, const Params& p)
    {
        engine->prepare(kRate, historyMs);
        engine->apply(p);
        engine->reset();
    }

    void run()
    {
        const float* l = left.data() + block * kBlock;
        const float* r = right.data() + block * kBlock;
        for (int i = 0; i < kBlock; ++i)
            engine->process(l + i, r + i, &outL, &outR, 1);
        block = (block + 1) % (left.size() / kBlock);
        benchmark::DoNotOptimize(outL);
    }
};

} // namespace dspbench
