// The engine's chain measured from outside: where each stage sits (single stages on),
// the dry-only path against the full chain, chunking of over-long blocks, the status
// values on known signals and the output guard.
#include "EngineFixture.h"
#include "core/ParamIds.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace enginetest;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;

// Settings under which the dry signal passes the whole-mix stages untouched.
const Settings kNoSideLimit = {{kMonoSafe, 0}, {kPhaseGuard, 0}};
// The same, with the micro doublers (on by default) silent: the open wet bus then
// carries only what a test switches on.
const Settings kQuietWetBus = {{kMonoSafe, 0}, {kPhaseGuard, 0}, {kMicroOn, 0}};

Stereo mono(const std::vector<float>& x)
{
    Stereo s(x.size());
    s.left = s.right = x;
    return s;
}

std::vector<float> sum(const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> y(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        y[i] = a[i] + b[i];
    return y;
}

// Amplitude of one frequency over the last half second of a signal.
double amplitudeAt(const std::vector<float>& x, double freq)
{
    const std::size_t n = 24000;
    return testsupport::fitSine(x.data() + x.size() - n, n, freq, kRate).amplitude;
}

std::size_t peakIndex(const std::vector<float>& x)
{
    std::size_t best = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

}   // namespace

// With "Wet Mix" at 0 the dry-only path gives exactly what the full chain gives
// ("Dry Input Send", the 64-sample saturator compensation, the delay alignment and the
// side limiter included), so switching between the two paths is inaudible.
TEST(DspEngineChain, IdlePathSoundsLikeTheFullChain)
{
    // The wet stages run on the full chain (transient shaper, motion, the trigger at no
    // gain) and must not change what the dry path gives.
    const Settings common = {{kWetMix, 0},         {kDryInputSend, 50},     {kDryMix, 80},
                             {kOSSat, 2},          {kSpatial3DRotation, 30},  {kDelayAlignmentL, 3},
                             {kDelayAlignmentR, 7.5f}, {kTransientOn, 1},   {kAudioTriggerOn, 1},
                             {kEnvelopeAmount, 0}, {kTremoloDryWet, 100},   {kMotionPanDryWet, 100}};
    const std::size_t n = 48000;
    Stereo in(n);
    in.left = sine(300.0, kRate, n, 0.5);
    in.right = sine(700.0, kRate, n, 0.3);

    EngineRunner idle(paramsWith(common));
    EngineRunner active(paramsWith(common, {{kPostCompOn, 1}}));   // the post compressor keeps the chain running
    EngineRunner switching(paramsWith(common));
    Stereo outIdle(n), outActive(n), outSwitching(n);
    int idleBlocks = 0, activeBlocks = 0;
    for (std::size_t pos = 0, block = 0; pos < n; pos += 256, ++block) {
        const std::size_t count = std::min<std::size_t>(256, n - pos);
        idle.runInto(in, outIdle, pos, count);
        EXPECT_TRUE(idle.engine->lastBlockWasIdle());
        active.runInto(in, outActive, pos, count);
        EXPECT_FALSE(active.engine->lastBlockWasIdle());
        switching.apply(paramsWith(common, {{kPostCompOn, (block / 3) % 2 ? 1.0f : 0.0f}}));
        switching.runInto(in, outSwitching, pos, count);
        (switching.engine->lastBlockWasIdle() ? idleBlocks : activeBlocks) += 1;
    }
    EXPECT_GT(idleBlocks, 10);
    EXPECT_GT(activeBlocks, 10);
    EXPECT_LT(maxDifference(outIdle.left, outActive.left), 1e-6f);
    EXPECT_LT(maxDifference(outIdle.right, outActive.right), 1e-6f);
    EXPECT_LT(maxDifference(outIdle.left, outSwitching.left), 1e-6f);
    EXPECT_LT(maxDifference(outIdle.right, outSwitching.right), 1e-6f);
    // And the dry path itself: delayed by 64 samples, scaled by send and mix, with the
    // side limited to half the mid power ("Mono Safe").
    EXPECT_GT(rmsOf(outIdle.left, 1000), 0.1);

    // A phase-alignment delay on the dry path, or a trigger gain, keeps the full chain.
    for (const Settings& extra : {Settings{{kPhaseFine, 0.5f}}, Settings{{kEnvelopeAmount, -40}}}) {
        EngineRunner kept(paramsWith(with(common, extra)));
        kept.run(in);
        EXPECT_FALSE(kept.engine->lastBlockWasIdle());
    }
}

// The input cuts act on the wet chain (here heard through the spatial stage's bleed),
// never on the dry path.
TEST(DspEngineChain, InputCutsShapeOnlyTheWetChain)
{
    const std::size_t n = 48000;
    const Stereo in = mono(sum(sine(150.0, kRate, n, 0.25), sine(3000.0, kRate, n, 0.25)));
    auto measure = [&](float dryMix, float wetMix, float lowCut) {
        EngineRunner e(paramsWith(with({{kDryMix, dryMix}, {kWetMix, wetMix}, {kWetOutput, 0}, {kSpatial3DRotation, 45},
                                        {kEQInLowCut, lowCut}},
                                       kNoSideLimit)));
        const Stereo out = e.run(in);
        return std::pair{amplitudeAt(out.left, 150.0), amplitudeAt(out.left, 3000.0)};
    };
    const auto wetOpen = measure(0, 100, 0);
    const auto wetCut = measure(0, 100, 1000);
    ASSERT_GT(wetOpen.first, 0.01);
    EXPECT_LT(testsupport::toDb(wetCut.first / wetOpen.first), -28.0);
    EXPECT_NEAR(testsupport::toDb(wetCut.second / wetOpen.second), 0.0, 1.0);

    const auto dryOpen = measure(100, 0, 0);
    const auto dryCut = measure(100, 0, 1000);
    EXPECT_NEAR(dryOpen.first, 0.25, 1e-3);
    EXPECT_NEAR(dryCut.first, dryOpen.first, 1e-6);
}

// From the output mix on, the stages act on the whole mix: the wet-bus EQ, the side
// limiter and the post compressor in its late position change the dry signal too.
TEST(DspEngineChain, WholeMixStagesActOnTheDrySignal)
{
    const std::size_t n = 48000;
    // Wet-bus EQ: a 1 kHz low cut removes a dry 150 Hz tone while the wet bus is open.
    {
        const Stereo in = mono(sine(150.0, kRate, n, 0.25));
        for (float postEq : {0.0f, 1.0f}) {
            EngineRunner e(
                paramsWith(with({{kWetMix, 50}, {kDryMix, 100}, {kWetBusLowCut, 1000}, {kPostEQOn, postEq}}, kQuietWetBus)));
            const double a = amplitudeAt(e.run(in).left, 150.0);
            if (postEq > 0)
                EXPECT_LT(testsupport::toDb(a / 0.25), -28.0);
            else
                EXPECT_NEAR(a, 0.25, 1e-3);
        }
    }
    // "Mono Safe": a pure side signal (L = -R) is pulled towards mono, on either path.
    {
        Stereo in(n);
        in.left = sine(400.0, kRate, n, 0.5);
        for (std::size_t i = 0; i < n; ++i)
            in.right[i] = -in.left[i];
        for (float wetMix : {0.0f, 50.0f}) {
            EngineRunner e(paramsWith({{kWetMix, wetMix}, {kDryMix, 100}, {kMonoSafe, 1}}));
            const Stereo out = e.run(in);
            EXPECT_LT(rmsOf(out.left, n / 2), 0.01) << "Wet Mix " << wetMix;
            EngineRunner open(paramsWith(with({{kWetMix, wetMix}, {kDryMix, 100}}, kQuietWetBus)));
            EXPECT_NEAR(rmsOf(open.run(in).left, n / 2), 0.5 / std::sqrt(2.0), 1e-3);
        }
    }
}

// The post compressor ("Comp1") is keyed by "Comp1 Sidechain" (not by the other buses);
// before the finish reverb it compresses only the wet signal, after it the whole mix.
TEST(DspEngineChain, PostCompressorPositionAndSidechain)
{
    const std::size_t n = 24000;
    const Stereo dryTone = mono(sine(500.0, kRate, n, 0.25));
    const Stereo loudKey = mono(sine(90.0, kRate, n, 0.9));
    const Stereo silentKey = mono(std::vector<float>(n, 0.0f));
    auto level = [&](float dryMix, float rotation, bool late, const Sidechains& sc) {
        EngineRunner e(paramsWith(with({{kPostCompOn, 1}, {kPostCompThreshold, -40}, {kPostCompRatio, 20},
                                        {kComp1ExternalSC, 1}, {kComp1MasterMixPostReverb, late ? 1.0f : 0.0f}, {kWetMix, 100},
                                        {kWetOutput, 0}, {kDryMix, dryMix}, {kSpatial3DRotation, rotation}},
                                       kQuietWetBus)));
        return rmsOf(e.run(dryTone, 0, sc).left, n / 2);
    };
    // Late position: the dry tone ducks under a loud first sidechain only.
    const double dryFree = level(100, 0, true, {&silentKey, nullptr, nullptr});
    EXPECT_NEAR(dryFree, 0.25 / std::sqrt(2.0), 1e-3);
    EXPECT_LT(testsupport::toDb(level(100, 0, true, {&loudKey, nullptr, nullptr}) / dryFree), -20.0);
    EXPECT_NEAR(level(100, 0, true, {&silentKey, &loudKey, &loudKey}), dryFree, 1e-4);
    // Early position: the dry tone is left alone, the wet signal (spatial bleed) ducks.
    EXPECT_NEAR(level(100, 0, false, {&loudKey, nullptr, nullptr}), dryFree, 1e-4);
    const double wetFree = level(0, 45, false, {&silentKey, nullptr, nullptr});
    ASSERT_GT(wetFree, 0.01);
    EXPECT_LT(testsupport::toDb(level(0, 45, false, {&loudKey, nullptr, nullptr}) / wetFree), -20.0);
}

// The wet bus is soft-clipped; a loud dry signal beside it passes clean.
TEST(DspEngineChain, SaturationTouchesOnlyTheWetBus)
{
    const std::size_t n = 48000;
    auto thirdHarmonic = [&](float dryMix, float wetMix, float rotation, double amplitude, float osSat) {
        EngineRunner e(paramsWith(with({{kDryMix, dryMix}, {kWetMix, wetMix}, {kWetOutput, 0}, {kSpatial3DRotation, rotation},
                                        {kOSSat, osSat}},
                                       kQuietWetBus)));
        const Stereo out = e.run(mono(sine(1000.0, kRate, n, amplitude)));
        return amplitudeAt(out.left, 3000.0) / amplitudeAt(out.left, 1000.0);
    };
    for (float osSat : {1.0f, 2.0f}) {
        EXPECT_LT(thirdHarmonic(100, 50, 0, 2.5, osSat), 1e-5) << osSat;
        EXPECT_GT(thirdHarmonic(0, 100, 45, 6.0, osSat), 1e-2) << osSat;
    }
}

// "Phase Fine" > 0 delays the dry path by that time; the saturator's oversampling delays
// it by 64 more samples, on the full chain as on the dry-only path.
TEST(DspEngineChain, DryPathDelays)
{
    Stereo impulse(2048);
    impulse.left[100] = impulse.right[100] = 1.0f;
    struct Case
    {
        float wetMix, phaseFine, osSat;
        std::size_t delay;
    };
    for (const Case c : {Case{1, 0.5f, 1, 24}, Case{1, -0.5f, 1, 0}, Case{1, 0, 2, 64}, Case{0, 0, 2, 64},
                         Case{1, 0.25f, 2, 76}}) {
        EngineRunner e(paramsWith(with({{kWetMix, c.wetMix}, {kDryMix, 100}, {kPhaseFine, c.phaseFine}, {kOSSat, c.osSat}},
                                       kNoSideLimit)));
        const Stereo out = e.run(impulse);
        EXPECT_EQ(peakIndex(out.left), 100 + c.delay) << c.wetMix << " " << c.phaseFine << " " << c.osSat;
        EXPECT_NEAR(out.left[100 + c.delay], 1.0f, 1e-4f);
    }
}

// A block longer than the prepared length runs as chunks and sounds exactly like the
// same chunks given one by one; the whole block's status combines the chunks'.
TEST(DspEngineChain, OverLongBlocksRunAsChunks)
{
    const auto settings = paramsWith({{kSpatial3DRotation, 30}, {kOSSat, 2}, {kPhaseFine, 0.2f}, {kPostCompOn, 1}});
    EngineRunner whole(settings, kRate, 64);
    EngineRunner pieces(settings, kRate, 64);
    const int length = 3 * 64 + 5;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int block = 0; block < 4; ++block) {
        Stereo in(length);
        for (int i = 0; i < 40; ++i)   // sound only in the first chunk
            in.left[i] = noise(rng), in.right[i] = noise(rng);
        const Stereo a = whole.run(in, length);
        Stereo b(length);
        float inputRms = 0.0f;
        for (int start = 0; start < length; start += 64) {
            pieces.runInto(in, b, start, std::min(64, length - start));
            inputRms = std::max(inputRms, pieces.engine->status.inputRms);
        }
        EXPECT_EQ(a.left, b.left) << block;
        EXPECT_EQ(a.right, b.right) << block;
        EXPECT_TRUE(whole.engine->status.inputAudible);
        EXPECT_FALSE(pieces.engine->status.inputAudible);   // its last chunk was silent
        EXPECT_EQ(whole.engine->status.inputRms, inputRms);
        EXPECT_EQ(whole.engine->status.correlation, pieces.engine->status.correlation);
    }
}

TEST(DspEngineStatus, ValuesOnKnownSignals)
{
    const std::size_t n = 48000;
    // Left channel only, dry-only path: fully left, fully wide, the input's RMS.
    {
        Stereo in(n);
        in.left = sine(750.0, kRate, n, 0.5);   // whole periods in each block
        EngineRunner e(paramsWith(with({{kWetMix, 0}, {kEasyAlgorithm, 7}}, kNoSideLimit)));
        e.run(in);
        const auto& s = e.engine->status;
        EXPECT_NEAR(s.panorama, -1.0f, 1e-4f);
        EXPECT_NEAR(s.width, 1.0f, 1e-4f);
        EXPECT_NEAR(s.inputRms, 0.5f / std::sqrt(2.0f), 2e-3f);
        EXPECT_TRUE(s.inputAudible);
        EXPECT_FALSE(s.wetAudible);
        EXPECT_EQ(s.correlation, 1.0f);
        EXPECT_EQ(s.algorithm, 7);
        e.run(Stereo(4096));
        EXPECT_FALSE(e.engine->status.inputAudible);
    }
    // Band levels: a low tone lights the lowest band, a high one the air band; without
    // the scope, or under "Lo-CPU", the levels rest at 0.
    {
        EngineRunner low(paramsWith({{kWetMix, 0}}));
        low.run(mono(sine(50.0, kRate, n, 0.5)));
        EngineRunner high(paramsWith({{kWetMix, 0}}));
        high.run(mono(sine(16000.0, kRate, n, 0.5)));
        const auto& l = low.engine->status;
        const auto& h = high.engine->status;
        EXPECT_GT(l.bandLevels[0], 0.9f);
        EXPECT_LT(l.air, 0.05f);
        EXPECT_GT(h.air, 0.6f);
        EXPECT_LT(h.bandLevels[0], 0.05f);
        EngineRunner lo(paramsWith({{kWetMix, 0}, {kLoCpu, 1}}));
        lo.run(mono(sine(50.0, kRate, n, 0.5)));
        EXPECT_EQ(lo.engine->status.bandLevels[0], 0.0f);
        low.engine->setScopeActive(false);
        low.run(mono(sine(50.0, kRate, 1024, 0.5)));
        EXPECT_EQ(low.engine->status.bandLevels[0], 0.0f);
    }
    // Full chain with a wet signal (the spatial stage's bleed): the wet level and its
    // correlation, which reaches 1 once both sources sit in the centre.
    {
        const Stereo in = mono(sine(750.0, kRate, n, 0.5));
        EngineRunner spread(paramsWith(with({{kSpatial3DRotation, 45}, {kDepth, 50}, {kWetOutput, 0}}, kNoSideLimit)));
        spread.run(in);
        EngineRunner centred(
            paramsWith(with({{kSpatial3DRotation, 45}, {kDepth, 50}, {kPositionL, 0}, {kPositionR, 0}}, kNoSideLimit)));
        centred.run(in);
        const auto& s = spread.engine->status;
        EXPECT_TRUE(s.wetAudible);
        EXPECT_GT(s.wetLevel, 0.05f);
        EXPECT_LT(s.correlation, 0.9f);
        EXPECT_NEAR(centred.engine->status.correlation, 1.0f, 1e-3f);
        EXPECT_NEAR(s.inputRms, 0.5f / std::sqrt(2.0f), 2e-3f);
        // 0.14 x "MicroShift Dry/Wet" (8 %) + 0.34 x "Depth" (50 %).
        EXPECT_NEAR(s.depth, 0.14f * 0.08f + 0.34f * 0.5f, 1e-6f);
    }
}

TEST(DspEngineGuard, LoudBlocksAreScaledOrClamped)
{
    // A peak of 8 in a healthy block: the whole block is scaled to a peak of exactly 4.
    Stereo in(1024);
    for (std::size_t i = 0; i < in.size(); ++i)
        in.left[i] = in.right[i] = (i % 256 == 17) ? 8.0f : 2.0f;
    EngineRunner e(paramsWith(with({{kWetMix, 0}, {kDryMix, 100}}, kNoSideLimit)));
    Stereo out = e.run(in);
    EXPECT_EQ(peakOf(out.left), 4.0f);
    EXPECT_EQ(out.left[300], 1.0f);

    // A peak of 20: the block is clamped to 4, the rest is not scaled.
    for (std::size_t i = 0; i < in.size(); ++i)
        in.left[i] = in.right[i] = (i % 256 == 17) ? 20.0f : 2.0f;
    out = e.run(in);
    EXPECT_EQ(out.left[17], 4.0f);
    EXPECT_EQ(out.left[300], 2.0f);
}

// A non-finite value inside the chain never reaches the output, and the engine is back
// to normal in the next block: every recursive state starts again from silence, as
// after a reset (the voices' pitch shifters keep the pitch in force).
TEST(DspEngineGuard, NonFiniteBlockRecoversAtOnce)
{
    const auto good = paramsWith({{kSpatial3DRotation, 45}, {kWetOutput, 0}, {kWetBusLowCut, 200}, {kPostCompOn, 1},
                                  {kPhaseFine, 0.3f}, {kOSSat, 2}});
    EngineParams bad = good;
    bad.wetOutput = std::numeric_limits<float>::quiet_NaN();

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    Stereo in(8192);
    for (std::size_t i = 0; i < in.size(); ++i)
        in.left[i] = noise(rng), in.right[i] = noise(rng);

    EngineRunner hurt(good);
    Stereo out(in.size());
    hurt.runInto(in, out, 0, 4096);
    hurt.apply(bad);
    hurt.runInto(in, out, 4096, 256);
    for (std::size_t i = 4096; i < 4096 + 256; ++i) {
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
        ASSERT_LE(std::fabs(out.left[i]), 4.0f);
    }
    hurt.apply(good);
    hurt.runInto(in, out, 4352, in.size() - 4352);

    // From there on it sounds exactly like an engine that ran the same input and was
    // reset at that point.
    EngineRunner fresh(good);
    Stereo reference(in.size());
    fresh.runInto(in, reference, 0, 4352);
    fresh.engine->reset();
    fresh.runInto(in, reference, 4352, in.size() - 4352);
    EXPECT_EQ(maxDifference(out.left, reference.left, 4352), 0.0f);
    EXPECT_EQ(maxDifference(out.right, reference.right, 4352), 0.0f);
    EXPECT_GT(rmsOf(out.left, 4352), 0.01);
}
