// What the in-process editor tests share: fake window services (a screen, host windows,
// a border-drag hook and a pointer, all under the test's control), the plug-in's
// controller created in this process with a recording host, and its editor opened in a
// real X window of the test host.
#pragma once

#include "controller/Controller.h"
#include "editor/HostResizeEditor.h"
#include "editor/WindowServices.h"
#include "host/EditorHost.h"
#include "host/PluginHost.h"

#include "pluginterfaces/vst/ivstmessage.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/coffscreencontext.h"
#include "vstgui/lib/cviewcontainer.h"
#include "vstgui/lib/cvstguitimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace radiruzadir::vadorudeda::editortest {

using vst3::HostFrameHook;
using vst3::NativeWindow;
using vst3::ScreenPoint;
using vst3::ScreenRect;

class FakeWindowServices : public vst3::WindowServices
{
public:
    struct Window
    {
        ScreenRect rect;     // outer rect on the screen
        ScreenRect client;   // client area, origin 0, 0
        NativeWindow owner = 0;
        bool live = true;
    };

    // No work area: the window system gives no monitor information.
    std::optional<ScreenRect> workArea;
    // The work area of the monitor under the pointer, where it is another one than the
    // host window's (workArea when not set).
    std::optional<ScreenRect> pointerWorkArea;
    // Host windows by handle; the editor's parent belongs to `topLevel` when set.
    std::map<NativeWindow, Window> windows;
    NativeWindow topLevel = 0;
    bool hookAvailable = false;
    std::vector<std::pair<NativeWindow, HostFrameHook*>> hooks;
    bool cursorAvailable = true;
    // Whether putting the pointer somewhere moves it (a window system may refuse).
    bool warpsMove = true;
    ScreenPoint cursor;
    int cursorCounter = 0;
    std::vector<ScreenPoint> warps;
    std::vector<std::tuple<NativeWindow, int, int>> moves;
    int redraws = 0;
    std::function<void()> onRedraw;

    bool monitorWorkArea(NativeWindow, ScreenRect& area) override;
    bool defaultWorkArea(ScreenRect& area) override;
    bool windowRect(NativeWindow window, ScreenRect& rect) override;
    bool clientRect(NativeWindow window, ScreenRect& rect) override;
    NativeWindow topLevelWindow(NativeWindow window) override;
    NativeWindow rootOwner(NativeWindow window) override;
    bool isLiveWindow(NativeWindow window) override;
    bool moveWindow(NativeWindow window, std::int32_t x, std::int32_t y) override;
    void redrawWindow(NativeWindow window) override;
    bool installHostFrameHook(NativeWindow window, HostFrameHook* hook) override;
    void removeHostFrameHook(NativeWindow window, HostFrameHook* hook) override;
    bool cursorPosition(ScreenPoint& position) override;
    bool setCursorPosition(ScreenPoint position) override;
    int showCursor(bool show) override;
};

// Installs window services for the lifetime of the guard.
class ScopedWindowServices
{
public:
    explicit ScopedWindowServices(vst3::WindowServices& services) { vst3::setWindowServices(&services); }
    ~ScopedWindowServices() { vst3::setWindowServices(nullptr); }
};

// The plug-in's controller in this process, initialised, with a host that records the
// edit gestures.
class TestController
{
public:
    TestController();
    ~TestController();
    vst3::Controller* operator->() const { return controller_; }
    vst3::Controller* get() const { return controller_; }
    testhost::ComponentHandler& handler() const { return *handler_; }
    Steinberg::Vst::HostApplication& host() const { return *host_; }

private:
    vst3::Controller* controller_ = nullptr;
    Steinberg::IPtr<Steinberg::Vst::HostApplication> host_;
    Steinberg::IPtr<testhost::ComponentHandler> handler_;
};

// The processor's end of the connection: records the messages it receives.
class RecordingPeer : public Steinberg::Vst::IConnectionPoint
{
public:
    Steinberg::tresult PLUGIN_API connect(IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect(IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    std::vector<std::string> received;
    DECLARE_FUNKNOWN_METHODS
    RecordingPeer();
    virtual ~RecordingPeer() = default;
};

// The controller's editor, open in an X window of the test host.
struct OpenEditor
{
    Steinberg::IPtr<Steinberg::IPlugView> view;
    vst3::HostResizeEditor* editor = nullptr;
    std::unique_ptr<testhost::EditorWindow> window;

    VSTGUI::CFrame* frame() const { return editor ? editor->getFrame() : nullptr; }
    ~OpenEditor();
};
std::unique_ptr<OpenEditor> openEditor(vst3::Controller* controller,
                                       const testhost::EditorWindowOptions& options = {});

// The plug-in's controller in this process with its editor open, and an empty container
// at the top left of the editor's root for the views under test (which it owns): they
// show, and their timers run, as in the editor.
class ViewInEditorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    // One refresh tick of a view, as its timer gives it.
    static void tick(VSTGUI::CView* view) { view->notify(nullptr, VSTGUI::CVSTGUITimer::kMsgTimer); }

    TestController controller;
    std::unique_ptr<OpenEditor> editor;
    VSTGUI::CViewContainer* container = nullptr;
};

// A view that records the rectangles it invalidates.
template <typename View>
class RecordingInvalidations : public View
{
public:
    using View::View;
    std::vector<VSTGUI::CRect> invalidated;
    void invalidRect(const VSTGUI::CRect& rect) override
    {
        invalidated.push_back(rect);
        View::invalidRect(rect);
    }
};

// Draws into a transparent offscreen of the given size and reads the pixels back.
class Canvas
{
public:
    Canvas(int width, int height, const std::function<void(VSTGUI::CDrawContext*)>& draw)
    {
        auto offscreen = VSTGUI::COffscreenContext::create(VSTGUI::CPoint(width, height), 1.0);
        offscreen->beginDraw();
        draw(offscreen);
        offscreen->endDraw();
        bitmap_ = VSTGUI::shared(offscreen->getBitmap());
        access_ = VSTGUI::owned(VSTGUI::CBitmapPixelAccess::create(bitmap_, true));
    }
    // The colour at a pixel, with its alpha divided out of the channels.
    VSTGUI::CColor at(int x, int y) const
    {
        VSTGUI::CColor colour;
        access_->setPosition(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        access_->getColor(colour);
        if (colour.alpha > 0 && colour.alpha < 255) {
            auto unpremultiply = [&](uint8_t v) {
                return static_cast<uint8_t>(std::min(255, (v * 255 + colour.alpha / 2) / colour.alpha));
            };
            colour.red = unpremultiply(colour.red);
            colour.green = unpremultiply(colour.green);
            colour.blue = unpremultiply(colour.blue);
        }
        return colour;
    }

private:
    VSTGUI::SharedPointer<VSTGUI::CBitmap> bitmap_;
    VSTGUI::SharedPointer<VSTGUI::CBitmapPixelAccess> access_;
};

// Every view of a type below a container, depth first.
template <typename T>
void collectViews(VSTGUI::CViewContainer* container, std::vector<T*>& found)
{
    if (!container)
        return;
    container->forEachChild([&](VSTGUI::CView* child) {
        if (auto* match = dynamic_cast<T*>(child))
            found.push_back(match);
        if (auto* inner = child->asViewContainer())
            collectViews(inner, found);
    });
}

template <typename T>
std::vector<T*> viewsOf(VSTGUI::CFrame* frame)
{
    std::vector<T*> found;
    collectViews(frame, found);
    return found;
}

}   // namespace radiruzadir::vadorudeda::editortest
