// The work of one settings application in a playing engine: a change reaches the stages
// that read it and leaves the others as they stand. Counted by the creative rack's Slice
// Repeat (its count of applications) and by Reverb A's run of samples made ahead (kept,
// or ended and made again).
#include "EngineFixture.h"
#include "core/ParamIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using namespace enginetest;
namespace vst3 = radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

Stereo noise(std::size_t n)
{
    std::minstd_rand rng(11);
    std::uniform_real_distribution<float> u(-0.3f, 0.3f);
    Stereo x(n);
    for (std::size_t i = 0; i < n; ++i)
        x.left[i] = x.right[i] = u(rng);
    return x;
}

}   // namespace

// Reverb A plays with the rack idle (as prepared, and so just reset); one parameter
// moves. The rack runs its application only for a setting it reads; Reverb A's run goes
// on unless its own configuration or output strips move.
TEST(SettingsApplicationWork, OneChangeReachesOnlyTheStagesThatReadIt)
{
    struct Row
    {
        const char* what;
        Setting change;
        bool rackApplies;
        bool reverbRunKept;
    };
    const Row rows[] = {
        {"Reverb Dry/Wet", {kReverbDryWet, 35.0f}, false, true},
        {"Wet Mix", {kWetMix, 80.0f}, false, true},
        {"Reverb PreDelay", {kReverbPreDelay, 40.0f}, false, false},
        {"Reverb Low Cut", {kReverbLowCut, 300.0f}, false, false},
        {"Slice Repeat Decay", {kSliceRepeatDecay, 10.0f}, true, true},
    };
    const Settings base = {{kReverbOn, 1.0f}};
    const Stereo in = noise(96000);   // 2 s: the lines hold the reads ahead
    const Stereo one = noise(1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EngineRunner runner(paramsWith(base), 48000.0, 64);
        runner.run(in, 64);
        const DspEngine& engine = *runner.engine;
        // Then sample by sample until the application falls inside a run.
        for (int k = 0; k < 64 && !(engine.reverbA.runNext > 0 && engine.reverbA.runNext < engine.reverbA.runLength); ++k)
            runner.run(one, 1);
        ASSERT_TRUE(engine.reverbA.settled) << "Reverb A does not rest at its settings";
        ASSERT_LT(engine.reverbA.runNext, engine.reverbA.runLength) << "Reverb A is not inside a run";
        const std::uint32_t applications = engine.rack.sliceRepeat.settingsCount;
        const std::int32_t runLength = engine.reverbA.runLength, runNext = engine.reverbA.runNext;

        runner.apply(paramsWith(base, {row.change}));
        EXPECT_EQ(engine.rack.sliceRepeat.settingsCount != applications, row.rackApplies);
        const bool kept =
            engine.reverbA.settled && engine.reverbA.runLength == runLength && engine.reverbA.runNext == runNext;
        EXPECT_EQ(kept, row.reverbRunKept);
    }
}
