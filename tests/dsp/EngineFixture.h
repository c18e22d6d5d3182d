// A prepared DSP engine driven block by block, with settings given by parameter ID and
// plain value (as the processor stores them). The engine is large: it lives on the heap.
#pragma once

#include "core/EngineParams.h"
#include "dsp/DspEngine.h"
#include "support/SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace enginetest {

using radiruzadir::vadorudeda::vst3::DspEngine;
using radiruzadir::vadorudeda::vst3::EngineParams;

using testsupport::rmsOf;

using Setting = std::pair<unsigned, float>;   // parameter ID, plain value
using Settings = std::vector<Setting>;

// Lists of settings one after another; applied in order, a later entry wins.
inline Settings with(const Settings& a, const Settings& b, const Settings& c = {})
{
    Settings all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    return all;
}

inline EngineParams paramsWith(std::initializer_list<Setting> settings)
{
    EngineParams p;
    for (const auto& [id, plain] : settings)
        radiruzadir::vadorudeda::vst3::applyParamValue(p, id, plain);
    return p;
}

// A shared set of settings with a case's own on top.
inline EngineParams paramsWith(const Settings& base, std::initializer_list<Setting> extra = {})
{
    EngineParams p;
    for (const auto& [id, plain] : base)
        radiruzadir::vadorudeda::vst3::applyParamValue(p, id, plain);
    for (const auto& [id, plain] : extra)
        radiruzadir::vadorudeda::vst3::applyParamValue(p, id, plain);
    return p;
}

struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo(std::size_t n = 0) : left(n), right(n) {}
    std::size_t size() const { return left.size(); }
};

// Optional sidechain pairs for a run (null: the bus is inactive).
struct Sidechains
{
    const Stereo* sc1 = nullptr;
    const Stereo* sc2 = nullptr;
    const Stereo* sc3 = nullptr;
};

class EngineRunner
{
public:
    explicit EngineRunner(const EngineParams& params, double rate = 48000.0, int maxBlock = 256)
        : engine(std::make_unique<DspEngine>()), maxBlock_(maxBlock)
    {
        engine->applySettings(&params);
        engine->prepare(rate, maxBlock);
    }

    void apply(const EngineParams& params) { engine->applySettings(&params); }

    // Runs the input through in blocks of `block` samples (0: the prepared maximum).
    Stereo run(const Stereo& in, int block = 0, const Sidechains& sc = {})
    {
        Stereo out(in.size());
        runInto(in, out, 0, in.size(), block, sc);
        return out;
    }

    // Runs samples [start, start + count) of `in` into the same range of `out`.
    void runInto(const Stereo& in, Stereo& out, std::size_t start, std::size_t count, int block = 0,
                 const Sidechains& sc = {})
    {
        const std::size_t step = static_cast<std::size_t>(block > 0 ? block : maxBlock_);
        for (std::size_t pos = start; pos < start + count; pos += step) {
            const int n = static_cast<int>(std::min(step, start + count - pos));
            auto ptr = [pos](const Stereo* s, bool right) -> const float* {
                return s ? (right ? s->right.data() : s->left.data()) + pos : nullptr;
            };
            engine->processBlock(in.left.data() + pos, in.right.data() + pos, ptr(sc.sc1, false), ptr(sc.sc1, true),
                                 out.left.data() + pos, out.right.data() + pos, n, false, sc.sc1 != nullptr,
                                 ptr(sc.sc2, false), ptr(sc.sc2, true), sc.sc2 != nullptr, ptr(sc.sc3, false),
                                 ptr(sc.sc3, true), sc.sc3 != nullptr);
        }
    }

    std::unique_ptr<DspEngine> engine;

private:
    int maxBlock_;
};

inline std::vector<float> sine(double freq, double rate, std::size_t n, double amplitude = 0.5, double phase = 0.0)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * freq * static_cast<double>(i) / rate + phase));
    return x;
}

inline float peakOf(const std::vector<float>& x, std::size_t from = 0)
{
    float p = 0.0f;
    for (std::size_t i = from; i < x.size(); ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

inline float maxDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from = 0)
{
    float d = 0.0f;
    for (std::size_t i = from; i < std::min(a.size(), b.size()); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

}   // namespace enginetest
