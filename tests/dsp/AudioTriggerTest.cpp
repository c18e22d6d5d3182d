// The audio trigger measured: its envelope timing per mode on a click train (attack,
// decay to sustain, hold and release; which clicks start a note), its threshold with
// hysteresis and sensitivity, the random mode's levels and chaos shapes, its release
// when switched off; and in the engine, keyed by a sidechain, gating or ducking the
// output per mode, and released by "Lo-CPU".
#include "EngineFixture.h"

#include "core/ParamIds.h"
#include "dsp/AudioTrigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace enginetest;
using radiruzadir::vadorudeda::vst3::AudioTrigger;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr double kPerMs = kRate / 1000.0;

enum Mode { kFollow = 1, kGate, kPulse, kRetrigger, kRandom };

// Attack 2 ms, decay 40 ms to a 50 % sustain, hold 30 ms, release 60 ms; threshold
// -30 dB at 65 % sensitivity (0.031).
const std::vector<Setting> kEnvelope = {{kAudioTriggerOn, 1}, {kTriggerThreshold, -30}, {kTriggerSensitivity, 65}, {kEnvelopeAttack, 2},
                                        {kEnvelopeDecay, 40},    {kEnvelopeSustain, 50},    {kTriggerHold, 30},        {kEnvelopeRelease, 60}};

EngineParams triggerSettings(int mode, std::initializer_list<Setting> extra = {})
{
    EngineParams p = paramsWith(kEnvelope, extra);
    radiruzadir::vadorudeda::vst3::applyParamValue(p, kTriggerMode, static_cast<float>(mode));
    return p;
}

// 3 ms bursts of 0.5 (drum-like clicks) every periodMs.
std::vector<float> clickTrain(double periodMs, std::size_t n)
{
    std::vector<float> x(n);
    const auto period = static_cast<std::size_t>(periodMs * kPerMs);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = i % period < 144 ? 0.5f : 0.0f;
    return x;
}

struct TriggerRun
{
    std::vector<float> y;        // what the trigger returns
    std::vector<float> output;   // its envelope
    std::set<int> chaos;         // chaos algorithms drawn
};

TriggerRun runTrigger(const EngineParams& s, const std::vector<float>& key)
{
    AudioTrigger t;
    t.prepare(kRate);
    t.reset();
    t.updateCoefficients(s);
    TriggerRun r;
    for (float x : key) {
        r.y.push_back(t.detect(x, 0.0f, false, s));
        r.output.push_back(t.output);
        r.chaos.insert(t.chaosIndex);
    }
    return r;
}

// The first sample of each run at exactly `level` (the attack's peak snaps to 1, the
// decay to the sustain).
std::vector<std::size_t> arrivals(const std::vector<float>& x, float level)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] == level && (i == 0 || x[i - 1] != level))
            at.push_back(i);
    return at;
}

double ms(std::size_t samples) { return static_cast<double>(samples) / kPerMs; }

}   // namespace

// On clicks every 150 ms (the gate closing in between) a note starts within a
// millisecond of its click and rises with the 2 ms attack time constant to its peak; an
// undisturbed note decays with 40 ms to the 50 % sustain, holds 30 ms and releases with
// 60 ms. GATE, RETRIGGER and RANDOM TRIGGER start a note on every click; PULSE ignores
// the clicks that come during attack, decay and hold, but not during the release.
TEST(AudioTrigger, EnvelopeTimingPerModeOnAClickTrain)
{
    const std::size_t n = static_cast<std::size_t>(kRate);
    const std::vector<float> clicks = clickTrain(150.0, n);
    const auto attack = static_cast<std::size_t>(2.0 * kPerMs);
    struct Case
    {
        int mode;
        std::vector<double> noteClicksMs;
    };
    const std::vector<double> every = {0, 150, 300, 450, 600, 750, 900};
    for (const Case& c : {Case{kGate, every}, Case{kRetrigger, every}, Case{kRandom, every},
                          Case{kPulse, {0, 300, 600, 900}}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // At -20 dB the gate closes some 45 ms after each click.
        const TriggerRun r = runTrigger(triggerSettings(c.mode, {{kTriggerThreshold, -20}}), clicks);
        // Note starts: where the envelope turns from falling or resting to rising.
        std::vector<std::size_t> starts;
        for (std::size_t i = 2; i < n; ++i)
            if (r.output[i] > r.output[i - 1] && r.output[i - 1] <= r.output[i - 2])
                starts.push_back(i - 1);
        ASSERT_EQ(starts.size(), c.noteClicksMs.size());
        for (std::size_t k = 0; k < starts.size(); ++k) {
            EXPECT_NEAR(ms(starts[k]), c.noteClicksMs[k] + 0.5, 0.5) << k;
            const std::size_t i = starts[k] + 1;
            EXPECT_NEAR((1.0 - r.output[i + attack]) / (1.0 - r.output[i]), std::exp(-1.0), 0.01) << k;
        }
        if (c.mode == kPulse) {
            // The undisturbed note: decay, sustain, hold, release.
            const std::size_t peak = arrivals(r.output, 1.0f).at(0);
            const auto decay = static_cast<std::size_t>(40.0 * kPerMs);
            EXPECT_NEAR((r.output[peak + decay] - 0.5) / 0.5, std::exp(-1.0), 0.01);
            const std::size_t sustained = arrivals(r.output, 0.5f).at(0);
            EXPECT_NEAR(ms(sustained - peak), 40.0 * std::log(0.5 / 0.0025), 0.5);
            const std::size_t releaseStart = sustained + static_cast<std::size_t>(30.0 * kPerMs);
            EXPECT_EQ(r.output[releaseStart - 2], 0.5f);
            EXPECT_LT(r.output[releaseStart + 1], 0.5f);
            // (the next click, at 300 ms, comes 17 ms after the release has begun)
            EXPECT_NEAR(r.output[releaseStart + static_cast<std::size_t>(15.0 * kPerMs)], 0.5 * std::exp(-0.25), 0.003);
        }
        if (c.mode != kRandom) {
            EXPECT_EQ(r.y, r.output);
        }
    }

    // FOLLOW tracks the key's level: up with the attack time at each click, down with the
    // release time once the level has fallen below the threshold.
    const std::vector<float> sparse = clickTrain(400.0, n);
    const TriggerRun follow = runTrigger(triggerSettings(kFollow), sparse);
    const auto risen = std::find_if(follow.y.begin(), follow.y.end(), [](float v) { return v >= 0.632f; });
    EXPECT_NEAR(ms(static_cast<std::size_t>(risen - follow.y.begin())), 2.1, 0.2);
    const auto fallFrom = static_cast<std::size_t>(200.0 * kPerMs);   // the level is below threshold by now
    const auto fallTo = fallFrom + static_cast<std::size_t>(60.0 * kPerMs);
    EXPECT_GT(follow.y[fallFrom], 0.05f);
    EXPECT_NEAR(follow.y[fallTo] / follow.y[fallFrom], std::exp(-1.0), 0.01);
    EXPECT_LE(*std::max_element(follow.y.begin(), follow.y.end()), 1.0f);
}

// RANDOM TRIGGER draws a level of 0.55..1 and a chaos algorithm per note; the chaos wave
// keeps at least 0.62 of the envelope.
TEST(AudioTrigger, RandomTriggerLevelsAndChaos)
{
    const TriggerRun r =
        runTrigger(triggerSettings(kRandom, {{kTriggerThreshold, -20}}), clickTrain(150.0, static_cast<std::size_t>(2 * kRate)));
    EXPECT_GE(r.chaos.size(), 5u);
    EXPECT_GE(*r.chaos.begin(), 1);
    EXPECT_LE(*r.chaos.rbegin(), 50);
    bool below = false;
    for (std::size_t i = 0; i < r.y.size(); ++i) {
        EXPECT_LE(r.y[i], r.output[i] + 1e-6f);
        EXPECT_GE(r.y[i], 0.55f * 0.62f * r.output[i] - 1e-6f);
        below = below || r.y[i] < 0.9f * r.output[i];
    }
    EXPECT_TRUE(below);
}

// The gate opens at the threshold and closes only below 0.72 of it; the sensitivity
// scales the threshold from 2.2 x (0 %) to 0.32 x (100 %).
TEST(AudioTrigger, ThresholdHysteresisAndSensitivity)
{
    for (float sensitivity : {0.0f, 65.0f, 100.0f}) {
        const EngineParams s = triggerSettings(kGate, {{kTriggerSensitivity, sensitivity}, {kTriggerThreshold, -24}});
        const float threshold = std::pow(10.0f, -24.0f / 20.0f) * (2.2f - 1.88f * sensitivity / 100.0f);
        AudioTrigger t;
        t.prepare(kRate);
        t.reset();
        t.updateCoefficients(s);
        // A steady key settles the level on it; then each step is held for 0.5 s.
        auto settle = [&](float factor) {
            for (int i = 0; i < 24000; ++i)
                t.detect(factor * threshold, 0.0f, false, s);
            return t.gate;
        };
        EXPECT_EQ(settle(0.98f), 0.0f) << sensitivity;
        EXPECT_EQ(settle(1.02f), 1.0f) << sensitivity;
        EXPECT_EQ(settle(0.74f), 1.0f) << sensitivity;
        EXPECT_EQ(settle(0.70f), 0.0f) << sensitivity;
        EXPECT_EQ(settle(0.98f), 0.0f) << sensitivity;
    }
}

// Switched off (or under "Lo-CPU") the trigger releases with 30 ms and then rests at 0.
TEST(AudioTrigger, ReleasesWhenSwitchedOff)
{
    for (const Setting& off : {Setting{kAudioTriggerOn, 0}, Setting{kLoCpu, 1}}) {
        const EngineParams on = triggerSettings(kFollow, {{kEnvelopeAttack, 0.1f}});
        const EngineParams s = triggerSettings(kFollow, {{kEnvelopeAttack, 0.1f}, off});
        AudioTrigger t;
        t.prepare(kRate);
        t.reset();
        t.updateCoefficients(on);
        for (int i = 0; i < 4800; ++i)
            t.detect(0.5f, 0.0f, false, on);
        ASSERT_GT(t.output, 0.99f);
        const float start = t.output;
        float y = 0.0f;
        for (int i = 0; i < 1440; ++i)
            y = t.detect(0.5f, 0.0f, false, s);
        EXPECT_NEAR(y / start, std::exp(-1.0), 0.01);
        for (int i = 0; i < 48000; ++i)
            y = t.detect(0.5f, 0.0f, false, s);
        EXPECT_EQ(y, 0.0f);
        EXPECT_EQ(t.stage, AudioTrigger::kIdle);
        EXPECT_EQ(t.gate, 0.0f);
    }
}

// In the engine, keyed by the first sidechain ("Trigger Source" SIDECHAIN) with
// "Envelope Amount" +100 % the trigger gates the output: a 500 ms key holds a GATE note
// at its sustain, RETRIGGER and PULSE release after decay and hold, FOLLOW stays open;
// at -100 % it ducks instead. Long after the key all have released.
TEST(AudioTrigger, SidechainKeyGatesOrDucksTheOutput)
{
    const std::size_t n = static_cast<std::size_t>(1.5 * kRate);
    const Stereo tone = [&] {
        Stereo s(n);
        s.left = s.right = sine(300.0, kRate, n, 0.1);
        return s;
    }();
    Stereo key(n);
    for (std::size_t i = 0; i < n; ++i)
        key.left[i] = key.right[i] = i >= 4800 && i < 4800 + 24000 ? 0.4f * std::sin(0.05f * i) : 0.0f;
    // The gain the output got over 5 ms around a time (ms from the key's start).
    auto gainAt = [&](const Stereo& out, double msFromKey) {
        const auto at = 4800 + static_cast<std::size_t>(msFromKey * kPerMs);
        return rmsOf(out.left, at - 120, at + 120) / rmsOf(tone.left, at - 120, at + 120);
    };
    struct Case
    {
        int mode;
        float amount;
        double at100, at400, at1300;   // gains 100, 400 and 1300 ms after the key starts
    };
    for (const Case c : {Case{kGate, 100, 0.5, 0.5, 0.0}, Case{kRetrigger, 100, 0.5, 0.04, 0.0},
                         Case{kPulse, 100, 0.5, 0.04, 0.0}, Case{kFollow, 100, 1.0, 1.0, 0.0},
                         Case{kFollow, -100, 0.0, 0.0, 1.0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", amount " << c.amount);
        EngineRunner e(triggerSettings(c.mode, {{kEnvelopeAmount, c.amount}, {kTriggerSource, 2}, {kWetMix, 0},
                                                {kDryMix, 100}, {kMonoSafe, 0}, {kPhaseGuard, 0}}));
        const Stereo out = e.run(tone, 0, {&key, nullptr, nullptr});
        EXPECT_FALSE(e.engine->lastBlockWasIdle());
        // 100 ms in: a note has decayed to 0.5 + 0.5 e^(-90/40) = 0.55; FOLLOW is fully open.
        const double early = c.mode == kFollow ? c.at100 : 0.5 + 0.5 * std::exp(-(100.0 - 10.7) / 40.0);
        EXPECT_NEAR(gainAt(out, 100), early, 0.02);
        EXPECT_NEAR(gainAt(out, 400), c.at400, 0.02);
        EXPECT_NEAR(gainAt(out, 1300), c.at1300, 0.02);
    }
}

// "Lo-CPU" releases the trigger and fades its gain on the output back to 1.
TEST(AudioTrigger, LoCpuReleasesTheTriggerInTheEngine)
{
    const std::size_t n = 48000;
    Stereo tone(n);
    tone.left = tone.right = sine(300.0, kRate, n, 0.1);
    Stereo key(n);   // the key keeps the trigger open throughout
    key.left = key.right = sine(300.0, kRate, n, 0.5);
    EngineParams p = triggerSettings(kFollow, {{kEnvelopeAmount, -100}, {kTriggerSource, 2}, {kWetMix, 0}, {kDryMix, 100},
                                               {kMonoSafe, 0}, {kPhaseGuard, 0}});
    EngineRunner e(p);
    Stereo out(n);
    e.runInto(tone, out, 0, 24000, 0, {&key, nullptr, nullptr});
    EXPECT_LT(rmsOf(out.left, 20000, 24000), 0.002);   // ducked away
    EXPECT_GT(e.engine->status.triggerEnvelope, 0.9f);
    radiruzadir::vadorudeda::vst3::applyParamValue(p, kLoCpu, 1);
    e.apply(p);
    e.runInto(tone, out, 24000, 24000, 0, {&key, nullptr, nullptr});
    EXPECT_NEAR(rmsOf(out.left, 24000 + 4800, n) / rmsOf(tone.left, 24000 + 4800, n), 1.0, 0.01);
    EXPECT_EQ(e.engine->status.triggerEnvelope, 0.0f);
}

// With "Trigger Detect Motion" the trigger hears the motion stage's level at every
// sample, also while the motion moves nothing (its defaults, "Envelope Amount" at 0): a
// tone that starts early in a long block moves the trigger within that block (FOLLOW
// reaches 0.075 there; a level heard once per block would leave it at 0).
TEST(AudioTrigger, HearsTheMotionLevelWithinTheBlock)
{
    const int block = 4096;
    const std::size_t n = 2 * block;
    Stereo in(n);
    const std::vector<float> tone = sine(300.0, kRate, n, 0.5);
    for (std::size_t i = block + 100; i < n; ++i)
        in.left[i] = in.right[i] = tone[i];
    EngineRunner e(paramsWith({{kAudioTriggerOn, 1}, {kTriggerDryKey, 0}, {kTriggerDetectMotion, 1}}), kRate, block);
    Stereo out(n);
    e.runInto(in, out, 0, block, block);
    EXPECT_EQ(e.engine->status.triggerEnvelope, 0.0f);
    e.runInto(in, out, block, block, block);
    EXPECT_GT(e.engine->status.triggerEnvelope, 0.02f);
}

// While staysOpen promises the gate stays open over a chunk, the chunk's envelope steps
// taken ahead of its key steps (as the engine takes them when the trigger hears the
// stages' levels) give every output and leave every state of detect, to the bit, in each
// mode with notes; and the promise holds right up to the gate's closing: on 40 ms bursts
// every 150 ms, not far above the threshold (a key that drops to silence at once), the
// gate opens and closes with every burst, and wherever staysOpen is asked, the gate
// stays open over the samples it promises.
TEST(AudioTrigger, EnvelopeAheadOfTheKeyGivesWhatDetectGives)
{
    constexpr int kChunk = 64;
    const std::size_t n = static_cast<std::size_t>(kRate);
    const auto period = static_cast<std::size_t>(150.0 * kPerMs);
    const auto burst = static_cast<std::size_t>(40.0 * kPerMs);
    std::vector<float> key(n);
    for (std::size_t i = 0; i < n; ++i)
        key[i] = i % period < burst ? static_cast<float>(0.06 * std::sin(0.031 * static_cast<double>(i))) : 0.0f;
    for (int mode : {kGate, kPulse, kRetrigger, kRandom}) {
        SCOPED_TRACE(mode);
        const EngineParams s = triggerSettings(mode);
        AudioTrigger whole, split;
        for (AudioTrigger* t : {&whole, &split}) {
            t->prepare(kRate);
            t->reset();
            t->updateCoefficients(s);
        }
        std::size_t ahead = 0;
        int closings = 0;
        std::size_t promisedUntil = 0;
        for (std::size_t from = 0; from < n; from += kChunk) {
            const int count = static_cast<int>(std::min<std::size_t>(kChunk, n - from));
            std::vector<float> y(static_cast<std::size_t>(count));
            if (split.staysOpen(count, s)) {
                ahead += static_cast<std::size_t>(count);
                for (int k = 0; k < count; ++k)
                    y[static_cast<std::size_t>(k)] = split.envelopeOpen(s);
                for (int k = 0; k < count; ++k)
                    split.hearKey(key[from + static_cast<std::size_t>(k)], 0.0f, false, s);
            } else {
                for (int k = 0; k < count; ++k)
                    y[static_cast<std::size_t>(k)] = split.detect(key[from + static_cast<std::size_t>(k)], 0.0f, false, s);
            }
            for (int k = 0; k < count; ++k) {
                const std::size_t i = from + static_cast<std::size_t>(k);
                // The promise asked at every sample, not only at the chunks' starts.
                if (whole.staysOpen(kChunk, s))
                    promisedUntil = i + kChunk;
                const float wasOpen = whole.gate;
                ASSERT_EQ(whole.detect(key[i], 0.0f, false, s), y[static_cast<std::size_t>(k)]) << "sample " << i;
                if (i < promisedUntil) {
                    ASSERT_EQ(whole.gate, 1.0f) << "sample " << i;
                }
                closings += wasOpen > whole.gate ? 1 : 0;
            }
            ASSERT_EQ(whole.envelopeFast, split.envelopeFast);
            ASSERT_EQ(whole.envelopeSlow, split.envelopeSlow);
            ASSERT_EQ(whole.gate, split.gate);
            ASSERT_EQ(whole.output, split.output);
            ASSERT_EQ(whole.stage, split.stage);
            ASSERT_EQ(whole.holdCounter, split.holdCounter);
            ASSERT_EQ(whole.level, split.level);
            ASSERT_EQ(whole.chaosPhase, split.chaosPhase);
        }
        // Each burst opens the gate and its end closes it; much of the time runs ahead.
        EXPECT_EQ(closings, static_cast<int>((n + period - 1) / period));
        EXPECT_GT(ahead, n / 5);
        EXPECT_LT(ahead, n * 4 / 5);
    }
}
