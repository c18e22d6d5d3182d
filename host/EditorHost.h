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
#include <thread>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

using pollfd_t = ::pollfd;

// A host object's reference count, in view: a test sees which references the plug-in
// still holds.
template <typename Interface>
class Counted : public Interface
{
public:
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount_; }
    Steinberg::uint32 PLUGIN_API release() override
    {
        const Steinberg::int32 count = --refCount_;
        if (count == 0)
            delete this;
        return count;
    }
    // References besides the given number the host holds itself.
    int referencesBeyond(int hostReferences) const { return refCount_.load() - hostReferences; }
    virtual ~Counted() = default;

private:
    std::atomic<Steinberg::int32> refCount_{1};
};

// Timers and file-descriptor handlers registered by the plug-in, run from the test. As
// many hosts do, it keeps raw pointers to the handlers (no references), and an editor
// window has one of its own, which it destroys once the view has been removed. It counts
// what the plug-in does with it: registrations, timer callbacks, calls from a thread
// other than the one that runs it, and calls after it was destroyed (a destroyed run
// loop stays in memory, so that such a call is a counted fault rather than a crash).
class RunLoop : public Counted<Steinberg::Linux::IRunLoop>
{
public:
    // A new run loop, run by the calling thread.
    static Steinberg::IPtr<RunLoop> create();
    // One run loop for the whole process, never destroyed (the in-process tests give it
    // to VSTGUI as the module's run loop).
    static Steinberg::IPtr<RunLoop> processRunLoop();

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

    // Waits at most maxWait for a registered descriptor (or extraFd) to become readable
    // and runs what is due: ready handlers, then expired timers. True when extraFd
    // became readable.
    bool runOnce(std::chrono::milliseconds maxWait, int extraFd = -1);
    std::size_t timerCount() const { return timers_.size(); }
    std::size_t handlerCount() const { return handlers_.size(); }
    std::uint64_t timerCallbacks() const { return timerCallbacks_; }
    // Timer cycles completed: a cycle ends once every timer registered has fired since the
    // last one ended (a timer registered meanwhile must fire too). Whatever a timer has
    // invalidated before a cycle began is drawn by the end of the next one.
    std::uint64_t timerCycles() const { return timerCycles_; }
    int foreignThreadCalls() const { return foreignThreadCalls_.load(); }

    // Calls the function once, right before the next timer callback (inside the run loop's
    // turn, while the plug-in is about to work on a timer of its own).
    void callBeforeNextTimer(std::function<void()> function) { beforeNextTimer_ = std::move(function); }

    // As the host destroys it: every handler is forgotten and it takes no more calls.
    void destroy();
    // Calls made to a destroyed run loop, in this process.
    static int callsAfterDestruction();

private:
    RunLoop();
    bool admit();   // counts a call; false when the run loop is destroyed

    struct Handler
    {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
        bool firedThisCycle = false;
    };
    std::vector<Handler> handlers_;
    std::vector<Timer> timers_;
    // Reused from call to call, so that an idle loop allocates nothing.
    std::vector<pollfd_t> fds_;
    std::vector<Handler> ready_;
    std::vector<Steinberg::Linux::ITimerHandler*> due_;
    std::uint64_t timerCallbacks_ = 0;
    std::uint64_t timerCycles_ = 0;
    std::function<void()> beforeNextTimer_;
    std::atomic<int> foreignThreadCalls_{0};
    std::atomic<bool> destroyed_{false};
    const std::thread::id owner_;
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
    // it once the host has sized the view), or otherwise briefly, or not at all (the
    // test then decides when the plug-in's timers run).
    bool waitUntilShown = true;
    bool runBrieflyAfterAttach = true;
    // Whether the host window is mapped before the view is attached to it (otherwise the
    // test maps it later with mapWindow).
    bool mapBeforeAttach = true;
    // Whether the host tells the plug-in's window that it is embedded (XEMBED) right after
    // attaching the view, or only from inside the first timer callback of the window's run
    // loop, so that the message arrives while the plug-in works on its X connection (a
    // busy host's messages arrive at any moment).
    bool embedNotifyInFirstTimer = false;
};

// What a window found when it closed: what the plug-in left registered with the window's
// run loop when removed() returned, and the references it still held to the run loop
// then and to the plug frame after setFrame(nullptr).
struct ClosedWindow
{
    std::size_t timersLeft = 0;
    std::size_t handlersLeft = 0;
    int runLoopReferences = 0;
    int plugFrameReferences = 0;
};

class EditorWindow;

// The IPlugFrame given to the view: resize requests and the run loop.
class PlugFrame : public Counted<Steinberg::IPlugFrame>
{
public:
    explicit PlugFrame(EditorWindow& window);
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

private:
    EditorWindow& window_;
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

    // As a host closes the editor: removed(), setFrame(nullptr), then the window's run
    // loop is destroyed. Only the first call does anything (the destructor calls it).
    ClosedWindow close();
    void mapWindow();

    // Runs the event loop for a while, or until the predicate holds (true then).
    void pump(std::chrono::milliseconds duration);
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Runs the event loop until the run loop has completed the given number of timer
    // cycles (see RunLoop::timerCycles): every timer of the plug-in has had its turn,
    // however slowly the loaded machine runs them. False at the deadline.
    bool pumpTimerCycles(int cycles, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // One turn of the event loop without waiting: what is readable and the timers due.
    void runPending();
    // Runs the event loops of several windows in turn, as one UI thread of a host does.
    static void pumpTogether(const std::vector<EditorWindow*>& windows, std::chrono::milliseconds duration);

    // The host window's size, and its position on the screen.
    void size(int& width, int& height) const;
    void position(int& x, int& y) const;
    // The plug-in's own window inside ours: the first child window.
    bool pluginWindowGeometry(int& x, int& y, int& width, int& height) const;
    bool pluginWindowViewable() const;

    // A resize by the user, as a host does it: asks checkSizeConstraint, resizes the
    // window to the constrained size and calls onSize. The applied rect in `applied`.
    Steinberg::tresult userResize(int width, int height, Steinberg::ViewRect& applied);
    // The host gives the view a size of its own choosing, without asking the view's size
    // constraint first (as Ardour does with its own window sizes).
    Steinberg::tresult hostResize(int width, int height);
    // The resize requests the editor made (resizeView), in order.
    const std::vector<Steinberg::ViewRect>& resizeRequests() const { return resizeRequests_; }
    void setAcceptResizeRequests(bool accept) { options_.acceptResizeRequests = accept; }

    // Input as the user gives it (XTest): window coordinates of the host window. Each
    // returns once the X server has generated the events, so that the next pump finds
    // them however loaded the machine is.
    void moveMouse(int x, int y);
    void mouseButton(int button, bool down);
    // Presses and releases a button the given number of times (two for a double click).
    // The events reach the X server in one piece, so that it stamps them moments apart
    // however loaded the machine is.
    void click(int button, int count = 1);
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
    void runOnce(std::chrono::milliseconds maxWait);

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
    bool closed_ = false;
    int damageEventBase_ = -1;
    unsigned long damage_ = 0;
    int damageOffsetX_ = 0, damageOffsetY_ = 0;
    std::vector<Rect> damaged_;
};

}   // namespace radiruzadir::vadorudeda::testhost
