/*
 * Lets the editor tests run the plug-in in-process. A global test environment enters the module
 * once for the whole run, points VSTGUI at the bundle's resources and attaches it to the test
 * host's run loop, then exits the module after the last test. FakeWindowServices answers
 * window-system queries from fields a test sets, and records moves, redraws, hook installs,
 * pointer warps and show or hide calls. TestController holds an initialised controller with a
 * recording handler. openEditor opens that controller's editor in a test host window, and
 * ViewInEditorTest builds on both.
 */
#include "EditorTestSupport.h"

#include "public.sdk/source/vst/vstgui_linux_runloop_support.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/platformfactory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

extern "C" bool ModuleEntry(void*);
extern "C" bool ModuleExit();

using namespace Steinberg;

namespace radiruzadir::vadorudeda::editortest {
namespace {

// Starts the plug-in's module in this process as a host would, points VSTGUI at the
// built bundle's resources and gives it the test host's run loop.
class EditorEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // dlopen(nullptr) returns a handle to the test executable itself, and that handle is given
        // as the module handle.
        ASSERT_TRUE(ModuleEntry(dlopen(nullptr, RTLD_NOW)));
        const auto* linuxFactory = VSTGUI::getPlatformFactory().asLinuxFactory();
        ASSERT_NE(linuxFactory, nullptr);
        linuxFactory->setResourcePath(std::string(DOVIDAR_BUNDLE_PATH) + "/Contents/Resources/");
        // Each ASSERT returns from SetUp on failure, so the later setup steps are skipped.
        ASSERT_TRUE(Linux::setupVSTGUIRunloop(testhost::RunLoop::processRunLoop()));
    }
    void TearDown() override { ModuleExit(); }
};

// This registers the environment during static initialisation, before any test runs, and gtest
// takes ownership of it.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new EditorEnvironment());

}   // namespace

// ---------------------------------------------------------------------------------
bool FakeWindowServices::monitorWorkArea(NativeWindow, ScreenRect& area)
{
    // The window argument is ignored: every window shares the one workArea, and with it unset
    // every query fails.
    if (!workArea)
        return false;
    area = *workArea;
    return true;
}

bool FakeWindowServices::defaultWorkArea(ScreenRect& area)
{
    // pointerWorkArea takes precedence; otherwise this falls back to workArea, so with both unset
    // it returns false.
    if (pointerWorkArea) {
        area = *pointerWorkArea;
        return true;
    }
    return monitorWorkArea(0, area);
}

bool FakeWindowServices::windowRect(NativeWindow window, ScreenRect& rect)
{
    auto it = windows.find(window);
    // Unregistered windows and windows marked not live both fail here.
    if (it == windows.end() || !it->second.live)
        return false;
    rect = it->second.rect;
    return true;
}

bool FakeWindowServices::clientRect(NativeWindow window, ScreenRect& rect)
{
    auto it = windows.find(window);
    if (it == windows.end() || !it->second.live)
        return false;
    rect = it->second.client;
    return true;
}

NativeWindow FakeWindowServices::topLevelWindow(NativeWindow window)
{
    // With topLevel left at 0, each window is its own top level.
    return topLevel ? topLevel : window;
}

NativeWindow FakeWindowServices::rootOwner(NativeWindow window)
{
    NativeWindow current = window;
    // Owner links are followed for at most 8 steps, so a cycle still ends. For example, A owned by
    // B, with B having no owner, returns B.
    for (int i = 0; i < 8; ++i) {
        auto it = windows.find(current);
        if (it == windows.end() || it->second.owner == 0)
            return current;
        current = it->second.owner;
    }
    return current;
}

bool FakeWindowServices::isLiveWindow(NativeWindow window)
{
    auto it = windows.find(window);
    // Handle 0 is never live. Unregistered handles count as live, so a test only registers windows
    // it wants measured or dead.
    return window != 0 && (it == windows.end() || it->second.live);
}

bool FakeWindowServices::moveWindow(NativeWindow window, std::int32_t x, std::int32_t y)
{
    // Every call is recorded and reports success, even for unknown windows. A known window keeps
    // its size: 100x50 at (10,10) moved to (30,40) becomes (30,40)-(130,90).
    moves.emplace_back(window, x, y);
    auto it = windows.find(window);
    if (it != windows.end()) {
        ScreenRect& r = it->second.rect;
        r = {x, y, x + r.width(), y + r.height()};
    }
    return true;
}

void FakeWindowServices::redrawWindow(NativeWindow)
{
    // onRedraw lets a test act at the moment a redraw is asked for.
    ++redraws;
    if (onRedraw)
        onRedraw();
}

bool FakeWindowServices::installHostFrameHook(NativeWindow window, HostFrameHook* hook)
{
    if (!hookAvailable)
        return false;
    hooks.emplace_back(window, hook);
    return true;
}

void FakeWindowServices::removeHostFrameHook(NativeWindow window, HostFrameHook* hook)
{
    // Removes every matching pair, and does nothing when none is present.
    std::erase(hooks, std::make_pair(window, hook));
}

bool FakeWindowServices::cursorPosition(ScreenPoint& position)
{
    if (!cursorAvailable)
        return false;
    position = cursor;
    return true;
}

bool FakeWindowServices::setCursorPosition(ScreenPoint position)
{
    // The warp is recorded even when warpsMove is false and the pointer stays where it is.
    warps.push_back(position);
    if (warpsMove)
        cursor = position;
    return true;
}

int FakeWindowServices::showCursor(bool show)
{
    // Returns the running count: hiding twice then showing once returns -1.
    cursorCounter += show ? 1 : -1;
    return cursorCounter;
}

// ---------------------------------------------------------------------------------
TestController::TestController()
{
    host_ = owned(new Vst::HostApplication());
    handler_ = owned(new testhost::ComponentHandler());
    controller_ = new vst3::Controller();
    EXPECT_EQ(controller_->initialize(static_cast<Vst::IHostApplication*>(host_.get())), kResultOk);
    controller_->setComponentHandler(handler_);
}

TestController::~TestController()
{
    // The handler is detached before terminate, then release drops the reference that new gave
    // controller_.
    controller_->setComponentHandler(nullptr);
    controller_->terminate();
    controller_->release();
}

// ---------------------------------------------------------------------------------
IMPLEMENT_FUNKNOWN_METHODS(RecordingPeer, Vst::IConnectionPoint, Vst::IConnectionPoint::iid)

RecordingPeer::RecordingPeer()
{
    FUNKNOWN_CTOR
}

tresult PLUGIN_API RecordingPeer::notify(Vst::IMessage* message)
{
    // Messages without an ID are not recorded, but still get kResultOk.
    if (message && message->getMessageID())
        received.emplace_back(message->getMessageID());
    return kResultOk;
}

// ---------------------------------------------------------------------------------
OpenEditor::~OpenEditor()
{
    // The window is closed while the view it shows is still held.
    window.reset();
    view = nullptr;
}

std::unique_ptr<OpenEditor> openEditor(vst3::Controller* controller, const testhost::EditorWindowOptions& options)
{
    auto open = std::make_unique<OpenEditor>();
    open->view = owned(controller->createView(Vst::ViewType::kEditor));
    // A view of another type returns nullptr without a test failure, leaving the check to the
    // caller.
    open->editor = dynamic_cast<vst3::HostResizeEditor*>(open->view.get());
    if (!open->editor)
        return nullptr;
    std::string error;
    open->window = testhost::EditorWindow::open(open->view, error, options);
    if (!open->window) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return open;
}

// ---------------------------------------------------------------------------------
void ViewInEditorTest::SetUp()
{
    editor = openEditor(controller.get());
    ASSERT_TRUE(editor);
    // Takes the frame's first child as the root and adds a 640x400 container at its top left.
    auto* root = editor->frame()->getView(0)->asViewContainer();
    ASSERT_NE(root, nullptr);
    container = new VSTGUI::CViewContainer(VSTGUI::CRect(0, 0, 640, 400));
    root->addView(container);
}

}   // namespace radiruzadir::vadorudeda::editortest
