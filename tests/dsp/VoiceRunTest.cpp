// Doubler and scatter voices that take a run of samples at once (each of a voice's steps
// over the whole run before the next) give what they give sample by sample, to the bit,
// and end in the same state. Rows cover the defaults' slight drift, deep drift that
// retunes the shifter on most samples and swings its pitch through zero (its dry share
// moves), linear reads, a voice that passes its input through, short windows whose taps
// come within a sample of the newest, a restart in the middle (lines not yet full),
// delays that jump and reach the end of the line, low and high rates, and runs that are
// not multiples of anything; the scatter voices with their delay scales, detunes and
// "Depth".
#include "dsp/voices/DoublerVoice.h"
#include "dsp/voices/ScatterVoice.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

struct Row
{
    const char* what;
    double rate;
    int run;
    float pitchCents, pitchDriftCents, delayDriftMs, humanize, delayMs;
    bool linear;
    float windowMs;
    double seconds;
};

// Two voices made alike by `make`, one stepped sample by sample (`one`), the other in runs
// (`many`), on the same input; the samples that differ and whether their states agree.
template <class Voice, class Make, class One, class Many>
void expectRunsAsSamples(const Row& row, Make make, One one, Many many)
{
    SCOPED_TRACE(row.what);
    Voice stepped, run;
    for (Voice* v : {&stepped, &run}) {
        make(*v, row);
        v->shifter.setLinearInterpolation(row.linear);
        v->shifter.setWindow(row.windowMs);
        v->restart();
        v->shifter.resetToZeroPitch();
        v->lfoPhase = 0.93;   // wraps early on
    }
    VoiceModulation m;
    m.smoothCoef = 1.0f - std::exp(-1.0f / (static_cast<float>(row.rate) * 0.008f));
    m.delayDriftMs = row.delayDriftMs;
    m.pitchDriftCents = row.pitchDriftCents;
    m.readBlend = row.linear ? 1.0f : 0.0f;

    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    const int total = static_cast<int>(row.seconds * row.rate);
    std::vector<float> x(row.run), delays(row.run), expected(row.run), got(row.run);
    int differing = 0;
    for (int done = 0; done < total; done += row.run) {
        const int n = std::min(row.run, total - done);
        if (done <= total / 2 && total / 2 < done + n) {
            stepped.restart();
            run.restart();
        }
        for (int i = 0; i < n; ++i) {
            const int at = done + i;
            x[i] = noise(random) + 0.5f * std::sin(0.01f * static_cast<float>(at));
            // A slow sweep with a jump every quarter of the row.
            const float jump = (at / (total / 4 + 1)) % 2 == 0 ? 1.0f : 0.5f;
            delays[i] = row.delayMs * jump * (1.0f + 0.01f * std::sin(2e-4f * static_cast<float>(at)));
            expected[i] = one(stepped, x[i], delays[i], row, m);
        }
        many(run, x.data(), delays.data(), n, row, m, got.data());
        for (int i = 0; i < n; ++i)
            differing += std::bit_cast<std::uint32_t>(got[i]) != std::bit_cast<std::uint32_t>(expected[i]);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(run.lfoPhase, stepped.lfoPhase);
    EXPECT_EQ(run.smoothedDelayMs, stepped.smoothedDelayMs);
    EXPECT_EQ(run.shifter.phase, stepped.shifter.phase);
    EXPECT_EQ(run.shifter.ratio, stepped.shifter.ratio);
    EXPECT_EQ(run.line.writeIndex, stepped.line.writeIndex);
    EXPECT_EQ(run.shifter.line.writeIndex, stepped.shifter.line.writeIndex);
}

} // namespace

namespace {

const Row kDoublerRows[] = {
    {"defaults: slight drift", 48000.0, 64, -2.0f, 0.25f, 0.15f, 0.04f, 4.5f, false, 8.0f, 2.0},
    {"deep drift through zero cents, runs of 61", 48000.0, 61, 0.0f, 30.0f, 15.0f, 1.0f, 12.0f, false, 9.0f, 2.0},
    {"linear reads", 44100.0, 64, 3.0f, 10.0f, 2.0f, 0.5f, 7.5f, true, 8.0f, 1.0},
    {"no pitch and no drift: the input passes through", 48000.0, 64, 0.0f, 0.0f, 0.0f, 0.0f, 4.5f, false, 8.0f, 0.5},
    {"short windows, large shift", 96000.0, 37, 700.0f, 5.0f, 0.5f, 0.3f, 1.0f, false, 0.6f, 1.0},
    {"lowest rate: reads within two samples", 8000.0, 64, -40.0f, 2.0f, 0.1f, 0.2f, 0.1f, false, 8.0f, 1.0},
    {"8x, long runs", 384000.0, 200, 25.0f, 1.0f, 1.0f, 0.5f, 17.0f, false, 9.0f, 0.5},
    {"delays at the end of the line", 48000.0, 64, 5.0f, 1.0f, 15.0f, 1.0f, 8000.0f, false, 8.0f, 9.0},
};

void makeDoubler(DoublerVoice& v, const Row& r)
{
    v.prepare(r.rate, 0.071, false);
    v.strip.set(160.0f, 12000.0f, std::array<float, 4>{0.0f, 3.0f, 0.0f, 0.0f}, FilterStrip::kDefaultFreqsHz);
}

float processDoubler(DoublerVoice& v, float x, float delay, const Row& r, const VoiceModulation& m)
{
    return v.process(x, delay, r.pitchCents, r.humanize, m);
}

} // namespace

TEST(DoublerVoices, RunOfSamplesGivesWhatEachSampleGives)
{
    for (const Row& row : kDoublerRows) {
        expectRunsAsSamples<DoublerVoice>(
            row, makeDoubler, processDoubler,
            [](DoublerVoice& v, const float* x, const float* delays, int n, const Row& r, const VoiceModulation& m,
               float* out) { v.processRun(x, delays, n, r.pitchCents, r.humanize, m, out); });
    }
}

// The LFO and the shifter's controls worked out ahead of each stretch, then each sample
// given its input and delay in turn (as the chain does while the voices' delays follow
// the audio trigger, which listens to the end of the sample before).
TEST(DoublerVoices, ControlsPlannedAheadGiveWhatEachSampleGives)
{
    int planned = 0;
    for (const Row& row : kDoublerRows) {
        expectRunsAsSamples<DoublerVoice>(
            row, makeDoubler, processDoubler,
            [&](DoublerVoice& v, const float* x, const float* delays, int n, const Row& r, const VoiceModulation& m,
                float* out) {
                constexpr int kMost = DelayPitchShifter::Plan::kMostSamples;
                for (int start = 0; start < n; start += kMost) {
                    const int count = std::min(kMost, n - start);
                    if (!v.plannable()) {
                        for (int i = start; i < start + count; ++i)
                            out[i] = v.process(x[i], delays[i], r.pitchCents, r.humanize, m);
                        continue;
                    }
                    ++planned;
                    DoublerVoice::Plan plan;
                    v.plan(count, r.pitchCents, r.humanize, m, plan);
                    for (int i = 0; i < count; ++i)
                        out[start + i] =
                            v.processPlanned(plan, i, x[start + i], delays[start + i], r.humanize, m);
                }
            });
    }
    EXPECT_GT(planned, 1000);
}

TEST(ScatterVoices, RunOfSamplesGivesWhatEachSampleGives)
{
    const Row rows[] = {
        {"a right voice scaled by 2.53 with its detune, at \"Depth\" 0.4", 48000.0, 64, 6.0f, 3.0f, 2.0f, 0.6f, 40.0f,
         false, 8.0f, 2.0},
        {"linear reads, runs of 61", 44100.0, 61, -12.0f, 10.0f, 1.0f, 1.0f, 120.0f, true, 8.0f, 1.0},
        {"delays at the end of the line", 96000.0, 64, 3.0f, 1.0f, 15.0f, 1.0f, 2900.0f, false, 8.0f, 11.0},
    };
    for (const Row& row : rows) {
        constexpr float kDepth = 0.4f;
        expectRunsAsSamples<ScatterVoice>(
            row,
            [](ScatterVoice& v, const Row& r) {
                v.prepare(r.rate, 2, true);
                v.delayScale = 2.53f;
                v.pitchOffsetCents = 1.1f;
            },
            [](ScatterVoice& v, float x, float delay, const Row& r, const VoiceModulation& m) {
                return v.process(x, delay, r.pitchCents, r.humanize, kDepth, m);
            },
            [](ScatterVoice& v, const float* x, const float* delays, int n, const Row& r, const VoiceModulation& m,
               float* out) { v.processRun(x, delays, n, r.pitchCents, r.humanize, kDepth, m, out); });
    }
}
