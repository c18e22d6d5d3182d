// Both reverbs inside the engine: their tails sound while they are on (with cubic and
// with low-CPU reads) and report their levels, switching one off fades its return out to
// exact silence, the engine's dry-only path takes over once nothing wet is left, and a
// tail that has died away leaves the output at exactly 0.
#include "EngineFixture.h"
#include "core/ParamIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace enginetest;
using radiruzadir::vadorudeda::vst3::EngineStatus;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// Nothing wet but the reverbs; the mix passes the whole-mix stages untouched.
const std::vector<Setting> kReverbsOnly = {{kSpatialOn, 0}, {kMotionOn, 0}, {kAmbienceOn, 0}, {kMonoSafe, 0},
                                           {kPhaseGuard, 0}, {kWetMix, 100}, {kDryMix, 100}};

struct Reverb
{
    const char* name;
    std::vector<Setting> on;   // switched on, the tail about a second long
    unsigned switchId;
    float EngineStatus::*level;
};

const Reverb kReverbs[] = {
    {"Reverb A", {{kReverbOn, 1}, {kReverbDryWet, 100}, {kLateTailTime, 1}}, kReverbOn, &EngineStatus::reverbALevel},
    {"Reverb B",
     {{kFinishReverbOn, 1}, {kFinishReverbMix, 100}, {kFinishReverbSize, 0}, {kFinishReverbAlgorithm, 6}},
     kFinishReverbOn,
     &EngineStatus::reverbBLevel},
};

// A 20 ms burst of noise-like signal on both channels, then silence.
Stereo burstThenSilence(double seconds)
{
    Stereo in(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t n = 0; n < 960; ++n)
        in.left[n] = in.right[n] = static_cast<float>(0.5 * std::sin(0.37 * n) * std::sin(0.011 * n));
    return in;
}

double energyOf(const Stereo& s, double fromSeconds, double toSeconds)
{
    double e = 0.0;
    for (auto n = static_cast<std::size_t>(fromSeconds * kRate); n < static_cast<std::size_t>(toSeconds * kRate); ++n)
        e += static_cast<double>(s.left[n]) * s.left[n] + static_cast<double>(s.right[n]) * s.right[n];
    return e;
}

}   // namespace

// Each reverb's tail follows the burst while it is on, with cubic and with low-CPU reads,
// and its level is reported; switched off, its return fades out and the output falls to
// exactly 0 while the tail would still ring.
TEST(EngineReverbs, TailsSoundWhileOnAndFadeOutWhenSwitchedOff)
{
    for (const Reverb& reverb : kReverbs) {
        for (const float loCpu : {0.0f, 1.0f}) {
            SCOPED_TRACE(std::string(reverb.name) + (loCpu > 0 ? ", Lo-CPU" : ""));
            EngineRunner runner(paramsWith(with(kReverbsOnly, reverb.on, {{kLoCpu, loCpu}})), kRate, kBlock);
            EXPECT_EQ(runner.engine->reverbA.interpolationTarget, loCpu);
            EXPECT_EQ(runner.engine->reverbB.interpolationTarget, loCpu);
            const Stereo in = burstThenSilence(2.0);
            Stereo out(in.size());
            runner.runInto(in, out, 0, 24000, kBlock);
            EXPECT_GT(runner.engine->status.*reverb.level, 0.0f);
            EXPECT_GT(energyOf(out, 0.3, 0.5), 1e-4);   // the tail, long after the burst

            runner.apply(paramsWith(with(kReverbsOnly, reverb.on, {{kLoCpu, loCpu}, {reverb.switchId, 0}})));
            runner.runInto(in, out, 24000, in.size() - 24000, kBlock);
            EXPECT_EQ(runner.engine->status.*reverb.level, 0.0f);
            for (std::size_t n = static_cast<std::size_t>(1.0 * kRate); n < out.size(); ++n)
                ASSERT_EQ(out.left[n], 0.0f) << n;
        }
    }
}

// With "Wet Mix" at 0 the engine runs its dry-only path even with Reverb A on (its
// return is muted with the wet bus); the finish reverb keeps the full chain running
// while it is on and fading, and hands over to the dry-only path once it has faded out.
TEST(EngineReverbs, DryOnlyPathTakesOverOnceNoReverbIsLeft)
{
    const Stereo in(static_cast<std::size_t>(kRate));
    EngineRunner reverbA(paramsWith(with(kReverbsOnly, kReverbs[0].on, {{kWetMix, 0}})), kRate, kBlock);
    reverbA.run(in, kBlock);
    EXPECT_TRUE(reverbA.engine->lastBlockWasIdle());

    EngineRunner reverbB(paramsWith(with(kReverbsOnly, kReverbs[1].on)), kRate, kBlock);
    Stereo out(in.size());
    reverbB.runInto(burstThenSilence(1.0), out, 0, 4800, kBlock);
    EXPECT_FALSE(reverbB.engine->lastBlockWasIdle());
    reverbB.apply(paramsWith(with(kReverbsOnly, kReverbs[1].on, {{kWetMix, 0}, {kFinishReverbOn, 0}})));
    int firstIdleBlock = -1;
    for (int block = 0; block < 160 && firstIdleBlock < 0; ++block) {
        reverbB.run(Stereo(kBlock), kBlock);
        if (reverbB.engine->lastBlockWasIdle())
            firstIdleBlock = block;
    }
    // The return fades with a 30 ms coefficient until below 1e-5: about 0.35 s.
    EXPECT_GT(firstIdleBlock, static_cast<int>(0.3 * kRate / kBlock));
    EXPECT_LT(firstIdleBlock, static_cast<int>(0.5 * kRate / kBlock));
}

// Once Reverb A's tail has died away the engine's output is exactly 0.
TEST(EngineReverbs, SilentOnceTheTailHasEnded)
{
    EngineRunner runner(paramsWith(with(kReverbsOnly, kReverbs[0].on, {{kLateTailTime, 0.3f}, {kEchoTime, 10}})), kRate, kBlock);
    const Stereo out = runner.run(burstThenSilence(6.0), kBlock);
    EXPECT_GT(energyOf(out, 0.1, 0.2), 1e-4);
    for (std::size_t n = static_cast<std::size_t>(5.0 * kRate); n < out.size(); ++n) {
        ASSERT_EQ(out.left[n], 0.0f) << n;
        ASSERT_EQ(out.right[n], 0.0f) << n;
    }
}
