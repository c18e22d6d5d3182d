// The voices, whisper, ambience and reverbs through the built bundle, measured as a
// listener hears them: a delay-length control automated once per block glides or
// crossfades instead of zipping, and the stages, the doublers' high cut and Reverb A's
// sound the same at every oversampling factor.
#include "HostDriving.h"
#include "HostedPluginFixture.h"

#include "core/ParamIds.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;
namespace ts = testsupport;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

using Plain = std::vector<std::pair<Vst::ParamID, double>>;

// The wet path alone, with no stage sounding until a case switches its own on.
const Plain kWetPathOnly = {{kDryMix, 0},       {kWetMix, 100},      {kWetOutput, 0},       {kMotionOn, 0},
                            {kMonoSafe, 0},     {kPhaseGuard, 0},    {kMicroShiftDryWet, 0},     {kCloneDryWet, 0},
                            {kScatterDryWet, 0}, {kWhisperDryWet, 0}, {kAmbience, 0}};

struct Rendering
{
    double rate = 48000.0;
    int factor = 1;
    int block = 512;
};

// A fresh instance at the rendering's rate and oversampling factor with the values set.
struct Instance : PlayingInstance
{
    Instance(const Rendering& r, const Plain& values)
        : PlayingInstance(r.rate, r.block, r.factor, with(kWetPathOnly, values))
    {
    }
};

// The third-octave levels from 100 Hz to 16 kHz of both channels' power together, from
// `skip` samples on.
std::vector<double> stereoThirdOctaveLevelsDb(const StereoSignal& s, std::size_t skip, double rate, double topHz,
                                              double lowestHz = 100.0)
{
    auto levels = [&](const std::vector<float>& x) {
        return ts::thirdOctaveLevelsDb(std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(skip), x.end()),
                                       rate, lowestHz, topHz);
    };
    std::vector<double> bands = levels(s.left);
    const std::vector<double> right = levels(s.right);
    for (std::size_t k = 0; k < bands.size(); ++k)
        bands[k] = 10.0 * std::log10((std::pow(10.0, bands[k] / 10.0) + std::pow(10.0, right[k] / 10.0)) / 2.0);
    return bands;
}

// A steady tone of 0.316 (-10 dB) on both inputs, the right one inverted when
// `opposite`.
StereoSignal tone(double hz, double seconds, double rate, bool opposite = false)
{
    const auto n = static_cast<std::size_t>(seconds * rate);
    std::vector<float> x = ts::makeSine(hz, rate, n, 0.316);
    std::vector<float> y = x;
    if (opposite)
        for (float& v : y)
            v = -v;
    return {x, y};
}

// Reverb A alone on the wet path; Reverb B over the dry tone (it takes the whole mix).
const Plain kReverbA = {{kReverbOn, 1}, {kReverbDryWet, 100}};
const Plain kReverbB = {{kFinishReverbOn, 1}, {kFinishReverbMix, 100}, {kDryMix, 100}};

}   // namespace

// A delay-length control moved once per 512-sample block across a musical range while a
// 200 Hz tone plays: what the stage adds above 3 kHz stays below -85 dB or within 6 dB of
// the same render with the control held, at whichever end of the range adds more (a
// reverb's own modulation adds more above 3 kHz at one end of some controls: "Tail
// Modulation" held at 0 % gives -86 dB, at 100 % -73 dB). A length that jumped at every
// block would click at every block. Reverb B's width moves its right pre-delay and how
// the lines reach the two sides; its algorithm, swept through all six, also moves its
// input band limit: a step in that filter puts a click into the lines, heard again at
// every pass through them. The whisper hears a 1 kHz tone (its breath band starts
// at 550 Hz) in opposite polarity on the two sides, kept apart: its breath noise follows
// the mid, which is then silent, and would otherwise cover what the delay does. "Wet
// Mix", "Micro Pitch L" and "Late Tail Time" move no delay length and stay as clean.
TEST(VoiceStageSound, AutomatedDelayLengthsDoNotZip)
{
    struct Case
    {
        const char* name;
        Plain stage;
        Vst::ParamID control;
        double from, to;
        double toneHz;
        bool opposite = false;
    };
    const Case cases[] = {
        {"Micro Delay L", {{kMicroShiftDryWet, 100}}, kMicroDelayL, 5.0, 40.0, 200.0},
        {"Clone Delay L", {{kCloneDryWet, 100}}, kCloneDelayL, 10.0, 45.0, 200.0},
        {"Scatter Delay L", {{kScatterDryWet, 100}}, kScatterDelayL, 8.0, 40.0, 200.0},
        {"Whisper Delay L", {{kWhisperDryWet, 100}, {kTrueDualLR, 1}}, kWhisperDelayL, 18.0, 60.0, 1000.0, true},
        {"Ambience Delay", {{kAmbience, 100}}, kAmbienceDelay, 20.0, 100.0, 200.0},
        {"Ambience Pre-delay", {{kAmbience, 100}}, kAmbiencePreDelay, 0.0, 50.0, 200.0},
        {"Ambience Deep", {{kAmbience, 100}}, kAmbienceDeep, 0.0, 100.0, 200.0},
        {"Room Size", kReverbA, kRoomSize, 20.0, 80.0, 200.0},
        {"Tail Space", kReverbA, kTailSpace, 20.0, 80.0, 200.0},
        {"Reverb PreDelay", kReverbA, kReverbPreDelay, 10.0, 120.0, 200.0},
        {"Early Timeline", kReverbA, kEarlyTimeline, 20.0, 80.0, 200.0},
        {"Reverb Density", kReverbA, kReverbDensity, 20.0, 80.0, 200.0},
        {"Reverb Decorrelation", kReverbA, kReverbDecorrelation, 0.0, 100.0, 200.0},
        {"ER Points", kReverbA, kERPoints, 4.0, 32.0, 200.0},
        {"Tail Modulation", kReverbA, kTailModulation, 0.0, 100.0, 200.0},
        {"Echo Time", kReverbA, kEchoTime, 100.0, 400.0, 200.0},
        {"Finish Reverb Size", kReverbB, kFinishReverbSize, 20.0, 80.0, 200.0},
        {"Finish Reverb PreDelay", kReverbB, kFinishReverbPreDelay, 10.0, 120.0, 200.0},
        {"Finish Reverb Modulation", kReverbB, kFinishReverbModulation, 0.0, 100.0, 200.0},
        // Controls that move no delay length: clean whether or not the lengths glide.
        {"Wet Mix", {{kMicroShiftDryWet, 100}}, kWetMix, 0.0, 100.0, 200.0},
        {"Micro Pitch L", {{kMicroShiftDryWet, 100}}, kMicroPitchL, -120.0, 120.0, 200.0},
        {"Late Tail Time", kReverbA, kLateTailTime, 0.5, 5.0, 200.0},
        {"Finish Reverb Width", kReverbB, kFinishReverbWidth, 0.0, 100.0, 200.0},
        {"Finish Reverb Algorithm", kReverbB, kFinishReverbAlgorithm, 1.0, 6.0, 200.0},
    };
    const Rendering r;
    const double settleSeconds = 0.5, sweepSeconds = 2.0;
    for (const Case& c : cases) {
        // The level above 3 kHz over the sweep, with the control moving or held.
        auto render = [&](bool automated, double heldAt) {
            Plain values = c.stage;
            values.emplace_back(c.control, heldAt);
            Instance instance(r, values);
            EXPECT_TRUE(instance.runner);
            if (!instance.runner)
                return 0.0;
            const StereoSignal in = tone(c.toneHz, settleSeconds + sweepSeconds, r.rate, c.opposite);
            StereoSignal out{std::vector<float>(in.size()), std::vector<float>(in.size())};
            const auto settle = static_cast<std::size_t>(settleSeconds * r.rate);
            const std::size_t blocks = (in.size() - settle) / static_cast<std::size_t>(r.block);
            for (std::size_t pos = 0; pos < in.size(); pos += static_cast<std::size_t>(r.block)) {
                if (automated && pos >= settle) {
                    const double t = static_cast<double>((pos - settle) / r.block) / static_cast<double>(blocks);
                    const double plain = c.from + (c.to - c.from) * std::min(t, 1.0);
                    instance.runner->setParameter(c.control, model::toNormalized(c.control, plain));
                }
                const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(r.block), in.size() - pos));
                EXPECT_EQ(instance.runner->process(in.left.data() + pos, in.right.data() + pos, out.left.data() + pos,
                                                   out.right.data() + pos, n),
                          kResultOk);
            }
            double level = -300.0;
            for (const auto* channel : {&out.left, &out.right})
                level = std::max(level, ts::levelAboveDb(channel->data() + settle, channel->size() - settle, r.rate,
                                                         3000.0));
            return level;
        };
        const double held = std::max(render(false, c.from), render(false, c.to));
        const double automated = render(true, c.from);
        EXPECT_TRUE(automated < -85.0 || automated < held + 6.0)
            << c.name << ": " << automated << " dB above 3 kHz automated, " << held << " dB held";
    }
}

// A cut or an EQ band moved while a 200 Hz tone plays, mostly at the engine rates where
// its design is fitted to sound as at 48 kHz (a host at 88.2 to 384 kHz, or 48 kHz
// oversampled) and in small host blocks: what the move adds above 3 kHz, the loudest 5 ms
// of the output after the settling time, stays below -85 dBFS for a sweep (one change per
// host block over two seconds) and -70 dBFS for a single step, or within 6 dB of the same
// render with the control held at whichever end adds more. A design replaced at once put
// a click into the section's state at every change (a single step at 48 kHz as well), and
// a fit made anew for every step could jump between two answers (above 17 kHz a high cut's
// fitted cutoff and Q moved back and forth by up to a third); Reverb B's EQ stepped into
// its return as soon as a cut or band left its rest. The Forge layers' formant filters move
// their coefficients on lines from one design to the next, one line per retune period: a
// line that ends off its design by rounding steps there, which at 192 kHz lands above 3 kHz.
struct FilterMove
{
    const char* name;
    Rendering rendering;
    Plain stage;
    Vst::ParamID control;
    double from, to;
    bool step = false;   // one change at the end of the settling time instead of a sweep
};

class AutomatedFilter : public ::testing::TestWithParam<FilterMove>
{
};

TEST_P(AutomatedFilter, MovesWithoutClicks)
{
    const FilterMove& c = GetParam();
    const Rendering& r = c.rendering;
    const double settleSeconds = 0.5, moveSeconds = 2.0, toneHz = 200.0;
    const auto settle = static_cast<std::size_t>(settleSeconds * r.rate);
    auto render = [&](bool moved, double heldAt) {
        Plain values = c.stage;
        values.emplace_back(c.control, heldAt);
        Instance instance(r, values);
        EXPECT_TRUE(instance.runner);
        if (!instance.runner)
            return 0.0;
        const StereoSignal in = tone(toneHz, settleSeconds + moveSeconds, r.rate);
        StereoSignal out{std::vector<float>(in.size()), std::vector<float>(in.size())};
        const std::size_t blocks = (in.size() - settle) / static_cast<std::size_t>(r.block);
        for (std::size_t pos = 0; pos < in.size(); pos += static_cast<std::size_t>(r.block)) {
            if (moved && pos >= settle) {
                const double t = c.step ? 1.0 : static_cast<double>((pos - settle) / r.block) / static_cast<double>(blocks);
                const double plain = c.from + (c.to - c.from) * std::min(t, 1.0);
                instance.runner->setParameter(c.control, model::toNormalized(c.control, plain));
            }
            const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(r.block), in.size() - pos));
            EXPECT_EQ(instance.runner->process(in.left.data() + pos, in.right.data() + pos, out.left.data() + pos,
                                               out.right.data() + pos, n),
                      kResultOk);
        }
        double level = -300.0;
        for (const auto* channel : {&out.left, &out.right})
            level = std::max(level, ts::loudestWindowAboveDbfs(channel->data(), channel->size(), r.rate, 3000.0,
                                                                0.005, settle));
        return level;
    };
    const double held = std::max(render(false, c.from), render(false, c.to));
    const double moved = render(true, c.from);
    const double floor = c.step ? -70.0 : -85.0;
    std::cout << "[ filter   ] " << c.name << ": " << moved << " dBFS above 3 kHz " << (c.step ? "stepped" : "swept")
              << ", " << held << " dBFS held\n";
    EXPECT_TRUE(moved < floor || moved < held + 6.0)
        << c.name << ": " << moved << " dBFS above 3 kHz moved, " << held << " dBFS held";
}

const Plain kDoublers = {{kMicroShiftDryWet, 100}, {kCloneDryWet, 100}};
const Plain kMicro = {{kMicroShiftDryWet, 100}};
const Plain kInputEq = {{kAmbience, 100}, {kSourceEQToDirect, 1}};
const Plain kHighInputBand = with(kInputEq, {{kSourceMidEQ7kHz, 12}});
const Rendering k96kIn32 = {96000.0, 1, 32};
const Rendering k48kIn32 = {48000.0, 1, 32};

INSTANTIATE_TEST_SUITE_P(
    Filters, AutomatedFilter,
    ::testing::Values(
        // Sweeps.
        FilterMove{"MicroCloneHighCut96k", k96kIn32, kDoublers, kMicroCloneHighCut, 20000.0, 8000.0},
        FilterMove{"MicroCloneHighCut88k", {88200.0, 1, 32}, kDoublers, kMicroCloneHighCut, 20000.0, 8000.0},
        FilterMove{"MicroCloneHighCut192k", {192000.0, 1, 32}, kDoublers, kMicroCloneHighCut, 20000.0, 8000.0},
        FilterMove{"MicroCloneHighCut384k", {384000.0, 1, 512}, kDoublers, kMicroCloneHighCut, 20000.0, 8000.0},
        FilterMove{"MicroCloneHighCut2x", {48000.0, 2, 32}, kDoublers, kMicroCloneHighCut, 20000.0, 8000.0},
        FilterMove{"MicroCloneHighCut4x", {48000.0, 4, 512}, kDoublers, kMicroCloneHighCut, 20000.0, 8000.0},
        FilterMove{"MicroCloneHighCut8x", {48000.0, 8, 37}, kDoublers, kMicroCloneHighCut, 20000.0, 8000.0},
        FilterMove{"ReverbHighCut", k96kIn32, kReverbA, kReverbHighCut, 20000.0, 8000.0},
        FilterMove{"EqInHighCut", {96000.0, 1, 37}, {{kAmbience, 100}}, kEQInHighCut, 20000.0, 8000.0},
        FilterMove{"WetBusHighCut", k96kIn32, kMicro, kWetBusHighCut, 20000.0, 8000.0},
        FilterMove{"ReverbBHighCut", k96kIn32, kReverbB, kReverbBHighCut, 20000.0, 8000.0},
        FilterMove{"MicroCloneEq8k", k96kIn32, kDoublers, kMicroCloneEQ8kHz, -12.0, 12.0},
        FilterMove{"ReverbBEq8k", k96kIn32, kReverbB, kReverbBEQ8k, -12.0, 12.0},
        FilterMove{"PostEqMidFrequency4", k96kIn32, with(kMicro, {{kWetBusEQ8kHz, 12}}), kPostEQMidFrequency4,
                   2000.0, 20000.0},
        FilterMove{"SourceMidEqFrequency6", k96kIn32, kHighInputBand, kSourceMidEQFrequency6, 2000.0, 20000.0},
        FilterMove{"LayersFormant192k", {192000.0, 1, 64}, {{kForgeLayersOn, 1}}, kLayersFormant, -12.0, 12.0},
        // Single steps.
        FilterMove{"MicroCloneHighCutStep", k96kIn32, kDoublers, kMicroCloneHighCut, 20000.0, 8000.0, true},
        FilterMove{"MicroCloneHighCutStep48k", k48kIn32, kDoublers, kMicroCloneHighCut, 20000.0, 8000.0, true},
        FilterMove{"MicroCloneLowCutStep", k96kIn32, kDoublers, kMicroCloneLowCut, 20.0, 1600.0, true},
        FilterMove{"EqInHighCutStep", k96kIn32, {{kAmbience, 100}}, kEQInHighCut, 30000.0, 2000.0, true},
        FilterMove{"EqInLowCutStep", k96kIn32, {{kAmbience, 100}}, kEQInLowCut, 0.0, 1600.0, true},
        FilterMove{"ReverbLowCutStep", k96kIn32, kReverbA, kReverbLowCut, 20.0, 1600.0, true},
        FilterMove{"ReverbBHighCutStep", k96kIn32, kReverbB, kReverbBHighCut, 20000.0, 2000.0, true},
        FilterMove{"PostEqMidFrequency1Step48k", k48kIn32, with(kMicro, {{kWetBusEQ250, 12}}), kPostEQMidFrequency1,
                   100.0, 2000.0, true},
        FilterMove{"WetBusEq8kStep", k96kIn32, kMicro, kWetBusEQ8kHz, 0.0, 12.0, true},
        FilterMove{"WetBusEq8kStep48k", k48kIn32, kMicro, kWetBusEQ8kHz, 0.0, 12.0, true},
        FilterMove{"ReverbBEq8kStep", k96kIn32, kReverbB, kReverbBEQ8k, 0.0, 12.0, true},
        FilterMove{"SourceMidEqFrequency6Step", k96kIn32, kHighInputBand, kSourceMidEQFrequency6, 2000.0, 20000.0,
                   true},
        FilterMove{"SourceMidEqFrequency6Step48k", k48kIn32, kHighInputBand, kSourceMidEQFrequency6, 2000.0,
                   20000.0, true},
        FilterMove{"SourceMidEqFrequency6Step8x", {48000.0, 8, 512}, kHighInputBand, kSourceMidEQFrequency6, 2000.0,
                   20000.0, true}),
    [](const ::testing::TestParamInfo<FilterMove>& info) { return std::string(info.param.name); });

// Each stage on its own behind a sung phrase at 48 kHz, rendered with the engine at 1x,
// 2x, 4x and 8x: every third-octave band from 100 Hz up stays within 1.5 dB of the 1x
// render. Oversampling is there against aliasing, not to retune the stages: the
// whisper's breath noise keeps its level per hertz at every rate; the whisper, doubler
// and scatter voices read their lines and shifters between samples, which loses part of
// the top octave at 1x, and sound with that loss at every rate; and the clone and scatter
// voices' playback-rate glide reaches a shift of a few cents at every rate, so their taps
// sweep as fast at 8x as at 1x.
TEST(VoiceStageSound, StagesSoundAlikeAtEveryOversamplingFactor)
{
    struct Case
    {
        const char* name;
        Plain stage;
        double lowestHz;
        double topHz;
    };
    const Case cases[] = {
        {"whisper", {{kWhisperDryWet, 100}}, 100.0, 16000.0},
        {"ambience", {{kAmbience, 100}}, 100.0, 16000.0},
        {"micro doublers", {{kMicroShiftDryWet, 100}}, 100.0, 16000.0},
        {"clone doublers", {{kCloneDryWet, 100}}, 100.0, 16000.0},
        {"scatter voices", {{kScatterDryWet, 100}}, 100.0, 16000.0},
    };
    const double rate = 48000.0;
    // Long enough that the noise of the whisper's breath measures the same in its
    // narrowest bands from one render to the next.
    const auto length = static_cast<std::size_t>(6.0 * rate);
    const auto skip = static_cast<std::size_t>(0.25 * rate);
    const StereoSignal in = vocalLikeSignal(length, rate);
    for (const Case& c : cases) {
        std::vector<double> reference;
        for (int factor : {1, 2, 4, 8}) {
            Instance instance({rate, factor, 512}, c.stage);
            ASSERT_TRUE(instance.runner);
            const StereoSignal out = renderBlocks(*instance.runner, in, {512});
            const std::vector<double> bands = stereoThirdOctaveLevelsDb(out, skip, rate, c.topHz, c.lowestHz);
            if (factor == 1) {
                reference = bands;
                continue;
            }
            double worst = 0.0;
            std::size_t worstBand = 0;
            for (std::size_t k = 0; k < bands.size(); ++k)
                if (std::fabs(bands[k] - reference[k]) > std::fabs(worst)) {
                    worst = bands[k] - reference[k];
                    worstBand = k;
                }
            EXPECT_LT(std::fabs(worst), 1.5) << c.name << " at " << factor << "x: " << worst << " dB in the band "
                                             << c.lowestHz * std::exp2(static_cast<double>(worstBand) / 3.0) << " Hz";
        }
    }
}

// A high cut or a high band shapes the sound alike at every oversampling factor: white
// noise through the stage with the filter set (a cut at its default, 12 kHz for "EQ In
// High Cut"; a +12 dB input EQ band at 12 kHz; Reverb B's band limit near 10 kHz) and
// open (20 kHz; off for "EQ In High Cut"; the band at 0 dB; the band limit at 20 kHz), at
// 1x, 2x, 4x and 8x; what the setting does to each third-octave band from 100 Hz to 16 kHz
// at 2x to 8x lies within 0.75 dB of what it does at 1x. (The stage's own sound cancels
// out of the comparison, so the filter is measured alone.) A filter designed anew at the
// engine rate lacks the 48 kHz design's squeeze towards 24 kHz and would take less of the
// 16 kHz band above 1x (a cut) or give more of it (a band).
TEST(VoiceStageSound, HighFiltersShapeTheSoundAlikeAtEveryOversamplingFactor)
{
    struct Case
    {
        const char* name;
        Plain stage;
        Vst::ParamID control;
        double set;
        double open;
        // Reverb B plays over the dry signal, which would hide it: its filter is measured
        // on the tail once the noise has stopped.
        bool tailOnly = false;
    };
    const Plain highInputBands = {{kAmbience, 100},
                                   {kSourceEQToDirect, 1},
                                   {kSourceMidEQFrequency6, 12000},
                                   {kSourceSideEQFrequency6, 12000}};
    const Case cases[] = {
        {"Micro / Clone High Cut", {{kMicroShiftDryWet, 100}, {kCloneDryWet, 100}}, kMicroCloneHighCut, 12000.0,
         20000.0},
        {"Reverb High Cut", kReverbA, kReverbHighCut, 14500.0, 20000.0},
        {"EQ In High Cut", {{kAmbience, 100}}, kEQInHighCut, 12000.0, 30000.0},
        {"input EQ band at 12 kHz", highInputBands, kInputEQMidSideCommon7kHz, 12.0, 0.0},
        {"Finish Reverb Bandwidth",
         {{kFinishReverbOn, 1}, {kFinishReverbMix, 100}, {kDryMix, 100}, {kFinishReverbDamping, 0}},
         kFinishReverbBandwidth,
         78.0,
         100.0,
         true},
    };
    const double rate = 48000.0;
    const auto length = static_cast<std::size_t>(2.0 * rate);
    const auto skip = static_cast<std::size_t>(0.1 * rate);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.3f, 0.3f);
    StereoSignal noise{std::vector<float>(length), std::vector<float>(length)};
    for (std::size_t i = 0; i < length; ++i) {
        noise.left[i] = uniform(random);
        noise.right[i] = uniform(random);
    }
    // The same noise stopping after one second, and where its tail is measured from.
    StereoSignal burst = noise;
    const auto burstEnd = static_cast<std::size_t>(1.0 * rate);
    std::fill(burst.left.begin() + burstEnd, burst.left.end(), 0.0f);
    std::fill(burst.right.begin() + burstEnd, burst.right.end(), 0.0f);
    const auto tailSkip = burstEnd + static_cast<std::size_t>(0.05 * rate);
    for (const Case& c : cases) {
        // The filter's share of each band at a factor: the levels with it set less those
        // with it open.
        auto cutAway = [&](int factor) {
            std::vector<double> levels[2];
            for (int open = 0; open < 2; ++open) {
                Plain values = c.stage;
                values.emplace_back(c.control, open ? c.open : c.set);
                Instance instance({rate, factor, 512}, values);
                EXPECT_TRUE(instance.runner);
                if (!instance.runner)
                    return std::vector<double>{};
                levels[open] = stereoThirdOctaveLevelsDb(renderBlocks(*instance.runner, c.tailOnly ? burst : noise, {512}),
                                                         c.tailOnly ? tailSkip : skip, rate, 16000.0);
            }
            for (std::size_t k = 0; k < levels[0].size(); ++k)
                levels[0][k] -= levels[1][k];
            return levels[0];
        };
        const std::vector<double> reference = cutAway(1);
        ASSERT_FALSE(reference.empty());
        for (int factor : {2, 4, 8}) {
            const std::vector<double> bands = cutAway(factor);
            ASSERT_EQ(bands.size(), reference.size());
            for (std::size_t k = 0; k < bands.size(); ++k)
                EXPECT_NEAR(bands[k], reference[k], 0.75)
                    << c.name << " at " << factor << "x, band of " << 100.0 * std::exp2(static_cast<double>(k) / 3.0)
                    << " Hz";
        }
    }
}

namespace {

// The loudest 5 ms window above 3 kHz (an eighth-order Butterworth high-pass, double
// precision) of either channel from `from` on (up to `until`, at most the end), in dBFS
// (a full-scale sine reads 0 dBFS).
double loudestClickDbfs(const StereoSignal& s, std::size_t from, double rate, std::size_t until = SIZE_MAX)
{
    const auto window = static_cast<std::size_t>(0.005 * rate);
    double loudest = 0.0;
    for (const std::vector<float>* channel : {&s.left, &s.right}) {
        std::vector<double> y(channel->begin(), channel->end());
        const double w = std::tan(M_PI * 3000.0 / rate);
        for (int k = 0; k < 4; ++k) {
            const double q = 1.0 / (2.0 * std::cos(M_PI * (2.0 * k + 1.0) / 16.0));
            const double norm = 1.0 / (1.0 + w / q + w * w);
            const double a1 = 2.0 * (w * w - 1.0) * norm, a2 = (1.0 - w / q + w * w) * norm;
            double z1 = 0.0, z2 = 0.0;
            for (double& v : y) {
                const double out = norm * v + z1;
                z1 = -2.0 * norm * v - a1 * out + z2;
                z2 = norm * v - a2 * out;
                v = out;
            }
        }
        for (std::size_t start = from; start + window <= std::min(y.size(), until); start += window / 5) {
            double sum = 0.0;
            for (std::size_t i = start; i < start + window; ++i)
                sum += y[i] * y[i];
            loudest = std::max(loudest, sum);
        }
    }
    return 10.0 * std::log10(std::max(2.0 * loudest / static_cast<double>(window), 1e-30));
}

}   // namespace

// A control automated while a 200 Hz tone at -10 dBFS plays on its stage, at 48 kHz in
// blocks of 512, 96 kHz in blocks of 37 and 44.1 kHz in blocks of 1024: swept from one
// end to the other with one change per block over 2 s, what it adds above 3 kHz (the
// loudest 5 ms) stays below -85 dBFS or within 6 dB of the same render with the control
// held at either end; stepped at a block boundary (there, and back 0.75 s later), below
// -70 dBFS or within 6 dB of that held level. A gain applied as one value per block
// steps the tone at every change; a delay that jumps, a click.
namespace {

// Every case at one rendering.
void automateControls(const Rendering& r)
{
    struct Case
    {
        const char* name;
        Plain stage;
        Vst::ParamID control;
        double from, to;
        // The tone fades in over 20 ms (a smoothstep): a stage whose delays wander
        // ("Dead Space Mode") would otherwise replay its abrupt start as a click.
        bool fadedIn = false;
    };
    const Plain micro = {{kMicroShiftDryWet, 100}};
    const Plain scatter = {{kScatterDryWet, 100}};
    const Plain reverbBWet = {{kFinishReverbOn, 1}, {kFinishReverbMix, 100}, {kMicroShiftDryWet, 100}};
    const Plain voices = {{kVoicesOn, 1}};
    const Plain distortion = with(voices, {{kVoicesDistortionOn, 1}});
    const Plain bass = with(voices, {{kVoices808BassOn, 1}});
    const Plain cloud = {{kDozizOvadaOn, 1}, {kCloudEngineOn, 1}};
    const Plain sketcher = {{kDozizOvadaOn, 1}, {kTimeSketcherOn, 1}};
    const Plain timeScatter = {{kDozizOvadaOn, 1}, {kTimeScatterType2On, 1}};
    const Plain slice = {{kDozizOvadaOn, 1}, {kSliceRepeatOn, 1}};
    const Case cases[] = {
        {"Wet Output", micro, kWetOutput, -18.0, 6.0},
        {"Micro Level L", micro, kMicroLevelL, 0.0, 150.0},
        {"Reflection Decay", scatter, kReflectionDecay, 0.0, 100.0},
        {"Ambience Gain", {{kAmbience, 100}}, kAmbienceGain, 0.0, 6.0},
        {"Transient Depth", {{kMicroShiftDryWet, 100}, {kTransientOn, 1}}, kTransientDepth, 0.0, 100.0},
        {"Self Duck Amount", {{kMicroShiftDryWet, 100}, {kSelfDuckOn, 1}, {kSelfDuckThreshold, -60}},
         kSelfDuckAmount, 0.0, 100.0},
        {"Rev Out A", kReverbA, kRevOutA, 0.0, 6.0},
        {"Reverb A Input Gain", kReverbA, kReverbAInputGain, 0.0, 6.0},
        {"Tail Level", kReverbA, kTailLevel, 0.0, 150.0},
        {"Finish Reverb Mix", {{kFinishReverbOn, 1}, {kMicroShiftDryWet, 100}}, kFinishReverbMix, 24.0, 60.0},
        {"Rev Out B", reverbBWet, kRevOutB, 0.0, 6.0},
        {"Micro Delay L", micro, kMicroDelayL, 5.0, 40.0},
        {"Delay Drift", with(micro, {{kDeadSpaceMode, 1}}), kDelayDrift, 0.0, 15.0, true},
        {"Clone Delay R", {{kCloneDryWet, 100}}, kCloneDelayR, 10.0, 45.0},
        {"Scatter Delay L", scatter, kScatterDelayL, 8.0, 40.0},
        {"Forge Layer 1 Delay", {{kForgeLayersOn, 1}}, kForgeLayer1Delay, 0.0, 20.0},
        {"Forge Layer 1 L/R", {{kForgeLayersOn, 1}}, kForgeLayer1LR, -100.0, 100.0},
        {"Finish Reverb Size", kReverbB, kFinishReverbSize, 0.0, 100.0},
        {"Finish Reverb Damping", kReverbB, kFinishReverbDamping, 0.0, 100.0},
        {"Finish Reverb Modulation", kReverbB, kFinishReverbModulation, 0.0, 100.0},
        {"Dead Space Mode", micro, kDeadSpaceMode, 0.0, 1.0},
        {"True Dual L/R", micro, kTrueDualLR, 0.0, 1.0},
        {"Mono Safe", micro, kMonoSafe, 0.0, 1.0},
        {"Phase Guard", micro, kPhaseGuard, 0.0, 1.0},
        {"Stereo Width", micro, kStereoWidth, 0.0, 100.0},
        {"Position L", micro, kPositionL, -100.0, 0.0},
        {"Depth", micro, kDepth, 0.0, 100.0},
        {"Spatial 3D Rotation", micro, kSpatial3DRotation, -45.0, 45.0},
        {"Delay Alignment L", with(micro, {{kMotionOn, 1}}), kDelayAlignmentL, 0.0, 20.0},
        {"Ambience L", {{kAmbience, 100}}, kAmbienceL, 0.0, 150.0},
        {"Ambience Width", {{kAmbience, 100}}, kAmbienceWidth, 0.0, 200.0},
        {"Ambience ER Balance", {{kAmbience, 100}}, kAmbienceERBalance, 0.0, 100.0},
        {"Ambience Crossfeed", {{kAmbience, 100}}, kAmbienceCrossfeed, 0.0, 100.0},
        {"Ambience Damping", {{kAmbience, 100}}, kAmbienceDamping, 0.0, 100.0},
        {"Ambience Delay", {{kAmbience, 100}}, kAmbienceDelay, 20.0, 100.0},
        {"Ambience Pre-delay", {{kAmbience, 100}}, kAmbiencePreDelay, 0.0, 50.0},
        {"ER Level", kReverbA, kERLevel, 0.0, 60.0},
        {"Echo Level", with(kReverbA, {{kEchoFeedback, 50}}), kEchoLevel, 0.0, 60.0},
        {"Reverb Width", kReverbA, kReverbWidth, 0.0, 100.0},
        {"Transient Tone", {{kMicroShiftDryWet, 100}, {kTransientOn, 1}}, kTransientTone, 0.0, 6.0},
        {"Forge Voice 1 Delay", voices, kForgeVoice1Delay, 0.0, 40.0},
        {"Voices Distortion Tone", distortion, kVoicesDistortionTone, -18.0, 18.0},
        {"Voices Distortion Override", distortion, kVoicesDistortionOverride, 0.0, 100.0},
        {"Voices 808 Bass On", voices, kVoices808BassOn, 0.0, 1.0},
        {"Voices 808 Sub Boost", bass, kVoices808SubBoost, 0.0, 15.0},
        {"Voices 808 Body Boost", bass, kVoices808BodyBoost, 0.0, 15.0},
        {"Voices 808 Harmonics", bass, kVoices808Harmonics, 0.0, 100.0},
        {"Voices V117 Limiter Ceiling", with(voices, {{kVoicesV117LimiterOn, 1}}), kVoicesV117LimiterCeiling, -3.0,
         -12.0},
        {"DOZIZ OVADA Tone", cloud, kDozizOvadaTone, 0.0, 100.0},
        {"Cloud Level", cloud, kCloudLevel, 0.0, 150.0},
        {"Cloud Stereo", cloud, kCloudStereo, 0.0, 150.0},
        {"Cloud Pan", cloud, kCloudPan, -100.0, 100.0},
        {"Cloud Feedback", cloud, kCloudFeedback, 0.0, 75.0},
        {"Cloud Diffusion", cloud, kCloudDiffusion, 0.0, 100.0},
        {"Time Sketcher Level", sketcher, kTimeSketcherLevel, 0.0, 150.0},
        {"Time Sketcher Pan", sketcher, kTimeSketcherPan, -100.0, 100.0},
        {"Time Scatter Level", timeScatter, kTimeSketcherLevel, 0.0, 150.0},
        {"Slice Delay", slice, kSliceDelay, 0.0, 100.0},
        {"Layers Formant", {{kForgeLayersOn, 1}}, kLayersFormant, -12.0, 12.0},
        {"Layers Formant Throat", {{kForgeLayersOn, 1}}, kLayersFormantThroat, -100.0, 100.0},
        {"Layers Formant Vowel", {{kForgeLayersOn, 1}}, kLayersFormantVowel, -100.0, 100.0},
        {"Low Latency Mode", micro, kLowLatencyMode, 0.0, 1.0},
        {"Low Latency Mode, Forge layers", {{kForgeLayersOn, 1}}, kLowLatencyMode, 0.0, 1.0},
        {"ER -> Tail", kReverbA, kERToTail, 0.0, 100.0},
        {"Tail Damping", kReverbA, kTailDamping, 0.0, 100.0},
        {"Reverb Low Decay", kReverbA, kReverbLowDecay, 0.1, 2.0},
        {"Late Tail Time", kReverbA, kLateTailTime, 0.5, 5.0},
        {"Tail Space", kReverbA, kTailSpace, 20.0, 80.0},
        {"Reverb Decorrelation", kReverbA, kReverbDecorrelation, 0.0, 100.0},
    };
    const double settleSeconds = 0.5, moveSeconds = 2.0, stepAtSeconds = 0.25, stepBackSeconds = 0.75;
    enum class Move { Held, Swept, Stepped };
    for (const Case& c : cases) {
        auto render = [&](Move move, double heldAt) {
            Plain values = c.stage;
            values.emplace_back(c.control, heldAt);
            Instance instance(r, values);
            EXPECT_TRUE(instance.runner);
            if (!instance.runner)
                return 0.0;
            StereoSignal in = tone(200.0, settleSeconds + moveSeconds, r.rate);
            if (c.fadedIn) {
                const auto fadeSamples = static_cast<std::size_t>(0.02 * r.rate);
                for (std::size_t i = 0; i < std::min(in.size(), fadeSamples); ++i) {
                    const double f = static_cast<double>(i) / static_cast<double>(fadeSamples);
                    const auto g = static_cast<float>(f * f * (3.0 - 2.0 * f));
                    in.left[i] *= g;
                    in.right[i] *= g;
                }
            }
            StereoSignal out{std::vector<float>(in.size()), std::vector<float>(in.size())};
            const auto settle = static_cast<std::size_t>(settleSeconds * r.rate);
            const auto block = static_cast<std::size_t>(r.block);
            const std::size_t blocks = (in.size() - settle + block - 1) / block;
            const auto stepAt = settle + static_cast<std::size_t>(stepAtSeconds * r.rate);
            const auto stepBackAt = stepAt + static_cast<std::size_t>(stepBackSeconds * r.rate);
            for (std::size_t pos = 0; pos < in.size(); pos += block) {
                double plain = heldAt;
                if (move == Move::Swept && pos >= settle)
                    plain = c.from + (c.to - c.from) * static_cast<double>((pos - settle) / block + 1) /
                                         static_cast<double>(blocks);
                if (move == Move::Stepped && pos >= stepAt && pos < stepBackAt)
                    plain = c.to;
                if (move != Move::Held)
                    instance.runner->setParameter(c.control, model::toNormalized(c.control, plain));
                const int n = static_cast<int>(std::min(block, in.size() - pos));
                EXPECT_EQ(instance.runner->process(in.left.data() + pos, in.right.data() + pos,
                                                   out.left.data() + pos, out.right.data() + pos, n),
                          kResultOk);
            }
            return loudestClickDbfs(out, settle, r.rate);
        };
        const double held = std::max(render(Move::Held, c.from), render(Move::Held, c.to));
        const double swept = render(Move::Swept, c.from);
        const double stepped = render(Move::Stepped, c.from);
        EXPECT_TRUE(swept < -85.0 || swept < held + 6.0)
            << c.name << " swept at " << r.rate << " Hz in blocks of " << r.block << ": " << swept
            << " dBFS above 3 kHz, held " << held << " dBFS";
        EXPECT_TRUE(stepped < -70.0 || stepped < held + 6.0)
            << c.name << " stepped at " << r.rate << " Hz in blocks of " << r.block << ": " << stepped
            << " dBFS above 3 kHz, held " << held << " dBFS";
    }
}

}   // namespace

TEST(VoiceStageSound, AutomatedControlsGlideAt48kHzIn512SampleBlocks)
{
    automateControls({48000.0, 1, 512});
}

TEST(VoiceStageSound, AutomatedControlsGlideAt96kHzIn37SampleBlocks)
{
    automateControls({96000.0, 1, 37});
}

TEST(VoiceStageSound, AutomatedControlsGlideAt44kHzIn1024SampleBlocks)
{
    automateControls({44100.0, 1, 1024});
}

// Slice Repeat held from the first sample with a start delay, on a 200 Hz tone at -10 dBFS
// in blocks of 512 at 48 kHz: what it adds above 3 kHz (the loudest 5 ms) stays below
// -85 dBFS, over its first bursts (the first half second) and over those that follow. With
// a start delay a burst's first voice plays alone for a while, and the next voice's entry
// takes the scaling of the voices' sum by their number from 1 to 0.735: stepped, that is a
// click. The sparse cases let bursts end before the next one starts.
TEST(VoiceStageSound, SliceRepeatBurstsAddNoClick)
{
    const Rendering r{48000.0, 1, 512};
    const Plain slice = {{kDozizOvadaOn, 1}, {kSliceRepeatOn, 1}};
    const struct
    {
        const char* name;
        Plain values;
    } cases[] = {
        {"Slice Delay 12 ms", with(slice, {{kSliceDelay, 12}})},
        {"Slice Delay 100 ms", with(slice, {{kSliceDelay, 100}})},
        {"Slice Delay 40 ms, sparse", with(slice, {{kSliceDelay, 40}, {kSliceRate, 3}, {kSliceDensity, 30}})},
        {"Slice Delay 200 ms, sparse", with(slice, {{kSliceDelay, 200}, {kSliceRate, 3}})},
    };
    const double firstSeconds = 0.5, seconds = 3.0, floorDbfs = -85.0;
    for (const auto& c : cases) {
        Instance instance(r, c.values);
        ASSERT_TRUE(instance.runner);
        const StereoSignal in = tone(200.0, seconds, r.rate);
        StereoSignal out{std::vector<float>(in.size()), std::vector<float>(in.size())};
        const auto block = static_cast<std::size_t>(r.block);
        for (std::size_t pos = 0; pos < in.size(); pos += block) {
            const int n = static_cast<int>(std::min(block, in.size() - pos));
            ASSERT_EQ(instance.runner->process(in.left.data() + pos, in.right.data() + pos, out.left.data() + pos,
                                               out.right.data() + pos, n),
                      kResultOk);
        }
        const auto first = static_cast<std::size_t>(firstSeconds * r.rate);
        EXPECT_LT(loudestClickDbfs(out, 0, r.rate, first), floorDbfs) << c.name << ", the first bursts";
        EXPECT_LT(loudestClickDbfs(out, first, r.rate), floorDbfs) << c.name << ", the bursts after them";
    }
}
