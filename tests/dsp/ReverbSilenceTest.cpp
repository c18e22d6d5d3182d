// Both reverbs with their tails cleared give exact silence while silence comes in, and a
// reverb moved through that silence in blocks (its LFOs and pacing jumped) answers the
// next phrase to the bit as one that processed every silent sample: with cubic reads and
// with the low-CPU reads whose LFOs are made every eighth sample, in blocks of 512 and of
// 61 samples.
#include "dsp/reverb/FinishReverb.h"
#include "dsp/reverb/MainReverb.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

constexpr double kRate = 48000.0;

// One reverb of either kind at the plug-in's defaults, processed a sample at a time.
struct AnyReverb
{
    std::unique_ptr<MainReverb> a;
    std::unique_ptr<FinishReverb> b;

    AnyReverb(bool main, bool linearReads)
    {
        if (main) {
            a = std::make_unique<MainReverb>();
            a->interpolationTarget = linearReads ? 1.0f : 0.0f;
            a->prepare(kRate);
            a->configure(1, 18.0f, 8, 0.52f, 0.28f, 0.68f, 0.72f, 0.22f, 0.9f, 0.42f, 0.46f, 1.1f, 0.58f, 0.3f, 260.0f,
                         0.32f, 0.14f, 0.68f, 0.34f);
        } else {
            b = std::make_unique<FinishReverb>();
            b->interpolationTarget = linearReads ? 1.0f : 0.0f;
            b->prepare(kRate);
            b->configure(0.72f, 0.92f, 28.0f, 0.82f, 0.48f, 0.18f, 3);
            b->reset();
        }
    }
    void process(float x, float& l, float& r)
    {
        if (a)
            a->process(x, -x, 5.5f, 0.62f, 0.18f, 0.86f, 0.72f, &l, &r);
        else
            b->process(x, -x, &l, &r);
    }
    void silenceTail() { a ? a->silenceTail() : b->silenceTail(); }
    bool restsInSilence() const { return a ? a->restsInSilence() : b->restsInSilence(); }
    void advanceSilent(int n) { a ? a->advanceSilent(n) : b->advanceSilent(n); }
    // Where Reverb A's decay-gain pacing stands in its 32-sample cycle (a setting's
    // change is noticed on it) and Reverb B's LFOs in their eight-sample one. (Reverb A's
    // LFOs may run ahead of the samples played; where they stand shows in the output.)
    std::vector<int> cycles() const
    {
        return a ? std::vector<int>{a->gainCounter} : std::vector<int>{b->lfos.countdown};
    }
};

} // namespace

TEST(ReverbSilence, SkippedSilenceAnswersTheNextPhraseAsProcessedSilence)
{
    const struct
    {
        const char* what;
        bool main, linearReads;
        int block;
    } rows[] = {
        {"Reverb A", true, false, 512},
        {"Reverb A, low-CPU reads, blocks of 61", true, true, 61},
        {"Reverb B", false, false, 512},
        {"Reverb B, low-CPU reads, blocks of 61", false, true, 61},
    };
    testsupport::ScopedFlushToZero ftz;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AnyReverb stepped(row.main, row.linearReads), skipped(row.main, row.linearReads);
        std::mt19937 random(5);
        std::normal_distribution<float> noise(0.0f, 0.3f);
        float l = 0.0f, r = 0.0f, l2 = 0.0f, r2 = 0.0f;
        // A burst and some of its tail through both, alike; then both tails cleared.
        for (int i = 0; i < static_cast<int>(4.0 * kRate); ++i) {
            const float x = i < static_cast<int>(kRate) ? noise(random) : 0.0f;
            stepped.process(x, l, r);
            skipped.process(x, l2, r2);
        }
        // Both tails cleared; Reverb A's output strips drain what they held.
        stepped.silenceTail();
        skipped.silenceTail();
        for (int i = 0; i < static_cast<int>(3.0 * kRate); ++i) {
            stepped.process(0.0f, l, r);
            skipped.process(0.0f, l2, r2);
        }
        ASSERT_TRUE(skipped.restsInSilence());

        // Silence: processed sample by sample, it gives exact zeros; skipped in blocks.
        const int silence = static_cast<int>(9.3 * kRate) + 5;
        float loudest = 0.0f;
        for (int i = 0; i < silence; ++i) {
            stepped.process(0.0f, l, r);
            loudest = std::max({loudest, std::fabs(l), std::fabs(r)});
        }
        EXPECT_EQ(loudest, 0.0f);
        for (int done = 0; done < silence; done += row.block)
            skipped.advanceSilent(std::min(row.block, silence - done));
        EXPECT_EQ(skipped.cycles(), stepped.cycles());

        // The next phrase, to the bit.
        int differing = 0;
        for (int i = 0; i < static_cast<int>(0.5 * kRate); ++i) {
            const float x = noise(random);
            stepped.process(x, l, r);
            skipped.process(x, l2, r2);
            differing += (l != l2) + (r != r2);
        }
        EXPECT_EQ(differing, 0);
    }
}
