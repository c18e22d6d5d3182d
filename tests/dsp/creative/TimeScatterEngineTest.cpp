// The Time Scatter engine measured on its own: voice counts against density, cap and
// quality, the grain gate's timing, the read heads' speed and direction (and what they
// do at the window's edges), tempo-locked modulation at two tempos, voices that outlive
// a 32-bit sample count, the order of the random draws, bounded feedback, restarts, and
// finite output at every extreme.
#include "dsp/creative/TimeScatterEngine.h"
#include "dsp/EngineFixture.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;

using Output = enginetest::Stereo;

// One plain voice: no modulation, no pitch, centred, always sounding (duty 1), a 4 s
// window and a 2 s grain cycle; start positions do not scan.
TimeScatterParams plainVoice()
{
    TimeScatterParams q;
    q.enabled = 1;
    q.wetOnly = 1;
    q.autoVoices = 1;
    q.quality = 2;
    q.speedMode = 1;
    q.direction = 0;
    q.maxVoices = 1;
    q.density = 0.0f;
    q.mix = 1.0f;
    q.level = 1.0f;
    q.windowMs = 4000.0f;
    q.grainMs = 2000.0f;
    q.grainDuty = 1.0f;
    q.fadeInMs = q.fadeOutMs = 0.0f;
    q.crossfadeShape = 0.0f;
    q.speedModDepth = 0.0f;
    q.speedSmoothMs = 0.0f;
    q.offsetModDepthDeg = 0.0f;
    q.rightPhaseDeg = 0.0f;
    q.attackMs = 0.1f;
    q.scanSpeed = 0.0f;
    return q;
}

struct Scatter
{
    std::unique_ptr<TimeScatterEngine> engine = std::make_unique<TimeScatterEngine>();
    std::size_t position = 0;   // samples processed

    explicit Scatter(const TimeScatterParams& q, float tempo = 120.0f)
    {
        engine->prepare(kRate, 16500.0f);
        engine->apply(q);
        engine->tempo = tempo;
        engine->reset();
    }

    void apply(const TimeScatterParams& q) { engine->apply(q); }

    Output run(std::size_t n, const std::function<float(std::size_t)>& input)
    {
        Output out(n);
        for (std::size_t i = 0; i < n; ++i, ++position) {
            const float x = input ? input(position) : 0.0f;
            engine->process(&x, &x, &out.left[i], &out.right[i], 1, false);
        }
        return out;
    }

    int playing() const
    {
        int n = 0;
        for (int k = 0; k < TimeScatterVoices::kSlots; ++k)
            n += engine->voices.plays(k) ? 1 : 0;
        return n;
    }
};

std::function<float(std::size_t)> tone(double freq, double amplitude = 0.5)
{
    return [=](std::size_t i) {
        return static_cast<float>(amplitude * std::sin(testsupport::kTwoPi * freq * static_cast<double>(i) / kRate));
    };
}

// A ramp input (within the history's +-2) whose value tells where it was recorded.
constexpr double kRampStart = -1.9, kRampSlope = 5e-6;
float ramp(std::size_t i) { return static_cast<float>(kRampStart + kRampSlope * static_cast<double>(i)); }

// A voice that starts in the middle of a full 4 s window: 4.2 s are recorded without
// voices, then the voice is spawned. Returns the engine, ready to play.
std::unique_ptr<Scatter> voiceInFullWindow(TimeScatterParams q, float tempo = 120.0f)
{
    q.autoVoices = 0;
    auto s = std::make_unique<Scatter>(q, tempo);
    s->run(201600, ramp);
    q.autoVoices = 1;
    s->apply(q);
    return s;
}

// The input position each output sample of one centred voice (gain sqrt(1/2), full
// envelope) read, from the left output of a ramp recording: the engine's DC blocker is
// undone first. The blocker's state was 0 when the voice started.
std::vector<double> readPositions(const Output& out)
{
    std::vector<double> at(out.size());
    double wet = 0.0, previous = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        wet += out.left[i] - 0.995 * previous;
        previous = out.left[i];
        at[i] = (wet / std::sqrt(0.5) - kRampStart) / kRampSlope;
    }
    return at;
}

}   // namespace

// The number of voices that play: the density's share of the cap (at least one), the cap
// being "maxVoices" limited to 6 at quality 0 and 12 at quality 1. Voices above a lowered
// cap fade out with the release time instead of stopping, then free their slots.
TEST(TimeScatterEngine, VoiceCountFollowsDensityCapAndQuality)
{
    struct Case
    {
        int maxVoices;
        std::uint8_t quality;
        float density;
        int expected;
    };
    const Case cases[] = {
        {16, 0, 1.0f, 6},  {16, 1, 1.0f, 12}, {16, 2, 1.0f, 16}, {16, 0, 0.0f, 1},
        {16, 1, 0.0f, 2},  {16, 2, 0.5f, 9},  {3, 2, 1.0f, 3},   {1, 2, 0.0f, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.maxVoices << " voices, quality " << int(k.quality) << ", density "
                                        << k.density);
        TimeScatterParams q = plainVoice();
        q.maxVoices = k.maxVoices;
        q.quality = k.quality;
        q.density = k.density;
        Scatter s(q);
        s.run(480, tone(300.0));
        EXPECT_EQ(s.playing(), k.expected);
    }

    TimeScatterParams q = plainVoice();
    q.maxVoices = 16;
    q.density = 1.0f;
    q.releaseMs = 90.0f;
    Scatter s(q);
    s.run(4800, tone(300.0));
    ASSERT_EQ(s.playing(), 16);
    q.quality = 0;
    s.apply(q);
    s.run(static_cast<std::size_t>(0.09 * kRate), tone(300.0));
    EXPECT_EQ(s.playing(), 6);
    for (int k = 6; k < 16; ++k) {
        EXPECT_EQ(s.engine->voices.active[k], 1.0f) << k;
        EXPECT_NEAR(s.engine->voices.envelope[k], std::exp(-1.0), 0.01) << k;
    }
    s.run(static_cast<std::size_t>(1.0 * kRate), tone(300.0));
    for (int k = 6; k < 16; ++k)
        EXPECT_EQ(s.engine->voices.active[k], 0.0f) << k;
    EXPECT_EQ(s.playing(), 6);
}

// A voice sounds for the duty's share of each grain cycle: measured on/off times.
TEST(TimeScatterEngine, GrainGateFollowsLengthAndDuty)
{
    struct Case
    {
        float grainMs, duty;
    };
    for (const Case& k : {Case{100.0f, 0.5f}, Case{40.0f, 0.25f}, Case{250.0f, 0.8f}}) {
        SCOPED_TRACE(testing::Message() << k.grainMs << " ms, duty " << k.duty);
        TimeScatterParams q = plainVoice();
        q.grainMs = k.grainMs;
        q.grainDuty = k.duty;
        q.windowMs = 1000.0f;
        Scatter s(q);
        s.run(48000, tone(1000.0));
        const Output out = s.run(96000, tone(1000.0));
        // On where the level over the last millisecond is above half the tone's.
        std::vector<bool> on(out.size());
        double sum = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            sum += std::fabs(out.left[i]) - (i >= 48 ? std::fabs(out.left[i - 48]) : 0.0);
            on[i] = sum / 48.0 > 0.5 * 0.5 * std::sqrt(0.5) * 2.0 / M_PI;
        }
        std::vector<std::size_t> starts;
        std::size_t onCount = 0;
        for (std::size_t i = 1; i < on.size(); ++i) {
            if (on[i] && !on[i - 1])
                starts.push_back(i);
            onCount += on[i] ? 1 : 0;
        }
        ASSERT_GE(starts.size(), 3u);
        const double period = static_cast<double>(starts.back() - starts.front()) / static_cast<double>(starts.size() - 1);
        EXPECT_NEAR(period / (kRate * k.grainMs / 1000.0), 1.0, 0.002);
        EXPECT_NEAR(static_cast<double>(onCount) / static_cast<double>(on.size()), k.duty, 0.02);
    }
}

// A read head moves through the recording at the speed, the transposition's ratio and
// the direction: forward (0) or backward (1). Measured from a ramp recording.
TEST(TimeScatterEngine, ReadHeadSpeedAndDirectionAreMeasured)
{
    struct Case
    {
        float speed, semitones;
        std::uint8_t direction;
        double expected;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0, 1.0},   {2.0f, 0.0f, 0, 2.0},   {0.5f, 0.0f, 0, 0.5},       {1.0f, 0.0f, 1, -1.0},
        {0.5f, 12.0f, 1, -1.0}, {1.0f, -12.0f, 0, 0.5}, {1.0f, 7.0f, 0, 1.4983071}, {1.0f, 19.0f, 0, 2.9966141},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << k.speed << ", " << k.semitones << " st, direction "
                                        << int(k.direction));
        TimeScatterParams q = plainVoice();
        q.speed = k.speed;
        q.pitchSemitones = k.semitones;
        q.direction = k.direction;
        auto s = voiceInFullWindow(q);
        const auto at = readPositions(s->run(24000, ramp));
        EXPECT_NEAR((at[20000] - at[4000]) / 16000.0, k.expected, 1e-3 * std::fabs(k.expected));
    }
}

// A head that leaves the window wraps by one window length (speed mode 1) or bounces:
// its speed turns round and it plays backwards until its smoothing brings it forward
// again (speed mode 2). A window that shrinks under a head brings it in even while it
// keeps its distance to the newest sample (speed 1).
TEST(TimeScatterEngine, ReadHeadWrapsOrBouncesAtTheWindowEdge)
{
    {
        TimeScatterParams still = plainVoice();   // 4 s window, 2 s grains: 14400 .. 191994
        auto s = voiceInFullWindow(still);
        const std::size_t first = s->position;
        Output out = s->run(4800, ramp);
        still.windowMs = 1000.0f;   // 14400 .. 47994
        s->apply(still);
        const Output after = s->run(9600, ramp);
        out.left.insert(out.left.end(), after.left.begin(), after.left.end());
        const auto at = readPositions(out);
        const double before = static_cast<double>(first + 4799) - at[4799];
        const double delay = static_cast<double>(first + out.left.size() - 1) - at.back();
        EXPECT_GT(before, 47994.0);
        EXPECT_GE(delay, 14400.0);
        EXPECT_LE(delay, 47994.0);
    }

    TimeScatterParams q = plainVoice();
    q.speed = 2.0f;   // toward the newest sample, one sample per sample
    q.grainMs = 4000.0f;   // no grain cycle ends while the head is watched
    const double lo = 0.15 * kRate * q.grainMs / 1000.0;
    const double hi = kRate * q.windowMs / 1000.0 - 6.0;
    for (std::uint8_t mode : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "speed mode " << int(mode));
        q.speedMode = mode;
        q.speedSmoothMs = mode == 2 ? 300.0f : 0.0f;
        auto s = voiceInFullWindow(q);
        const std::size_t first = s->position;
        const auto at = readPositions(s->run(150000, ramp));
        // The delay behind the input, per output sample.
        auto delay = [&](std::size_t i) { return static_cast<double>(first + i) - at[i]; };
        std::size_t edge = 1000;   // where the delay reaches the near edge (past the attack)
        while (edge < at.size() && delay(edge) > lo + 1.0)
            ++edge;
        ASSERT_LT(edge + 40000, at.size());
        if (mode == 1) {
            // Past the 1 ms crossfade the head reads one window length further back and
            // goes on at its speed.
            EXPECT_NEAR(delay(edge + 1000), hi - 1000.0, 3.0);
            EXPECT_NEAR((at[edge + 9000] - at[edge + 1000]) / 8000.0, 2.0, 0.002);
        } else {
            // Backwards at first (speed -2, smoothed back to +2 with 300 ms): the delay
            // grows until the speed passes 1, 14400 ln 4 samples later, by
            // 4 x 14400 x 3/4 - 14400 ln 4 samples, then shrinks again.
            EXPECT_LT(at[edge + 2000], at[edge + 200]);
            std::size_t turn = edge;
            for (std::size_t i = edge; i < edge + 40000; ++i)
                if (delay(i) > delay(turn))
                    turn = i;
            const double tau = 0.3 * kRate;
            EXPECT_NEAR(static_cast<double>(turn - edge), tau * std::log(4.0), 100.0);
            EXPECT_NEAR(delay(turn) - lo, 3.0 * tau - tau * std::log(4.0), 100.0);
        }
    }
}

// With the modulation locked to the tempo, the speed cycle lasts rateBeats beats and the
// read offsets are degrees of that cycle: measured at 120 and 90 beats per minute.
TEST(TimeScatterEngine, TempoLockedModulationAtTwoTempos)
{
    for (float tempo : {120.0f, 90.0f}) {
        SCOPED_TRACE(testing::Message() << tempo << " bpm");
        const double beat = 60.0 / tempo * kRate;
        TimeScatterParams q = plainVoice();
        q.rateTempoSync = 1;
        q.rateBeats = 0.5f;

        // A read offset of 90 degrees: a quarter of half a beat further back than where
        // the voice starts (the middle of the window's range of start positions).
        q.offsetLeftDeg = 90.0f;
        auto still = voiceInFullWindow(q, tempo);
        const std::size_t first = still->position;
        const auto at = readPositions(still->run(9600, ramp));
        const double start = 0.5 * (kRate * q.grainMs / 1000.0 * 0.25) + 0.5 * (kRate * q.windowMs / 1000.0 - 6.0);
        EXPECT_NEAR(static_cast<double>(first + 4800) - at[4800], start + 0.25 * 0.5 * beat, 2.0);

        // Full speed modulation in both directions: the speed is a sine of half a beat.
        q.offsetLeftDeg = 0.0f;
        q.speedModDepth = 1.0f;
        q.direction = 2;
        auto moving = voiceInFullWindow(q, tempo);
        const auto path = readPositions(moving->run(72000, ramp));
        // Where the speed (over 1 ms) turns positive, after it was clearly negative.
        std::vector<double> crossings;
        auto speed = [&](std::size_t i) { return (path[i + 24] - path[i - 24]) / 48.0; };
        bool armed = false;
        for (std::size_t i = 2000; i + 24 < path.size(); ++i) {
            armed = armed || speed(i) < -0.1;
            if (armed && speed(i - 1) < 0.0 && speed(i) >= 0.0) {
                crossings.push_back(static_cast<double>(i));
                armed = false;
            }
        }
        ASSERT_GE(crossings.size(), 3u);
        const double period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
        EXPECT_NEAR(period / (0.5 * beat), 1.0, 0.005);
    }
}

// Voices loop their grain cycle for as long as they live: past 2^31 samples (93 minutes
// at 384 kHz) a voice keeps its place in its grain cycle (also when the grain length
// changes and the place is found again from its age), and the oldest voice is still
// the one taken over.
TEST(TimeScatterEngine, VoicesOutliveA32BitSampleCount)
{
    TimeScatterParams q = plainVoice();
    q.grainMs = 100.0f;   // 4800 samples
    q.grainDuty = 0.5f;
    q.windowMs = 1000.0f;
    TimeScatterParams shorter = q;
    shorter.grainMs = 70.0f;
    Scatter s(q), reference(q);
    s.run(48000, tone(1000.0));
    reference.run(48000, tone(1000.0));
    // The same voice, a whole number of grain cycles older, half a second before its age
    // passes 2^31; the grain length changes and changes back.
    s.engine->voices.age[0] += std::int64_t{4800} * 447377;
    ASSERT_LT(s.engine->voices.age[0], std::int64_t{1} << 31);
    for (Scatter* e : {&s, &reference}) {
        e->apply(shorter);
        e->apply(q);
    }
    const Output after = s.run(48000, tone(1000.0));
    const Output expected = reference.run(48000, tone(1000.0));
    ASSERT_GT(s.engine->voices.age[0], std::int64_t{1} << 31);
    for (std::size_t i = 0; i < after.size(); ++i)
        ASSERT_NEAR(after.left[i], expected.left[i], 1e-6) << i;
    EXPECT_GT(testsupport::rms(after.left.data(), after.size()), 0.1);

    // Two voices, the first older than 2^31 samples; the second is released, and the
    // voice that replaces it takes over the oldest slot: the first.
    q.maxVoices = 2;
    q.density = 1.0f;
    Scatter pair(q);
    pair.run(480, tone(1000.0));
    ASSERT_EQ(pair.playing(), 2);
    pair.engine->voices.age[0] = (std::int64_t{1} << 31) + 1000;
    pair.engine->voices.releasing[1] = 1.0f;
    pair.apply(q);   // the next sample looks after the voices
    pair.run(1, tone(1000.0));
    EXPECT_EQ(pair.engine->voices.age[0], 1);
    EXPECT_TRUE(pair.engine->voices.plays(0));
    EXPECT_EQ(pair.engine->voices.releasing[1], 1.0f);
}

namespace {

// The engine's random step, independently: xorshift (13, 17, 5), a zero state replaced.
struct Draws
{
    std::uint32_t state;
    float unit()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        if (state == 0u)
            state = 0xA341316Cu;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    }
    float bipolar() { return 2.0f * unit() - 1.0f; }
};

}   // namespace

// Each new voice takes its random values in one fixed order: the start position's jitter
// (only when the window holds enough history), its transposition, its pan, its five
// modulation phases and the two phases of the oscillator layer.
TEST(TimeScatterEngine, RandomDrawsFollowTheirFixedOrder)
{
    TimeScatterParams q = plainVoice();
    q.maxVoices = 2;
    q.density = 1.0f;
    q.pitchRandom = 12.0f;
    q.panSpread = 1.0f;
    q.positionJitter = 1.0f;
    // The slowest modulation: the phases, looked at after one sample, have hardly moved.
    q.speedModRateHz = q.pitchModRateHz = q.offsetModRateHz = q.wobbleRateHz = 0.01f;
    q.flutterRateHz = 0.1f;
    for (bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "full window" : "empty history");
        auto s = filled ? voiceInFullWindow(q) : std::make_unique<Scatter>(q);
        s->run(1, ramp);
        Draws draws{q.seed};
        const TimeScatterVoices& v = s->engine->voices;
        for (int k = 0; k < 2; ++k) {
            if (filled)
                draws.unit();   // the start position's jitter
            EXPECT_FLOAT_EQ(v.pitchOffset[k], 12.0f * draws.bipolar());
            EXPECT_FLOAT_EQ(v.pan[k], draws.bipolar());
            for (float phase : {v.speedPhase[k], v.pitchPhase[k], v.offsetPhase[k], v.wobblePhase[k], v.flutterPhase[k]})
                EXPECT_NEAR(phase, draws.unit(), 1e-5);
            draws.unit();
            draws.unit();
        }
    }
}

// At the largest feedback and level, with 16 voices reading the same loud input, the
// loop is held: the history never holds more than +-2 and the output stays finite and
// within what that allows (2.5, the spline's overshoot of 2, times the square root of 16
// voices, times the level of 1.5, doubled by the DC blocker at most).
TEST(TimeScatterEngine, FeedbackIsBoundedAtItsMaximum)
{
    TimeScatterParams q = plainVoice();
    q.maxVoices = 16;
    q.density = 1.0f;
    q.feedback = 0.82f;
    q.feedbackTone = 1.0f;
    q.level = 1.5f;
    q.windowMs = 300.0f;
    q.grainMs = 50.0f;
    Scatter s(q);
    const Output loud = s.run(96000, tone(220.0, 1.0));
    const Output after = s.run(96000, nullptr);
    float peak = 0.0f;
    for (const Output* out : {&loud, &after})
        for (std::size_t i = 0; i < out->size(); ++i) {
            ASSERT_TRUE(std::isfinite(out->left[i]) && std::isfinite(out->right[i])) << i;
            peak = std::max({peak, std::fabs(out->left[i]), std::fabs(out->right[i])});
        }
    EXPECT_LE(peak, 2.0f * 1.5f * 4.0f * 2.5f);
    EXPECT_GT(peak, 0.5f);
    for (const TimeScatterHistory* h : {&s.engine->historyL, &s.engine->historyR})
        for (float x : h->data)
            ASSERT_LE(std::fabs(x), 2.0f);
}

// A reset silences the history and restarts the random sequence: an engine reset after
// playing one thing plays the next exactly as a fresh engine does, and two engines with
// the same record and input agree sample for sample.
TEST(TimeScatterEngine, ResetRestartsTheSameSequenceFromSilence)
{
    TimeScatterParams q = plainVoice();
    q.maxVoices = 8;
    q.density = 1.0f;
    q.pitchRandom = 5.0f;
    q.panSpread = 1.0f;
    q.positionJitter = 0.5f;
    q.scanSpeed = 1.0f;
    q.speedModDepth = 0.4f;
    q.windowMs = 500.0f;
    q.grainMs = 80.0f;
    q.grainDuty = 0.6f;
    Scatter used(q), fresh(q);
    used.run(96000, tone(300.0));
    used.engine->reset();
    used.position = 0;   // the same input from here on
    const Output again = used.run(48000, tone(700.0));
    const Output first = fresh.run(48000, tone(700.0));
    EXPECT_EQ(again.left, first.left);
    EXPECT_EQ(again.right, first.right);
    EXPECT_GT(testsupport::rms(first.left.data(), first.size()), 0.01);
}

// Whatever the record (every field at its extremes, NaN, beyond its range, or random)
// and the input (full scale, non-finite), the output is finite and bounded: the wet
// part within the bound of the feedback test, the dry input (a record may pass it)
// within full scale, both raised by at most 12 dB of output gain.
TEST(TimeScatterEngine, OutputFiniteAndBoundedAtEveryExtreme)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::mt19937 rng(17);
    auto record = [&](int which) {
        TimeScatterParams q;
        auto* bytes = reinterpret_cast<std::uint8_t*>(&q);
        for (std::size_t b = 0; b < 16; ++b)
            bytes[b] = which == 0 ? 0 : (which == 1 ? 1 : static_cast<std::uint8_t>(rng()));
        auto* words = reinterpret_cast<float*>(bytes + 16);
        std::uniform_real_distribution<float> wide(-1e4f, 1e4f);
        for (int w = 0; w < 63; ++w)
            words[w] = which == 0 ? -1e30f : (which == 1 ? 1e30f : (which == 2 ? nan : wide(rng)));
        q.maxVoices = which == 0 ? -3 : 99;
        q.enabled = 1;
        q.seed = which == 3 ? 0u : static_cast<std::uint32_t>(rng());
        return q;
    };
    const std::function<float(std::size_t)> inputs[] = {
        [](std::size_t i) { return (i / 5) % 2 ? 1.0f : -1.0f; },
        [=](std::size_t i) { return i % 101 == 7 ? nan : (i % 89 == 3 ? inf : 0.7f * std::sin(0.02f * i)); },
    };
    const float bound = (2.0f * 1.5f * 4.0f * 2.5f + 1.0f) * std::pow(10.0f, 12.0f / 20.0f);
    for (int which = 0; which < 8; ++which) {
        const TimeScatterParams q = record(which);
        for (const auto& input : inputs) {
            Scatter s(q, which == 5 ? 1e9f : 120.0f);
            const Output out = s.run(48000, input);
            for (std::size_t i = 0; i < out.size(); ++i) {
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << which << ", " << i;
                ASSERT_LE(std::max(std::fabs(out.left[i]), std::fabs(out.right[i])), bound) << which << ", " << i;
            }
        }
    }
}
