// The engine host at class level: factor capping, chunking, latency measured against
// the reported value, sidechain oversampler histories, the per-host-sample event
// dispatch, and the scope keep-alive with the engine's scope switch (neither is visible
// from outside the plug-in until the display parameters are published).
#include "core/EngineHost.h"
#include "core/ParamIds.h"
#include "core/ScopeKeepAlive.h"
#include "EngineParamsLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

EngineParams paramsWith(int globalFactor, int saturationFactor)
{
    EngineParams p;
    applyParamValue(p, kOSGlobal, static_cast<float>(globalFactor));
    applyParamValue(p, kOSSat, static_cast<float>(saturationFactor));
    return p;
}

// The engine host is large (it holds the engine and ten oversamplers): keep it off the stack.
std::unique_ptr<EngineHost> preparedHost(double rate, int maxBlock, const EngineParams& params)
{
    auto host = std::make_unique<EngineHost>();
    host->prepare(rate, maxBlock, params);
    return host;
}

// Runs a mono-compatible stereo signal through the host in blocks; returns the left output.
std::vector<float> run(EngineHost& host, const std::vector<float>& input, int blockSize)
{
    std::vector<float> outL(input.size()), outR(input.size());
    for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(blockSize)) {
        EngineHostBlock b;
        b.mainL = b.mainR = input.data() + start;
        b.outL = outL.data() + start;
        b.outR = outR.data() + start;
        b.numSamples = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blockSize), input.size() - start));
        host.process(b);
    }
    return outL;
}

int peakIndex(const std::vector<float>& x)
{
    return static_cast<int>(std::max_element(x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                            x.begin());
}

}   // namespace

TEST(EngineHost, FactorIsCappedBySampleRate)
{
    struct Case { double rate; double requested; int expected; };
    const Case cases[] = {{48000, 8, 8},  {96000, 8, 4},  {192000, 8, 2}, {384000, 8, 1}, {44100, 8, 8},
                          {48000, 3, 2},  {48000, 5, 4},  {48000, 1, 1},  {48000, 0, 1},  {48000, 100, 8},
                          {176400, 4, 2}, {384000, 2, 1}, {8000, 8, 8},   {48000, NAN, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(EngineHost::cappedFactor(c.rate, c.requested), c.expected) << c.rate << " Hz, " << c.requested << "x";
}

TEST(EngineHost, PreparationRefusesUnsupportedSetups)
{
    auto host = std::make_unique<EngineHost>();
    for (auto [rate, block] : {std::pair{7999.0, 512}, {384001.0, 512}, {NAN, 512}, {INFINITY, 512}, {48000.0, 0}}) {
        try {
            host->prepare(rate, block, EngineParams{});
            ADD_FAILURE() << "accepted " << rate << " Hz, block " << block;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Unsupported audio preparation");
        }
    }
}

TEST(EngineHost, ChunkSizeFollowsTheHostBlock)
{
    for (auto [maxBlock, chunk] : {std::pair{1, 16}, {4, 16}, {512, 512}, {1024, 1024}, {4096, 1024}}) {
        auto host = preparedHost(48000, maxBlock, paramsWith(2, 1));
        EXPECT_EQ(host->chunkSize(), chunk) << "max block " << maxBlock;
    }
    // A 4096-sample block runs as four chunks and sounds like four blocks of 1024.
    std::vector<float> input(8192);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float>(0.3 * std::sin(0.01 * static_cast<double>(i)) + 0.1 * std::sin(0.37 * static_cast<double>(i)));
    auto whole = preparedHost(48000, 4096, paramsWith(2, 2));
    auto pieces = preparedHost(48000, 4096, paramsWith(2, 2));
    EXPECT_EQ(run(*whole, input, 4096), run(*pieces, input, 1024));
}

// The reported latency is the delay an impulse actually takes, for every factor pair.
TEST(EngineHost, ReportedLatencyIsTheMeasuredDelay)
{
    struct Case { double rate; int global; int saturation; int latency; };
    const Case cases[] = {{48000, 1, 1, 0},   {48000, 1, 2, 64},  {48000, 2, 1, 128}, {48000, 2, 2, 160},
                          {48000, 4, 2, 144}, {48000, 4, 8, 144}, {48000, 8, 1, 128}, {48000, 8, 4, 136},
                          {96000, 8, 2, 144}, {384000, 8, 2, 64}, {384000, 8, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.global) + "x, saturation " +
                     std::to_string(c.saturation) + "x");
        EngineParams p = paramsWith(c.global, c.saturation);
        applyParamValue(p, kMicroOn, 0.0f);   // "Micro On" off: the impulse passes the dry path alone
        auto host = preparedHost(c.rate, 256, p);
        EXPECT_EQ(host->latencySamples(), c.latency);
        std::vector<float> impulse(1024, 0.0f);
        impulse[10] = 1.0f;
        const std::vector<float> out = run(*host, impulse, 256);
        EXPECT_EQ(peakIndex(out), 10 + c.latency);
        double sum = 0.0;
        for (float v : out)
            sum += v;
        EXPECT_NEAR(sum, 1.0, 1e-4);   // no level change
    }
}

// A sidechain that goes inactive loses its oversampler history; when it returns it
// starts from silence. Heard through the dry path, which then plays the vocal sidechain.
TEST(EngineHost, InactiveSidechainStartsAgainFromSilence)
{
    EngineParams p = paramsWith(4, 1);
    applyParamValue(p, kVocINHostAux2Source, 1.0f);   // "VOC IN Host AUX 2 Source": the dry path plays sidechain 2
    auto host = preparedHost(48000, 512, p);
    const std::vector<float> loud(512, 0.8f), silence(512, 0.0f);
    std::vector<float> outL(512), outR(512);
    auto block = [&](bool active, const std::vector<float>& sc) {
        EngineHostBlock b;
        b.mainL = b.mainR = silence.data();
        b.sidechainActive[1] = active;
        b.sidechainL[1] = b.sidechainR[1] = sc.data();
        b.outL = outL.data();
        b.outR = outR.data();
        b.numSamples = 512;
        host->process(b);
    };
    block(true, loud);
    EXPECT_NEAR(outL[511], 0.8f, 1e-4f);
    block(false, loud);   // ignored while inactive, however loud
    EXPECT_NEAR(*std::max_element(outL.begin() + 200, outL.end()), 0.0f, 1e-6f);
    block(true, silence);
    EXPECT_LT(*std::max_element(outL.begin(), outL.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }),
              1e-6f);
}

// The host-rate event dispatcher runs once per host sample at every factor.
TEST(EngineHost, EventDispatcherRunsOncePerHostSample)
{
    for (int factor : {1, 2, 4, 8}) {
        auto host = preparedHost(48000, 100, paramsWith(factor, 1));
        int calls = 0;
        host->setEventCallback([](void* c) { ++*static_cast<int*>(c); }, &calls);
        run(*host, std::vector<float>(300, 0.1f), 100);
        EXPECT_EQ(calls, 300) << factor << "x";
        if (factor > 1) {
            EXPECT_EQ(host->clock(), 300u * static_cast<unsigned>(factor));
        }
        host->setEventCallback(nullptr, nullptr);
        run(*host, std::vector<float>(100, 0.1f), 100);
        EXPECT_EQ(calls, 300) << factor << "x";
    }
}

TEST(ScopeKeepAlive, RunsHalfASecondAfterEachRequest)
{
    ScopeKeepAlive keepAlive;
    EXPECT_FALSE(keepAlive.advance(1000, 48000));
    keepAlive.request();
    int activeSamples = 0;
    for (int block = 0; block < 40; ++block)
        activeSamples += keepAlive.advance(1000, 48000) ? 1000 : 0;
    EXPECT_EQ(activeSamples, 24000);
    EXPECT_FALSE(keepAlive.advance(1000, 48000));

    // A new request restarts the countdown; a partial last block still counts.
    keepAlive.request();
    int blocks = 0;
    while (keepAlive.advance(512, 44100))
        ++blocks;
    EXPECT_EQ(blocks, (22050 + 511) / 512);

    keepAlive.request();
    keepAlive.clear();
    EXPECT_FALSE(keepAlive.advance(1, 48000));
    keepAlive.request();
    EXPECT_TRUE(keepAlive.advance(1, 1.0));   // at least one sample
    EXPECT_FALSE(keepAlive.advance(1, 1.0));
}

TEST(EngineScope, SwitchingOnClearsTheBandAnalysis)
{
    auto host = preparedHost(48000, 512, paramsWith(1, 1));
    std::vector<float> noise(2048);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<float>(std::sin(0.7 * static_cast<double>(i)) * 0.5 + std::sin(0.01 * static_cast<double>(i)) * 0.4);
    host->setScopeActive(true);
    run(*host, noise, 512);
    const DspEngine& engine = host->engine();
    EXPECT_GT(engine.status.bandLevels[0], 0.0f);
    EXPECT_GT(engine.status.air, 0.0f);

    host->setScopeActive(false);
    run(*host, noise, 512);
    EXPECT_EQ(engine.status.bandLevels[0], 0.0f);
    EXPECT_NE(engine.bandState[0], 0.0f);   // the filter state waits as it was

    host->setScopeActive(true);   // off -> on: analysis starts from nothing
    for (float s : engine.bandState)
        EXPECT_EQ(s, 0.0f);
    for (float level : engine.status.bandLevels)
        EXPECT_EQ(level, 0.0f);
    EXPECT_EQ(engine.status.air, 0.0f);
}

TEST(DspEngine, SettingsHoldTableDefaultsFromConstruction)
{
    auto engine = std::make_unique<DspEngine>();
    const EngineParams defaults;
    EXPECT_TRUE(radiruzadir::vadorudeda::testdata::sameFields(engine->rawSettings, defaults));
    EXPECT_TRUE(radiruzadir::vadorudeda::testdata::sameFields(engine->settings, defaults));
    EXPECT_EQ(engine->settings.dryMix, 1.0f);
}
