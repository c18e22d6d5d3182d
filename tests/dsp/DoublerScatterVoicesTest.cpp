// The micro, clone and scatter voices measured through the engine: each voice's delay
// (also tempo-synchronised, at two tempos) and pitch against its settings, the scatter
// voices' delay multiples and detunes, the drift LFOs' rates and depths, and the micro
// doublers forgetting their lines when they start again.
#include "VoiceTestSupport.h"
#include "dsp/FastSine.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace voicetest;
using radiruzadir::vadorudeda::vst3::fastSin;

namespace {

const Settings kMicroAlone = {{kMicroOn, 1}, {kMicroShiftDryWet, 100}};
const Settings kCloneAlone = {{kCloneOn, 1}, {kCloneDryWet, 100}};
const Settings kScatterAlone = {{kScatterDryWet, 100}};

Settings join(const Settings& a, const Settings& b)
{
    Settings s = a;
    s.insert(s.end(), b.begin(), b.end());
    return s;
}

} // namespace

// With pitch 0 a doubler voice is a plain delay: an impulse comes out exactly that many
// samples later. A tempo-synchronised time follows the host tempo.
TEST(DoublerVoices, DelaysFollowTheirSettingsAndTheTempo)
{
    struct Case
    {
        const char* name;
        Settings settings;
        float tempo;
        double leftMs, rightMs;
    };
    const Case cases[] = {
        {"micro", join(kMicroAlone, {{kMicroDelayL, 4.5f}, {kMicroDelayR, 7.5f}}), 120, 4.5, 7.5},
        {"clone", join(kCloneAlone, {{kCloneDelayL, 12}, {kCloneDelayR, 17}}), 120, 12, 17},
        // Sync steps: -1 is 1/64, -3 is 1/16, -5 is 1/4 (of a whole note: a beat).
        {"micro 1/64, 1/16 at 120", join(kMicroAlone, {{kMicroDelayL, -1}, {kMicroDelayR, -3}}), 120, 31.25, 125},
        {"micro 1/64, 1/16 at 90", join(kMicroAlone, {{kMicroDelayL, -1}, {kMicroDelayR, -3}}), 90, 41.6667,
         166.6667},
        {"clone 1/4 at 120", join(kCloneAlone, {{kCloneDelayL, -5}, {kCloneDelayR, -5}}), 120, 500, 500},
        {"clone 1/4 at 90", join(kCloneAlone, {{kCloneDelayL, -5}, {kCloneDelayR, -5}}), 90, 666.6667, 666.6667},
    };
    const Settings noPitch = {{kMicroPitchL, 0}, {kMicroPitchR, 0}, {kClonePitchL, 0}, {kClonePitchR, 0}};
    for (const Case& c : cases) {
        EngineRunner e(isolated(join(c.settings, noPitch), c.tempo));
        const std::size_t at = 100;
        const Stereo out = e.run(impulses(samplesOf(800), {at}));
        EXPECT_NEAR(static_cast<double>(peakIndexIn(out.left, 0, out.size()) - at), c.leftMs * kRate / 1000.0, 1.0)
            << c.name;
        EXPECT_NEAR(static_cast<double>(peakIndexIn(out.right, 0, out.size()) - at), c.rightMs * kRate / 1000.0, 1.0)
            << c.name;
        EXPECT_GT(std::fabs(out.left[peakIndexIn(out.left, 0, out.size())]), 0.5f) << c.name;
    }
}

// A doubler voice shifts its input by its pitch setting.
TEST(DoublerVoices, PitchFollowsItsSetting)
{
    struct Case
    {
        const char* name;
        Settings settings;
        double toneHz; // whole periods in half the voice's window: a clean shifted tone
        double leftCents, rightCents;
    };
    const Case cases[] = {
        {"micro", join(kMicroAlone, {{kMicroPitchL, -100}, {kMicroPitchR, 40}}), 1000.0, -100, 40},
        {"clone", join(kCloneAlone, {{kClonePitchL, 100}, {kClonePitchR, -60}}), 1000.0 / 0.9, 100, -60},
    };
    for (const Case& c : cases) {
        EngineRunner e(isolated(c.settings));
        const std::size_t n = 48000;
        const Stereo out = e.run(Stereo{[&] {
            Stereo s(n);
            s.left = s.right = sine(c.toneHz, kRate, n, 0.2);
            return s;
        }()});
        for (auto [channel, cents] : {std::pair{&out.left, c.leftCents}, {&out.right, c.rightCents}}) {
            const double expected = c.toneHz * std::exp2(cents / 1200.0);
            const double f = testsupport::frequencyNear(channel->data() + 12000, 36000, expected, kRate);
            EXPECT_NEAR(testsupport::centsBetween(f, expected), 0.0, 0.05) << c.name << " " << cents;
        }
    }
}

// The three voices of a side sit at 1, 1.72 and 2.53 times the side's scatter time,
// scaled by 1 + 0.35 x "Depth".
TEST(ScatterVoices, DelaysAreMultiplesOfTheScatterTimeScaledByDepth)
{
    const double multiples[3] = {1.0, 1.72, 2.53};
    for (float depth : {0.0f, 100.0f}) {
        // Short windows ("Low Latency Mode") keep the detuned voices' own delay small.
        EngineRunner e(isolated(join(kScatterAlone, {{kScatterDelayL, 40}, {kScatterDelayR, 25}, {kScatterPitchL, 0},
                                                     {kScatterPitchR, 0}, {kReflectionDecay, 100}, {kDepth, depth},
                                                     {kLowLatencyMode, 1}})));
        const std::size_t at = 100;
        const Stereo out = e.run(impulses(samplesOf(400), {at}));
        for (auto [channel, ms] : {std::pair{&out.left, 40.0}, {&out.right, 25.0}}) {
            for (int k = 0; k < 3; ++k) {
                const double expected = ms * multiples[k] * (1.0 + 0.35 * depth / 100.0) * kRate / 1000.0;
                const std::size_t from = at + static_cast<std::size_t>(expected) - samplesOf(1.5);
                const std::size_t peak = peakIndexIn(*channel, from, from + samplesOf(3.0));
                EXPECT_NEAR(static_cast<double>(peak - at), expected, samplesOf(0.6))
                    << "depth " << depth << ", voice " << k;
                EXPECT_GT(std::fabs((*channel)[peak]), 0.05f) << "depth " << depth << ", voice " << k;
            }
        }
    }
}

// The longest scatter time (3000 ms once the 3D depth scale is applied: here 1/1 at the
// slowest tempo) scaled by "Depth" at 100 % and by the third voice's 2.53 asks for
// 10.25 s: the scatter lines hold it, so that voice sounds there and not at a shorter
// delay.
TEST(ScatterVoices, LongestTimesAreHeldByTheirLines)
{
    EngineRunner e(isolated(join(kScatterAlone, {{kScatterDelayL, -7}, {kScatterDelayR, -7}, {kScatterPitchL, 0},
                                                 {kScatterPitchR, 0}, {kReflectionDecay, 100}, {kDepth, 100},
                                                 {kLowLatencyMode, 1}}),
                            20.0f));
    const std::size_t at = 100;
    const Stereo out = e.run(impulses(samplesOf(10400), {at}), 4096);
    const double expected = 3000.0 * 1.35 * 2.53; // ms
    const std::size_t peak = peakIndexIn(out.left, samplesOf(9000), out.size());
    EXPECT_NEAR((static_cast<double>(peak) - at) * 1000.0 / kRate, expected, 0.6);
    EXPECT_GT(std::fabs(out.left[peak]), 0.05f);
}

// Beside the side's pitch, the second and third voices are detuned by +1.6 and -1.1
// cents on the left and by -1.6 and +1.1 cents on the right. With a scatter time of
// one second (1/2 at 120 BPM) a tone burst comes out of the three voices one after the
// other.
TEST(ScatterVoices, SecondAndThirdVoicesAreDetunedByTheirOffsets)
{
    EngineRunner e(isolated(join(kScatterAlone, {{kScatterDelayL, -6}, {kScatterDelayR, -6}, {kScatterPitchL, 50},
                                                 {kScatterPitchR, -30}, {kReflectionDecay, 100}})));
    const std::size_t n = samplesOf(3300);
    Stereo in(n);
    const std::vector<float> tone = sine(1000.0, kRate, samplesOf(700), 0.2);
    std::copy(tone.begin(), tone.end(), in.left.begin());
    std::copy(tone.begin(), tone.end(), in.right.begin());
    const Stereo out = e.run(in);

    const double offsets[2][3] = {{0.0, 1.6, -1.1}, {0.0, -1.6, 1.1}};
    const double starts[3] = {1100.0, 1820.0, 2630.0}; // ms: inside each voice's burst
    for (int side = 0; side < 2; ++side) {
        const std::vector<float>& channel = side == 0 ? out.left : out.right;
        const double pitch = side == 0 ? 50.0 : -30.0;
        for (int k = 0; k < 3; ++k) {
            const double expected = 1000.0 * std::exp2((pitch + offsets[side][k]) / 1200.0);
            const double f = testsupport::frequencyNear(channel.data() + samplesOf(starts[k]), samplesOf(500),
                                                        expected, kRate);
            EXPECT_NEAR(testsupport::centsBetween(f, expected), 0.0, 0.1) << "side " << side << ", voice " << k;
        }
    }
}

// Each voice's delay wanders by "Delay Drift" x (0.65 "Humanize" + 0.35) and its pitch
// by "Pitch Drift" x "Humanize" under a sine LFO of its own rate and start phase, the
// pitch in opposite directions on the two sides.
TEST(DoublerScatterVoices, DriftFollowsEachVoicesLfo)
{
    struct Voice
    {
        const char* name;
        Settings settings;
        double hzL, hzR, phaseL, phaseR;
    };
    const Voice voices[] = {
        {"micro", join(kMicroAlone, {{kMicroDelayL, 20}, {kMicroDelayR, 20}, {kMicroPitchL, 0}, {kMicroPitchR, 0}}),
         0.071, 0.089, 0.13, 0.67},
        {"first scatter voices",
         join(kScatterAlone, {{kScatterDelayL, 20}, {kScatterDelayR, 20}, {kScatterPitchL, 0}, {kScatterPitchR, 0},
                              {kReflectionDecay, 0}}),
         0.063, 0.063, 0.17, 0.61},
    };
    const double seconds = 4.0;
    const std::size_t n = samplesOf(seconds * 1000.0);
    // The LFO's value at time t, as the voice follows it: its delay and its pitch glide
    // towards the LFO with the engine's 8 ms smoothing, so they lag it by 8 ms.
    auto lfo = [](double hz, double phase, double t) {
        return static_cast<double>(fastSin(static_cast<float>(phase + hz * (t - 0.008))));
    };
    for (const Voice& v : voices) {
        for (float humanize : {100.0f, 0.0f}) {
            SCOPED_TRACE(std::string(v.name) + ", humanize " + std::to_string(humanize));
            const double h = humanize / 100.0;
            // Delay: an impulse every 100 ms; each comes out 20 ms plus the drift later.
            {
                EngineRunner e(isolated(join(v.settings, {{kDelayDrift, 10}, {kHumanize, humanize}})));
                Stereo in(n);
                for (std::size_t i = 100; i + 4800 < n; i += 4800)
                    in.left[i] = in.right[i] = 1.0f;
                const Stereo out = e.run(in);
                for (std::size_t i = 100; i + 4800 < n; i += 4800) {
                    for (int side = 0; side < 2; ++side) {
                        const std::vector<float>& channel = side == 0 ? out.left : out.right;
                        const std::size_t peak = peakIndexIn(channel, i + samplesOf(5), i + samplesOf(40));
                        const double t = static_cast<double>(peak) / kRate;
                        const double drift = 10.0 * (0.65 * h + 0.35) *
                                             lfo(side == 0 ? v.hzL : v.hzR, side == 0 ? v.phaseL : v.phaseR, t);
                        EXPECT_NEAR(static_cast<double>(peak - i) * 1000.0 / kRate, 20.0 + drift, 0.05)
                            << "side " << side << " at " << t << " s";
                    }
                }
            }
            // Pitch: a steady tone, measured in 100 ms pieces.
            {
                EngineRunner e(isolated(join(v.settings, {{kPitchDrift, 30}, {kHumanize, humanize}})));
                Stereo in(n);
                in.left = in.right = sine(1000.0, kRate, n, 0.2);
                const Stereo out = e.run(in);
                for (std::size_t start = samplesOf(500); start + samplesOf(100) < n; start += samplesOf(500)) {
                    const double t = (static_cast<double>(start) + samplesOf(50)) / kRate;
                    for (int side = 0; side < 2; ++side) {
                        const double direction = side == 0 ? -1.0 : 1.0;
                        const double cents = 30.0 * h * direction *
                                             lfo(side == 0 ? v.hzL : v.hzR, side == 0 ? v.phaseL : v.phaseR, t);
                        const std::vector<float>& channel = side == 0 ? out.left : out.right;
                        const double expected = 1000.0 * std::exp2(cents / 1200.0);
                        const double f =
                            testsupport::frequencyNear(channel.data() + start, samplesOf(100), expected, kRate);
                        EXPECT_NEAR(testsupport::centsBetween(f, expected), 0.0, 0.5) << "side " << side << " at " << t;
                    }
                }
            }
        }
    }
}

// When the micro doublers switch on again they start from empty lines: what they held
// when they stopped is never heard.
TEST(DoublerVoices, MicroDoublersStartAgainFromEmptyLines)
{
    const Settings on = join(kMicroAlone, {{kMicroDelayL, 100}, {kMicroDelayR, 100}});
    EngineRunner e(isolated(on));
    const std::size_t n = samplesOf(600);
    Stereo tone(n);
    tone.left = tone.right = sine(440.0, kRate, n, 0.3);
    e.run(tone);                                       // the lines fill with the tone
    e.apply(isolated(join(on, {{kMicroShiftDryWet, 0}}))); // off: the voices stop
    const Stereo silence(samplesOf(100));
    e.run(silence);
    e.apply(isolated(on)); // on again, with silence coming in
    const Stereo out = e.run(Stereo(samplesOf(100)));
    EXPECT_EQ(peakOf(out.left), 0.0f);
    EXPECT_EQ(peakOf(out.right), 0.0f);
}
