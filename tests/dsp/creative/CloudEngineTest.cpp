// The Cloud engine measured: how many grains play and how often they start against the
// settings, the pitch of grains (also reading seconds back into the history), both
// envelope shapes, freeze, the bound of its output with feedback at its maximum, and the
// grain caps of "Lo-CPU" through the whole engine.
#include "core/ParamIds.h"
#include "dsp/creative/CloudEngine.h"
#include "dsp/EngineFixture.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;

using Signal = std::function<float(std::size_t)>;

Signal tone(double freq, double amplitude = 0.5)
{
    return [=](std::size_t i) {
        return static_cast<float>(amplitude * std::sin(testsupport::kTwoPi * freq * static_cast<double>(i) / kRate));
    };
}

// One layer alone, plain: no randomness, no input following, no diffusion, ducking or
// feedback, centred grains, the whole history usable, the wet signal alone on the output.
CloudParams plainCloud()
{
    CloudParams p;
    p.enabled = true;
    p.quality = 2;
    p.grainCount = 48;
    p.mix = 1.0f;
    p.random = 0.0f;
    p.positionJitter = p.sizeJitter = 0.0f;
    p.pitchJitterCents = 0.0f;
    p.feedback = 0.0f;
    p.diffusion = 0.0f;
    p.transientProtect = 0.0f;
    p.inputFollow = 0.0f;
    p.stereoWidth = 0.0f;   // centred grains
    p.regionStart = 0.0f;
    p.regionEnd = 1.0f;
    p.layers[1].enabled = p.layers[2].enabled = false;
    p.layers[0].level = 1.0f;
    p.layers[0].direction = 0;
    return p;
}

// A prepared engine, fed sample by sample as the rack feeds it.
struct CloudRun
{
    std::unique_ptr<CloudEngine> cloud = std::make_unique<CloudEngine>();
    std::size_t position = 0;

    explicit CloudRun(const CloudParams& p)
    {
        cloud->prepare(kRate, 8200.0f);
        cloud->apply(p);
        cloud->reset();
    }

    // n samples of `input` (both channels); `each` sees the engine after every sample.
    std::vector<float> run(std::size_t n, const Signal& input, const std::function<void()>& each = {})
    {
        std::vector<float> out(n);
        float right = 0.0f;
        for (std::size_t i = 0; i < n; ++i, ++position) {
            const float x = input(position);
            cloud->process(&x, &x, &out[i], &right, 1);
            if (each)
                each();
        }
        return out;
    }

    // Grains that started in the sample just processed.
    int started() const
    {
        int n = 0;
        for (int k = 0; k < CloudEngine::kGrains; ++k)
            n += cloud->grains.active[k] && cloud->grains.age[k] == 1.0f;
        return n;
    }
};

// Short-time amplitude of x in windows of `window` samples (sqrt(2) x RMS).
std::vector<double> amplitudeEnvelope(const std::vector<float>& x, std::size_t from, std::size_t to, std::size_t window)
{
    std::vector<double> env;
    for (std::size_t i = from; i + window <= to; i += window)
        env.push_back(std::sqrt(2.0) * testsupport::rms(x.data() + i, window));
    return env;
}

}   // namespace

// The number of grains playing at once reaches the grain count, limited by the cap of the
// quality (20, 34, 48), and never exceeds it.
TEST(CloudEngine, GrainCountFollowsCountAndQuality)
{
    struct Case
    {
        std::uint8_t quality;
        std::int32_t grainCount;
        std::int32_t expected;
    };
    for (const Case c : {Case{2, 48, 48}, Case{2, 5, 5}, Case{2, 0, 1}, Case{1, 48, 34}, Case{0, 40, 20}}) {
        SCOPED_TRACE(testing::Message() << "quality " << int(c.quality) << ", count " << c.grainCount);
        CloudParams p = plainCloud();
        p.quality = c.quality;
        p.grainCount = c.grainCount;
        p.densityHz = 120.0f;
        p.grainSizeMs = 400.0f;
        for (CloudLayerParams& layer : p.layers) {
            layer.enabled = true;
            layer.densityScale = 3.0f;
        }
        CloudRun run(p);
        int most = 0;
        run.run(72000, tone(700.0), [&] { most = std::max(most, run.cloud->activeGrains); });
        EXPECT_EQ(most, c.expected);
    }
}

// Grains start at the layer's rate: densityHz x densityScale, at most 120 Hz as set (the
// translation may ask for up to 150) and at most 150 Hz once a loud input pushes it; the
// input's level moves the rate between 0.35 and 2 times when the layer follows it.
TEST(CloudEngine, GrainsStartAtTheLayerDensity)
{
    struct Case
    {
        float densityHz, densityScale, inputFollow, inputAmplitude;
        double expectedPerSecond;
    };
    const Case cases[] = {
        {18.0f, 1.0f, 0.0f, 0.5f, 18.0},    {2.5f, 1.0f, 0.0f, 0.5f, 2.5},
        {150.0f, 1.0f, 0.0f, 0.5f, 120.0},  {30.0f, 0.5f, 0.0f, 0.5f, 15.0},
        {30.0f, 1.0f, 1.0f, 0.8f, 60.0},    {30.0f, 1.0f, 1.0f, 0.0f, 10.5},
        {120.0f, 3.0f, 0.0f, 0.5f, 150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.densityHz << " Hz x " << c.densityScale << ", follow " << c.inputFollow
                                        << ", input " << c.inputAmplitude);
        CloudParams p = plainCloud();
        p.densityHz = c.densityHz;
        p.layers[0].densityScale = c.densityScale;
        p.inputFollow = c.inputFollow;
        p.grainSizeMs = 8.0f;
        CloudRun run(p);
        run.run(24000, tone(700.0, c.inputAmplitude));   // the input follower settles
        int started = 0;
        run.run(96000, tone(700.0, c.inputAmplitude), [&] { started += run.started(); });
        EXPECT_NEAR(started, 2.0 * c.expectedPerSecond, 1.01);
    }
}

// Frequency of x[from, to) from its first and last upward zero crossings (linearly
// interpolated) and the number of periods between them.
double crossingFrequency(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double first = -1.0, last = -1.0;
    int periods = -1;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++periods;
        }
    }
    return periods > 0 ? periods * kRate / (last - first) : 0.0;
}

// A grain plays the recording at its pitch, forward and reversed, also when it reads
// eight seconds back into the history, where a read position in single precision would
// lose the ten cents of a fine pitch. Measured inside single grains, from the middle half
// of each.
TEST(CloudEngine, GrainsPlayAtTheirPitch)
{
    struct Case
    {
        float semitones, layerSemitones, cents;
        std::uint8_t direction;
        bool farBack;
    };
    const Case cases[] = {
        {12, 0, 0, 0, false}, {-12, 0, 0, 0, false}, {5, 2, 0, 0, false}, {0, 0, 50, 0, false},
        {12, 0, 0, 1, false}, {-7, 0, 0, 1, false},  {0, 0, 10, 5, true}, {7, 0, 0, 1, true},
    };
    const double inputHz = 700.0;
    const double grainMs = 300.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.semitones << " + " << c.layerSemitones << " st " << c.cents << " ct, direction "
                                        << int(c.direction) << (c.farBack ? ", far back" : ""));
        CloudParams p = plainCloud();
        p.pitchSemitones = c.semitones;
        p.layers[0].pitchOffsetSemitones = c.layerSemitones;
        p.fineCents = c.cents;
        p.layers[0].direction = c.direction;
        p.grainCount = 1;
        p.densityHz = 2.0f;
        p.grainSizeMs = static_cast<float>(grainMs);
        p.historyMs = 8000.0f;
        if (c.farBack) {   // near the oldest end of eight seconds
            p.regionStart = 0.0f;
            p.regionEnd = 0.01f;
        }
        CloudRun run(p);
        run.run(c.farBack ? 400000 : 48000, tone(inputHz));
        std::vector<std::size_t> onsets;
        const std::size_t start = run.position;
        const std::vector<float> out = run.run(96000, tone(inputHz), [&] {
            if (run.started())
                onsets.push_back(run.position - start);
        });
        ASSERT_GE(onsets.size(), 2u);
        const double expected = inputHz * std::exp2((c.semitones + c.layerSemitones) / 12.0 + c.cents / 1200.0);
        const auto length = static_cast<std::size_t>(grainMs * 48.0);
        for (std::size_t onset : {onsets[0], onsets[1]}) {
            const double measured = crossingFrequency(out, onset + length / 4, onset + 3 * length / 4);
            EXPECT_NEAR(testsupport::centsBetween(measured, expected), 0.0, 0.2) << "grain at " << onset;
        }
    }
}

// A single grain's envelope: the sine window peaks in the middle of the grain and is
// symmetric; the attack/hold/release shape reaches its plateau at the attack time, holds
// it to the release point and falls to silence at the grain's end.
TEST(CloudEngine, GrainEnvelopeShapes)
{
    const double grainMs = 200.0;
    for (float attackMs : {0.0f, 20.0f}) {
        SCOPED_TRACE(attackMs);
        CloudParams p = plainCloud();
        p.grainCount = 1;
        p.grainSizeMs = static_cast<float>(grainMs);
        p.densityHz = 2.0f;
        p.attackMs = attackMs;
        p.hold = 0.5f;
        p.decay = 0.5f;
        p.layers[0].direction = 5;
        CloudRun run(p);
        run.run(48000, tone(6000.0));
        // Find the start of a grain, then take its envelope in 1 ms steps.
        std::size_t first = 0;
        bool found = false;
        const std::vector<float> out = run.run(48000, tone(6000.0), [&] {
            if (!found && run.started()) {
                found = true;
                first = run.position - 48000;
            }
        });
        ASSERT_TRUE(found);
        const std::vector<double> env = amplitudeEnvelope(out, first, first + 200 * 48, 48);
        const double peak = *std::max_element(env.begin(), env.end());
        ASSERT_GT(peak, 0.1);
        if (attackMs == 0.0f) {
            const auto top = std::max_element(env.begin(), env.end()) - env.begin();
            EXPECT_NEAR(static_cast<double>(top), 99.5, 2.0);
            for (std::size_t ms : {20u, 50u, 80u})
                EXPECT_NEAR(env[ms], env[199 - ms], 0.02 * peak) << ms << " ms from either end";
            EXPECT_LT(env[1], 0.05 * peak);
        } else {
            // Release from 20 + 0.5 x 180 = 110 ms.
            EXPECT_LT(env[10], 0.8 * peak);
            for (std::size_t ms = 21; ms < 109; ++ms)
                EXPECT_NEAR(env[ms], peak, 0.01 * peak) << ms << " ms";
            EXPECT_LT(env[150], 0.9 * peak);
            EXPECT_LT(env[198], 0.05 * peak);
        }
    }
}

// Freeze stops the recording: a new input is not heard, the frozen material plays on.
TEST(CloudEngine, FreezeKeepsTheRecording)
{
    CloudParams p = plainCloud();
    p.densityHz = 30.0f;
    p.grainSizeMs = 100.0f;
    p.historyMs = 1000.0f;
    CloudRun run(p);
    run.run(96000, tone(500.0));
    p.freeze = true;
    run.cloud->apply(p);
    const std::vector<float> frozen = run.run(96000, tone(1500.0));
    const auto spectrum = testsupport::amplitudeSpectrum(frozen.data() + 32768, 32768);
    const double bin = kRate / 32768.0;
    const double old = testsupport::bandPower(spectrum, static_cast<std::size_t>(480 / bin), static_cast<std::size_t>(520 / bin));
    const double fresh =
        testsupport::bandPower(spectrum, static_cast<std::size_t>(1480 / bin), static_cast<std::size_t>(1520 / bin));
    EXPECT_GT(old, 1e-4);
    EXPECT_LT(fresh, old * 1e-6);
}

// With feedback, diffusion, grain count and levels at their maximum and a loud input,
// the output stays finite, within a few times the input's peak, and does not grow over
// ten seconds.
TEST(CloudEngine, FeedbackAtMaximumStaysBounded)
{
    CloudParams p;
    p.enabled = true;
    p.quality = 2;
    p.grainCount = 48;
    p.mix = 1.0f;
    p.outputGainDb = 0.0f;
    p.feedback = 0.75f;
    p.feedbackDamping = 1.0f;
    p.diffusion = 1.0f;
    p.densityHz = 120.0f;
    p.grainSizeMs = 300.0f;
    p.historyMs = 400.0f;
    p.random = 1.0f;
    for (CloudLayerParams& layer : p.layers) {
        layer.level = 1.5f;
        layer.densityScale = 3.0f;
    }
    CloudRun run(p);
    std::uint32_t s = 0x2468ACEu;
    const Signal loud = [&](std::size_t i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (i / 240) % 2 ? 1.0f : static_cast<float>(s) / 2147483648.0f - 1.0f;   // square bursts and noise
    };
    std::vector<double> seconds;
    float peak = 0.0f;
    for (int second = 0; second < 10; ++second) {
        const std::vector<float> out = run.run(48000, loud);
        for (float y : out) {
            ASSERT_TRUE(std::isfinite(y));
            peak = std::max(peak, std::fabs(y));
        }
        seconds.push_back(testsupport::rms(out.data(), out.size()));
    }
    EXPECT_GT(seconds.back(), 0.1);
    EXPECT_LT(peak, 4.0f);   // the input peaks at 1
    EXPECT_LT(seconds.back(), 1.25 * seconds[2]);
}

// "Lo-CPU" through the whole engine: a Cloud set to 36 grains at quality 2 plays at most
// 12 at once, at quality 0.
TEST(CloudEngine, LowCpuCapsTheGrains)
{
    using enginetest::EngineRunner;
    using enginetest::Stereo;
    for (bool lowCpu : {false, true}) {
        SCOPED_TRACE(lowCpu ? "Lo-CPU" : "normal");
        const auto params = enginetest::paramsWith({{kDozizOvadaOn, 1}, {kCloudEngineOn, 1}, {kCloudMix, 100},
                                                    {kCloudQuality, 2}, {kCloudGrainCount, 36}, {kCloudGrainSize, 650},
                                                    {kCloudDensity, 100}, {kCloudRate, 120}, {kDozizOvadaDensity, 100},
                                                    {kCloudTime, 2000}, {kLoCpu, lowCpu ? 1.0f : 0.0f}});
        EngineRunner runner(params);
        Stereo in(96000);
        in.left = in.right = testsupport::makeSine(500.0, kRate, in.size(), 0.3);
        Stereo out(in.size());
        int most = 0;
        for (std::size_t pos = 0; pos < in.size(); pos += 256) {
            runner.runInto(in, out, pos, 256);
            most = std::max(most, runner.engine->rack.cloud.activeGrains);
        }
        EXPECT_EQ(runner.engine->rack.cloud.params.quality, lowCpu ? 0 : 2);
        EXPECT_EQ(most, lowCpu ? 12 : 36);
    }
}
