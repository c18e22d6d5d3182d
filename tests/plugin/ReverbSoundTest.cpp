// The two reverbs' sound through the built bundle, as a host drives them: neither passes
// a constant offset, the first hit of a render is as reverberant as a later one, the
// response is the same at every rate and oversampling factor, and a change of type
// crossfades.
#include "HostDriving.h"
#include "HostedPluginFixture.h"

#include "core/ParamIds.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

constexpr int kLongAlgorithm = 3, kSpaceAlgorithm = 4, kPlateAlgorithm = 6;

using Plain = std::vector<std::pair<Vst::ParamID, double>>;

// Nothing wet but the reverbs, and nothing on the whole mix but Reverb B.
const Plain kReverbsOnly = {{kSpatialOn, 0}, {kMotionOn, 0}, {kAmbienceOn, 0}, {kMonoSafe, 0},
                            {kPhaseGuard, 0}, {kWetOutput, 0}, {kWetMix, 100}};

// Reverb A alone on the wet path (its return replaces the wet signal), no dry signal.
const Plain kReverbAOnly = {{kReverbOn, 1}, {kReverbDryWet, 100}, {kDryMix, 0}};
// Reverb B over the dry signal (the wet path carries nothing).
const Plain kReverbBOnly = {{kFinishReverbOn, 1}, {kFinishReverbMix, 100}, {kDryMix, 100}};

StereoSignal slice(const StereoSignal& s, std::size_t from, std::size_t to)
{
    const auto a = static_cast<std::ptrdiff_t>(from), b = static_cast<std::ptrdiff_t>(to);
    return {std::vector<float>(s.left.begin() + a, s.left.begin() + b),
            std::vector<float>(s.right.begin() + a, s.right.begin() + b)};
}

// A change of settings sent with the block that starts at sample `at` (a multiple of 512).
struct Change
{
    std::size_t at;
    Plain values;
};

// `in` through a fresh instance at `rate` (48 kHz unless given) with the global
// oversampling factor, in blocks of 512 samples, with the settings in place from the
// first sample on (sent with a block without samples, as a host sends a project's
// automation before playing) and the changes, in order, sent with their blocks.
StereoSignal render(const StereoSignal& in, const Plain& settings, double rate = kRate, int factor = 1,
                    const std::vector<Change>& changes = {})
{
    PlayingInstance instance(rate, kBlock, factor, with(kReverbsOnly, settings));
    if (!instance)
        return {};
    StereoSignal out;
    auto renderUpTo = [&](std::size_t from, std::size_t to) {
        const StereoSignal part = renderBlocks(*instance.runner, slice(in, from, to), {kBlock});
        out.left.insert(out.left.end(), part.left.begin(), part.left.end());
        out.right.insert(out.right.end(), part.right.begin(), part.right.end());
    };
    std::size_t done = 0;
    for (const Change& change : changes) {
        renderUpTo(done, change.at);
        setPlain(*instance.runner, change.values);
        done = change.at;
    }
    renderUpTo(done, in.size());
    return out;
}

StereoSignal constantSignal(std::size_t n, float value)
{
    return {std::vector<float>(n, value), std::vector<float>(n, value)};
}

std::size_t samplesOf(double seconds, double rate = kRate)
{
    return static_cast<std::size_t>(seconds * rate);
}

// The left channel's response to an impulse of 0.1 on the first sample, `seconds` long.
std::vector<float> impulseResponse(const Plain& settings, double seconds, double rate, int factor)
{
    StereoSignal in = constantSignal(samplesOf(seconds, rate), 0.0f);
    in.left[0] = in.right[0] = 0.1f;
    return render(in, settings, rate, factor).left;
}

// T30 (seconds to fall by 60 dB, from the fall from -5 to -35 dB) of the octave around
// centreHz.
double octaveDecaySeconds(const std::vector<float>& ir, double rate, double centreHz)
{
    return testsupport::decayTime(testsupport::bandPassed(ir, rate, centreHz / std::sqrt(2.0), centreHz * std::sqrt(2.0)),
                                  rate, -5.0, -35.0);
}

double meanOf(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += x[i];
    return sum / static_cast<double>(to - from);
}

// Energy of both channels over [from, to), in dB.
double energyDb(const StereoSignal& s, std::size_t from, std::size_t to)
{
    double sum = 1e-30;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(s.left[i]) * s.left[i] + static_cast<double>(s.right[i]) * s.right[i];
    return 10.0 * std::log10(sum);
}

}   // namespace

// A constant offset of 0.05 at the input: what each reverb adds to the output's mean
// over the second after the first is below 1e-4 (the render with the reverb against one
// without it).
TEST(ReverbSound, NeitherReverbPassesDc)
{
    const StereoSignal in = constantSignal(samplesOf(2.0), 0.05f);
    const struct
    {
        const char* what;
        Plain withReverb, without;
    } cases[] = {
        {"Reverb A", kReverbAOnly, {{kWetMix, 0}, {kDryMix, 0}}},
        {"Reverb B", kReverbBOnly, {{kDryMix, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StereoSignal on = render(in, c.withReverb);
        const StereoSignal off = render(in, c.without);
        ASSERT_EQ(on.size(), in.size());
        ASSERT_EQ(off.size(), in.size());
        const std::size_t from = samplesOf(1.0), to = in.size();
        EXPECT_LT(std::fabs(meanOf(on.left, from, to) - meanOf(off.left, from, to)), 1e-4);
        EXPECT_LT(std::fabs(meanOf(on.right, from, to) - meanOf(off.right, from, to)), 1e-4);
    }
}

// An impulse on the first sample of a render and the same one 2.5 s later: the reverb
// tails after them (10 to 500 ms) lie within 1 dB of each other.
TEST(ReverbSound, TheFirstHitGetsAsMuchReverbAsALaterOne)
{
    const std::size_t later = samplesOf(2.5);
    StereoSignal in = constantSignal(samplesOf(3.1), 0.0f);
    for (std::size_t at : {std::size_t{0}, later})
        in.left[at] = in.right[at] = 0.1f;
    const struct
    {
        const char* what;
        Plain settings;
    } cases[] = {
        {"Reverb A", with(kReverbAOnly, {{kLateTailTime, 0.6}})},
        {"Reverb B", with(kReverbBOnly, {{kFinishReverbSize, 0}, {kFinishReverbAlgorithm, kPlateAlgorithm}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StereoSignal out = render(in, c.settings);
        ASSERT_EQ(out.size(), in.size());
        const std::size_t from = samplesOf(0.01), to = samplesOf(0.5);
        const double first = energyDb(out, from, to);
        const double second = energyDb(out, later + from, later + to);
        EXPECT_GT(second, -60.0);
        EXPECT_NEAR(first, second, 1.0);
    }
}

// Reverb A (at its most and least damping) and Reverb B respond alike at every engine
// rate: the impulse response at 2x, 4x and 8x oversampling has the third-octave spectrum
// of 1x within 1.5 dB from 100 Hz to 16 kHz, and at 44.1, 96 and 192 kHz the decay time
// of each octave from 125 Hz to 8 kHz is that of 48 kHz within 8 %. At 1x Reverb A's
// reads between samples (its pre-delay, reflections, echo and tail lines) lose up to
// 1.4 dB a read at 16 kHz, and a tail line's loss adds up with every pass, most with the
// damping at 0: the reverb makes up for it so that the rates sound alike.
TEST(ReverbSound, TheResponseDoesNotDependOnTheEngineRate)
{
    constexpr double kSeconds = 1.5;
    const struct
    {
        const char* what;
        Plain settings;
    } cases[] = {
        {"Reverb A", with(kReverbAOnly, {{kLateTailTime, 1.5}, {kTailDamping, 100}})},
        {"Reverb A, least damping", with(kReverbAOnly, {{kLateTailTime, 1.5}, {kTailDamping, 0}})},
        {"Reverb B", with(kReverbBOnly, {{kFinishReverbSize, 0}, {kFinishReverbAlgorithm, kPlateAlgorithm}})},
    };
    constexpr double kTopHz = 16000.0;
    const double octaves[] = {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> reference = impulseResponse(c.settings, kSeconds, kRate, 1);
        const std::vector<double> spectrum = testsupport::thirdOctaveLevelsDb(reference, kRate, 100.0, kTopHz);
        for (int factor : {2, 4, 8}) {
            const std::vector<double> levels =
                testsupport::thirdOctaveLevelsDb(impulseResponse(c.settings, kSeconds, kRate, factor), kRate, 100.0,
                                                 kTopHz);
            for (std::size_t k = 0; k < spectrum.size(); ++k)
                EXPECT_NEAR(levels[k], spectrum[k], 1.5)
                    << factor << "x, band of " << 1000.0 * std::exp2((static_cast<double>(k) - 10.0) / 3.0) << " Hz";
        }
        for (double rate : {44100.0, 96000.0, 192000.0}) {
            const std::vector<float> ir = impulseResponse(c.settings, kSeconds, rate, 1);
            for (double centre : octaves)
                EXPECT_NEAR(octaveDecaySeconds(ir, rate, centre) / octaveDecaySeconds(reference, kRate, centre), 1.0,
                            0.08)
                    << rate << " Hz, octave of " << centre << " Hz";
        }
    }
}

// A steady 200 Hz tone through a reverb while its type changes: in the 100 ms after the
// change, the level above 3 kHz stays below -85 dB or within 6 dB of the louder of the
// renders held at the old type and at the new one (and at a type passed through). A type
// moves the line delays, the reflections, the feedback, the damping and the gains at
// once; swapped from one sample to the next they give a burst. A second change a block
// later comes while the first crossfade runs; taken at once it would replace the
// half-faded reads in one step.
TEST(ReverbSound, ATypeChangeCrossfades)
{
    const struct
    {
        const char* what;
        Plain reverb;
        Vst::ParamID control;
        double from, to;
        double through = 0.0;   // when not 0: the type for the first block after the change
    } cases[] = {
        {"Reverb A, Cathedral to Room", kReverbAOnly, kReverbType, 8, 6},
        {"Reverb A, Bright Plate to Resonant", kReverbAOnly, kReverbType, 4, 14},
        {"Reverb A, Dovidar Void to Bright Plate", kReverbAOnly, kReverbType, 16, 4},
        {"Reverb B, Space to Plate", kReverbBOnly, kFinishReverbAlgorithm, kSpaceAlgorithm, kPlateAlgorithm},
        {"Reverb B, Long to Plate", kReverbBOnly, kFinishReverbAlgorithm, kLongAlgorithm, kPlateAlgorithm},
        {"Reverb B, Long through Space to Plate", kReverbBOnly, kFinishReverbAlgorithm, kLongAlgorithm,
         kPlateAlgorithm, kSpaceAlgorithm},
    };
    const std::size_t at = 140 * kBlock, window = samplesOf(0.1);
    const std::vector<float> tone = testsupport::makeSine(200.0, kRate, at + window, 0.316);
    const StereoSignal in{tone, tone};
    auto levelAfterChange = [&](const StereoSignal& out) {
        double level = -300.0;
        for (const auto* channel : {&out.left, &out.right})
            level = std::max(level, testsupport::levelAboveDb(channel->data() + at, window, kRate, 3000.0));
        return level;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double held = -300.0;
        for (double type : {c.from, c.through, c.to})
            if (type != 0.0)
                held = std::max(held, levelAfterChange(render(in, with(c.reverb, {{c.control, type}}))));
        std::vector<Change> changes = {{at, {{c.control, c.to}}}};
        if (c.through != 0.0)
            changes = {{at, {{c.control, c.through}}}, {at + kBlock, {{c.control, c.to}}}};
        const StereoSignal changed = render(in, with(c.reverb, {{c.control, c.from}}), kRate, 1, changes);
        ASSERT_EQ(changed.size(), in.size());
        const double burst = levelAfterChange(changed);
        EXPECT_TRUE(burst < -85.0 || burst < held + 6.0) << burst << " dB above 3 kHz after the change, " << held
                                                          << " dB held";
    }
}
