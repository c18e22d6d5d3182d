// The Slice Repeat engine measured: the trigger clock free-running and locked to the
// tempo, slice length and repeat count on a click train, reversed and alternating
// playback, the decay from repeat to repeat, and how many voices a burst starts and how
// many play at once (also capped in low quality).
#include "dsp/creative/SliceRepeatEngine.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;

using Signal = std::function<float(std::size_t)>;

// One plain voice per burst: no randomness, no start delay, the whole repeat gated open
// with the shortest fades, a constant level, no feedback, the wet signal alone.
SliceRepeatParams plainSlice()
{
    SliceRepeatParams p;
    p.enabled = true;
    p.mixMode = 2;
    p.mix = 1.0f;
    p.maxVoices = 1;
    p.scatter = 0.0f;
    p.delayMs = 0.0f;
    p.gate = 1.0f;
    p.softInMs = p.softOutMs = 0.0f;
    p.softness = 0.0f;
    p.decay = 0.0f;
    p.repeatDecay = 1.0f;
    p.holdMs = 0.0f;
    p.feedback = 0.0f;
    p.voiceSpread = 0.0f;
    p.stereoPhaseRandom = 0.0f;
    p.level = 1.0f;
    return p;
}

struct SliceRun
{
    std::unique_ptr<SliceRepeatEngine> slice = std::make_unique<SliceRepeatEngine>();
    std::size_t position = 0;

    explicit SliceRun(const SliceRepeatParams& p)
    {
        slice->prepare(kRate, 12500.0f);
        slice->apply(p);
        slice->reset();
    }

    // n samples of `input` on both channels; `each` sees the engine after every sample.
    std::vector<float> run(std::size_t n, const Signal& input, const std::function<void()>& each = {})
    {
        std::vector<float> out(n);
        float right = 0.0f;
        for (std::size_t i = 0; i < n; ++i, ++position) {
            const float x = input(position);
            slice->process(&x, &x, &out[i], &right, 1);
            if (each)
                each();
        }
        return out;
    }

    // Voices that were started by a trigger in the sample just processed.
    int started() const
    {
        int n = 0;
        for (int i = 0; i < SliceRepeatEngine::kVoices; ++i)
            n += slice->lanes.active[i] != 0 && slice->lanes.elapsed[i] == 1;
        return n;
    }
};

// Clicks (free of DC: a positive sample, then a negative one) at irregular spacings of 2
// to 5 ms, so that any stretch of them is unlike any other stretch.
Signal clickTrain()
{
    auto times = std::make_shared<std::vector<std::size_t>>();
    std::uint32_t s = 0x9E3779B9u;
    for (std::size_t t = 0; t < 2000000;) {
        times->push_back(t);
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        t += 96 + s % 145;
    }
    return [times](std::size_t i) {
        if (std::binary_search(times->begin(), times->end(), i))
            return 0.8f;
        return i > 0 && std::binary_search(times->begin(), times->end(), i - 1) ? -0.8f : 0.0f;
    };
}

Signal tone(double freq, double amplitude = 0.5)
{
    return [=](std::size_t i) {
        return static_cast<float>(amplitude * std::sin(testsupport::kTwoPi * freq * static_cast<double>(i) / kRate));
    };
}

// Normalised correlation of x[a, a + n) and x[b, b + n).
double correlation(const std::vector<float>& x, std::size_t a, std::size_t b, std::size_t n)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(x[a + i]) * x[b + i];
        aa += static_cast<double>(x[a + i]) * x[a + i];
        bb += static_cast<double>(x[b + i]) * x[b + i];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The first burst after `skip` samples: the sample its voice started at.
std::size_t firstTrigger(SliceRun& run, std::vector<float>& out, std::size_t skip, std::size_t n, const Signal& input)
{
    run.run(skip, input);
    std::size_t trigger = 0;
    bool found = false;
    const std::size_t start = run.position;
    out = run.run(n, input, [&] {
        if (!found && run.started()) {
            found = true;
            trigger = run.position - start;
        }
    });
    EXPECT_TRUE(found);
    return trigger;
}

}   // namespace

// The clock starts a burst every 60 / bpm x stutterBeats seconds with the tempo, to the
// sample and without drift; free-running it follows rateHz, jittered by at most 10 % at
// full scatter.
TEST(SliceRepeatEngine, TriggerClockFollowsTempoOrRate)
{
    struct Case
    {
        bool tempoSync;
        float bpm, beats, rateHz, scatter;
        double period;   // samples
        double jitter;   // largest deviation of one period, as a share
    };
    const Case cases[] = {
        {true, 120.0f, 0.25f, 8.0f, 0.0f, 6000.0, 0.0},    {true, 97.0f, 1.0f, 8.0f, 1.0f, 29690.72164948, 0.0},
        {false, 120.0f, 1.0f, 8.0f, 0.0f, 6000.0, 0.0},    {false, 120.0f, 1.0f, 8.0f, 1.0f, 6000.0, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tempoSync ? "tempo " : "free ") << c.bpm << " bpm, " << c.beats
                                        << " beats, " << c.rateHz << " Hz, scatter " << c.scatter);
        SliceRepeatParams p = plainSlice();
        p.tempoSync = c.tempoSync;
        p.bpm = c.bpm;
        p.stutterBeats = c.beats;
        p.rateHz = c.rateHz;
        p.scatter = c.scatter;
        p.sliceMs = p.sizeMs = 10.0f;
        p.repeatCount = 1;
        SliceRun run(p);
        std::vector<double> triggers;
        run.run(480000, tone(500.0), [&] {
            if (run.started())
                triggers.push_back(static_cast<double>(run.position));
        });
        ASSERT_GT(triggers.size(), 10u);
        for (std::size_t k = 1; k < triggers.size(); ++k) {
            EXPECT_LE(std::fabs(triggers[k] - triggers[k - 1] - c.period), c.jitter * c.period + 1.0) << k;
            if (c.jitter == 0.0) {   // no drift: every trigger within a sample of its time
                EXPECT_LE(std::fabs(triggers[k] - triggers[0] - static_cast<double>(k) * c.period), 1.0) << k;
            }
        }
        const double mean = (triggers.back() - triggers.front()) / static_cast<double>(triggers.size() - 1);
        EXPECT_NEAR(mean, c.period, 0.03 * c.period);
    }
}

// On a click train, a voice repeats its slice with a period of the slice length (over
// the pitch ratio), as often as its repeat count, or more to fill the hold time.
TEST(SliceRepeatEngine, SliceLengthAndRepeatCountOnAClickTrain)
{
    struct Case
    {
        float sliceMs, pitch, holdMs;
        std::int32_t repeatCount;
        std::size_t period;    // samples
        int repeats;
    };
    const Case cases[] = {
        {50.0f, 0.0f, 0.0f, 4, 2400, 4},
        {30.0f, 0.0f, 200.0f, 3, 1440, 7},   // ceil(200 / 30) repeats to fill the hold time
        {50.0f, 12.0f, 0.0f, 5, 1200, 5},    // an octave up: the same slice in half the time
        {20.0f, -12.0f, 0.0f, 2, 1920, 2},
    };
    const Signal clicks = clickTrain();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sliceMs << " ms at " << c.pitch << " st, hold " << c.holdMs << ", "
                                        << c.repeatCount << " repeats");
        SliceRepeatParams p = plainSlice();
        p.sliceMs = p.sizeMs = c.sliceMs;
        p.pitchSemitones = c.pitch;
        p.holdMs = c.holdMs;
        p.repeatCount = c.repeatCount;
        p.rateHz = 1.0f;
        p.timeMs = 400.0f;
        SliceRun run(p);
        std::vector<float> out;
        const std::size_t t = firstTrigger(run, out, 24000, 48000, clicks);
        // The period: the lag at which the first repeat best matches what follows.
        std::size_t best = 0;
        double bestCorrelation = -1.0;
        for (std::size_t lag = c.period / 2; lag < c.period * 3 / 2; ++lag) {
            const double r = correlation(out, t + 32, t + 32 + lag, c.period / 2);
            if (r > bestCorrelation) {
                bestCorrelation = r;
                best = lag;
            }
        }
        EXPECT_NEAR(static_cast<double>(best), static_cast<double>(c.period), 1.0);
        EXPECT_GT(bestCorrelation, 0.99);
        // Every repeat is the first one again; after the last there is silence.
        int repeats = 1;
        while (correlation(out, t + 32, t + 32 + repeats * c.period, c.period / 2) > 0.95)
            ++repeats;
        EXPECT_EQ(repeats, c.repeats);
        const std::size_t after = t + static_cast<std::size_t>(c.repeats) * c.period + 32;
        EXPECT_LT(testsupport::rms(out.data() + after, c.period), 0.01 * testsupport::rms(out.data() + t, c.period));
    }
}

// A slice cut from a tone whose amplitude rises: forward repeats grow within the repeat,
// reversed ones shrink, alternating ones do one and then the other, starting forward.
TEST(SliceRepeatEngine, ReversedSlicesPlayBackwards)
{
    // Bursts every 12000 samples, each voice on the newest 2400 samples before its
    // trigger; the tone's amplitude ramps from 0.1 to 1 over every 3000 samples, so that
    // each slice holds one rising stretch.
    const Signal rising = [](std::size_t i) {
        const double ramp = static_cast<double>(i % 3000) / 3000.0;
        return static_cast<float>((0.1 + 0.9 * ramp) * std::sin(testsupport::kTwoPi * 2000.0 * static_cast<double>(i) / kRate));
    };
    for (std::uint8_t direction : {0, 1, 2}) {
        SCOPED_TRACE(int(direction));
        SliceRepeatParams p = plainSlice();
        p.direction = direction;
        p.sliceMs = p.sizeMs = 50.0f;
        p.repeatCount = 4;
        p.rateHz = 4.0f;
        p.timeMs = 1000.0f;
        p.regionStart = 0.995f;   // the newest end of the window
        SliceRun run(p);
        std::vector<float> out;
        const std::size_t t = firstTrigger(run, out, 24000, 24000, rising);
        for (int r = 0; r < 4; ++r) {
            const std::size_t from = t + static_cast<std::size_t>(r) * 2400;
            const double growth = testsupport::rms(out.data() + from + 1200, 1000) / testsupport::rms(out.data() + from + 200, 1000);
            const bool forward = direction == 0 || (direction == 2 && r % 2 == 0);
            if (forward)
                EXPECT_GT(growth, 1.3) << "repeat " << r;
            else
                EXPECT_LT(growth, 1.0 / 1.3) << "repeat " << r;
        }
    }
}

// From repeat to repeat the level falls by 0.3 + 0.7 x repeatDecay and by the decay
// curve exp(-2.25 x decay / repeatCount).
TEST(SliceRepeatEngine, RepeatsDecay)
{
    struct Case
    {
        float repeatDecay, decay;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{0.5f, 0.5f}, Case{1.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "repeat decay " << c.repeatDecay << ", decay " << c.decay);
        SliceRepeatParams p = plainSlice();
        p.repeatDecay = c.repeatDecay;
        p.decay = c.decay;
        p.sliceMs = p.sizeMs = 50.0f;
        p.repeatCount = 4;
        p.rateHz = 1.0f;
        SliceRun run(p);
        std::vector<float> out;
        const std::size_t t = firstTrigger(run, out, 24000, 48000, tone(1000.0));
        const double expected = (0.3 + 0.7 * c.repeatDecay) * std::exp(-2.25 * c.decay / 4.0);
        for (int r = 0; r + 1 < 4; ++r) {
            const double now = testsupport::rms(out.data() + t + r * 2400 + 200, 2000);
            const double next = testsupport::rms(out.data() + t + (r + 1) * 2400 + 200, 2000);
            EXPECT_NEAR(next / now, expected, 0.01 * expected) << "repeat " << r;
        }
    }
}

// A burst starts round((voices - 1) x density) + 1 voices (at most 12, or 6 in low
// quality); overlapping bursts fill every slot in normal quality, but never more than 8
// voices play at once in low quality.
TEST(SliceRepeatEngine, VoicesPerBurstAndAtOnce)
{
    struct Case
    {
        std::uint8_t quality;
        std::int32_t maxVoices;
        float density;
        int perBurst, atOnce;
    };
    const Case cases[] = {
        {1, 16, 1.0f, 12, 16}, {1, 16, 0.5f, 7, 16}, {1, 16, 0.0f, 1, 16}, {1, 4, 1.0f, 4, 16},
        {0, 8, 1.0f, 6, 8},    {0, 8, 0.2f, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << int(c.quality) << ", " << c.maxVoices << " voices, density "
                                        << c.density);
        SliceRepeatParams p = plainSlice();
        p.quality = c.quality;
        p.maxVoices = c.maxVoices;
        p.density = c.density;
        p.sliceMs = p.sizeMs = 100.0f;
        p.repeatCount = 64;
        p.rateHz = 40.0f;
        p.timeMs = 2000.0f;
        SliceRun run(p);
        int firstBurst = 0, most = 0;
        run.run(96000, tone(300.0), [&] {
            const int started = run.started();
            if (firstBurst == 0)
                firstBurst = started;
            most = std::max(most, run.slice->activeVoices());
        });
        EXPECT_EQ(firstBurst, c.perBurst);
        EXPECT_EQ(most, c.atOnce);
    }
}
