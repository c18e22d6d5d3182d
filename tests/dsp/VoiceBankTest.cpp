// The doubler and scatter voices run side by side in vector lanes give what each voice
// gives on its own: the same input through a bank and through lone voices, while the set
// of running voices changes (lanes, one by one, three in lanes), voices restart, the read
// mode fades to linear and back and the windows shorten, under deep drift so that the
// shifters retune on most samples.
#include "dsp/voices/VoiceBank.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

using namespace radiruzadir::vadorudeda::vst3;

// Each bank voice and its lone twin get the same preparation, settings and per-sample input, and
// every output of a running lane must stay within 1e-6 of the twin's.
TEST(DoublerBank, LanesGiveWhatEachVoiceGivesAlone)
{
    constexpr double kRate = 48000.0;
    constexpr int kSecond = 48000;
    DoublerBank bank;
    DoublerVoice alone[4];
    const std::array<float, 4> gains = {0.0f, 2.0f, 0.0f, 0.0f};
    // Always applied to a bank voice and its lone twin together, so both sides stay configured
    // alike; short windows are 0.6 for every voice, otherwise voices 0 and 1 get 8 and voices 2
    // and 3 get 9.
    auto configure = [&](DoublerVoice& v, int k, bool linear, bool shortWindows) {
        v.shifter.setLinearInterpolation(linear);
        v.shifter.setWindow(shortWindows ? 0.6f : (k < 2 ? 8.0f : 9.0f));
        v.strip.set(160.0f, 12000.0f, gains, FilterStrip::kDefaultFreqsHz);
    };
    for (int k = 0; k < 4; ++k) {
        for (DoublerVoice* v : {&bank.voice(k), &alone[k]}) {
            v->prepare(kRate, k % 2 == 0 ? 0.071 : 0.089, k % 2 == 1);
            configure(*v, k, false, false);
            v->restart();
            v->shifter.resetToZeroPitch();
            // Staggered phases (0.13, 0.33, 0.53, 0.73) keep the four lanes from moving in step.
            v->lfoPhase = 0.13 + 0.2 * k;
        }
    }
    VoiceModulation m;
    // One-pole coefficient for an 8 ms time constant at 48 kHz: 1 - exp(-1/384), about 0.0026.
    m.smoothCoef = 1.0f - std::exp(-1.0f / (48000.0f * 0.008f));
    m.delayDriftMs = 3.0f;
    m.pitchDriftCents = 20.0f;

    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    // Bit k set means voice k runs; 0xF runs all four.
    unsigned running = 0xF;
    float quality = 1.0f;
    double largest = 0.0;
    for (int i = 0; i < 3 * kSecond; ++i) {
        // Timeline over three seconds: linear reads from 0.5 s to 1 s, short windows from 2 s to
        // 2.25 s.
        const bool linear = i >= kSecond / 2 && i < kSecond;
        const bool shortWindows = i >= 2 * kSecond && i < 2 * kSecond + kSecond / 4;
        // Reconfigures only where linear or shortWindows changes value, at the start or end of
        // either span.
        if (i == kSecond / 2 || i == kSecond || i == 2 * kSecond || i == 2 * kSecond + kSecond / 4) {
            for (int k = 0; k < 4; ++k) {
                configure(bank.voice(k), k, linear, shortWindows);
                configure(alone[k], k, linear, shortWindows);
            }
        }
        // From 1.25 s only voices 0 and 1 run.
        if (i == 5 * kSecond / 4)
            running = 0x3;
        // At 1.5 s voices 2 and 3 return, restarted on both sides.
        if (i == 6 * kSecond / 4) {
            running = 0xF;
            for (int k = 2; k < 4; ++k) {
                bank.voice(k).restart();
                alone[k].restart();
            }
        }
        // 0xD sets bits 0, 2 and 3: voice 1 stops and three voices run in lanes.
        if (i == 5 * kSecond / 2)
            running = 0xD;
        // Quality glides 0.1 % of the way to its target each sample, so readBlend fades toward 1
        // during the linear span and back toward 0 after it, rather than jumping.
        quality += ((linear ? 0.0f : 1.0f) - quality) * 0.001f;
        m.readBlend = 1.0f - quality;

        DoublerBank::Input in;
        const float left = noise(random) + 0.4f * std::sin(0.03f * static_cast<float>(i));
        const float right = noise(random);
        const float delays[4] = {4.5f, 7.5f, 12.0f, 17.0f};
        const float pitches[4] = {-2.0f, 2.0f, -90.0f, 100.0f};
        for (int k = 0; k < 4; ++k) {
            in.x[k] = k % 2 == 0 ? left : right;
            // Each delay swings up to 30 % around its base, too slowly to complete one cycle
            // within the three seconds.
            in.delayMs[k] = delays[k] * (1.0f + 0.3f * std::sin(3e-5f * static_cast<float>(i)));
            in.pitchCents[k] = pitches[k];
            in.humanize[k] = k < 2 ? 1.0f : 0.55f;
        }
        float out[4];
        bank.process(running, in, m, out);
        for (int k = 0; k < 4; ++k) {
            // A lone voice is stepped only while its bit is set, keeping it in step with the lanes
            // the bank runs.
            if (running & (1u << k)) {
                const float expected = alone[k].process(in.x[k], in.delayMs[k], in.pitchCents[k], in.humanize[k], m);
                largest = std::max(largest, std::fabs(static_cast<double>(out[k]) - expected));
            }
        }
    }
    EXPECT_LE(largest, 1e-6);
}

TEST(ScatterBank, LanesGiveWhatEachVoiceGivesAlone)
{
    constexpr double kRate = 44100.0;
    constexpr int kSecond = 44100;
    ScatterBank bank;
    ScatterVoice alone[3];
    // Different delay scales and detunes make the three lanes differ even though they share one
    // input.
    const float scales[3] = {1.0f, 1.72f, 2.53f};
    const float offsets[3] = {0.0f, 1.6f, -1.1f};
    for (int k = 0; k < 3; ++k) {
        for (ScatterVoice* v : {&bank.voice(k), &alone[k]}) {
            v->prepare(kRate, k, true);
            v->shifter.setWindow(8.0f);
            v->restart();
            v->shifter.resetToZeroPitch();
            v->lfoPhase = 0.61 + 0.19 * k;
            v->delayScale = scales[k];
            v->pitchOffsetCents = offsets[k];
        }
    }
    VoiceModulation m;
    m.smoothCoef = 1.0f - std::exp(-1.0f / (44100.0f * 0.008f));
    m.delayDriftMs = 2.0f;
    m.pitchDriftCents = 15.0f;

    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    unsigned running = 0x7;
    double largest = 0.0;
    for (int i = 0; i < 2 * kSecond; ++i) {
        // Linear reads switch on at 0.5 s on both sides, while readBlend (below) jumps straight to
        // 1 there, with no glide.
        if (i == kSecond / 2) {
            for (int k = 0; k < 3; ++k) {
                bank.voice(k).shifter.setLinearInterpolation(true);
                alone[k].shifter.setLinearInterpolation(true);
            }
        }
        // 0x5 runs voices 0 and 2; voice 1 stops until it restarts at 1.5 s.
        if (i == kSecond)
            running = 0x5;
        if (i == 3 * kSecond / 2) {
            running = 0x7;
            bank.voice(1).restart();
            alone[1].restart();
        }
        m.readBlend = i >= kSecond / 2 ? 1.0f : 0.0f;
        ScatterBank::Input in;
        in.depth = 0.42f;
        const float x = noise(random);
        for (int k = 0; k < 3; ++k) {
            in.x[k] = x;
            in.delayMs[k] = 20.0f * (1.0f + 0.3f * std::sin(3e-5f * static_cast<float>(i)));
            in.pitchCents[k] = 5.0f;
            in.humanize[k] = 1.0f;
        }
        // Four slots are filled, but only the three voices' outputs are checked.
        float out[4];
        bank.process(running, in, m, out);
        for (int k = 0; k < 3; ++k) {
            if (running & (1u << k)) {
                const float expected =
                    alone[k].process(in.x[k], in.delayMs[k], in.pitchCents[k], in.humanize[k], in.depth, m);
                largest = std::max(largest, std::fabs(static_cast<double>(out[k]) - expected));
            }
        }
    }
    EXPECT_LE(largest, 1e-6);
}
