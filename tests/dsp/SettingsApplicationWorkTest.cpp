// The work of one settings application in a playing engine: a change reaches the stages
// that read it and leaves the others as they stand. Counted by the creative rack's Slice
// Repeat (its count of applications) and by Reverb A's run of samples made ahead (kept,
// or ended and made again).
#include "EngineFixture.h"
#include "core/ParamIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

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

namespace {

// What the ambience and the transient shaper derive from their settings.
std::vector<float> ambienceDerived(const DspEngine& e)
{
    const auto& a = e.ambience;
    std::vector<float> v(std::begin(a.tapMs), std::end(a.tapMs));
    v.insert(v.end(), std::begin(a.levels.target), std::end(a.levels.target));
    v.push_back(a.dampCoef);
    return v;
}

std::vector<float> transientDerived(const DspEngine& e)
{
    const auto& t = e.transientShaper;
    std::vector<float> v = {t.gateEnv.attackCoef, t.gateEnv.releaseCoef, t.focusHighPassL.b0, t.focusHighPassL.a1,
                            t.focusLowPassL.b0,   t.focusLowPassL.a1};
    // The tone filter's design: where its glide goes, or where it stands.
    if (t.toneGlideL.running())
        v.insert(v.end(), std::begin(t.toneGlideL.to), std::end(t.toneGlideL.to));
    else
        v.insert(v.end(), {t.toneFilterL.b0, t.toneFilterL.b1, t.toneFilterL.b2, t.toneFilterL.a1, t.toneFilterL.a2});
    return v;
}

// What the doubler and scatter voices take from their settings.
std::vector<float> voicesDerived(const DspEngine& e)
{
    std::vector<float> v;
    for (int k = 0; k < 4; ++k) {
        const auto& voice = const_cast<DspEngine&>(e).doublers.voice(k);
        v.insert(v.end(), {voice.shifter.windowTargetMs, voice.shifter.interpolationTarget, voice.strip.highPassHz,
                           voice.strip.lowPassHz, voice.strip.gainsDb[3]});
    }
    for (int k = 0; k < 3; ++k) {
        const auto& voice = const_cast<DspEngine&>(e).scatter[1].voice(k);
        v.insert(v.end(), {voice.shifter.windowTargetMs, voice.shifter.interpolationTarget});
    }
    v.insert(v.end(), {e.delayDriftDepth.target[0], e.voiceModulation.pitchDriftCents});
    return v;
}

}   // namespace

// Stages that leave a repeated application alone (the ambience, the transient shaper,
// the doubler and scatter voices) still take every change of what they read, also in an
// engine that has played, and a new rate: what they derive equals what
// an engine prepared at that rate and then given those settings derives.
TEST(SettingsApplicationWork, StagesKeepingTheirSettingsStillTakeEveryChange)
{
    struct Row
    {
        const char* what;
        Setting change;
        double rate;   // the engine prepared again at this rate before the change
        std::vector<float> (*derived)(const DspEngine&);
    };
    const Row rows[] = {
        {"Ambience Damping", {kAmbienceDamping, 80.0f}, 48000.0, ambienceDerived},
        {"Ambience Delay", {kAmbienceDelay, 90.0f}, 48000.0, ambienceDerived},
        {"Transient Attack", {kTransientAttack, 12.0f}, 48000.0, transientDerived},
        {"Transient Tone", {kTransientTone, 6.0f}, 48000.0, transientDerived},
        {"Transient Focus", {kTransientFocus, 1.0f}, 48000.0, transientDerived},
        {"Micro / Clone High Cut", {kMicroCloneHighCut, 8000.0f}, 48000.0, voicesDerived},
        {"Delay Drift", {kDelayDrift, 5.0f}, 48000.0, voicesDerived},
        {"Pitch Drift", {kPitchDrift, 7.0f}, 48000.0, voicesDerived},
        {"Lo-CPU", {kLoCpu, 1.0f}, 48000.0, voicesDerived},
        {"ambience at a new rate", {kWetMix, 80.0f}, 96000.0, ambienceDerived},
        {"transient shaper at a new rate", {kWetMix, 80.0f}, 96000.0, transientDerived},
    };
    const Settings base = {{kAmbienceOn, 1.0f}, {kAmbienceDamping, 60.0f}, {kTransientDepth, 50.0f},
                           {kTransientFocus, 2.0f}};
    const Stereo in = noise(4800);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const EngineParams changed = paramsWith(base, {row.change});
        // Prepared at the rate first, then given the settings.
        auto fresh = std::make_unique<DspEngine>();
        fresh->prepare(row.rate, 64);
        fresh->applySettings(&changed);

        EngineRunner played(paramsWith(base), 48000.0, 64);
        played.run(in, 64);
        const std::vector<float> before = row.derived(*played.engine);
        if (row.rate != 48000.0) {
            played.engine->prepare(row.rate, 64);
            played.run(in, 64);
        }
        played.apply(changed);
        const std::vector<float> after = row.derived(*played.engine);
        if (row.rate == 48000.0) {
            EXPECT_NE(after, before) << "the change moves nothing";
        }
        EXPECT_EQ(after, row.derived(*fresh));
    }
}
