// The guarded write through which every value of the Easy layer reaches the host: what
// module switches, locks and safe ranges let through.
#include "EasyLayerFixture.h"
#include "core/DisplayParamIds.h"
#include "core/ParamIds.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

using GeneratedWrites = EasyLayerFixture;

}   // namespace

// applyGeneratedValue is called directly, without edit(), so the only gestures recorded are the
// layer's own. A let-through write must appear as exactly Begin, Perform, End with the written
// value. A skipped write must leave both the value and the record untouched.
TEST_F(GeneratedWrites, SkipOrLimitWhatSwitchesLocksAndSafeRangesForbid)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Converts a plain value to normalized for the given ID, so gain cases can be written in plain
    // units.
    const auto dB = [](std::uint32_t id, double plainValue) { return toNormalized(id, plainValue); };
    // One guarded-write case. x is the normalized value offered, and written is the value expected
    // to reach the host.
    const struct
    {
        const char* what;
        // Applied after every module is switched on and the baselines are set, so a case can
        // switch one module off or set one lock.
        std::vector<std::pair<std::uint32_t, double>> setup;   // normalized, after every module is on
        std::uint32_t id;
        double x;
        std::optional<double> written;   // nothing when the write is skipped
    } cases[] = {
        {"oversampling selector", {}, kOSGlobal, 1.0, std::nullopt},
        {"Voices parameter outside a Voices handler", {}, kForgeVoice1Pitch, 0.9, std::nullopt},
        {"Voices On outside a Voices handler", {{kVoicesOn, 0.0}}, kVoicesOn, 1.0, std::nullopt},
        {"Comp2 unlocked", {}, kComp2Threshold, 0.3, 0.3},
        {"Comp2 locked", {{kComp2VocalLock, 1.0}}, kComp2Threshold, 0.3, std::nullopt},
        {"transient shaper on", {}, kTransientThreshold, 0.3, 0.3},
        {"transient shaper off", {{kTransientOn, 0.0}}, kTransientThreshold, 0.3, std::nullopt},
        {"post EQ locked", {{kPostEQLock, 1.0}}, kPostEQSideGain2, 0.3, std::nullopt},
        {"finish reverb off", {{kFinishReverbOn, 0.0}}, kReverbBEQ1k, 0.3, std::nullopt},
        {"self duck locked", {{kSoftDuckLock, 1.0}}, kSelfDuckThreshold, 0.3, std::nullopt},
        {"compressor off", {{kPostCompOn, 0.0}}, kWetCompressorInput, 0.3, std::nullopt},
        {"input EQ cut with the input EQ off", {{kSourceEQToDirect, 0.0}}, kEQInLowCut, 0.3, std::nullopt},
        {"reverb panorama at its centre", {}, kReverbAPanorama, 0.9, 0.5},
        {"finish reverb panorama at its centre", {}, kReverbBPanorama, 0.1, 0.5},
        {"panorama of a locked reverb", {{kReverbLock, 1.0}}, kReverbAPanorama, 0.9, std::nullopt},
        {"alignment shift at its centre", {}, kAlignVariationShifting, 0.1, 0.5},
        {"alignment shift with motion locked", {{kMotionLock, 1.0}}, kAlignVariationShifting, 0.1, std::nullopt},
        {"reverb input gain above its range", {}, kReverbAInputGain, dB(kReverbAInputGain, 10.0),
         dB(kReverbAInputGain, 4.0)},
        {"reverb input gain below its range", {}, kReverbAInputGain, dB(kReverbAInputGain, -5.0),
         dB(kReverbAInputGain, 1.0)},
        {"finish reverb input gain", {}, kReverbBInputGain, dB(kReverbBInputGain, 9.0), dB(kReverbBInputGain, 4.0)},
        {"reverb output gain", {}, kRevOutA, dB(kRevOutA, -3.0), dB(kRevOutA, 0.0)},
        {"reverb gain of a switched-off reverb", {{kReverbOn, 0.0}}, kReverbAInputGain, dB(kReverbAInputGain, 2.0),
         std::nullopt},
        {"output gain of a locked finish reverb", {{kReverbBLock, 1.0}}, kRevOutB, dB(kRevOutB, 1.0), std::nullopt},
        {"value above 1", {}, kWetMix, 1.7, 1.0},
        {"value below 0", {}, kWetMix, -3.0, 0.0},
        {"value not finite", {}, kWetMix, nan, std::nullopt},
        {"display parameter", {}, kParamOutputWave, 0.3, std::nullopt},
        {"filter cut outside a bulk run", {}, kReverbLowCut, 0.3, 0.3},
    };
    // Each case first rebuilds the same baseline, so a switch or lock set by an earlier case does
    // not leak into later ones.
    for (const auto& c : cases) {
        // Puts back module switches an earlier case turned off.
        everyModuleOn();
        set({kComp2Threshold, kTransientThreshold, kPostEQSideGain2, kReverbBEQ1k, kSelfDuckThreshold,
             kWetCompressorInput, kEQInLowCut, kReverbAPanorama, kReverbBPanorama, kAlignVariationShifting, kWetMix,
             kReverbLowCut},
            0.6);
        // These plain baselines lie inside the limits the cases reveal: reverb A input between 1
        // and 4, from 10 giving 4 and -5 giving 1. Output A's limit of 0 comes from -3 giving 0. A
        // skipped write can then be told apart from a clamped one.
        setPlain(kReverbAInputGain, 3.0);
        setPlain(kRevOutA, 1.0);
        setPlain(kReverbBInputGain, 3.0);
        setPlain(kRevOutB, 1.5);
        for (const auto& [id, v] : c.setup)
            set(id, v);
        // Read before the write, to check that a skipped write left the value alone.
        const double before = value(c.id);
        edits.clear();
        easy.applyGeneratedValue(c.id, c.x);
        if (c.written) {
            // The written value may differ from x. A panorama offered at 0.9 ends at its centre,
            // 0.5, and kWetMix offered 1.7 ends at 1.0.
            EXPECT_NEAR(value(c.id), *c.written, 1e-12) << c.what;
            // An ASSERT, so that the indexing on the next line only runs when all three entries
            // exist.
            ASSERT_EQ(editsOf(c.id).size(), 3u) << c.what;
            // The middle entry is the Perform, which carries the value sent.
            EXPECT_NEAR(editsOf(c.id)[1].value, *c.written, 1e-12) << c.what;
        } else {
            // A skipped write must also send no gesture at all, not even an empty Begin and End.
            EXPECT_EQ(value(c.id), before) << c.what;
            EXPECT_TRUE(edits.empty()) << c.what;
        }
    }
}
