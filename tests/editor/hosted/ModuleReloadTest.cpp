// The built module unloaded and loaded again in one process, as in-process plug-in
// scanners, hosts that unload plug-ins nobody uses and rescanning hosts do: load, play,
// open and close the editor, ModuleExit and dlclose, and load again, several times; also
// while a second handle of the same module file is still loaded, and shut down and
// entered again without unloading. Each load's editor must draw its text exactly as the
// first did, and nothing of the module (its code, a thread, an X connection) may outlive
// its shutdown. A step that hangs fails the test at its deadline instead of blocking the
// run.
#include "host/EditorHost.h"
#include "host/LiveAudio.h"
#include "host/PluginHost.h"
#include "host/UiLayout.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace radiruzadir::vadorudeda::testhost;
using std::chrono::milliseconds;

namespace {

constexpr double kDesignWidth = 2320.0;

// Ends the process with a failure when a step has not finished by its deadline: a hang in
// the plug-in or a library it uses must fail the run, not block it.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds deadline) : deadline_(deadline)
    {
        thread_ = std::thread([this] { watch(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void step(std::string what)
    {
        {
            std::lock_guard lock(mutex_);
            step_ = std::move(what);
            due_ = std::chrono::steady_clock::now() + deadline_;
        }
        changed_.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (changed_.wait_until(lock, due_) == std::cv_status::timeout && !done_ &&
                std::chrono::steady_clock::now() >= due_) {
                std::fprintf(stderr, "FAILED: no progress for %lld s in step \"%s\"\n",
                             static_cast<long long>(deadline_.count()), step_.c_str());
                std::fflush(stderr);
                std::_Exit(EXIT_FAILURE);
            }
        }
    }

    const std::chrono::seconds deadline_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string step_ = "start";
    std::chrono::steady_clock::time_point due_ = std::chrono::steady_clock::now() + deadline_;
    bool done_ = false;
    std::thread thread_;
};

// Whether the process has the module file mapped (dlclose really unloaded it or not).
bool isMapped(const std::string& moduleFile)
{
    const std::string canonical = std::filesystem::canonical(moduleFile).string();
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= canonical.size() && line.compare(line.size() - canonical.size(), canonical.size(), canonical) == 0)
            return true;
    return false;
}

std::size_t entriesOf(const char* directory)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory))
        ++count;
    return count;
}

// The process's threads once those that have just finished are gone: a joined thread's
// entry under /proc can stay a moment after the join returns (the kernel reaps it after
// waking the joiner), longer on a loaded machine. Waits up to two seconds for the count
// to come back to what it was; a thread that is still running keeps it above.
std::size_t threadsAfterSettling(std::size_t expected)
{
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::size_t count = entriesOf("/proc/self/task");
    while (count != expected && std::chrono::steady_clock::now() < due) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = entriesOf("/proc/self/task");
    }
    return count;
}

class ModuleReloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(layout.empty()) << "cannot read " << UIDESC_PATH;
        const auto tabs = layout.find("view", "control-tag", "EditorPage");
        ASSERT_TRUE(tabs) << "no page selector in the layout";
        pageSelector = tabs->rect;
        moduleFile = moduleFileOf(defaultBundlePath());
        threadsBefore = entriesOf("/proc/self/task");
        descriptorsBefore = entriesOf("/proc/self/fd");
    }

    void TearDown() override
    {
        EXPECT_EQ(RunLoop::callsAfterDestruction(), 0) << "the plug-in called a destroyed run loop";
    }

    // After the module's last unload: its code is gone, and so is every thread, X
    // connection, file and socket it had.
    void expectNothingOfTheModuleLeft() const
    {
        EXPECT_FALSE(isMapped(moduleFile)) << "dlclose left the module loaded";
        EXPECT_EQ(threadsAfterSettling(threadsBefore), threadsBefore) << "a thread outlives the module";
        EXPECT_EQ(entriesOf("/proc/self/fd"), descriptorsBefore) << "a descriptor outlives the module";
    }

    std::unique_ptr<PluginModule> load()
    {
        std::string error;
        auto module = PluginModule::load(defaultBundlePath(), error);
        EXPECT_TRUE(module) << error;
        return module;
    }

    static std::unique_ptr<HostedPlugin> instance(PluginModule& module)
    {
        std::string error;
        auto plugin = HostedPlugin::create(module, error);
        EXPECT_TRUE(plugin) << error;
        return plugin;
    }

    struct Editor
    {
        IPtr<IPlugView> view;
        std::unique_ptr<EditorWindow> window;

        void close()
        {
            if (!window)
                return;
            const ClosedWindow closed = window->close();
            EXPECT_EQ(closed.timersLeft + closed.handlersLeft, 0u) << "left registered with the window's run loop";
            window.reset();
            view = nullptr;
        }
        ~Editor() { close(); }
    };

    static void open(HostedPlugin& plugin, Editor& editor, const EditorWindowOptions& options)
    {
        editor.view = owned(plugin.controller()->createView(Vst::ViewType::kEditor));
        ASSERT_TRUE(editor.view);
        std::string error;
        editor.window = EditorWindow::open(editor.view, error, options);
        ASSERT_TRUE(editor.window) << error;
    }

    // The page selector's pixels (its page names, drawn as text) once drawn and at rest:
    // more than a few colours, and two captures 60 ms apart agree. The other open window's
    // events run too, as on a host's one UI thread (the module's X connection serves both).
    std::vector<std::uint32_t> pageSelectorPixels(EditorWindow& window, EditorWindow* otherOpen) const
    {
        auto capture = [&] {
            std::vector<std::uint32_t> pixels, region;
            int width = 0, height = 0;
            if (!window.capture(pixels, width, height))
                return region;
            const double zoom = width / kDesignWidth;
            const int left = static_cast<int>(std::lround(pageSelector.left * zoom));
            const int top = static_cast<int>(std::lround(pageSelector.top * zoom));
            const int right = std::min(width, static_cast<int>(std::lround((pageSelector.left + pageSelector.width) * zoom)));
            const int bottom = std::min(height, static_cast<int>(std::lround((pageSelector.top + pageSelector.height) * zoom)));
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    region.push_back(pixels[static_cast<std::size_t>(y) * width + x]);
            return region;
        };
        auto drawn = [](std::vector<std::uint32_t> pixels) {
            std::sort(pixels.begin(), pixels.end());
            return std::unique(pixels.begin(), pixels.end()) - pixels.begin() > 8;
        };
        auto previous = capture();
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (otherOpen)
                EditorWindow::pumpTogether({&window, otherOpen}, milliseconds(60));
            else
                window.pump(milliseconds(60));
            auto current = capture();
            if (current == previous && drawn(current))
                return current;
            previous = std::move(current);
        }
        ADD_FAILURE() << "the page selector was not drawn, or did not come to rest (" << currentStep << ")";
        return {};
    }

    // Opens an editor on the instance and checks that it draws the page selector as the
    // first editor of the test did. With another editor open, it opens beside it.
    void openAndCheckDrawing(HostedPlugin& plugin, Editor& editor, Editor* otherOpen = nullptr)
    {
        EditorWindowOptions options;
        if (otherOpen) {   // the other corner of the 2560 x 1440 screen
            options.x = 2560 - 1609;
            options.y = 1440 - 763;
        }
        open(plugin, editor, options);
        if (!editor.window)
            return;
        const auto pixels = pageSelectorPixels(*editor.window, otherOpen ? otherOpen->window.get() : nullptr);
        if (reference.empty())
            reference = pixels;
        else
            EXPECT_TRUE(pixels == reference) << "the page selector draws differently from the first load ("
                                             << currentStep << ")";
    }

    // Plays a signal through the instance while its editor animates, then stops.
    static void playWhileOpen(HostedPlugin& plugin, Editor& editor)
    {
        LiveAudio audio(plugin);
        std::string error;
        ASSERT_TRUE(audio.start(LiveAudio::demoSignal(48000.0), error)) << error;
        audio.deliverOn(&editor.window->runLoop());
        const auto callbacks = editor.window->runLoop().timerCallbacks();
        EXPECT_TRUE(editor.window->pumpUntil(
            [&] { return audio.blocks() > 40 && editor.window->runLoop().timerCallbacks() > callbacks + 5; },
            milliseconds(20000)))
            << "no audio or no animation";
        audio.stop();
    }

    // Names the step in progress, for the watchdog and for failures.
    void step(std::string name)
    {
        watchdog.step(name);
        currentStep = std::move(name);
    }

    UiLayout layout{UIDESC_PATH};
    DesignRect pageSelector;
    std::string currentStep;
    std::string moduleFile;
    std::size_t threadsBefore = 0;
    std::size_t descriptorsBefore = 0;
    std::vector<std::uint32_t> reference;
    Watchdog watchdog{std::chrono::seconds(120)};
};

}   // namespace

TEST_F(ModuleReloadTest, UnloadedAndLoadedAgainItPlaysAndDrawsEveryTime)
{
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE("load " + std::to_string(cycle + 1));
        step("load " + std::to_string(cycle + 1));
        auto module = load();
        ASSERT_TRUE(module);
        ASSERT_TRUE(isMapped(moduleFile));
        // Every other time the host also gives the module a run loop of its own, which then
        // serves what belongs to no window (the X connection after the editor closed).
        IPtr<RunLoop> contextRunLoop;
        if (cycle % 2 == 1) {
            contextRunLoop = RunLoop::create();
            FUnknownPtr<IPluginFactory3> factory(module->factory());
            ASSERT_TRUE(factory);
            factory->setHostContext(contextRunLoop);
        }
        {
            auto plugin = instance(*module);
            ASSERT_TRUE(plugin);
            Editor editor;
            openAndCheckDrawing(*plugin, editor);
            ASSERT_TRUE(editor.window);
            if (cycle % 2 == 1)
                playWhileOpen(*plugin, editor);
            editor.close();
            // A host keeps the instance and opens its editor again.
            Editor again;
            openAndCheckDrawing(*plugin, again);
        }
        module.reset();
        expectNothingOfTheModuleLeft();
        if (contextRunLoop) {
            EXPECT_EQ(contextRunLoop->timerCount() + contextRunLoop->handlerCount(), 0u)
                << "left registered with the host context's run loop";
            EXPECT_EQ(contextRunLoop->referencesBeyond(1), 0) << "the host context's run loop is still referenced";
        }
    }
}

TEST_F(ModuleReloadTest, SecondHandleOfTheSameFileKeepsWorkingWhenTheFirstGoes)
{
    step("first handle");
    auto first = load();
    ASSERT_TRUE(first);
    auto firstPlugin = instance(*first);
    ASSERT_TRUE(firstPlugin);
    Editor firstEditor;
    openAndCheckDrawing(*firstPlugin, firstEditor);
    ASSERT_TRUE(firstEditor.window);

    // A second dlopen of the same file while the first editor is open: one module, entered twice.
    step("second handle");
    auto second = load();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->factory(), first->factory());
    auto secondPlugin = instance(*second);
    ASSERT_TRUE(secondPlugin);
    Editor secondEditor;
    openAndCheckDrawing(*secondPlugin, secondEditor, &firstEditor);
    ASSERT_TRUE(secondEditor.window);

    // The first handle goes, its editor closed first: the second one's editor and
    // processing carry on.
    step("first handle unloaded");
    firstEditor.close();
    firstPlugin.reset();
    first.reset();
    EXPECT_TRUE(isMapped(moduleFile));
    playWhileOpen(*secondPlugin, secondEditor);
    secondEditor.close();
    {
        Editor again;
        openAndCheckDrawing(*secondPlugin, again);
    }
    step("second handle unloaded");
    secondPlugin.reset();
    second.reset();
    expectNothingOfTheModuleLeft();

    // And a fresh load after both.
    step("loaded again");
    auto third = load();
    ASSERT_TRUE(third);
    auto thirdPlugin = instance(*third);
    ASSERT_TRUE(thirdPlugin);
    Editor thirdEditor;
    openAndCheckDrawing(*thirdPlugin, thirdEditor);
}

TEST_F(ModuleReloadTest, ShutDownAndEnteredAgainWithoutUnloading)
{
    // A host that calls ModuleExit and later ModuleEntry again on the library it keeps
    // loaded; entries and exits pair up like references.
    auto module = load();
    ASSERT_TRUE(module);
    void* handle = dlopen(module->path().c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_TRUE(handle);
    dlclose(handle);   // the host's own handle keeps the library loaded
    const auto entry = reinterpret_cast<PluginModule::EntryFn>(module->symbol("ModuleEntry"));
    const auto exit = reinterpret_cast<PluginModule::ExitFn>(module->symbol("ModuleExit"));
    ASSERT_TRUE(entry && exit);

    auto useOnce = [&](bool play) {
        auto plugin = instance(*module);
        ASSERT_TRUE(plugin);
        Editor editor;
        openAndCheckDrawing(*plugin, editor);
        ASSERT_TRUE(editor.window);
        if (play)
            playWhileOpen(*plugin, editor);
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        step("round " + std::to_string(round + 1));
        useOnce(round == 1);
        if (round == 1) {
            // Entered twice: the first exit leaves the module running.
            ASSERT_TRUE(entry(handle));
            EXPECT_TRUE(exit());
            useOnce(false);
        }
        EXPECT_TRUE(exit());
        // Shut down while still loaded: no thread, X connection or other descriptor of it remains.
        EXPECT_TRUE(isMapped(moduleFile));
        EXPECT_EQ(threadsAfterSettling(threadsBefore), threadsBefore) << "a thread outlives ModuleExit";
        EXPECT_EQ(entriesOf("/proc/self/fd"), descriptorsBefore) << "a descriptor outlives ModuleExit";
        ASSERT_TRUE(entry(handle));
    }
    // The host's own exit and unload follow.
}
