// The host side of a plug-in editor on Linux, as a DAW provides it: a top-level X11
// window that the editor embeds into (platform type "X11EmbedWindowID"), an IPlugFrame
// that answers the editor's resize requests, and the Linux run loop (file descriptors
// and timers) that VSTGUI needs for its events, timers and redraws. Also what a test
// needs to act as the user: synthesized mouse and keyboard input (XTest), window
// geometry, pixels and screenshots.
#pragma once

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/gui/iplugview.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

using pollfd_t = ::pollfd;

// Timers and file-descriptor handlers registered by the plug-in, run from the test. Like
// a DAW's UI loop there is one per process, shared by every editor window.
class RunLoop : public Steinberg::Linux::IRunLoop
{
public:
    static Steinberg::IPtr<RunLoop> processRunLoop();

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Waits at most maxWait for a registered descriptor (or extraFd) to become readable
    // and runs what is due: ready handlers, then expired timers. True when extraFd
    // became readable.
    bool runOnce(std::chrono::milliseconds maxWait, int extraFd = -1);
    std::size_t timerCount() const { return timers_.size(); }
    std::size_t handlerCount() const { return handlers_.size(); }

    DECLARE_FUNKNOWN_METHODS
    RunLoop();
    virtual ~RunLoop() = default;

private:
    struct Handler
    {
        Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
        int fd;
    };
    struct Timer
    {
        Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<Handler> handlers_;
    std::vector<Timer> timers_;
    // Reused from call to call, so that an idle loop allocates nothing.
    std::vector<pollfd_t> fds_;
    std::vector<Handler> ready_;
    std::vector<Steinberg::Linux::ITimerHandler*> due_;
};

struct EditorWindowOptions
{
    int x = 0;
    int y = 0;
    // Makes the host window a floating window that belongs to another window
    // (WM_TRANSIENT_FOR), as DAWs do for plug-in windows.
    bool floatingOverOwner = false;
    // Whether the host accepts the editor's resize requests, and whether it then calls
    // onSize from inside the request (most hosts do) or leaves that to the editor.
    bool acceptResizeRequests = true;
    bool onSizeFromResizeRequest = true;
    // Whether open() runs the event loop until the plug-in's window shows (VSTGUI shows
    // it once the host has sized the view).
    bool waitUntilShown = true;
};

class EditorWindow;

// The IPlugFrame given to the view: resize requests and the run loop.
class PlugFrame : public Steinberg::IPlugFrame
{
public:
    explicit PlugFrame(EditorWindow& window);
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;
    virtual ~PlugFrame() = default;

private:
    EditorWindow& window_;
    std::atomic<Steinberg::int32> refCount_{1};
};

// A host window with an editor attached to it.
class EditorWindow
{
public:
    ~EditorWindow();
    // Opens an X11 window sized to the view and attaches the view; null with a reason.
    static std::unique_ptr<EditorWindow> open(Steinberg::IPlugView* view, std::string& error,
                                              const EditorWindowOptions& options = {});

    Steinberg::IPlugView* view() const { return view_.get(); }
    unsigned long window() const { return window_; }
    unsigned long ownerWindow() const { return owner_; }
    RunLoop& runLoop() { return *runLoop_; }

    // Runs the event loop for a while, or until the predicate holds (true then).
    void pump(std::chrono::milliseconds duration);
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // The host window's size, and its position on the screen.
    void size(int& width, int& height) const;
    void position(int& x, int& y) const;
    // The plug-in's own window inside ours: the first child window.
    bool pluginWindowGeometry(int& x, int& y, int& width, int& height) const;
    bool pluginWindowViewable() const;

    // A resize by the user, as a host does it: asks checkSizeConstraint, resizes the
    // window to the constrained size and calls onSize. The applied rect in `applied`.
    Steinberg::tresult userResize(int width, int height, Steinberg::ViewRect& applied);
    // The resize requests the editor made (resizeView), in order.
    const std::vector<Steinberg::ViewRect>& resizeRequests() const { return resizeRequests_; }
    void setAcceptResizeRequests(bool accept) { options_.acceptResizeRequests = accept; }

    // Input as the user gives it (XTest): window coordinates of the host window.
    void moveMouse(int x, int y);
    void mouseButton(int button, bool down);
    // Relative pointer motion.
    void moveMouseBy(int dx, int dy);
    void pointerPosition(int& rootX, int& rootY) const;
    // A key with optional Control held (X keysym names such as "e", "Up", "Escape").
    void pressKey(const char* keysymName, bool control = false);

    // Repaints of the plug-in's window as the X server sees them (DAMAGE extension):
    // recording starts here; takeDamage returns every rectangle painted since the last
    // call (window coordinates of the host window) and forgets them.
    struct Rect
    {
        int x = 0, y = 0, width = 0, height = 0;
    };
    bool recordDamage();
    std::vector<Rect> takeDamage();

    // The window's pixels as 0xRRGGBB, row by row; false when they cannot be read.
    bool capture(std::vector<std::uint32_t>& pixels, int& width, int& height) const;
    bool screenshot(const std::string& pngPath) const;

private:
    friend class PlugFrame;
    EditorWindow() = default;
    Steinberg::tresult onResizeRequest(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize);
    void resizeWindow(int width, int height);
    void drainEvents(bool readable = true);
    void mapEmbeddedClients();

    struct DisplayDeleter
    {
        void operator()(void* display) const;
    };
    std::unique_ptr<void, DisplayDeleter> display_;
    unsigned long window_ = 0;
    unsigned long owner_ = 0;
    EditorWindowOptions options_;
    Steinberg::IPtr<Steinberg::IPlugView> view_;
    Steinberg::IPtr<RunLoop> runLoop_;
    Steinberg::IPtr<PlugFrame> plugFrame_;
    std::vector<Steinberg::ViewRect> resizeRequests_;
    bool attached_ = false;
    int damageEventBase_ = -1;
    unsigned long damage_ = 0;
    int damageOffsetX_ = 0, damageOffsetY_ = 0;
    std::vector<Rect> damaged_;
};

}   // namespace radiruzadir::vadorudeda::testhost
