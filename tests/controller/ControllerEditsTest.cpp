// The Easy layer inside the controller, where the controller's own part shows: generated
// writes and momentary buttons reach the host without passing through the controller's
// edit hooks, edits that leave the latency alone ask for no restart, and states loaded
// through the controller (on a worker thread, too) are what the next edit starts from. The
// controller runs in this process with a recording component handler in place of the host.
#include "ControllerEditFixture.h"

#include "core/ParamIds.h"
#include "core/ProcessorState.h"
#include "plugin/ControllerTestSupport.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using namespace radiruzadir::vadorudeda::vst3;
using namespace radiruzadir::vadorudeda::testhost;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

using GeneratedWrites = ControllerEditFixture;
using EditInterlocks = ControllerEditFixture;

class EasyMacros : public ControllerEditFixture
{
protected:
    void SetUp() override
    {
        ControllerEditFixture::SetUp();
        easyMacrosStart();
    }
};

}   // namespace

TEST_F(GeneratedWrites, EachIsOneCompleteGestureThatBypassesTheControllersHooks)
{
    everyModuleOn();
    set(kAudioTriggerOn, 1.0);
    handler->edits.clear();

    // Turning "Lo-CPU" on releases the trigger and remembers it: two generated writes inside
    // the user's gesture, each a gesture of its own, none through performEdit or endEdit.
    edit(kLoCpu, 1.0);
    expectEdits(handler->edits, {{Edit::Begin, kLoCpu, 0},
                                 {Edit::Perform, kLoCpu, 1.0},
                                 {Edit::Begin, kLoCpuTriggerRestore, 0},
                                 {Edit::Perform, kLoCpuTriggerRestore, 1.0},
                                 {Edit::End, kLoCpuTriggerRestore, 0},
                                 {Edit::Begin, kAudioTriggerOn, 0},
                                 {Edit::Perform, kAudioTriggerOn, 0.0},
                                 {Edit::End, kAudioTriggerOn, 0},
                                 {Edit::End, kLoCpu, 0}});
    EXPECT_EQ(controller->performEdits, 1);
    EXPECT_EQ(controller->endEdits, 1);

    // A generated pre-delay carries its tempo-sync switch and free time along: a step turns
    // sync on and keeps the free time, a time turns it off and becomes the free time.
    setPlain(kReverbAFreePreDelay, 18.0);
    handler->edits.clear();
    controller->applyGeneratedValue(kReverbPreDelay, toNormalized(kReverbPreDelay, -2.0));
    expectEdits(handler->edits, {{Edit::Begin, kReverbPreDelay, 0},
                                 {Edit::Perform, kReverbPreDelay, toNormalized(kReverbPreDelay, -2.0)},
                                 {Edit::End, kReverbPreDelay, 0},
                                 {Edit::Begin, kReverbATempoSync, 0},
                                 {Edit::Perform, kReverbATempoSync, 1.0},
                                 {Edit::End, kReverbATempoSync, 0}});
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

TEST_F(GeneratedWrites, MomentaryButtonsActOnceInsideTheUsersGestureAndReturnToZero)
{
    const Vst::ParamID buttons[] = {
        kRandomize, kAutoGenerate, kRandomizeForgeLayers, kRandomizeSpatial, kRandomizeReverb, kRandomizeCloudEngine,
        kRandomizeMotion, kRandomizeForgeVoices, kRandomizeVariation, kRandomizeAmbience, kRandomizeTrigger,
        kRandomizeDozizOvada, kRandomizeTimeSketcher, kInputEQRandomize, kRandomTransient, kRandomPostEQ,
        kRandomSoftDuck, kRandomCompressor, kReverbFast, kPanAlignRandom, kVoicesFXRandom};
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
    press(kAutoGenerate);
    press(kRandomize);
    EXPECT_TRUE(handler->restarts.empty());
}

TEST_F(EasyMacros, AProjectLoadedOnAWorkerWhileTheUserMovesMacrosIsWhatTheNextEditStartsFrom)
{
    // Two projects: "Easy Mass" at 0.2 with "Spatial On" off (its switches kept as 0101 in
    // 6045), and at 0.8 with "Spatial On" on.
    auto project = [&](double mass, bool spatialOn) {
        StateValues state{};
        const auto now = values();
        std::copy(now.begin(), now.end(), state.begin());
        state[static_cast<std::size_t>(stateIndexOf(kEasyMass))] = mass;
        state[static_cast<std::size_t>(stateIndexOf(kSpatialOn))] = spatialOn ? 1.0 : 0.0;
        state[static_cast<std::size_t>(stateIndexOf(kSpatialRememberedModules))] = toNormalized(kSpatialRememberedModules, 5.0);
        for (const Vst::ParamID id : {kMicroOn, kCloneOn, kScatterOn, kWhisperOn})
            state[static_cast<std::size_t>(stateIndexOf(id))] = spatialOn ? 1.0 : 0.0;
        StateBlob blob{};
        encodeProcessorState(state, blob);
        return std::vector<char>(blob.begin(), blob.end());
    };
    const auto quiet = project(0.2, false), busy = project(0.8, true);
    auto load = [&](const std::vector<char>& bytes) {
        IPtr<MemoryStream> stream = owned(new MemoryStream(bytes));
        EXPECT_EQ(controller->setComponentState(stream), kResultOk);
    };

    // The host loads again and again on a worker thread while the user moves "Easy Mass"
    // and switches "Spatial On".
    std::atomic<bool> stop{false};
    std::atomic<int> loads{0};
    std::thread worker([&] {
        while (!stop)
            load(loads++ % 2 ? busy : quiet);
    });
    for (int step = 0; step < 400 || loads < 20; ++step) {
        edit(kEasyMass, (step % 10) / 10.0);
        if (step % 25 == 0)
            edit(kSpatialOn, step % 50 ? 1.0 : 0.0);
    }
    stop = true;
    worker.join();

    // The last project, loaded on the worker: the next move of "Easy Mass" starts from its
    // 0.2, and switching "Spatial On" on brings back the switches it kept.
    std::thread([&] { load(quiet); }).join();
    const double reverbB = value(kFinishReverbMix);
    edit(kEasyMass, 0.3);
    EXPECT_NEAR(value(kFinishReverbMix), reverbB + 0.5 * 0.5 * 0.1, 1e-12);
    edit(kSpatialOn, 1.0);
    EXPECT_EQ(value(kMicroOn), 1.0);
    EXPECT_EQ(value(kCloneOn), 0.0);
    EXPECT_EQ(value(kScatterOn), 1.0);
    EXPECT_EQ(value(kWhisperOn), 0.0);
}

TEST_F(EditInterlocks, SpatialOnRemembersTheFourSwitchesWhileOff)
{
    const Vst::ParamID switches[] = {kMicroOn, kCloneOn, kScatterOn, kWhisperOn};
    set({kMicroOn, kWhisperOn}, 1.0);
    set({kCloneOn, kScatterOn}, 0.0);
    edit(kSpatialOn, 0.0);
    for (const auto s : switches)
        EXPECT_EQ(value(s), 0.0);
    EXPECT_EQ(plain(kSpatialRememberedModules), 9.0);   // bits 0 and 3

    // Turning it off again stores nothing new; switches turned on meanwhile are turned off.
    set(kCloneOn, 1.0);
    handler->edits.clear();
    edit(kSpatialOn, 0.0);
    EXPECT_TRUE(editsOf(kSpatialRememberedModules).empty());
    EXPECT_EQ(value(kCloneOn), 0.0);

    // On again: exactly the stored switches, including the ones that were off.
    set(kScatterOn, 1.0);
    edit(kSpatialOn, 1.0);
    EXPECT_EQ(value(kMicroOn), 1.0);
    EXPECT_EQ(value(kCloneOn), 0.0);
    EXPECT_EQ(value(kScatterOn), 0.0);
    EXPECT_EQ(value(kWhisperOn), 1.0);
    // Once restored, a further "on" changes nothing.
    set(kCloneOn, 1.0);
    edit(kSpatialOn, 1.0);
    EXPECT_EQ(value(kCloneOn), 1.0);

    // A project saved with "Spatial On" off restores the remembered switches.
    std::vector<double> state;
    for (const auto id : kStateParamIds)
        state.push_back(id == kSpatialOn ? 0.0 : id == kSpatialRememberedModules ? toNormalized(kSpatialRememberedModules, 6.0) : value(id));
    MemoryStream stream(stateBlob(state));
    ASSERT_EQ(controller->setComponentState(&stream), kResultOk);
    edit(kSpatialOn, 1.0);
    EXPECT_EQ(value(kMicroOn), 0.0);
    EXPECT_EQ(value(kCloneOn), 1.0);
    EXPECT_EQ(value(kScatterOn), 1.0);
    EXPECT_EQ(value(kWhisperOn), 0.0);
}
