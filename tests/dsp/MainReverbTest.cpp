// The main reverb measured from its impulse responses: decay time against the tail
// setting for every type (and per band), when the pre-delay, the reflections and the
// echo arrive, stereo decorrelation and width, no DC pile-up, no runaway at the longest
// decays and strongest feedback, silence once the tail has ended, non-finite input, and
// the low-CPU reads.
#include "dsp/reverb/MainReverb.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using testsupport::bandPassed;
using testsupport::decayTime;
using testsupport::rmsOf;
using testsupport::samplesIn;

namespace {

constexpr double kRate = 48000.0;

// The plug-in's default settings (percentages as fractions).
struct Settings
{
    int type = 1;
    float predelayMs = 18.0f;
    int erPoints = 8;
    float earlyTimeline = 0.52f, tailBuildUp = 0.28f, density = 0.68f, diffusion = 0.72f, modRateHz = 0.22f,
          width = 0.9f, decorrelation = 0.42f, damping = 0.46f, lowDecay = 1.1f, highDecay = 0.58f,
          echoFeedback = 0.0f, echoTimeMs = 260.0f, erLevel = 0.32f, echoLevel = 0.14f, erToTail = 0.68f,
          echoToTail = 0.34f;
    // Per-sample arguments.
    float tailSeconds = 5.5f, roomSize = 0.62f, tailModulation = 0.18f, tailLevel = 0.86f, tailSpace = 0.72f;

    // The tail alone, all bands decaying alike, the least damping; the echo, which feeds
    // the tail too, at its shortest, so that it has died before the tail is measured.
    Settings& tailOnly(float seconds)
    {
        erLevel = echoLevel = echoToTail = 0.0f;
        echoTimeMs = 10.0f;
        lowDecay = highDecay = 1.0f;
        damping = 0.0f;
        tailSeconds = seconds;
        return *this;
    }
};

std::unique_ptr<MainReverb> made(const Settings& s, bool linearReads = false)
{
    auto r = std::make_unique<MainReverb>();
    r->interpolationTarget = linearReads ? 1.0f : 0.0f;
    r->prepare(kRate);
    r->configure(s.type, s.predelayMs, s.erPoints, s.earlyTimeline, s.tailBuildUp, s.density, s.diffusion,
                 s.modRateHz, s.width, s.decorrelation, s.damping, s.lowDecay, s.highDecay, s.echoFeedback,
                 s.echoTimeMs, s.erLevel, s.echoLevel, s.erToTail, s.echoToTail);
    // Output strips out of the way (no cut, no EQ).
    const std::array<float, 4> flat = {0.0f, 0.0f, 0.0f, 0.0f};
    r->outputStrips.set(0.0f, 30000.0f, flat, FilterStrip::kDefaultFreqsHz);
    return r;
}

struct Stereo
{
    std::vector<float> left, right;
};

// `count` samples of output for input(n) on both channels.
template <typename Input>
Stereo run(MainReverb& r, const Settings& s, size_t count, Input input)
{
    testsupport::ScopedFlushToZero ftz;
    Stereo out{std::vector<float>(count), std::vector<float>(count)};
    for (size_t n = 0; n < count; ++n) {
        const float x = input(n);
        r.process(x, x, s.tailSeconds, s.roomSize, s.tailModulation, s.tailLevel, s.tailSpace, &out.left[n],
                  &out.right[n]);
    }
    return out;
}

// A reverb that has processed one sample of silence, so that its layouts are made.
std::unique_ptr<MainReverb> laidOut(const Settings& s)
{
    auto r = made(s);
    float l, rr;
    r->process(0.0f, 0.0f, s.tailSeconds, s.roomSize, s.tailModulation, s.tailLevel, s.tailSpace, &l, &rr);
    return r;
}

Stereo impulseResponse(const Settings& s, double seconds, bool linearReads = false)
{
    auto r = made(s, linearReads);
    return run(*r, s, static_cast<size_t>(seconds * kRate), [](size_t n) { return n == 0 ? 1.0f : 0.0f; });
}

// Decay time of both channels, averaged, in a band.
double bandDecay(const Stereo& ir, double lo, double hi)
{
    return 0.5 * (decayTime(bandPassed(ir.left, kRate, lo, hi), kRate) +
                  decayTime(bandPassed(ir.right, kRate, lo, hi), kRate));
}

// Index of the largest |x| in [from, to).
size_t peakIn(const std::vector<float>& x, size_t from, size_t to)
{
    size_t best = from;
    for (size_t n = from; n < std::min(to, x.size()); ++n)
        if (std::fabs(x[n]) > std::fabs(x[best]))
            best = n;
    return best;
}

}   // namespace

// The tail falls by 60 dB in the "Late Tail Time", whatever the type: each line's decay
// gains are made for the delay it is read at, the type's scaling of the lines included.
TEST(MainReverb, DecayTimeFollowsTheTailSettingForEveryType)
{
    for (const float seconds : {0.6f, 2.0f}) {
        double sum = 0.0;
        for (int type = 1; type <= kMainReverbTypeCount; ++type) {
            Settings s;
            s.type = type;
            s.tailOnly(seconds);
            const double measured = bandDecay(impulseResponse(s, 1.2 * seconds + 0.3), 100.0, 1000.0);
            sum += measured;
            RecordProperty("rt60_" + std::to_string(type) + "_" + std::to_string(seconds), std::to_string(measured));
            EXPECT_NEAR(measured / seconds, 0.975, 0.075) << kMainReverbTypes[type - 1].name << ", " << seconds << " s";
        }
        EXPECT_NEAR(sum / kMainReverbTypeCount / seconds, 0.975, 0.03) << seconds << " s";
    }
}

// Where the lines are spread furthest apart (timeline and space at 1) the decay time
// still meets the setting, within 2.5 % on average over the types: decay gains made for
// line lengths other than those read fall short of it (by about 3 % here).
TEST(MainReverb, DecayGainsFollowTheLinesRealDelays)
{
    double sum = 0.0;
    for (int type = 1; type <= kMainReverbTypeCount; ++type) {
        Settings s;
        s.type = type;
        s.tailOnly(2.0f);
        s.earlyTimeline = 1.0f;
        s.tailSpace = 1.0f;
        s.diffusion = 0.0f;   // the least mixing, the least lost to the mixing's energy bound
        sum += bandDecay(impulseResponse(s, 2.7), 100.0, 1000.0);
    }
    const double mean = sum / kMainReverbTypeCount / 2.0;
    RecordProperty("mean_rt60_ratio", std::to_string(mean));
    EXPECT_NEAR(mean, 1.0, 0.025);
}

// "Reverb Low Decay" and "Reverb High Decay" scale the decay time below about 620 Hz and
// above about 4.6 kHz.
TEST(MainReverb, LowAndHighBandsDecayByTheirFactors)
{
    Settings s;
    s.tailOnly(1.0f);
    s.lowDecay = 2.0f;
    s.highDecay = 0.4f;
    const Stereo ir = impulseResponse(s, 2.8);
    EXPECT_NEAR(bandDecay(ir, 60.0, 200.0), 2.0, 0.25);
    EXPECT_NEAR(bandDecay(ir, 1200.0, 2400.0), 1.0, 0.15);
    EXPECT_NEAR(bandDecay(ir, 8000.0, 14000.0), 0.4, 0.1);
}

// The pre-delay, the reflections and the echo arrive at the times set, the longest ones
// the settings allow included (taps beyond 4 s, echoes beyond 1.8 s, the pre-delay capped
// at 4 s); the right channel's pre-delay and echo are stretched by the decorrelation.
TEST(MainReverb, PreDelayReflectionsAndEchoArriveWhenSet)
{
    struct Case
    {
        const char* what;
        float predelayMs;
        int erPoints;
        float roomSize, earlyTimeline, density, decorrelation, echoTimeMs;
        bool echo;   // the echo alone, else the reflections alone
        int tap;     // the reflection looked at
    };
    const Case cases[] = {
        {"short pre-delay", 0.05f, 1, 0.62f, 0.52f, 0.68f, 0.42f, 260.0f, false, 0},
        {"default pre-delay", 18.0f, 1, 0.62f, 0.52f, 0.68f, 0.42f, 260.0f, false, 0},
        {"longest pre-delay", 4000.0f, 1, 0.0f, 0.0f, 0.0f, 1.0f, 260.0f, false, 0},
        {"pre-delay above the longest", 5000.0f, 1, 0.0f, 0.0f, 0.0f, 0.0f, 260.0f, false, 0},
        {"longest reflection", 0.05f, 32, 1.0f, 1.0f, 1.0f, 1.0f, 260.0f, false, 31},
        {"echo", 18.0f, 8, 0.62f, 0.52f, 0.68f, 0.42f, 260.0f, true, 0},
        {"longest echo", 18.0f, 8, 0.62f, 0.52f, 0.68f, 1.0f, 1800.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        s.type = 8;   // the longest reflections
        s.predelayMs = c.predelayMs;
        s.erPoints = c.erPoints;
        s.roomSize = c.roomSize;
        s.earlyTimeline = c.earlyTimeline;
        s.density = c.density;
        s.decorrelation = c.decorrelation;
        s.echoTimeMs = c.echoTimeMs;
        s.tailLevel = 0.0f;
        s.erLevel = c.echo ? 0.0f : 1.0f;
        s.echoLevel = c.echo ? 1.0f : 0.0f;
        const Stereo out = impulseResponse(s, 4.5);
        auto r = laidOut(s);
        const double pre = std::min(c.predelayMs, 4000.0f);
        // The echo's first arrival is the pre-delayed input it takes in directly.
        const double expectL = pre + (c.echo ? c.echoTimeMs : r->tapTimeL[c.tap]);
        const double expectR = pre * (1.0 + 0.012 * c.decorrelation) +
                               (c.echo ? c.echoTimeMs * (1.0 + 0.018 * c.decorrelation) : r->tapTimeR[c.tap]);
        // The reflection is the only one near its time: look within a millisecond of it.
        for (const auto& [channel, expectMs] : {std::pair{&out.left, expectL}, std::pair{&out.right, expectR}}) {
            const double at = expectMs * kRate / 1000.0;
            const size_t peak = peakIn(*channel, static_cast<size_t>(at - 48.0), static_cast<size_t>(at + 48.0));
            // The read is interpolated twice (pre-delay, then reflection or echo): the
            // largest sample lies within one and a half samples of the time.
            EXPECT_NEAR(static_cast<double>(peak), at, 1.5) << (channel == &out.left ? "left" : "right");
            EXPECT_GT(std::fabs((*channel)[peak]), 0.002f);
        }
    }
}

// The tail's channels are far from copies of each other at the natural width (0.5, the
// side signal as the lines give it); width 0 makes them identical and width 1 doubles the
// side signal.
TEST(MainReverb, ChannelsAreDecorrelatedAndWidthScalesTheSide)
{
    for (int type = 1; type <= kMainReverbTypeCount; ++type) {
        SCOPED_TRACE(kMainReverbTypes[type - 1].name);
        Settings s;
        s.type = type;
        s.tailSeconds = 1.0f;
        s.width = 0.5f;
        const Stereo natural = impulseResponse(s, 0.6);
        EXPECT_LT(testsupport::peakCorrelation(natural.left, natural.right, 4800, 240), 0.5);

        s.width = 0.0f;
        const Stereo narrow = impulseResponse(s, 0.6);
        EXPECT_EQ(narrow.left, narrow.right);

        s.width = 1.0f;
        const Stereo wide = impulseResponse(s, 0.6);
        double sideNatural = 0.0, sideWide = 0.0, midDifference = 0.0;
        for (size_t n = 0; n < wide.left.size(); ++n) {
            sideNatural += std::pow(natural.left[n] - natural.right[n], 2.0);
            sideWide += std::pow(wide.left[n] - wide.right[n], 2.0);
            midDifference = std::max(midDifference, std::fabs(static_cast<double>(wide.left[n] + wide.right[n]) -
                                                              (natural.left[n] + natural.right[n])));
        }
        EXPECT_NEAR(std::sqrt(sideWide / sideNatural), 2.0, 1e-3);
        EXPECT_LT(midDifference, 1e-5);
    }
}

// A constant offset at the input does not pile up in the network, even where the low
// band takes 40 s to decay: what comes out is the step's own reverberation, dying away.
TEST(MainReverb, DcOffsetDoesNotBuildUp)
{
    for (int type : {1, 8, 16}) {
        SCOPED_TRACE(kMainReverbTypes[type - 1].name);
        Settings s;
        s.type = type;
        s.tailSeconds = 20.0f;
        s.lowDecay = s.highDecay = 2.0f;
        s.diffusion = s.density = 1.0f;
        auto r = made(s);
        const Stereo out = run(*r, s, static_cast<size_t>(6.0 * kRate), [](size_t) { return 0.5f; });
        const auto at = [](double seconds) { return samplesIn(seconds, kRate); };
        const double early = rmsOf(out.left, at(0.5), at(1.5)), late = rmsOf(out.left, at(5.0), at(6.0));
        EXPECT_LT(late, early);
        EXPECT_LT(late, 0.01);
    }
}

// At the longest decays, the strongest echo feedback and all sends open, loud noise
// leaves the network bounded, and once the input stops and the reflections have passed,
// the tail only ever gets quieter.
TEST(MainReverb, NoRunawayAtMaximumDecayAndFeedback)
{
    for (int type = 1; type <= kMainReverbTypeCount; ++type) {
        SCOPED_TRACE(kMainReverbTypes[type - 1].name);
        Settings s;
        s.type = type;
        s.erPoints = 32;
        s.tailSeconds = 20.0f;
        s.lowDecay = s.highDecay = 2.0f;
        s.diffusion = s.density = s.tailBuildUp = s.tailModulation = s.tailSpace = 1.0f;
        s.echoFeedback = s.erToTail = s.echoToTail = 1.0f;
        s.erLevel = s.echoLevel = s.tailLevel = 1.5f;
        s.damping = 0.0f;
        s.modRateHz = 3.0f;
        auto r = made(s);
        std::mt19937 rng(static_cast<unsigned>(type));
        std::uniform_real_distribution<float> noise(-8.0f, 8.0f);
        const size_t loud = static_cast<size_t>(0.5 * kRate);
        const Stereo out = run(*r, s, static_cast<size_t>(4.5 * kRate),
                               [&](size_t n) { return n < loud ? noise(rng) : 0.0f; });
        float peak = 0.0f;
        for (const auto* channel : {&out.left, &out.right})
            for (const float v : *channel) {
                ASSERT_TRUE(std::isfinite(v));
                peak = std::max(peak, std::fabs(v));
            }
        EXPECT_LT(peak, 16.0f);
        const auto at = [](double seconds) { return samplesIn(seconds, kRate); };
        double previous = rmsOf(out.left, at(2.5), at(3.0)) + rmsOf(out.right, at(2.5), at(3.0));
        for (double t = 3.0; t < 4.5; t += 0.5) {
            const double now = rmsOf(out.left, at(t), at(t + 0.5)) + rmsOf(out.right, at(t), at(t + 0.5));
            EXPECT_LT(now, previous) << t << " s";
            previous = now;
        }
    }
}

// Once the tail has died away the output is exactly 0: nothing keeps circulating, no
// offset is held, nothing denormal lingers.
TEST(MainReverb, SilentOnceTheTailHasEnded)
{
    for (int type : {1, 6, 16}) {
        Settings s;
        s.type = type;
        s.tailSeconds = 0.25f;
        s.echoTimeMs = 10.0f;   // the echo dies within a second too
        const Stereo out = impulseResponse(s, 6.0);
        const size_t from = static_cast<size_t>(5.0 * kRate);
        for (size_t n = from; n < out.left.size(); ++n) {
            ASSERT_EQ(out.left[n], 0.0f) << kMainReverbTypes[type - 1].name << ", sample " << n;
            ASSERT_EQ(out.right[n], 0.0f) << kMainReverbTypes[type - 1].name << ", sample " << n;
        }
    }
}

// A non-finite input sample counts as silence: the output is what a 0 there would give,
// and the reverb goes on sounding.
TEST(MainReverb, NonFiniteInputIsSilence)
{
    Settings s;
    s.tailSeconds = 2.0f;
    auto withBad = made(s), withZero = made(s);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    auto signal = [](size_t n) { return static_cast<float>(0.5 * std::sin(0.03 * static_cast<double>(n))); };
    const Stereo a = run(*withBad, s, 24000, [&](size_t n) { return n % 997 == 5 ? bad[n % 3] : signal(n); });
    const Stereo b = run(*withZero, s, 24000, [&](size_t n) { return n % 997 == 5 ? 0.0f : signal(n); });
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_GT(testsupport::rms(a.left.data() + 12000, 12000), 0.01);
}

// With linear reads ("Lo-CPU") only the first eight reflections sound; with cubic reads
// all of them do.
TEST(MainReverb, LinearReadsKeepTheFirstEightReflections)
{
    Settings s;
    s.erPoints = 32;
    s.tailLevel = s.echoLevel = 0.0f;
    s.erLevel = 1.0f;
    s.predelayMs = 0.05f;
    const Stereo cubic = impulseResponse(s, 1.2), linear = impulseResponse(s, 1.2, true);
    auto r = laidOut(s);
    for (int tap : {0, 7, 8, 20, 31}) {
        const double at = (s.predelayMs + r->tapTimeL[tap]) * kRate / 1000.0;
        const auto from = static_cast<size_t>(at - 2.0), to = static_cast<size_t>(at + 3.0);
        const float heardCubic = std::fabs(cubic.left[peakIn(cubic.left, from, to)]);
        const float heardLinear = std::fabs(linear.left[peakIn(linear.left, from, to)]);
        EXPECT_GT(heardCubic, 0.002f) << "tap " << tap;
        if (tap < 8)
            EXPECT_GT(heardLinear, 0.5f * heardCubic) << "tap " << tap;
        else
            EXPECT_LT(heardLinear, 0.05f * heardCubic) << "tap " << tap;
    }
}

// The early reflections are the same to the bit whether they were read ahead or one
// sample at a time, the sample whose write reaches the early lines' last slot included.
// One reverb holds its settings (it runs its network ahead while settled); the other's
// "Late Tail Time" moves all along (the tail's decay glides, so it steps sample by
// sample and reads ahead on another grid). With the tail and the echo silent the
// outputs are the early reflections alone, through the first wrap of the early lines;
// the reads ahead start again where the pre-delay's read is back in one piece after its
// own wrap, so each pre-delay (a sample longer than the last) puts the grid elsewhere.
TEST(MainReverb, EarlyReflectionsReadAheadEqualThoseReadOneByOne)
{
    Settings s;
    s.erPoints = 32;
    s.tailLevel = s.echoLevel = 0.0f;
    s.erLevel = 1.0f;
    std::minstd_rand noise(7);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> input(static_cast<size_t>(MainReverb::kEarlyLineMs * 0.001 * kRate) + 2000);
    for (float& x : input)
        x = u(noise);
    for (int k = 0; k < 8; ++k) {
        s.predelayMs = static_cast<float>((480 + k) / kRate * 1000.0);
        auto held = made(s);
        auto moved = made(s);
        const Stereo a = run(*held, s, input.size(), [&](size_t n) { return input[n]; });
        Stereo b{std::vector<float>(input.size()), std::vector<float>(input.size())};
        {
            testsupport::ScopedFlushToZero ftz;
            for (size_t n = 0; n < input.size(); ++n) {
                const float seconds = (n / 64) % 2 == 0 ? s.tailSeconds : s.tailSeconds + 0.5f;
                moved->process(input[n], input[n], seconds, s.roomSize, s.tailModulation, s.tailLevel, s.tailSpace,
                               &b.left[n], &b.right[n]);
            }
        }
        ASSERT_GT(input.size(), static_cast<size_t>(held->earlyL.size()) + 1000) << "the early lines do not wrap";
        size_t differ = 0, first = 0;
        for (size_t n = 0; n < input.size(); ++n)
            if (a.left[n] != b.left[n] || a.right[n] != b.right[n])
                first = differ++ == 0 ? n : first;
        EXPECT_EQ(differ, 0u) << "pre-delay " << s.predelayMs << " ms: first at sample " << first << " of an early line of "
                              << held->earlyL.size();
    }
}
