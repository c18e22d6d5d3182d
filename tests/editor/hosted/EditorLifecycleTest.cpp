// The built bundle's editor through the lives real hosts give it: every window with a run
// loop of its own that the host destroys once the view is removed (keeping raw pointers
// to what was registered), many open/close cycles, several instances of the module open
// at once and closed in any order, state and parameters set on another thread while the
// editor animates, and hosts that attach to an unmapped window, remove the view at once
// or resize it while it opens.
#include "HostedEditor.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <unistd.h>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda;
using radiruzadir::vadorudeda::vst3::kStateParamIds;
using namespace radiruzadir::vadorudeda::testhost;
using std::chrono::milliseconds;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

struct Editor
{
    IPtr<IPlugView> view;
    std::unique_ptr<EditorWindow> window;
};

std::size_t openFileDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

class EditorLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        module = PluginModule::load(defaultBundlePath(), error);
        ASSERT_TRUE(module) << error;
        ASSERT_FALSE(layout.empty()) << "cannot read " << UIDESC_PATH;
    }

    void TearDown() override { EXPECT_EQ(RunLoop::callsAfterDestruction(), 0) << "the plug-in called a destroyed run loop"; }

    std::unique_ptr<HostedPlugin> newInstance()
    {
        std::string error;
        auto plugin = HostedPlugin::create(*module, error);
        EXPECT_TRUE(plugin) << error;
        return plugin;
    }

    static Editor open(HostedPlugin& plugin, const EditorWindowOptions& options = {})
    {
        Editor editor;
        editor.view = owned(plugin.controller()->createView(Vst::ViewType::kEditor));
        EXPECT_TRUE(editor.view);
        if (!editor.view)
            return editor;
        std::string error;
        editor.window = EditorWindow::open(editor.view, error, options);
        EXPECT_TRUE(editor.window) << error;
        return editor;
    }

    // Closes the editor as a host does and lets go of the view: nothing of the plug-in may
    // stay with the window's run loop or plug frame, and the view goes away with the
    // host's last reference.
    static void closeCleanly(Editor& editor)
    {
        const ClosedWindow closed = editor.window->close();
        EXPECT_EQ(closed.timersLeft, 0u) << "timers left registered with the window's run loop";
        EXPECT_EQ(closed.handlersLeft, 0u) << "event handlers left registered with the window's run loop";
        EXPECT_EQ(closed.runLoopReferences, 0) << "the plug-in keeps the window's run loop after removed()";
        EXPECT_EQ(closed.plugFrameReferences, 0) << "the plug-in keeps the plug frame";
        EXPECT_EQ(editor.view.take()->release(), 0u) << "the view outlives the host's last reference";
        editor.window.reset();
    }

    // Clicks the "Wet Mix" knob of an editor's window; true when the click reached the
    // instance's host as a complete edit.
    bool clickWetMix(Editor& editor, HostedPlugin& plugin) const
    {
        const auto knob = layout.find("view", "control-tag", "WetMix_0", "BT8Knob");
        if (!knob)
            return false;
        int width = 0, height = 0;
        editor.window->size(width, height);
        const double zoom = width / kDesignWidth;
        auto& edits = plugin.handler().edits;
        edits.clear();
        editor.window->moveMouse(static_cast<int>(std::lround(knob->rect.centreX() * zoom)),
                                 static_cast<int>(std::lround(knob->rect.centreY() * zoom)));
        editor.window->pump(milliseconds(30));
        editor.window->mouseButton(1, true);
        editor.window->pump(milliseconds(30));
        editor.window->mouseButton(1, false);
        return editor.window->pumpUntil(
            [&] { return !edits.empty() && edits.back().kind == ComponentHandler::Edit::End; }, std::chrono::seconds(20));
    }

    UiLayout layout{UIDESC_PATH};
    std::unique_ptr<PluginModule> module;
};

}   // namespace

TEST_F(EditorLifecycleTest, TwentyOpenCloseCyclesWithFreshFramesLeaveNothingBehind)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    std::size_t descriptorsAfterFirstCycle = 0;
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        Editor editor = open(*plugin);
        ASSERT_TRUE(editor.window);
        ASSERT_TRUE(editor.window->pluginWindowViewable());
        // It animates on the window's own run loop.
        const auto callbacks = editor.window->runLoop().timerCallbacks();
        EXPECT_TRUE(editor.window->pumpUntil(
            [&] { return editor.window->runLoop().timerCallbacks() > callbacks + 3; }, std::chrono::seconds(20)));
        if (cycle == 19) {
            EXPECT_TRUE(clickWetMix(editor, *plugin)) << "the last window does not answer the mouse";
        }
        closeCleanly(editor);
        // No X connection, file or socket stays open from one cycle to the next.
        if (cycle == 0)
            descriptorsAfterFirstCycle = openFileDescriptors();
        else
            EXPECT_EQ(openFileDescriptors(), descriptorsAfterFirstCycle);
    }
}

// Hosts log what a plug-in prints on standard error: opening and closing the editor,
// twice (the second opening reads the description again), prints nothing there (the UI
// description reader printed a JSON parsing error for the XML description each time).
TEST_F(EditorLifecycleTest, OpeningPrintsNothingOnStandardError)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    std::FILE* captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    std::fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    ASSERT_GE(savedStderr, 0);
    dup2(fileno(captured), STDERR_FILENO);
    for (int opening = 0; opening < 2; ++opening) {
        Editor editor = open(*plugin);
        if (editor.window) {
            editor.window->pump(milliseconds(200));
            closeCleanly(editor);
        }
    }
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    std::string printed;
    std::rewind(captured);
    for (int c; (c = std::fgetc(captured)) != EOF;)
        printed += static_cast<char>(c);
    std::fclose(captured);
    EXPECT_EQ(printed, "");
}

TEST_F(EditorLifecycleTest, TwoInstancesOpenAtOnceClosedInEitherOrder)
{
    // As some hosts do, the module is also given a run loop through the host context.
    IPtr<RunLoop> contextRunLoop = RunLoop::create();
    FUnknownPtr<IPluginFactory3> factory(module->factory());
    ASSERT_TRUE(factory);
    factory->setHostContext(contextRunLoop);

    for (const bool firstOpenedClosesFirst : {true, false}) {
        SCOPED_TRACE(firstOpenedClosesFirst ? "the first opened closes first" : "the last opened closes first");
        auto firstPlugin = newInstance();
        auto secondPlugin = newInstance();
        ASSERT_TRUE(firstPlugin && secondPlugin);
        // Each at a third of the 2560 x 1440 screen (1609 x 763), the second one on top.
        EditorWindowOptions left, right;
        right.x = 2560 - 1609;
        right.y = 1440 - 763;
        Editor first = open(*firstPlugin, left);
        Editor second = open(*secondPlugin, right);
        ASSERT_TRUE(first.window && second.window);
        EditorWindow::pumpTogether({first.window.get(), second.window.get()}, milliseconds(200));
        // Each window's timers run on its own run loop.
        EXPECT_GT(first.window->runLoop().timerCount(), 0u);
        EXPECT_GT(second.window->runLoop().timerCount(), 0u);
        EXPECT_EQ(contextRunLoop->timerCount() + contextRunLoop->handlerCount(), 0u);

        Editor& leaving = firstOpenedClosesFirst ? first : second;
        Editor& staying = firstOpenedClosesFirst ? second : first;
        HostedPlugin& stayingPlugin = firstOpenedClosesFirst ? *secondPlugin : *firstPlugin;
        closeCleanly(leaving);

        // The survivor goes on animating and answering the user, on its run loop alone.
        const auto callbacks = staying.window->runLoop().timerCallbacks();
        EXPECT_TRUE(staying.window->pumpUntil(
            [&] { return staying.window->runLoop().timerCallbacks() > callbacks + 5; }, std::chrono::seconds(20)));
        EXPECT_TRUE(clickWetMix(staying, stayingPlugin));
        closeCleanly(staying);
    }
}

TEST_F(EditorLifecycleTest, StateAndParametersFromAnotherThreadWhileTheEditorAnimates)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    Editor editor = open(*plugin);
    ASSERT_TRUE(editor.window);

    // The "Wet Mix" knob's pixels, and the knob as the editor draws it at 0 and at 1 when
    // the value changes on the editor's own thread (where it is told at once).
    const auto knob = layout.find("view", "control-tag", "WetMix_0", "BT8Knob");
    ASSERT_TRUE(knob);
    int knobWidth = 0;
    auto knobPixels = [&] {
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(editor.window->capture(pixels, width, height));
        const double zoom = width / kDesignWidth;
        const int left = static_cast<int>(knob->rect.left * zoom);
        const int right = static_cast<int>((knob->rect.left + knob->rect.width) * zoom);
        knobWidth = right - left;
        std::vector<std::uint32_t> region;
        for (int y = static_cast<int>(knob->rect.top * zoom); y < static_cast<int>((knob->rect.top + knob->rect.height) * zoom); ++y)
            for (int x = left; x < right; ++x)
                region.push_back(pixels[static_cast<std::size_t>(y) * width + x]);
        return region;
    };
    auto shows = [&](const std::vector<std::uint32_t>& drawn) { return compare(knobPixels(), drawn, knobWidth).count == 0; };
    auto drawnAt = [&](double value) {
        const auto before = knobPixels();
        plugin->controller()->setParamNormalized(kWetMix, value);
        EXPECT_TRUE(editor.window->pumpUntil([&] { return !shows(before); }, std::chrono::seconds(20)))
            << "the knob did not follow " << value << " set on the editor's thread";
        editor.window->pumpTimerCycles(2);   // whatever else was pending is drawn too
        return knobPixels();
    };
    const auto atZero = drawnAt(0.0);
    const auto atOne = drawnAt(1.0);
    ASSERT_GT(compare(atZero, atOne, knobWidth).count, 0);

    // Two project states that differ in "Wet Mix" (0 and 1).
    MemoryStream saved;
    ASSERT_EQ(plugin->component()->getState(&saved), kResultOk);
    const auto index = std::find(kStateParamIds.begin(), kStateParamIds.end(), kWetMix) - kStateParamIds.begin();
    const std::size_t offset = 4 + 8 * static_cast<std::size_t>(index);
    ASSERT_GE(saved.bytes.size(), offset + 8);
    auto stateWith = [&](double wetMix) {
        std::vector<char> bytes = saved.bytes;
        std::memcpy(bytes.data() + offset, &wetMix, sizeof wetMix);
        return bytes;
    };
    const std::vector<char> dry = stateWith(0.0), wet = stateWith(1.0);

    // The host saves and loads on a worker thread while its UI thread runs the editor.
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    auto load = [&](const std::vector<char>& bytes) {
        IPtr<MemoryStream> forComponent = owned(new MemoryStream(bytes));
        IPtr<MemoryStream> forController = owned(new MemoryStream(bytes));
        plugin->component()->setState(forComponent);
        plugin->controller()->setComponentState(forController);
    };
    std::thread worker([&] {
        while (!stop) {
            IPtr<MemoryStream> out = owned(new MemoryStream());
            plugin->component()->getState(out);
            load(rounds % 2 ? wet : dry);
            plugin->controller()->setParamNormalized(kWetMix, (rounds % 7) / 6.0);
            ++rounds;
        }
    });
    editor.window->pump(milliseconds(1000));
    stop = true;
    worker.join();
    EXPECT_GT(rounds.load(), 5);
    EXPECT_EQ(editor.window->runLoop().foreignThreadCalls(), 0) << "the plug-in used the run loop off its thread";

    // The editor follows states loaded on another thread: the knob comes to show each
    // value. (Changes made off the editor's thread reach the knob with the editor's next
    // idle tick, so the dry state shows once the last of the worker's values has.)
    std::thread([&] { load(dry); }).join();
    EXPECT_TRUE(editor.window->pumpUntil([&] { return shows(atZero); }, std::chrono::seconds(20)))
        << "the knob did not follow the dry state loaded on another thread";
    std::thread([&] { load(wet); }).join();
    EXPECT_DOUBLE_EQ(plugin->controller()->getParamNormalized(kWetMix), 1.0);
    EXPECT_TRUE(editor.window->pumpUntil([&] { return shows(atOne); }, std::chrono::seconds(20)))
        << "the knob did not follow the wet state loaded on another thread";
    EXPECT_EQ(editor.window->runLoop().foreignThreadCalls(), 0);
    closeCleanly(editor);
}

TEST_F(EditorLifecycleTest, HostsThatAttachUnmappedRemoveAtOnceOrResizeWhileOpening)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    {
        SCOPED_TRACE("attached to a window that is not mapped yet");
        EditorWindowOptions options;
        options.mapBeforeAttach = false;
        options.waitUntilShown = false;
        Editor editor = open(*plugin, options);
        ASSERT_TRUE(editor.window);
        editor.window->pump(milliseconds(100));
        editor.window->mapWindow();
        EXPECT_TRUE(editor.window->pumpUntil([&] { return editor.window->pluginWindowViewable(); }, std::chrono::seconds(20)));
        int x = 0, y = 0, width = 0, height = 0, hostWidth = 0, hostHeight = 0;
        ASSERT_TRUE(editor.window->pluginWindowGeometry(x, y, width, height));
        editor.window->size(hostWidth, hostHeight);
        EXPECT_EQ(width, hostWidth);
        EXPECT_EQ(height, hostHeight);
        EXPECT_TRUE(clickWetMix(editor, *plugin));
        closeCleanly(editor);
    }
    {
        SCOPED_TRACE("told it is embedded while it works on a timer");
        EditorWindowOptions options;
        options.waitUntilShown = false;
        options.embedNotifyInFirstTimer = true;
        Editor editor = open(*plugin, options);
        ASSERT_TRUE(editor.window);
        EXPECT_TRUE(editor.window->pumpUntil([&] { return editor.window->pluginWindowViewable(); }, std::chrono::seconds(20)))
            << "the plug-in's window never showed";
        closeCleanly(editor);
    }
    {
        SCOPED_TRACE("removed right after attached");
        EditorWindowOptions options;
        options.waitUntilShown = false;
        Editor editor = open(*plugin, options);
        ASSERT_TRUE(editor.window);
        closeCleanly(editor);
    }
    {
        SCOPED_TRACE("resized before attached and again before the first event");
        Editor editor;
        editor.view = owned(plugin->controller()->createView(Vst::ViewType::kEditor));
        ASSERT_TRUE(editor.view);
        ViewRect early(0, 0, 1392, 660);
        EXPECT_EQ(editor.view->onSize(&early), kResultOk);
        std::string error;
        EditorWindowOptions options;
        options.waitUntilShown = false;
        editor.window = EditorWindow::open(editor.view, error, options);
        ASSERT_TRUE(editor.window) << error;
        ViewRect applied;
        EXPECT_EQ(editor.window->userResize(1300, 616, applied), kResultOk);
        EXPECT_TRUE(editor.window->pumpUntil([&] { return editor.window->pluginWindowViewable(); }, std::chrono::seconds(20)));
        editor.window->pumpTimerCycles(2);   // past the refit timer
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(editor.window->pluginWindowGeometry(x, y, width, height));
        EXPECT_EQ(width, 1300);
        EXPECT_EQ(height, 616);
        closeCleanly(editor);
    }
}

// A preset chosen in the plug-in's window while the host runs it, with other oversampling
// factors: the host is asked to restart, as after an edit of the factors, but only once the
// load has returned (a host may hold the lock its restart waits for around the load), and
// after the restart the processor runs and reports the preset's factors. A project opening
// with no editor, or a preset with the same factors, asks for nothing.
TEST_F(EditorLifecycleTest, PresetWithOtherOversamplingAsksForARestartOnceLoaded)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->setup(48000.0, 512), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    ASSERT_EQ(plugin->processor()->getLatencySamples(), 0u);

    MemoryStream saved;
    ASSERT_EQ(plugin->component()->getState(&saved), kResultOk);
    const auto index = std::find(kStateParamIds.begin(), kStateParamIds.end(), kOSGlobal) - kStateParamIds.begin();
    const std::size_t offset = 4 + 8 * static_cast<std::size_t>(index);
    ASSERT_GE(saved.bytes.size(), offset + 8);
    auto stateAt = [&](double osGlobal, double wetMix) {
        std::vector<char> bytes = saved.bytes;
        std::memcpy(bytes.data() + offset, &osGlobal, sizeof osGlobal);
        const auto wetIndex = std::find(kStateParamIds.begin(), kStateParamIds.end(), kWetMix) - kStateParamIds.begin();
        std::memcpy(bytes.data() + 4 + 8 * static_cast<std::size_t>(wetIndex), &wetMix, sizeof wetMix);
        return bytes;
    };
    auto& restarts = plugin->handler().restarts;
    auto load = [&](const std::vector<char>& bytes) {
        IPtr<MemoryStream> forComponent = owned(new MemoryStream(bytes));
        IPtr<MemoryStream> forController = owned(new MemoryStream(bytes));
        EXPECT_EQ(plugin->component()->setState(forComponent), kResultOk);
        EXPECT_EQ(plugin->controller()->setComponentState(forController), kResultOk);
        EXPECT_TRUE(restarts.empty()) << "a restart asked for from inside the state load";
    };

    // With no editor open the factors wait for the next activation, as they always did.
    load(stateAt(1.0 / 3.0, 0.5));   // 2x
    Editor editor = open(*plugin);
    ASSERT_TRUE(editor.window);
    editor.window->pumpTimerCycles(3);
    EXPECT_TRUE(restarts.empty()) << "a state loaded before the editor opened asked for a restart";

    // A preset with the same factors asks for nothing.
    load(stateAt(1.0 / 3.0, 0.25));
    editor.window->pumpTimerCycles(3);
    EXPECT_TRUE(restarts.empty());

    // One with other factors asks once, and the host's restart brings them in.
    load(stateAt(2.0 / 3.0, 0.25));   // 4x
    EXPECT_TRUE(editor.window->pumpUntil([&] { return !restarts.empty(); }, std::chrono::seconds(20)));
    editor.window->pumpTimerCycles(3);
    EXPECT_EQ(restarts, std::vector<int32>{Vst::kLatencyChanged});
    ASSERT_EQ(plugin->activate(false), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    EXPECT_EQ(plugin->processor()->getLatencySamples(), 128u);

    closeCleanly(editor);
    ASSERT_EQ(plugin->activate(false), kResultOk);
}
