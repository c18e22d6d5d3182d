// The guarded write through which every value of the Easy layer reaches the host, the
// momentary buttons, and the edits that leave the latency alone. The controller runs in
// this process with a recording component handler in place of the host.
#include "EasyLayerFixture.h"
#include "core/DisplayParamIds.h"
#include "core/ParamIds.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

using GeneratedWrites = EasyLayerFixture;

bool sameEdit(const Edit& a, const Edit& b)
{
    return a.kind == b.kind && a.id == b.id && (a.kind != Edit::Perform || std::abs(a.value - b.value) < 1e-12);
}

void expectEdits(const std::vector<Edit>& actual, const std::vector<Edit>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(sameEdit(actual[i], expected[i]))
            << "edit " << i << ": kind " << actual[i].kind << " id " << actual[i].id << " value " << actual[i].value;
}

}   // namespace

TEST_F(GeneratedWrites, EachIsOneCompleteGestureThatBypassesTheControllersHooks)
{
    everyModuleOn();
    set(kAudioTriggerOn, 1.0);
    handler->edits.clear();

    // Turning "Lo-CPU" on releases the trigger and remembers it: two generated writes inside
    // the user's gesture, each a gesture of its own, none through performEdit or endEdit.
    edit(kLoCpu, 1.0);
    expectEdits(handler->edits, {{Edit::Begin, 6117, 0},
                                 {Edit::Perform, 6117, 1.0},
                                 {Edit::Begin, 6142, 0},
                                 {Edit::Perform, 6142, 1.0},
                                 {Edit::End, 6142, 0},
                                 {Edit::Begin, 351, 0},
                                 {Edit::Perform, 351, 0.0},
                                 {Edit::End, 351, 0},
                                 {Edit::End, 6117, 0}});
    EXPECT_EQ(controller->performEdits, 1);
    EXPECT_EQ(controller->endEdits, 1);

    // A generated pre-delay carries its tempo-sync switch and free time along: a step turns
    // sync on and keeps the free time, a time turns it off and becomes the free time.
    setPlain(kReverbAFreePreDelay, 18.0);
    handler->edits.clear();
    controller->applyGeneratedValue(kReverbPreDelay, toNormalized(kReverbPreDelay, -2.0));
    expectEdits(handler->edits, {{Edit::Begin, 117, 0},
                                 {Edit::Perform, 117, toNormalized(kReverbPreDelay, -2.0)},
                                 {Edit::End, 117, 0},
                                 {Edit::Begin, 6031, 0},
                                 {Edit::Perform, 6031, 1.0},
                                 {Edit::End, 6031, 0}});
    EXPECT_NEAR(plain(kReverbAFreePreDelay), 18.0, 1e-9);
    handler->edits.clear();
    controller->applyGeneratedValue(kReverbPreDelay, toNormalized(kReverbPreDelay, 250.0));
    ASSERT_EQ(handler->edits.size(), 9u);
    EXPECT_EQ(handler->edits[4].id, kReverbATempoSync);
    EXPECT_EQ(handler->edits[4].value, 0.0);
    EXPECT_EQ(handler->edits[7].id, kReverbAFreePreDelay);
    EXPECT_NEAR(plain(kReverbAFreePreDelay), 250.0, 1e-6);

    // A value the parameter already holds is not sent again.
    handler->edits.clear();
    controller->applyGeneratedValue(kWetMix, value(kWetMix));
    EXPECT_TRUE(handler->edits.empty());
    EXPECT_EQ(controller->performEdits, 1);
    EXPECT_EQ(controller->endEdits, 1);
}

TEST_F(GeneratedWrites, SkipOrLimitWhatSwitchesLocksAndSafeRangesForbid)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto dB = [](Vst::ParamID id, double plainValue) { return toNormalized(id, plainValue); };
    const struct
    {
        const char* what;
        std::vector<std::pair<Vst::ParamID, double>> setup;   // normalized, after every module is on
        Vst::ParamID id;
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
    for (const auto& c : cases) {
        everyModuleOn();
        set({kComp2Threshold, kTransientThreshold, kPostEQSideGain2, kReverbBEQ1k, kSelfDuckThreshold,
             kWetCompressorInput, kEQInLowCut, kReverbAPanorama, kReverbBPanorama, kAlignVariationShifting, kWetMix,
             kReverbLowCut},
            0.6);
        setPlain(kReverbAInputGain, 3.0);
        setPlain(kRevOutA, 1.0);
        setPlain(kReverbBInputGain, 3.0);
        setPlain(kRevOutB, 1.5);
        for (const auto& [id, v] : c.setup)
            set(id, v);
        const double before = value(c.id);
        handler->edits.clear();
        controller->applyGeneratedValue(c.id, c.x);
        if (c.written) {
            EXPECT_NEAR(value(c.id), *c.written, 1e-12) << c.what;
            ASSERT_EQ(editsOf(c.id).size(), 3u) << c.what;
            EXPECT_NEAR(editsOf(c.id)[1].value, *c.written, 1e-12) << c.what;
        } else {
            EXPECT_EQ(value(c.id), before) << c.what;
            EXPECT_TRUE(handler->edits.empty()) << c.what;
        }
    }
}

TEST_F(GeneratedWrites, MomentaryButtonsActOnceInsideTheUsersGestureAndReturnToZero)
{
    const Vst::ParamID buttons[] = {93,   94,   186,  187,  188,  202,  203,  380,  382,  384, 386,
                                    402,  420,  6024, 6094, 6097, 6099, 6102, 6126, 6135, 6152};
    for (const Vst::ParamID button : buttons) {
        everyModuleOn();
        handler->edits.clear();
        controller->performEdits = controller->endEdits = 0;
        press(button);
        EXPECT_EQ(value(button), 0.0) << button;
        // The host saw the user's press and the reset inside the one gesture of the user.
        expectEdits(editsOf(button), {{Edit::Begin, button, 0},
                                      {Edit::Perform, button, 1.0},
                                      {Edit::Perform, button, 0.0},
                                      {Edit::End, button, 0}});
        EXPECT_GT(expectWellFormedGestures(button), 0) << button << " changed nothing";
        EXPECT_EQ(controller->performEdits, 1) << button;
        EXPECT_EQ(controller->endEdits, 1) << button;

        // An edit below the switch point does nothing and is not reset.
        const auto before = values();
        handler->edits.clear();
        edit(button, 0.3);
        EXPECT_EQ(changedSince(before), std::set<Vst::ParamID>{button}) << button;
        EXPECT_EQ(handler->edits.size(), 3u) << button;
        set(button, 0.0);
    }
}

TEST_F(GeneratedWrites, EditsThatLeaveTheLatencyAloneAskForNoRestart)
{
    // "Wet Mix", "DOZIZ OVADA Mix", "Low Latency Mode", "Forge Layers On", "Auto Phase
    // Align", "Phase Fine": none of them changes the processing latency, and a restart
    // makes many hosts reactivate the plug-in.
    for (const Vst::ParamID id : {kWetMix, kDozizOvadaMix, kLowLatencyMode, kForgeLayersOn, kAutoPhaseAlign,
                                 kPhaseFine})
        for (const double v : {0.0, 0.4, 1.0})
            edit(id, v);
    everyModuleOn();
    press(94);
    press(93);
    EXPECT_TRUE(handler->restarts.empty());
}
