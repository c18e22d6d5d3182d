// Both reverbs with their tails cleared give exact silence while silence comes in, and a
// reverb moved through that silence in blocks (its LFOs and pacing jumped) answers the
// next phrase to the bit as one that processed every silent sample: with cubic reads and
// with the low-CPU reads whose LFOs are made every eighth sample, in blocks of 512 and of
// 61 samples. A cleared tail answers as lines written with zeros would, while clearing
// writes no slot of the lines; and watching the tails die away reads about what each
// block writes into the lines, not the lines.
#include "EngineFixture.h"

#include "core/ParamIds.h"
#include "dsp/reverb/FinishReverb.h"
#include "dsp/reverb/MainReverb.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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

    AnyReverb(bool main, bool linearReads, double rate = kRate)
    {
        if (main) {
            a = std::make_unique<MainReverb>();
            a->interpolationTarget = linearReads ? 1.0f : 0.0f;
            a->prepare(rate);
            a->configure(1, 18.0f, 8, 0.52f, 0.28f, 0.68f, 0.72f, 0.22f, 0.9f, 0.42f, 0.46f, 1.1f, 0.58f, 0.3f, 260.0f,
                         0.32f, 0.14f, 0.68f, 0.34f);
        } else {
            b = std::make_unique<FinishReverb>();
            b->interpolationTarget = linearReads ? 1.0f : 0.0f;
            b->prepare(rate);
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
    // Every slot of every line written with 0 (the write positions stay).
    void fillLinesWithZeros()
    {
        const auto fill = [](DelayLine& line) {
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
            line.written = line.size();
            line.zeroedLazily = false;
        };
        FdnDelayLines& fdn = a ? a->tail : b->lines;
        std::fill(fdn.buffer.begin(), fdn.buffer.end(), 0.0f);
        fdn.written = fdn.lineSize;
        if (a)
            for (DelayLine* line : {&a->preDelayL, &a->preDelayR, &a->earlyL, &a->earlyR, &a->echoL, &a->echoR})
                fill(*line);
        else
            for (DelayLine* line : {&b->preDelayL, &b->preDelayR})
                fill(*line);
    }
    // The pages of the lines' memory the system holds.
    std::size_t residentPages() const
    {
        std::size_t pages = 0;
        const auto count = [&pages](const SampleBuffer& buffer) {
            const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
            const std::size_t n = (buffer.size() * sizeof(float) + pageSize - 1) / pageSize;
            std::vector<unsigned char> resident(n);
            mincore(const_cast<float*>(buffer.data()), buffer.size() * sizeof(float), resident.data());
            for (unsigned char r : resident)
                pages += r & 1u;
        };
        count(a ? a->tail.buffer : b->lines.buffer);
        if (a)
            for (const DelayLine* line : {&a->preDelayL, &a->preDelayR, &a->earlyL, &a->earlyR, &a->echoL, &a->echoR})
                count(line->buffer);
        else
            for (const DelayLine* line : {&b->preDelayL, &b->preDelayR})
                count(line->buffer);
        return pages;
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

// A tail cleared while its lines still hold the dying tail answers the next phrase to the
// bit as one whose every slot was written with zeros: the phrase right away (every read
// reaching into what was not written since), after a tenth of a second and after a
// second of silence.
TEST(ReverbSilence, ClearedTailAnswersAsLinesWrittenWithZeros)
{
    const struct
    {
        const char* what;
        bool main, linearReads;
        double gapSeconds;
    } rows[] = {
        {"Reverb A, at once", true, false, 0.0},
        {"Reverb A, after 0.1 s", true, false, 0.1},
        {"Reverb A, after 1 s", true, false, 1.0},
        {"Reverb A, low-CPU reads, at once", true, true, 0.0},
        {"Reverb A, low-CPU reads, after 0.1 s", true, true, 0.1},
        {"Reverb B, at once", false, false, 0.0},
        {"Reverb B, after 0.1 s", false, false, 0.1},
        {"Reverb B, low-CPU reads, at once", false, true, 0.0},
    };
    testsupport::ScopedFlushToZero ftz;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AnyReverb cleared(row.main, row.linearReads), zeroed(row.main, row.linearReads);
        std::mt19937 random(9);
        std::normal_distribution<float> noise(0.0f, 0.3f);
        float l = 0.0f, r = 0.0f, l2 = 0.0f, r2 = 0.0f;
        for (int i = 0; i < static_cast<int>(1.5 * kRate); ++i) {
            const float x = i < static_cast<int>(0.5 * kRate) ? noise(random) : 0.0f;
            cleared.process(x, l, r);
            zeroed.process(x, l2, r2);
        }
        cleared.silenceTail();
        zeroed.silenceTail();
        zeroed.fillLinesWithZeros();

        const int gap = static_cast<int>(row.gapSeconds * kRate);
        int differing = 0;
        float loudest = 0.0f;
        for (int i = 0; i < gap + static_cast<int>(0.5 * kRate); ++i) {
            const float x = i < gap ? 0.0f : noise(random);
            cleared.process(x, l, r);
            zeroed.process(x, l2, r2);
            differing += (l != l2) + (r != r2);
            loudest = std::max(loudest, std::fabs(l));
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(loudest, 1e-3f);
    }
}

// Clearing a tail at 384 kHz, where the lines span tens of megabytes of which a short
// burst has touched a few, writes none of their slots: the memory the system holds for
// them stays as it was.
TEST(ReverbSilence, ClearingTheTailWritesNoSlotOfTheLines)
{
    constexpr double kHighRate = 384000.0;
    for (const bool main : {true, false}) {
        SCOPED_TRACE(main ? "Reverb A" : "Reverb B");
        AnyReverb reverb(main, false, kHighRate);
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < static_cast<int>(0.1 * kHighRate); ++i)
            reverb.process(i < 64 ? 0.5f : 0.0f, l, r);
        const std::size_t before = reverb.residentPages();
        reverb.silenceTail();
        EXPECT_EQ(reverb.residentPages(), before);
        EXPECT_LT(before * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), std::size_t{4} << 20);
    }
}

// Both reverbs at 96 kHz, whose lines hold about three million slots, from an impulse
// until both tails are cleared: the watch takes in what each block writes into the lines
// and a look compares a few marks per line and reads up to two segments of it, so that
// no block reads more than a small multiple of its length (a block of 512 samples writes
// 24 x 512 slots into the lines).
TEST(ReverbSilence, WatchingTheTailsReadsLittleMoreThanEachBlockWrites)
{
    using namespace enginetest;
    namespace ids = radiruzadir::vadorudeda::vst3;
    constexpr double kWatchRate = 96000.0;
    constexpr int kBlock = 512;
    EngineRunner run(paramsWith({{ids::kReverbOn, 1.0f}, {ids::kFinishReverbOn, 1.0f}}), kWatchRate, kBlock);
    DspEngine& e = *run.engine;
    Stereo in(kBlock), out(kBlock);
    std::int64_t previous = 0, mostInOneBlock = 0;
    int blocks = 0;
    const int limit = static_cast<int>(90.0 * kWatchRate / kBlock);
    for (; blocks < limit; ++blocks) {
        in.left[0] = in.right[0] = blocks == 0 ? 0.5f : 0.0f;
        run.runInto(in, out, 0, kBlock);
        const std::int64_t reads = e.reverbA.tailWatchReads + e.reverbB.tailWatchReads;
        mostInOneBlock = std::max(mostInOneBlock, reads - previous);
        previous = reads;
        if (e.reverbAReturn.tailWatch.silenced && e.reverbBReturn.tailWatch.silenced)
            break;
    }
    ASSERT_LT(blocks, limit) << "the tails were not cleared";
    EXPECT_LE(mostInOneBlock, 48 * kBlock);
}
