// Doubler voices moved through silence in blocks end exactly where voices that process
// every silent sample end: the same LFO phase, delay glide, pitch in force, ratio glide,
// tap phase and write positions, to the bit, so that the sound after the silence is the
// same sample for sample. Rows cover the defaults' slight drift (the pitch retuned every
// hundred samples or so), deep drift that retunes on every sample and swings the pitch
// through zero (the shifter's dry share moves), deferred retunes under linear reads, a
// voice that passes its input through, four voices at once, an engine rate of 8x, and
// blocks that are not multiples of anything.
#include "dsp/voices/DoublerVoice.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

// Everything about a voice that moves on silence, as bits.
std::vector<std::uint64_t> movingState(const DoublerVoice& v)
{
    const DelayPitchShifter& s = v.shifter;
    const auto f = [](float x) { return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(x)); };
    return {std::bit_cast<std::uint64_t>(v.lfoPhase),
            f(v.smoothedDelayMs),
            f(s.cents),
            f(s.ratioTarget),
            f(s.ratio),
            f(s.phase),
            f(s.phaseStep),
            f(s.dryMix),
            f(s.interpolation),
            f(s.pendingCents),
            static_cast<std::uint64_t>(s.pending),
            static_cast<std::uint64_t>(s.retuneGuard),
            static_cast<std::uint64_t>(v.line.writeIndex),
            static_cast<std::uint64_t>(v.line.written),
            static_cast<std::uint64_t>(s.line.writeIndex),
            static_cast<std::uint64_t>(s.line.written)};
}

} // namespace

TEST(DoublerVoices, SilenceInBlocksMovesVoicesAsProcessingEverySample)
{
    struct Row
    {
        const char* what;
        double rate;
        int voices, block;
        float pitchCents, pitchDriftCents, delayDriftMs, humanize;
        bool linear;
        double seconds;
    };
    const Row rows[] = {
        {"defaults: slight drift", 48000.0, 2, 512, 2.0f, 0.25f, 0.15f, 0.04f, false, 16.0},
        {"deep drift through zero cents, blocks of 61", 48000.0, 2, 61, 0.0f, 30.0f, 15.0f, 1.0f, false, 4.0},
        {"linear reads defer small retunes", 44100.0, 2, 700, 3.0f, 10.0f, 2.0f, 0.5f, true, 2.0},
        {"no pitch and no drift: the input passes through", 48000.0, 2, 256, 0.0f, 0.0f, 0.0f, 0.0f, false, 1.0},
        {"four voices at 384 kHz", 384000.0, 4, 4096, 40.0f, 6.0f, 1.0f, 0.3f, false, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DoublerVoice stepped[4], skipped[4];
        for (int k = 0; k < row.voices; ++k) {
            for (DoublerVoice* v : {&stepped[k], &skipped[k]}) {
                v->prepare(row.rate, k % 2 == 0 ? 0.071 : 0.089, k % 2 == 1);
                v->shifter.setLinearInterpolation(row.linear);
                v->restart();
                v->shifter.resetToZeroPitch();
                v->lfoPhase = 0.93 - 0.21 * k;   // the left voices wrap early on
            }
        }
        VoiceModulation m;
        m.smoothCoef = 1.0f - std::exp(-1.0f / (static_cast<float>(row.rate) * 0.008f));
        m.delayDriftMs = row.delayDriftMs;
        m.pitchDriftCents = row.pitchDriftCents;
        DoublerVoice::SilentControls controls[4];
        DoublerVoice* skippedVoices[4];
        for (int k = 0; k < row.voices; ++k) {
            controls[k] = {9.0f + 4.0f * k, (k % 2 == 0 ? -1.0f : 1.0f) * row.pitchCents * (k < 2 ? 1.0f : 2.0f),
                           row.humanize};
            skippedVoices[k] = &skipped[k];
        }

        const int total = static_cast<int>(row.seconds * row.rate);
        for (int done = 0; done < total; done += row.block) {
            const int n = std::min(row.block, total - done);
            for (int k = 0; k < row.voices; ++k)
                for (int i = 0; i < n; ++i)
                    stepped[k].process(0.0f, controls[k].delayMs, controls[k].pitchCents, controls[k].humanize, m);
            DoublerVoice::advanceSilent(skippedVoices, controls, row.voices, n, m);
        }
        for (int k = 0; k < row.voices; ++k)
            EXPECT_EQ(movingState(skipped[k]), movingState(stepped[k])) << "voice " << k;

        // A phrase after the silence sounds the same from both.
        std::mt19937 random(3);
        std::normal_distribution<float> noise(0.0f, 0.3f);
        int differing = 0;
        for (int i = 0; i < static_cast<int>(0.1 * row.rate); ++i) {
            const float x = noise(random);
            for (int k = 0; k < row.voices; ++k) {
                const DoublerVoice::SilentControls& c = controls[k];
                const float a = stepped[k].process(x, c.delayMs, c.pitchCents, c.humanize, m);
                const float b = skipped[k].process(x, c.delayMs, c.pitchCents, c.humanize, m);
                differing += a != b;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}
