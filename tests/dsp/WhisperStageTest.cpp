// The whisper stage measured through the engine: its delay and pitch per side, the gate
// and body following the dry signal, the ducking under a loud voice, and the rhythmic
// modulation at a rate that follows the tempo.
#include "VoiceTestSupport.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace voicetest;

namespace {

// The whisper alone: no breath noise beyond its floor, no ducking, pitch 0.
const Settings kWhisperAlone = {{kWhisperDryWet, 100}, {kWhisperBreath, 0}, {kWhisperDuck, 0},
                                {kWhisperPitchL, 0},   {kWhisperPitchR, 0}};

Stereo noise(std::size_t n, float amplitude, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-amplitude, amplitude);
    Stereo s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s.left[i] = u(rng);
        s.right[i] = u(rng);
    }
    return s;
}

// The lag (samples, refined between samples) at which y correlates best with x, searched
// within [from, to).
double bestLag(const std::vector<float>& x, const std::vector<float>& y, int from, int to, std::size_t start)
{
    std::vector<double> c;
    for (int lag = from; lag < to; ++lag) {
        double sum = 0.0;
        for (std::size_t i = start; i < y.size(); ++i)
            sum += static_cast<double>(y[i]) * x[i - static_cast<std::size_t>(lag)];
        c.push_back(sum);
    }
    const std::size_t k = static_cast<std::size_t>(std::max_element(c.begin(), c.end()) - c.begin());
    double offset = 0.0;
    if (k > 0 && k + 1 < c.size()) {
        const double d = c[k - 1] - 2.0 * c[k] + c[k + 1];
        if (d < 0.0)
            offset = 0.5 * (c[k - 1] - c[k + 1]) / d;
    }
    return from + static_cast<double>(k) + offset;
}

// RMS of x over frames of `frame` samples starting at `from`.
std::vector<double> frameRms(const std::vector<float>& x, std::size_t from, std::size_t to, std::size_t frame)
{
    std::vector<double> r;
    for (std::size_t i = from; i + frame <= to; i += frame)
        r.push_back(rmsOf(x, i, i + frame));
    return r;
}

} // namespace

// Each side is its breath delayed by its whisper time (also tempo-synchronised) and
// shifted by its pitch.
TEST(WhisperStage, DelayAndPitchFollowTheirSettings)
{
    struct Case
    {
        float delayL, delayR, tempo;
        double expectedL, expectedR; // ms
    };
    for (const Case c : {Case{18, 25, 120, 18, 25}, Case{-2, -1, 120, 62.5, 31.25}, Case{-2, -1, 80, 93.75, 46.875}}) {
        EngineRunner e(isolated(with(kWhisperAlone, {{kWhisperDelayL, c.delayL}, {kWhisperDelayR, c.delayR}}), c.tempo));
        const Stereo in = noise(48000, 0.3f, 7);
        const Stereo out = e.run(in);
        // Searched 2 ms either side of the expected delay.
        auto lag = [&](const std::vector<float>& x, const std::vector<float>& y, double ms) {
            const int centre = static_cast<int>(ms * 48.0);
            return bestLag(x, y, centre - 96, centre + 96, 24000) / 48.0;
        };
        EXPECT_NEAR(lag(in.left, out.left, c.expectedL), c.expectedL, 0.05) << c.delayL;
        EXPECT_NEAR(lag(in.right, out.right, c.expectedR), c.expectedR, 0.05) << c.delayR;
    }

    // Pitch, on a tone (whole periods in half the 8 ms window: a clean shifted tone).
    EngineRunner e(isolated(with(kWhisperAlone, {{kWhisperPitchL, -50}, {kWhisperPitchR, 70}})));
    const std::size_t n = 48000;
    Stereo tone(n);
    tone.left = tone.right = sine(1000.0, kRate, n, 0.3);
    const Stereo out = e.run(tone);
    for (auto [channel, cents] : {std::pair{&out.left, -50.0}, {&out.right, 70.0}}) {
        const double expected = 1000.0 * std::exp2(cents / 1200.0);
        const double f = testsupport::frequencyNear(channel->data() + 12000, 36000, expected, kRate);
        EXPECT_NEAR(testsupport::centsBetween(f, expected), 0.0, 0.1) << cents;
    }
}

// When the dry signal stops, the whisper (here still playing the breath of half a
// second ago: a quarter note at 120 BPM) falls to 0.36 with "Whisper Decay" (its body) and fades out with
// "Whisper Release" (its gate).
TEST(WhisperStage, GateAndBodyFollowTheDrySignal)
{
    for (float release : {150.0f, 400.0f}) {
        EngineRunner e(isolated(with(kWhisperAlone, {{kWhisperDelayL, -5}, {kWhisperDelayR, -5},
                                                     {kWhisperDecay, 20}, {kWhisperRelease, release}})));
        const std::size_t toneEnd = samplesOf(1500);
        Stereo in(samplesOf(2000));
        const std::vector<float> tone = sine(700.0, kRate, toneEnd, 0.3);
        std::copy(tone.begin(), tone.end(), in.left.begin());
        std::copy(tone.begin(), tone.end(), in.right.begin());
        const Stereo out = e.run(in);

        const double during = rmsOf(out.left, toneEnd - samplesOf(300), toneEnd);
        ASSERT_GT(during, 0.01) << release;
        // From 80 ms after the end the body rests at 0.36; the gate decays with the
        // release time constant.
        const std::size_t from = toneEnd + samplesOf(80);
        const auto frames = frameRms(out.left, from, toneEnd + samplesOf(420), samplesOf(20));
        EXPECT_NEAR(frames.front() / during, 0.36 * std::exp(-90.0 / release), 0.03) << release;
        // Least-squares slope of the log level: -1 / release.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const double t = 0.02 * static_cast<double>(k);
            const double y = std::log(frames[k]);
            sx += t, sy += y, sxx += t * t, sxy += t * y;
        }
        const double m = static_cast<double>(frames.size());
        const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
        EXPECT_NEAR(-1.0 / slope, release / 1000.0, 0.1 * release / 1000.0) << release;
    }
}

// "Whisper Duck" pulls the whisper down under a loud voice (to 2 % at 100 %) and much
// less under a quiet one.
TEST(WhisperStage, DucksUnderALoudVoice)
{
    struct Case
    {
        double amplitude, least, most; // range of the ducked / unducked level
    };
    for (const Case c : {Case{0.5, 0.015, 0.03}, Case{0.03, 0.65, 0.82}}) {
        double level[2];
        for (int k = 0; k < 2; ++k) {
            EngineRunner e(isolated(with(kWhisperAlone, {{kWhisperDuck, k == 0 ? 0.0f : 100.0f}})));
            Stereo tone(48000);
            tone.left = tone.right = sine(700.0, kRate, 48000, c.amplitude);
            level[k] = rmsOf(e.run(tone).left, 24000);
        }
        EXPECT_GE(level[1] / level[0], c.least) << c.amplitude;
        EXPECT_LE(level[1] / level[0], c.most) << c.amplitude;
    }
}

// "Whisper Algorithm" 1 leaves the breath steady; algorithm 2 pulses it at twice the
// beat rate of the host tempo.
TEST(WhisperStage, ModulationRateFollowsTheTempo)
{
    struct Case
    {
        float algorithm, tempo;
        double rateHz; // 0: steady
    };
    for (const Case c : {Case{1, 120, 0}, Case{2, 120, 4}, Case{2, 90, 3}}) {
        EngineRunner e(isolated(with(kWhisperAlone, {{kWhisperAlgorithm, c.algorithm}}), c.tempo));
        const std::size_t n = samplesOf(4500);
        Stereo tone(n);
        tone.left = tone.right = sine(700.0, kRate, n, 0.3);
        const Stereo out = e.run(tone);
        // The level in 5 ms frames: a signal at 200 Hz.
        const auto frames = frameRms(out.left, samplesOf(500), n, samplesOf(5));
        std::vector<float> envelope(frames.begin(), frames.end());
        double mean = 0.0;
        for (float v : envelope)
            mean += v;
        mean /= static_cast<double>(envelope.size());
        for (float& v : envelope)
            v = static_cast<float>(v - mean);
        const double depth = testsupport::rms(envelope.data(), envelope.size()) / mean;
        if (c.rateHz == 0.0) {
            EXPECT_LT(depth, 0.05) << c.algorithm;
            continue;
        }
        EXPECT_GT(depth, 0.2) << c.tempo;
        EXPECT_NEAR(testsupport::peakFrequency(envelope.data(), envelope.size(), 200.0, 1.0), c.rateHz, 0.1)
            << c.tempo;
    }
}
