// The Voices synth's rendering measured on a sung input: the three voices at their
// pitches, pans, levels and delays, ducking by the sidechain, the limiter's ceiling, the
// phase guard, the distortion curves and the 808 bass stage, the path of the vocal
// itself, and the same sound at every engine rate.
#include "VoicesSynthFixture.h"

#include "dsp/EngineFixture.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace voicestest;
using enginetest::peakOf;
using radiruzadir::vadorudeda::vst3::VoiceDistortion;

namespace {

constexpr double kRate = 48000.0;
constexpr double kA3 = 220.0;

// A3 sung as a voice-like harmonic tone.
std::vector<float> sungA3(double seconds, double rate = kRate, double amplitude = 0.3)
{
    return tone([](double) { return kA3; }, seconds, rate, true, amplitude);
}

double amplitudeAt(const std::vector<float>& x, double hz, double from, double to, double rate = kRate)
{
    const auto a = static_cast<std::size_t>(from * rate), b = static_cast<std::size_t>(to * rate);
    return testsupport::fitSine(x.data() + a, b - a, hz, rate).amplitude;
}

}   // namespace

// Three voices on one sung A3: an octave up hard left, an octave and a fifth up in the
// centre at half level, two octaves up hard right. Each sounds at its pitch, where its
// pan puts it and at its relative level (equal-power pan: 1.414 on one side, 1 and 1 in
// the centre); a voice delayed by 30 ms starts 30 ms after the others.
TEST(VoicesSynth, VoicesPlayAtTheirPitchPanLevelAndDelay)
{
    auto p = oneSineVoice();
    p.voice[0] = {0, 12.0f, 0.0f, 1.0f, -1.0f, 0.0f};
    p.voice[1] = {0, 19.0f, 0.0f, 0.5f, 0.0f, 0.0f};
    p.voice[2] = {0, 24.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    SynthRun run(p);
    const SynthOutput out = run.run(sungA3(1.0));

    const double first = 2.0 * kA3, second = kA3 * std::exp2(19.0 / 12.0), third = 4.0 * kA3;
    const double firstL = amplitudeAt(out.left, first, 0.5, 1.0), firstR = amplitudeAt(out.right, first, 0.5, 1.0);
    const double secondL = amplitudeAt(out.left, second, 0.5, 1.0), secondR = amplitudeAt(out.right, second, 0.5, 1.0);
    const double thirdL = amplitudeAt(out.left, third, 0.5, 1.0), thirdR = amplitudeAt(out.right, third, 0.5, 1.0);
    EXPECT_GT(firstL, 0.1);
    EXPECT_LT(firstR, 1e-3 * firstL);
    EXPECT_LT(thirdL, 1e-3 * thirdR);
    EXPECT_NEAR(secondL / secondR, 1.0, 0.01);
    // Voice 2 has half the level and its pan gain is 1 where the others' is 1.414.
    EXPECT_NEAR(secondL / firstL, 0.5 / std::numbers::sqrt2, 0.01);
    EXPECT_NEAR(thirdR / firstL, 1.0, 0.01);

    // Voices 1 and 3 at the same pitch, left and right, voice 3 30 ms late: the right
    // channel plays the left one 30 ms later, from the first 20 ms of the note on (while
    // the voices' level and pan smoothers settle at the start the two differ).
    p.voice[1].level = 0.0f;
    p.voice[2].pitch = 12.0f;
    p.voice[2].delayMs = 30.0f;
    SynthRun delayed(p);
    const SynthOutput late = delayed.run(sungA3(1.0));
    const auto shift = static_cast<std::size_t>(0.030 * kRate);
    float largest = 0.0f;
    const auto noteStart = static_cast<std::size_t>(firstSampleWithNote(late, 57));
    for (std::size_t i = noteStart + shift + 960; i < late.right.size(); ++i)
        largest = std::max(largest, std::fabs(late.right[i] - late.left[i - shift]));
    EXPECT_GT(peakOf(late.right), 0.3f);
    EXPECT_LT(largest, 0.01f * peakOf(late.right));
}

// The sidechain ducks the synth: with depth 1 a key at 0.625 or more silences it within
// 5 ms; depth 0.5 halves it; once the key stops the synth comes back with
// the 120 ms release.
TEST(VoicesSynth, SidechainDucksTheSynth)
{
    struct Case
    {
        float depth, key;
        double expectedGain;
    };
    for (const Case& c : {Case{1.0f, 0.7f, 0.0}, Case{0.5f, 0.7f, 0.5}, Case{1.0f, 0.25f, 0.6}, Case{0.0f, 0.7f, 1.0}}) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + ", key " + std::to_string(c.key));
        auto p = oneSineVoice();
        p.sidechainOn = true;
        p.sidechainDepth = c.depth;
        SynthRun run(p);
        // The key plays from 0.6 s to 0.9 s.
        std::vector<float> key(static_cast<std::size_t>(1.6 * kRate), 0.0f);
        for (auto i = static_cast<std::size_t>(0.6 * kRate); i < static_cast<std::size_t>(0.9 * kRate); ++i)
            key[i] = c.key;
        const SynthOutput out = run.run(sungA3(1.6), nullptr, 1.0f, &key);
        const double before = amplitudeAt(out.left, kA3, 0.4, 0.6);
        const double ducked = amplitudeAt(out.left, kA3, 0.62, 0.9);
        EXPECT_NEAR(ducked / before, c.expectedGain, 0.01);
        // 5 ms after the key starts the duck is complete.
        EXPECT_NEAR(amplitudeAt(out.left, kA3, 0.605, 0.62) / before, c.expectedGain, 0.01);
        // Back within 1 dB 0.5 s after the key stops (about four release times).
        EXPECT_NEAR(testsupport::toDb(amplitudeAt(out.left, kA3, 1.4, 1.6) / before), 0.0, 1.0);
    }
}

// The limiter holds its ceiling: three voices at 150 % (a peak near 2.6) stay below the
// ceiling from the first sample, and after the 2 ms attack the peaks sit at it. Off, the
// ceiling is 0.98.
TEST(VoicesSynth, LimiterHoldsItsCeiling)
{
    for (auto [on, ceilingDb] : {std::pair{true, -6.0f}, std::pair{true, -24.0f}, std::pair{false, -6.0f}}) {
        const double ceiling = on ? std::pow(10.0, ceilingDb / 20.0) : 0.98;
        SCOPED_TRACE("ceiling " + std::to_string(ceiling));
        auto p = oneSineVoice();
        p.limiterOn = on;
        p.limiterCeilingDb = ceilingDb;
        p.attackMs = 0.05f;
        for (auto& voice : p.voice)
            voice = {3, 0.0f, 0.0f, 1.5f, 0.0f, 0.0f};   // squares, in phase
        SynthRun run(p);
        const SynthOutput out = run.run(sungA3(1.0, kRate, 0.6));
        const float peak = std::max(peakOf(out.left), peakOf(out.right));
        EXPECT_LE(peak, static_cast<float>(ceiling));
        // Steady: the peaks of the last half second reach the ceiling.
        EXPECT_NEAR(testsupport::toDb(peakOf(out.left, 24000) / ceiling), 0.0, 0.5);
    }
}

// Two voices a half period apart, panned hard left and right, are in anti-phase; the
// phase guard at 100 % moves both channels 88 % of the way to their mean (0 here): what
// is left is 12 % of the side signal.
TEST(VoicesSynth, PhaseGuardPullsAntiPhaseTowardMono)
{
    const double halfPeriodMs = 1000.0 / kA3 / 2.0;
    double side[2] = {};
    for (int guard : {0, 1}) {
        auto p = oneSineVoice();
        p.phaseGuard = static_cast<float>(guard);
        p.voice[0] = {0, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f};
        p.voice[1] = {0, 0.0f, 0.0f, 1.0f, 1.0f, static_cast<float>(halfPeriodMs)};
        SynthRun run(p);
        const SynthOutput out = run.run(sungA3(1.0));
        std::vector<float> difference(out.left.size());
        for (std::size_t i = 0; i < difference.size(); ++i)
            difference[i] = out.left[i] - out.right[i];
        side[guard] = amplitudeAt(difference, kA3, 0.5, 1.0);
    }
    EXPECT_GT(side[0], 0.1);
    EXPECT_NEAR(side[1] / side[0], 0.12, 0.01);
}

// Every distortion curve at its lowest and highest amount: 0 stays 0, a small input keeps
// its sign, and no input, however large, leaves -1.1..1.1. "Hard" clips at 1 with amount
// 0 and at 0.2 (rescaled to 1) with amount 1.
TEST(VoicesSynth, DistortionCurvesAreBounded)
{
    VoiceDistortion curves;
    curves.prepare(kRate);
    for (int type = 0; type < VoiceDistortion::kTypeCount; ++type) {
        for (float amount : {0.0f, 1.0f}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", amount " + std::to_string(amount));
            VoiceDistortion::State state;
            EXPECT_NEAR(curves.process(0.0f, type, amount, state), 0.0f, 1e-6f);
            state = {};
            EXPECT_GT(curves.process(0.01f, type, amount, state), 0.0f);
            state = {};
            EXPECT_LT(curves.process(-0.01f, type, amount, state), 0.0f);
            for (float x = -100.0f; x <= 100.0f; x += 0.37f)
                EXPECT_LE(std::fabs(curves.process(x, type, amount, state)), 1.1f) << "at " << x;
        }
    }
    VoiceDistortion::State state;
    EXPECT_FLOAT_EQ(curves.process(0.5f, 1, 0.0f, state), 0.5f);
    EXPECT_FLOAT_EQ(curves.process(3.0f, 1, 0.0f, state), 1.0f);
    EXPECT_FLOAT_EQ(curves.process(0.1f, 1, 1.0f, state), 0.5f);
    EXPECT_FLOAT_EQ(curves.process(-0.3f, 1, 1.0f, state), -1.0f);
}

// The whole chain at its heaviest (both distortion stages at full drive on every curve,
// override, phase, tone, clipper, the bass stage at full boost, a loud vocal into the
// distortion): always finite and within the limiter's ceiling. And the distortion
// distorts: on a sine voice alone, every curve at half amount raises the harmonics.
TEST(VoicesSynth, DistortionStaysBoundedAndDistorts)
{
    auto harmonicRatio = [](const SynthOutput& out) {
        double sum = 0.0;
        for (int h = 2; h <= 5; ++h)
            sum += std::pow(amplitudeAt(out.left, h * 110.0, 0.4, 0.8), 2.0);
        return std::sqrt(sum) / amplitudeAt(out.left, 110.0, 0.4, 0.8);
    };
    auto sineVoice = oneSineVoice();
    sineVoice.voice[0].pitch = -12.0f;
    SynthRun cleanRun(sineVoice);
    const double clean = harmonicRatio(cleanRun.run(sungA3(0.8)));

    for (int type = 0; type < VoiceDistortion::kTypeCount; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        auto heavy = oneSineVoice();
        heavy.distortionOn = heavy.clipperOn = heavy.bassOn = heavy.vocalToDistortion = true;
        heavy.distortionType = type;
        heavy.distortion2Type = (type + 5) % VoiceDistortion::kTypeCount;
        heavy.distortionDriveDb = heavy.distortion2DriveDb = heavy.clipperDriveDb = 18.0f;
        heavy.distortionAmount = heavy.distortion2Amount = heavy.twoStep = 1.0f;
        heavy.override = 0.3f;
        heavy.phase = 0.92f;
        heavy.toneDb = 18.0f;
        heavy.dryDistortionSend = 1.0f;
        heavy.subBoostDb = heavy.bodyBoostDb = 15.0f;
        heavy.harmonics = 1.0f;
        SynthRun run(heavy);
        const SynthOutput out = run.run(sungA3(0.8, kRate, 0.9), nullptr, 0.7f);
        for (const auto* channel : {&out.left, &out.right})
            for (float y : *channel) {
                ASSERT_TRUE(std::isfinite(y));
                ASSERT_LE(std::fabs(y), 0.98f);
            }

        auto distorted = sineVoice;
        distorted.distortionOn = true;
        distorted.distortionType = type;
        distorted.distortionAmount = 0.5f;
        distorted.distortionDriveDb = 12.0f;
        SynthRun distortedRun(distorted);
        EXPECT_GT(harmonicRatio(distortedRun.run(sungA3(0.8))), 10.0 * clean);
    }
}

// The 808 bass stage: at full sub boost the sub frequency gains about 10 dB (boost x 0.48
// of the band) while 1 kHz passes; a full-scale input stays bounded by its saturation.
TEST(VoicesSynth, BassStageBoostsItsBand)
{
    radiruzadir::vadorudeda::vst3::BassEnhancer bass;
    bass.prepare(kRate);
    bass.configure(true, 32.0f, 15.0f, 95.0f, 0.0f, 0.0f);
    auto gainAt = [&bass](double hz, double amplitude) {
        bass.reset();
        const auto x = testsupport::makeSine(hz, kRate, 96000, amplitude);
        std::vector<float> y(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            y[i] = bass.process(x[i]);
        return amplitudeAt(y, hz, 1.0, 2.0) / amplitude;
    };
    const double boost = std::pow(10.0, 15.0 / 20.0);
    EXPECT_NEAR(testsupport::toDb(gainAt(32.0, 0.01)), testsupport::toDb(1.0 + (boost - 1.0) * 0.48), 0.3);
    EXPECT_NEAR(testsupport::toDb(gainAt(1000.0, 0.01)), 0.0, 0.3);
    EXPECT_LT(gainAt(32.0, 1.0) * 1.0, 2.7);
}

// "Voice / Synth FX" crossfades between the vocal and the voices: with "Vocal To
// Distortion" off the vocal passes by 1 - fx, unchanged otherwise, and the voices sound
// by fx.
TEST(VoicesSynth, SynthFxCrossfadesVocalAndVoices)
{
    double fullVoice = 0.0;
    for (float fx : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE("fx " + std::to_string(fx));
        auto p = oneSineVoice();
        p.voice[0].pitch = 12.0f;   // the voice an octave above the vocal's fundamental
        SynthRun run(p);
        const auto input = testsupport::makeSine(kA3, kRate, 48000, 0.3);   // no octave of its own
        const SynthOutput out = run.run(input, nullptr, fx);
        EXPECT_NEAR(amplitudeAt(out.left, kA3, 0.5, 1.0) / 0.3, 1.0 - fx, 0.02);
        const double voice = amplitudeAt(out.left, 2.0 * kA3, 0.5, 1.0);
        if (fx == 1.0f)
            fullVoice = voice;
        EXPECT_NEAR(voice / fullVoice, fx, 0.01);
    }
}

// The same settings sound the same at every engine rate: a low voice (55 Hz) through the
// 808 stage keeps its level within a few tenths of a dB (its DC blockers stay near
// 34 Hz; at a fixed per-sample pole they would cut it by 14 dB each at 384 kHz).
TEST(VoicesSynth, SoundsTheSameAtEveryEngineRate)
{
    double reference = 0.0;
    for (double rate : {48000.0, 96000.0, 192000.0, 384000.0}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        auto p = oneSineVoice();
        p.voice[0].pitch = -24.0f;
        p.bassOn = true;
        p.subFreqHz = 40.0f;
        p.subBoostDb = 12.0f;
        SynthRun run(p, rate);
        const SynthOutput out = run.run(sungA3(1.0, rate), nullptr, 1.0f);
        const double level = amplitudeAt(out.left, 55.0, 0.6, 1.0, rate);
        if (reference == 0.0)
            reference = level;
        EXPECT_NEAR(testsupport::toDb(level / reference), 0.0, 0.35);
    }
}

// "Voices On" off: silence, and the state stands still.
TEST(VoicesSynth, SwitchedOffWritesSilence)
{
    auto p = oneSineVoice();
    p.voicesOn = false;
    SynthRun run(p);
    const SynthOutput out = run.run(sungA3(0.5));
    EXPECT_EQ(peakOf(out.left), 0.0f);
    EXPECT_EQ(peakOf(out.right), 0.0f);
    EXPECT_EQ(run.synth->tracker.ringFilled, 0);
}
