// The motion stage measured on steady signals: the tremolo's depth, rate and stereo
// phase and how they follow the input's activity, the pan position and the auto-pan's
// swing and rate, the motion gain and the trigger's push on it, the stage's two input
// modes and its bypass.
#include "EngineFixture.h"

#include "core/ParamIds.h"
#include "dsp/MotionStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

using namespace enginetest;
using radiruzadir::vadorudeda::vst3::MotionStage;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;

// Neutral motion: nothing moves until a case turns it on.
const std::vector<Setting> kStill = {{kTremoloDryWet, 0}, {kMotionPanDryWet, 0}, {kMotionGain, 0}, {kMotionResponse, 0},
                                     {kPanSelfDuck, 0},   {kPanVariationOn, 0}, {kMotionOn, 1}, {kMotionDryWetIn, 1}};

EngineParams settingsWith(std::initializer_list<Setting> extra)
{
    return paramsWith(kStill, extra);
}

// The stage driven by a constant sum (1, 1) for n samples; returns the left and right
// outputs, which are then the stage's gains. activity: the scope envelope (1 = loud).
Stereo gains(const EngineParams& s, std::size_t n, float activity, float rotVal = 0.0f, float trigger = 0.0f)
{
    MotionStage m;
    m.prepare(kRate);
    m.reset(s);
    MotionStage::Inputs in;
    in.wetInL = in.wetInR = 1.0f;
    in.scopeOut = activity;
    in.rotVal = rotVal;
    in.triggerEnvelope = trigger;
    Stereo out(n);
    for (std::size_t i = 0; i < n; ++i) {
        float L = 1.0f, R = 1.0f, pan = 0.0f;
        m.process(L, R, in, s, pan);
        out.left[i] = L;
        out.right[i] = R;
    }
    return out;
}

// Cycles per second of a periodic signal: upward crossings of its mid level.
double rateOf(const std::vector<float>& x, std::size_t from)
{
    const auto [lo, hi] = std::minmax_element(x.begin() + static_cast<long>(from), x.end());
    const float mid = (*lo + *hi) / 2.0f;
    std::vector<std::size_t> ups;
    for (std::size_t i = from + 1; i < x.size(); ++i)
        if (x[i - 1] < mid && x[i] >= mid)
            ups.push_back(i);
    if (ups.size() < 2)
        return 0.0;
    return static_cast<double>(ups.size() - 1) * kRate / static_cast<double>(ups.back() - ups.front());
}

// How far the right channel's cycle runs ahead of the left one's, in cycles (0..1),
// over whole cycles with the mean removed.
double leadOf(const std::vector<float>& left, const std::vector<float>& right, std::size_t from, double rate)
{
    const double period = kRate / rate;
    const auto count = static_cast<std::size_t>(std::floor(static_cast<double>(left.size() - from) / period) * period);
    double meanL = 0.0, meanR = 0.0;
    for (std::size_t i = from; i < from + count; ++i) {
        meanL += left[i];
        meanR += right[i];
    }
    meanL /= static_cast<double>(count);
    meanR /= static_cast<double>(count);
    std::complex<double> l = 0.0, r = 0.0;
    for (std::size_t i = from; i < from + count; ++i) {
        const std::complex<double> e = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(i) / period);
        l += (left[i] - meanL) * e;
        r += (right[i] - meanR) * e;
    }
    const double lead = std::arg(r / l) / (2.0 * std::numbers::pi);
    return lead < 0.0 ? lead + 1.0 : lead;
}

}   // namespace

// With every dry/wet at 0 and no gain the sum passes, whatever the rates; so it does
// once "Motion On" is off and the stage has faded out.
TEST(MotionStage, StillStagePassesTheSum)
{
    const EngineParams s = settingsWith({{kTremoloRate, 19}, {kMotionPanRate, 7}, {kTremoloDepth, 100}});
    const Stereo g = gains(s, 4800, 1.0f);
    EXPECT_EQ(peakOf(g.left), 1.0f);
    EXPECT_EQ(*std::min_element(g.left.begin(), g.left.end()), 1.0f);

    MotionStage m;
    m.prepare(kRate);
    m.reset(settingsWith({{kTremoloDryWet, 100}, {kTremoloDepth, 100}}));
    const EngineParams off = settingsWith({{kTremoloDryWet, 100}, {kTremoloDepth, 100}, {kMotionOn, 0}});
    MotionStage::Inputs in;
    in.wetInL = in.wetInR = 0.3f;
    in.scopeOut = 1.0f;
    float last = 0.0f;
    for (int i = 0; i < 24000; ++i) {
        float L = 0.5f, R = -0.25f, pan = 0.0f;
        m.process(L, R, in, off, pan);
        last = L;
        if (i > 12000) {   // 20 ms fade long gone
            EXPECT_EQ(L, 0.5f);
            EXPECT_EQ(R, -0.25f);
        }
    }
    EXPECT_EQ(last, 0.5f);
    EXPECT_EQ(m.level, 0.0f);
}

// Tremolo: the gain swings between 1 - depth and 1 at the tremolo rate, the right channel
// ahead by the stereo phase (0.5: half a cycle apart); depth and rate grow with the input's activity (x 0.48 .. 1
// and x 0.72 .. 0.86 at the least "Motion Response").
TEST(MotionStage, TremoloDepthRateAndStereoPhase)
{
    struct Case
    {
        float rate, depth, stereoPhase, activity;
        double depthScale, rateScale;
    };
    for (const Case c : {Case{4, 100, 25, 1.0f, 0.9984, 0.86256}, Case{4, 100, 50, 0.0f, 0.48, 0.72},
                         Case{11, 50, 0, 1.0f, 0.9984, 0.86256}, Case{0.5, 80, 75, 1.0f, 0.9984, 0.86256}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, depth " << c.depth << ", activity " << c.activity);
        const std::size_t n = static_cast<std::size_t>(kRate * (1.0 + 6.0 / c.rate));
        const Stereo g = gains(settingsWith({{kTremoloDryWet, 100},
                                             {kTremoloRate, c.rate},
                                             {kTremoloDepth, c.depth},
                                             {kTremoloStereoPhase, c.stereoPhase}}),
                               n, c.activity);
        const std::size_t from = 24000;
        const auto [lo, hi] = std::minmax_element(g.left.begin() + from, g.left.end());
        EXPECT_NEAR(*hi, 1.0, 0.002);
        EXPECT_NEAR(*hi - *lo, c.depth / 100.0 * c.depthScale, 0.004);
        const double rate = rateOf(g.left, from);
        EXPECT_NEAR(rate, c.rate * c.rateScale, 0.002 * c.rate);
        if (c.stereoPhase > 0) {
            EXPECT_NEAR(leadOf(g.left, g.right, from, rate), c.stereoPhase / 100.0, 0.005);
        } else {
            EXPECT_LT(maxDifference(g.left, g.right, from), 1e-6f);
        }
    }
}

// The pan position sets equal-power gains of the mono signal: -1 all left at sqrt 2,
// 0 both at 1, +1 all right. Here the 3D trigger's rotation places it.
TEST(MotionStage, PanPosition)
{
    for (float position : {-1.0f, -0.6f, -0.2f, 0.0f, 0.35f, 0.8f, 1.0f}) {
        const Stereo g = gains(settingsWith({{kMotionPanDryWet, 100}, {kMotionPanDepth, 0}, {k3DTriggerDepth, 100}}), 4800,
                               0.0f, position);
        const double l = g.left.back(), r = g.right.back();
        EXPECT_NEAR(std::hypot(l, r), std::sqrt(2.0), 0.002) << position;
        const double measured = std::atan2(r, l) / (2.0 * std::numbers::pi) / 0.125 - 1.0;
        EXPECT_NEAR(measured, position, 0.01) << position;
    }
    const Stereo centre = gains(settingsWith({{kMotionPanDryWet, 100}, {kMotionPanDepth, 0}}), 4800, 0.0f, 0.0f);
    EXPECT_NEAR(centre.left.back(), 1.0, 0.002);
    EXPECT_NEAR(centre.right.back(), 1.0, 0.002);
    // Half wet: halfway between the unpanned and the panned gains.
    const Stereo half = gains(settingsWith({{kMotionPanDryWet, 50}, {kMotionPanDepth, 0}, {k3DTriggerDepth, 100}}), 4800,
                              0.0f, -1.0f);
    EXPECT_NEAR(half.left.back(), (1.0 + std::sqrt(2.0)) / 2.0, 0.002);
    EXPECT_NEAR(half.right.back(), 0.5, 0.002);
}

// The auto-pan swings the position over most of the field at its rate, wider and faster
// with more activity.
TEST(MotionStage, AutoPanSwingAndRate)
{
    struct Case
    {
        float rate, activity;
        double swing, rateScale;
    };
    for (const Case c : {Case{2, 1.0f, 0.968, 0.82088}, Case{2, 0.0f, 0.45, 0.62}, Case{0.5, 1.0f, 0.968, 0.82088}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, activity " << c.activity);
        const std::size_t n = static_cast<std::size_t>(kRate * (0.5 + 5.0 / c.rate));
        const Stereo g = gains(settingsWith({{kMotionPanDryWet, 100}, {kMotionPanDepth, 100}, {kMotionPanRate, c.rate}}), n,
                               c.activity);
        std::vector<float> position(n);
        for (std::size_t i = 0; i < n; ++i)
            position[i] = static_cast<float>(
                std::atan2(g.right[i], g.left[i]) / (2.0 * std::numbers::pi) / 0.125 - 1.0);
        const std::size_t from = 24000;
        const auto [lo, hi] = std::minmax_element(position.begin() + from, position.end());
        // The wobble adds up to 0.42 x drive x 0.18 of the span on top.
        EXPECT_NEAR(*hi, c.swing, 0.06 * c.swing + 0.01);
        EXPECT_NEAR(*lo, -c.swing, 0.06 * c.swing + 0.01);
        EXPECT_NEAR(rateOf(position, from), c.rate * c.rateScale, 0.01 * c.rate);
    }
}

// "Motion Gain", pushed by up to 6 dB by the trigger envelope with "Trigger to Motion",
// limited to +18 dB. Without "Motion Dry/Wet In" the stage moves the wet input beside
// the sum and takes the unmoved wet input out.
TEST(MotionStage, MotionGainAndInputModes)
{
    struct Case
    {
        float gainDb, trigger, triggerToMotion;
        double expectedDb;
    };
    for (const Case c : {Case{-6, 0, 1, -6}, Case{0, 1, 1, 6}, Case{0, 0.5f, 1, 3}, Case{0, 1, 0, 0},
                         Case{15, 1, 1, 18}, Case{-18, -1, 1, -18}}) {
        const Stereo g = gains(settingsWith({{kMotionGain, c.gainDb}, {kTriggerToMotion, c.triggerToMotion}}), 9600,
                               1.0f, 0.0f, c.trigger);
        EXPECT_NEAR(20.0 * std::log10(g.left.back()), c.expectedDb, 0.01) << c.gainDb << " " << c.trigger;
    }

    MotionStage m;
    const EngineParams beside = settingsWith({{kMotionGain, 6}, {kMotionDryWetIn, 0}});
    m.prepare(kRate);
    m.reset(beside);
    MotionStage::Inputs in;
    in.wetInL = 0.5f;
    in.wetInR = -0.2f;
    float L = 0.3f, R = 0.1f, pan = 0.0f;
    m.process(L, R, in, beside, pan);
    const float g = std::pow(10.0f, 6.0f / 20.0f);
    EXPECT_NEAR(L, 0.3f + 0.5f * (g - 1.0f), 1e-5f);
    EXPECT_NEAR(R, 0.1f - 0.2f * (g - 1.0f), 1e-5f);
    EXPECT_NEAR(m.level, g * (0.5f - 0.2f) / 2.0f, 1e-5f);
}

// The modulation over a chunk gives modulate's moves and state to the bit, sample by
// sample: with tremolo, auto-pan, each family of pan-variation algorithms, the sidechain's
// pan and the 3D trigger's rotation, over blocks whose settings move (the smoothers run)
// and blocks where they rest, in whole and partial chunks.
TEST(MotionStage, ChunkGivesWhatModulateGives)
{
    const std::vector<Setting> moving = {{kTremoloDryWet, 60}, {kMotionPanDryWet, 60}, {kPanVariationOn, 1},
                                         {kMotionGain, 3},     {kMotionResponse, 70},  {kPanSelfDuck, 40},
                                         {kPanSidechain, 50}};
    struct Case
    {
        float algorithm, tremolo, pan;
        bool sc1On;
    };
    for (const Case c : {Case{1, 60, 60, false}, Case{4, 60, 60, true}, Case{13, 30, 60, false},
                         Case{24, 0, 60, true}, Case{37, 60, 60, false}, Case{42, 60, 60, true},
                         Case{45, 60, 0, false}, Case{50, 60, 60, false}}) {
        const EngineParams first =
            paramsWith(moving, {{kPanVariationAlgorithm, c.algorithm}, {kTremoloDryWet, c.tremolo},
                                {kMotionPanDryWet, c.pan}});
        const EngineParams second = paramsWith(
            moving, {{kPanVariationAlgorithm, c.algorithm}, {kTremoloDryWet, c.tremolo}, {kMotionPanDryWet, c.pan},
                     {kTremoloRate, 7}, {kMotionPanRate, 3}, {kPanVariationDepth, 80}});
        MotionStage single, chunked;
        for (MotionStage* m : {&single, &chunked}) {
            m->prepare(kRate);
            m->reset(first);
        }
        std::uint32_t seed = 12345;
        auto noise = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        MotionStage::ChunkInputs in;
        in.sc1On = c.sc1On;
        MotionStage::Moves out[MotionStage::kMaxChunk];
        int mismatches = 0;
        for (int block = 0; block < 8; ++block) {
            const EngineParams& s = block == 2 || block >= 5 ? second : first;
            single.beginBlock(s);
            chunked.beginBlock(s);
            for (int from = 0; from < 512;) {
                const int n = std::min(block % 2 == 0 ? 64 : 37, 512 - from);
                for (int k = 0; k < n; ++k) {
                    in.onset[k] = noise() < 0.05f ? noise() : 0.0f;
                    in.scopeOut[k] = 0.2f * noise();
                    in.keyEnvOut[k] = 0.1f * noise();
                    in.triggerEnvelope[k] = k % 16 < 8 ? 0.5f * noise() : 0.0f;
                    in.sidechain3D[k] = 0.5f * noise();
                    in.rotVal[k] = noise() - 0.5f;
                }
                float panSingle = 0.0f, panChunked = 0.0f;
                MotionStage::ChunkInputs copy = in;
                chunked.modulateChunk(n, copy, s, panChunked, out);
                for (int k = 0; k < n; ++k) {
                    MotionStage::Inputs one;
                    one.onset = in.onset[k];
                    one.scopeOut = in.scopeOut[k];
                    one.keyEnvOut = in.keyEnvOut[k];
                    one.triggerEnvelope = in.triggerEnvelope[k];
                    one.sidechain3D = in.sidechain3D[k];
                    one.rotVal = in.rotVal[k];
                    one.sc1On = c.sc1On;
                    single.modulate(one, s, panSingle);
                    const MotionStage::Moves& a = single.moves;
                    const MotionStage::Moves& b = out[k];
                    const bool same = a.active == b.active && a.tremolo == b.tremolo && a.panned == b.panned &&
                                      std::bit_cast<std::uint32_t>(a.onFade) == std::bit_cast<std::uint32_t>(b.onFade) &&
                                      std::bit_cast<std::uint32_t>(a.gain) == std::bit_cast<std::uint32_t>(b.gain) &&
                                      (!a.tremolo || (a.tremoloDepth == b.tremoloDepth &&
                                                      a.tremoloScaleL == b.tremoloScaleL &&
                                                      a.tremoloScaleR == b.tremoloScaleR)) &&
                                      (!a.panned || (a.panGainL == b.panGainL && a.panGainR == b.panGainR)) &&
                                      a.dryWetInFade == b.dryWetInFade && a.tremoloDryWet == b.tremoloDryWet &&
                                      a.panDryWet == b.panDryWet;
                    if (!same && ++mismatches <= 3)
                        ADD_FAILURE() << "algorithm " << c.algorithm << " block " << block << " sample " << from + k
                                      << ": gain " << a.gain << " / " << b.gain << ", pan gains " << a.panGainL
                                      << " / " << b.panGainL << ", tremolo " << a.tremoloScaleL << " / "
                                      << b.tremoloScaleL;
                }
                EXPECT_EQ(panSingle, panChunked);
                from += n;
            }
        }
        EXPECT_EQ(mismatches, 0) << "algorithm " << c.algorithm;
        EXPECT_EQ(single.panVariation, chunked.panVariation);
        EXPECT_EQ(single.panPhase, chunked.panPhase);
        EXPECT_EQ(single.tremoloPhase, chunked.tremoloPhase);
        EXPECT_EQ(single.gain, chunked.gain);
    }
}
