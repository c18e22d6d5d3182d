// The transient shaper measured on a drum-like signal: attacks in its focus band are
// emphasised, tails below the threshold lowered a little, in proportion to "Transient
// Depth" and only in the chosen band; the tone boost blends in by the tone gate. In the
// engine: the detector's sources and "Lo-CPU" fading it out.
#include "EngineFixture.h"

#include "core/ParamIds.h"
#include "dsp/TransientShaper.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace enginetest;
using radiruzadir::vadorudeda::vst3::TransientShaper;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr std::size_t kHitPeriod = 19200;   // 400 ms

// Hits every 400 ms: a tone at freq with a 0.5 ms rise and a 20 ms decay.
std::vector<float> drum(double freq, std::size_t n, double amplitude = 0.5)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i % kHitPeriod) / kRate;
        const double envelope = std::min(1.0, t / 0.0005) * std::exp(-t / 0.02);
        x[i] = static_cast<float>(amplitude * envelope * std::sin(2.0 * M_PI * freq * static_cast<double>(i) / kRate));
    }
    return x;
}

// The shaper on a mono signal that is also its source; returns the left output.
std::vector<float> shaped(const std::vector<float>& x, const EngineParams& s)
{
    TransientShaper shaper;
    shaper.prepare(kRate);
    shaper.configure(kRate, s);
    const float threshold = std::pow(10.0f, s.transientThreshold / 20.0f);
    const float toneGain = std::pow(10.0f, s.transientTone / 20.0f);
    std::vector<float> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        float l = x[i], r = x[i];
        shaper.shape(l, r, x[i], threshold, toneGain, s.transientDepth, 1.0f);
        y[i] = l;
    }
    return y;
}

// Level change in dB over the hits' attacks (first 12 ms) and over their tails
// (150 to 250 ms), from the second hit on.
std::pair<double, double> attackAndTailDb(const std::vector<float>& in, const std::vector<float>& out)
{
    double attackIn = 0, attackOut = 0, tailIn = 0, tailOut = 0;
    for (std::size_t i = kHitPeriod; i < in.size(); ++i) {
        const std::size_t t = i % kHitPeriod;
        const double a = static_cast<double>(in[i]) * in[i], b = static_cast<double>(out[i]) * out[i];
        if (t < 576) {
            attackIn += a;
            attackOut += b;
        } else if (t >= 7200 && t < 12000) {
            tailIn += a;
            tailOut += b;
        }
    }
    return {10.0 * std::log10(attackOut / attackIn), 10.0 * std::log10(tailOut / tailIn)};
}

}   // namespace

// A drum at the focus frequency (1500 Hz, "Transient Focus" 3; 4 kHz, focus 4) gains
// some 8 dB at its attacks; once its tail has fallen below the threshold (-20 dB here,
// with a 20 ms "Transient Duration") the gate closes and the band is lowered by 0.18 x
// depth (-1.6 dB at full depth at the focus). Half the depth adds half the band,
// no depth leaves the signal untouched, and a drum far outside the focus band (200 Hz
// under a 4 kHz focus) hardly changes.
TEST(TransientShaper, AttackEmphasisOnADrum)
{
    const std::size_t n = 5 * kHitPeriod;
    struct Case
    {
        double freq;
        float focus, depth;
        double attackDb, tailDb;
        double tolerance;
    };
    for (const Case c : {Case{1500, 3, 100, 8.0, -1.6, 1.0}, Case{1500, 3, 50, 5.2, -0.8, 0.6},
                         Case{4000, 4, 100, 8.0, -1.6, 1.0}, Case{200, 4, 100, 0.0, 0.0, 0.3},
                         Case{1500, 3, 0, 0.0, 0.0, 0.0}}) {
        SCOPED_TRACE(testing::Message() << c.freq << " Hz, focus " << c.focus << ", depth " << c.depth);
        const std::vector<float> in = drum(c.freq, n);
        const std::vector<float> out = shaped(in, paramsWith({{kTransientDepth, c.depth}, {kTransientFocus, c.focus},
                                                              {kTransientThreshold, -20}, {kTransientDuration, 20}}));
        if (c.depth == 0.0f) {
            EXPECT_EQ(out, in);
            continue;
        }
        const auto [attack, tail] = attackAndTailDb(in, out);
        EXPECT_NEAR(attack, c.attackDb, c.tolerance);
        EXPECT_NEAR(tail, c.tailDb, c.tolerance / 3.0);
    }
}

// The tone boost ("Transient Tone" +12 dB at the 1500 Hz focus) applies by the tone
// gate: fully at 1, not at 0, halfway between.
TEST(TransientShaper, ToneBoostFollowsTheGate)
{
    TransientShaper shaper;
    shaper.prepare(kRate);
    shaper.configure(kRate, paramsWith({{kTransientTone, 12}, {kTransientFocus, 3}}));
    const std::size_t n = 24000;
    const std::vector<float> x = sine(1500.0, kRate, n, 0.1);
    // Halfway: the mean of the plain and the boosted signal, (1 + 3.98) / 2 = +7.9 dB.
    for (const auto& [gate, expectedDb] : {std::pair{1.0f, 12.0}, std::pair{0.0f, 0.0}, std::pair{0.5f, 7.9}}) {
        shaper.reset();
        std::vector<float> y(n);
        for (std::size_t i = 0; i < n; ++i) {
            float l = x[i], r = x[i];
            shaper.tone(l, r, gate, 1.0f);
            y[i] = l;
        }
        EXPECT_NEAR(testsupport::toDb(rmsOf(y, n / 2) / rmsOf(x, n / 2)), expectedDb, 0.3) << gate;
    }
}

// In the engine the detector listens to the wet input or to the first sidechain
// ("Transient Detector" EXTERNAL SC); "Lo-CPU" fades the shaper out.
TEST(TransientShaper, DetectorSourceAndLoCpuInTheEngine)
{
    const std::size_t n = 4 * kHitPeriod;
    Stereo quiet(n);
    quiet.left = quiet.right = sine(1500.0, kRate, n, 0.003);
    Stereo hits(n);
    hits.left = hits.right = drum(1500.0, n);
    auto activity = [&](float detector, float loCpu) {
        EngineRunner e(paramsWith({{kTransientOn, 1}, {kTransientDepth, 100}, {kTransientDetector, detector},
                                   {kTransientThreshold, -30}, {kLoCpu, loCpu}}));
        float most = 0.0f;
        Stereo out(n);
        for (std::size_t pos = 0; pos < n; pos += 256) {
            e.runInto(quiet, out, pos, std::min<std::size_t>(256, n - pos), 0, {&hits, nullptr, nullptr});
            most = std::max(most, e.engine->status.transientActivity);
        }
        return most;
    };
    EXPECT_LT(activity(0, 0), 0.05f);   // the quiet wet input has no attacks
    EXPECT_GT(activity(2, 0), 0.5f);    // the sidechain's hits
    EXPECT_EQ(activity(2, 1), 0.0f);    // faded out under "Lo-CPU"
}
