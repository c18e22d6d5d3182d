// Long silence costs nothing and changes nothing: after more than ten seconds of silent
// input and exactly silent output the plug-in stops processing, marks its output silent
// and wakes on the first sound, which then comes out as it does when every silent sample
// is processed. The reference keeps the plug-in awake with one input sample of 1e-20
// every quarter second (far below anything audible, 400 dB under the phrase), so both
// renders take the same path everywhere else.
#include "HostDriving.h"
#include "HostedPluginFixture.h"
#include "core/ParamIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 1024;

using Plain = std::vector<std::pair<Vst::ParamID, double>>;

struct Render
{
    StereoSignal out;
    int silentBlocks = 0;         // blocks whose output the plug-in marked silent
    std::size_t firstSilent = 0;  // the first sample of the first of them
};

Render render(const StereoSignal& in, const Plain& settings, int factor, int block)
{
    Render result;
    PlayingInstance instance(kRate, kMaxBlock, factor, settings);
    if (!instance)
        return result;
    ProcessRunner& runner = *instance.runner;
    result.out = StereoSignal{std::vector<float>(in.size()), std::vector<float>(in.size())};
    for (std::size_t pos = 0; pos < in.size(); pos += static_cast<std::size_t>(block)) {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), in.size() - pos));
        EXPECT_EQ(runner.process(in.left.data() + pos, in.right.data() + pos, result.out.left.data() + pos,
                                 result.out.right.data() + pos, n),
                  kResultOk);
        if (runner.data().outputs[0].silenceFlags == 3 && result.silentBlocks++ == 0)
            result.firstSilent = pos;
    }
    return result;
}

}   // namespace

TEST(SilenceSkip, SleepsThroughLongSilenceAndWakesAsIfAwake)
{
    const auto seconds = [](double s) { return static_cast<std::size_t>(s * kRate); };
    const StereoSignal phrase = vocalLikeSignal(seconds(1.0), kRate);

    // A reverb's tail does not die to exact silence: once it lies below -150 dBFS it is
    // cleared and the plug-in sleeps, its modulation moved on as if awake; the phrase after
    // the silence differs from the ringing tail's by far less than anything heard.
    const struct
    {
        const char* what;
        Plain settings;
        int factor, block;
        double silenceSeconds, limitDb;
    } cases[] = {
        {"defaults", {}, 1, 512, 15.0, -140.0},
        {"clone and Dead Space, blocks of 61", {{kCloneDryWet, 50}, {kDeadSpaceMode, 1}}, 1, 61, 15.0, -140.0},
        {"tremolo and pan variation at 2x", {{kTremoloDryWet, 60}, {kPanVariationOn, 1}}, 2, 256, 15.0, -140.0},
        {"tremolo, auto-pan and a reversed 3D rotation, blocks of 333",
         {{kTremoloDryWet, 60}, {kMotionPanDryWet, 50}, {k3DTriggerRotation, -70}}, 1, 333, 15.0, -140.0},
        {"Reverb A at 2x, blocks of 300", {{kReverbOn, 1}}, 2, 300, 30.0, -100.0},
        {"Reverb B", {{kFinishReverbOn, 1}}, 1, 512, 70.0, -100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A phrase, the silence, the phrase again, half a second of tail. The reference
        // is kept awake by samples of 1e-20 every quarter second.
        const std::size_t second = phrase.size() + seconds(c.silenceSeconds);
        StereoSignal in{std::vector<float>(second + seconds(1.5)), std::vector<float>(second + seconds(1.5))};
        for (std::size_t i = 0; i < phrase.size(); ++i) {
            in.left[i] = in.left[second + i] = phrase.left[i];
            in.right[i] = in.right[second + i] = phrase.right[i];
        }
        StereoSignal awake = in;
        for (std::size_t i = phrase.size() + seconds(0.25); i < second; i += seconds(0.25))
            awake.left[i] = 1e-20f;

        const Render slept = render(in, c.settings, c.factor, c.block);
        const Render reference = render(awake, c.settings, c.factor, c.block);
        ASSERT_EQ(slept.out.size(), in.size());
        // It slept for the last second and a half of the silence at least...
        EXPECT_GT(slept.silentBlocks, static_cast<int>(seconds(1.5)) / c.block);
        EXPECT_EQ(reference.silentBlocks, 0);
        // ...and woke for the second phrase, which sounds as when awake throughout.
        StereoSignal tail;
        tail.left.assign(slept.out.left.begin() + static_cast<long>(second), slept.out.left.end());
        tail.right.assign(slept.out.right.begin() + static_cast<long>(second), slept.out.right.end());
        EXPECT_GT(peakOf(tail), 0.05f);
        EXPECT_LT(differenceDb(slept.out, reference.out), c.limitDb);
        if (slept.silentBlocks > 0)
            std::printf("%s: asleep %.1f s after the input fell silent, %.1f dB from awake\n", c.what,
                        static_cast<double>(slept.firstSilent - phrase.size()) / kRate,
                        differenceDb(slept.out, reference.out));
    }
}
