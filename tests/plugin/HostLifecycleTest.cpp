// The life of an instance as hosts lead it, through the built bundle: transitions a
// host must not make are refused or harmless, repeated ones change nothing, an instance
// terminated and initialised again is whole again, a state can be loaded before
// initialisation, an instance can be terminated while active, and the same state loaded
// again sounds the same.
#include "HostDriving.h"
#include "HostedPluginFixture.h"

#include "ControllerTestSupport.h"

#include "core/ParamIds.h"
#include "core/ParamTable.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
namespace model = radiruzadir::vadorudeda::vst3;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

std::vector<char> savedState(Vst::IComponent& component)
{
    auto stream = owned(new MemoryStream());
    EXPECT_EQ(component.getState(stream), kResultOk);
    return stream->bytes;
}

tresult loadState(Vst::IComponent& component, const std::vector<char>& blob)
{
    auto stream = owned(new MemoryStream(blob));
    return component.setState(stream);
}

// A project with every stage on and a few values off their defaults.
std::vector<char> busyProject()
{
    std::vector<double> values(model::kParamCount);
    for (int i = 0; i < model::kParamCount; ++i) {
        const std::uint32_t id = model::kStateParamIds[static_cast<std::size_t>(i)];
        values[static_cast<std::size_t>(i)] = model::toNormalized(id, model::defaultPlainValue(id));
    }
    auto set = [&values](Vst::ParamID id, double plain) {
        values[static_cast<std::size_t>(model::stateIndexOf(id))] = model::toNormalized(id, plain);
    };
    for (const auto& [id, plain] : everyStageOn())
        set(id, plain);
    set(kWetMix, 85);
    set(kOSGlobal, 2);    // 2x
    set(kOSSat, 4);
    return stateBlob(values);
}

class HostLifecycle : public HostedPluginTest
{
protected:
    HostLifecycle() : HostedPluginTest(false) {}

    void SetUp() override
    {
        HostedPluginTest::SetUp();
        if (HasFatalFailure())
            return;
        in = vocalLikeSignal(static_cast<std::size_t>(kRate * 0.4), kRate);
    }

    // Setup, activation and the test signal through an instance.
    StereoSignal play(HostedPlugin& plugin)
    {
        EXPECT_EQ(plugin.setup(kRate, kBlock), kResultOk);
        EXPECT_EQ(plugin.activate(true), kResultOk);
        ProcessRunner runner(plugin, kBlock);
        const StereoSignal out = renderBlocks(runner, in, {kBlock});
        EXPECT_EQ(plugin.activate(false), kResultOk);
        return out;
    }

    StereoSignal in;
};

}   // namespace

// Initialising twice is refused without adding buses or parameters a second time;
// activating, deactivating and switching processing twice in a row are harmless; the
// instance then sounds like one that was led straight.
TEST_F(HostLifecycle, RepeatedAndRefusedTransitionsChangeNothing)
{
    auto straight = instance();
    auto plugin = instance();
    Vst::IComponent& component = *plugin->component();
    Vst::IEditController& controller = *plugin->controller();
    Vst::HostApplication& context = plugin->hostContext();

    EXPECT_NE(component.initialize(static_cast<Vst::IHostApplication*>(&context)), kResultOk);
    EXPECT_NE(controller.initialize(static_cast<Vst::IHostApplication*>(&context)), kResultOk);
    EXPECT_EQ(component.getBusCount(Vst::kAudio, Vst::kInput), 4);
    EXPECT_EQ(component.getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(component.getBusCount(Vst::kEvent, Vst::kInput), 1);
    EXPECT_EQ(controller.getParameterCount(), 914);

    ASSERT_EQ(plugin->setup(kRate, kBlock), kResultOk);
    ASSERT_EQ(plugin->setup(kRate, kBlock), kResultOk);
    component.setActive(true);
    component.setActive(true);
    plugin->processor()->setProcessing(true);
    plugin->processor()->setProcessing(true);
    ProcessRunner runner(*plugin, kBlock);
    renderBlocks(runner, in, {kBlock});
    plugin->processor()->setProcessing(false);
    plugin->processor()->setProcessing(false);
    component.setActive(false);
    component.setActive(false);

    EXPECT_TRUE(sameOutput(play(*plugin), play(*straight)));
}

// Terminated and initialised again (component and controller), an instance has its
// buses and parameters once, keeps its state and sounds like a fresh one with that state.
// Terminating twice is harmless; while terminated, bus arrangements are refused.
TEST_F(HostLifecycle, TerminatedAndInitialisedAgainIsWhole)
{
    const std::vector<char> project = busyProject();
    auto reference = instance();
    ASSERT_EQ(loadState(*reference->component(), project), kResultOk);
    const StereoSignal expected = play(*reference);

    auto plugin = instance();
    ASSERT_EQ(loadState(*plugin->component(), project), kResultOk);
    play(*plugin);
    Vst::IComponent& component = *plugin->component();
    Vst::IEditController& controller = *plugin->controller();
    auto* context = static_cast<Vst::IHostApplication*>(&plugin->hostContext());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(controller.terminate(), kResultOk);
        controller.terminate();
        EXPECT_EQ(component.terminate(), kResultOk);
        component.terminate();
        // A terminated instance has no buses to describe or arrange.
        EXPECT_EQ(component.getBusCount(Vst::kAudio, Vst::kInput), 0);
        Vst::SpeakerArrangement ins[] = {Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono};
        Vst::SpeakerArrangement outs[] = {Vst::SpeakerArr::kStereo};
        EXPECT_NE(plugin->processor()->setBusArrangements(ins, 2, outs, 1), kResultOk);
        ASSERT_EQ(component.initialize(context), kResultOk);
        ASSERT_EQ(controller.initialize(context), kResultOk);

        EXPECT_EQ(component.getBusCount(Vst::kAudio, Vst::kInput), 4);
        EXPECT_EQ(component.getBusCount(Vst::kAudio, Vst::kOutput), 1);
        EXPECT_EQ(component.getBusCount(Vst::kEvent, Vst::kInput), 1);
        EXPECT_EQ(controller.getParameterCount(), 914);
        EXPECT_EQ(savedState(component), project);
        EXPECT_TRUE(plugin->syncControllerState());
        EXPECT_DOUBLE_EQ(controller.getParamNormalized(kWetMix), model::toNormalized(kWetMix, 85));
        EXPECT_TRUE(sameOutput(play(*plugin), expected));
    }
}

// A host that hands over the project before initialising the instance: the component
// keeps it, saves it back unchanged and plays it once set up.
TEST_F(HostLifecycle, StateLoadedBeforeInitialisation)
{
    const std::vector<char> project = busyProject();
    auto reference = instance();
    ASSERT_EQ(loadState(*reference->component(), project), kResultOk);
    const StereoSignal expected = play(*reference);

    PClassInfo info{};
    ASSERT_EQ(module->factory()->getClassInfo(0, &info), kResultOk);
    Vst::IComponent* raw = nullptr;
    ASSERT_EQ(module->factory()->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&raw)),
              kResultOk);
    IPtr<Vst::IComponent> component = owned(raw);
    ASSERT_EQ(loadState(*component, project), kResultOk);
    EXPECT_EQ(savedState(*component), project);
    auto context = owned(new Vst::HostApplication());
    ASSERT_EQ(component->initialize(static_cast<Vst::IHostApplication*>(context.get())), kResultOk);
    EXPECT_EQ(savedState(*component), project);

    auto processor = U::cast<Vst::IAudioProcessor>(component);
    ASSERT_TRUE(processor);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    Vst::HostProcessData data;
    data.prepare(*component, 0, Vst::kSample32);
    StereoSignal out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    for (std::size_t pos = 0; pos < in.size(); pos += kBlock) {
        data.numSamples = kBlock;
        data.inputs[0].channelBuffers32[0] = const_cast<float*>(in.left.data() + pos);
        data.inputs[0].channelBuffers32[1] = const_cast<float*>(in.right.data() + pos);
        data.outputs[0].channelBuffers32[0] = out.left.data() + pos;
        data.outputs[0].channelBuffers32[1] = out.right.data() + pos;
        ASSERT_EQ(processor->process(data), kResultOk);
    }
    EXPECT_TRUE(sameOutput(out, expected));
    component->setActive(false);
    component->terminate();
}

// A host that terminates and releases an instance while it is still active and
// processing (a crash-recovery path, or a host closing a project in a hurry).
TEST_F(HostLifecycle, TerminatedWhileActive)
{
    for (int factor : {1, 8}) {
        auto plugin = instance();
        ASSERT_EQ(plugin->setup(kRate, kBlock), kResultOk);
        ASSERT_EQ(configureOversampling(*plugin, factor, factor), kResultOk);
        ASSERT_EQ(plugin->activate(true), kResultOk);
        ProcessRunner runner(*plugin, kBlock);
        setPlain(runner, everyStageOn());
        renderBlocks(runner, in, {kBlock});
        EXPECT_EQ(plugin->controller()->terminate(), kResultOk);
        EXPECT_EQ(plugin->component()->terminate(), kResultOk);
        plugin.reset();   // released without setActive(false)
    }
    // The module still makes working instances.
    auto plugin = instance();
    EXPECT_GT(peakOf(play(*plugin)), 0.05f);
}

// The same project loaded again, by the same instance after it has played or by
// another one, sounds exactly the same.
TEST_F(HostLifecycle, TheSameStateLoadedAgainSoundsTheSame)
{
    const std::vector<char> project = busyProject();
    auto plugin = instance();
    ASSERT_EQ(loadState(*plugin->component(), project), kResultOk);
    const StereoSignal first = play(*plugin);
    EXPECT_GT(peakOf(first), 0.05f);
    EXPECT_LT(peakOf(first), 16.0f);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(loadState(*plugin->component(), project), kResultOk);
        EXPECT_TRUE(sameOutput(play(*plugin), first)) << "round " << round;
    }
    auto other = instance();
    ASSERT_EQ(loadState(*other->component(), project), kResultOk);
    EXPECT_TRUE(sameOutput(play(*other), first));
}
