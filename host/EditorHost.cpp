/*
 * Opens an X11 window over its own Xlib connection, embeds a plug-in view in it as an
 * X11EmbedWindowID, and drives the view the way a host would. RunLoop serves as the plug-in's
 * IRunLoop: each round polls the registered file descriptors, calls the handlers that are ready,
 * then fires the timers that are due. EditorWindow pumps that loop with its display connection as
 * an extra descriptor and drains X events after each round, so timers, handlers and X traffic all
 * advance on one thread. PlugFrame passes resize requests to the window and hands out the window's
 * run loop. EditorWindow also injects input through XTest, records the plug-in window's drawing
 * through XDamage, and captures pixels as words or as a PNG.
 */
#include "EditorHost.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <cairo.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

using namespace Steinberg;

namespace radiruzadir::vadorudeda::testhost {
namespace {

Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}

}   // namespace

// ---------------------------------------------------------------------------------
namespace {

// Counts, across every run loop, the calls that reach a loop after its destroy(); these land on a
// loop kept alive by destroyedRunLoops and are refused.
std::atomic<int> gCallsAfterDestruction{0};

// Destroyed run loops, kept in memory for the rest of the process (see RunLoop).
std::vector<IPtr<RunLoop>>& destroyedRunLoops()
{
    // Each entry holds a reference to a destroyed loop; only destroy() adds to it and nothing in
    // this file removes from it, so a late call from a plug-in reaches admit() and not freed
    // memory.
    static std::vector<IPtr<RunLoop>> loops;
    return loops;
}

}   // namespace

// admit() compares the calling thread with the thread recorded here.
RunLoop::RunLoop() : owner_(std::this_thread::get_id()) {}

IPtr<RunLoop> RunLoop::create()
{
    return owned(new RunLoop());
}

// One loop for the whole process, created on the first call (a function-local static, so its
// initialisation runs once even under concurrent calls).
IPtr<RunLoop> RunLoop::processRunLoop()
{
    static IPtr<RunLoop> loop = create();
    return loop;
}

int RunLoop::callsAfterDestruction()
{
    return gCallsAfterDestruction.load();
}

// Every IRunLoop entry point calls this first. A call from another thread is counted but still
// served; after destroy() each call is counted globally and refused.
bool RunLoop::admit()
{
    if (std::this_thread::get_id() != owner_)
        ++foreignThreadCalls_;
    if (destroyed_) {
        ++gCallsAfterDestruction;
        return false;
    }
    return true;
}

// The exchange makes destroy() one-shot. Clearing drops the raw handler pointers so nothing the
// plug-in registered can fire again, and the IPtr keeps this object alive past its last owner.
void RunLoop::destroy()
{
    if (destroyed_.exchange(true))
        return;
    handlers_.clear();
    timers_.clear();
    destroyedRunLoops().push_back(IPtr<RunLoop>(this));
}

tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void** obj)
{
    // Only IRunLoop and FUnknown are answered; the reference added here is the caller's to
    // release.
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (!admit())
        return kResultFalse;
    if (!handler)
        return kInvalidArgument;
    // Neither the descriptor nor duplicates are checked: the same handler may be registered twice,
    // and unregisterEventHandler then removes both entries.
    handlers_.push_back({handler, fd});
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    if (!admit())
        return kResultFalse;
    const auto before = handlers_.size();
    // Removes every entry of this handler; kResultFalse when there was none, e.g. a second
    // unregister of the same handler.
    std::erase_if(handlers_, [handler](const Handler& h) { return h.handler == handler; });
    return handlers_.size() != before ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (!admit())
        return kResultFalse;
    // A zero interval is refused because the timer would be due on every round and the poll would
    // never wait.
    if (!handler || milliseconds == 0)
        return kInvalidArgument;
    const std::chrono::milliseconds interval(milliseconds);
    // The first call comes one interval after registration, not at once.
    timers_.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    if (!admit())
        return kResultFalse;
    const auto before = timers_.size();
    std::erase_if(timers_, [handler](const Timer& t) { return t.handler == handler; });
    return timers_.size() != before ? kResultTrue : kResultFalse;
}

// Waits up to maxWait, cut short by the nearest timer. Example: maxWait 10 ms and a timer due in
// 0.3 ms give a wait of 1 ms after rounding up; an overdue timer gives 0. Returns whether extraFd
// became ready during the poll.
bool RunLoop::runOnce(std::chrono::milliseconds maxWait, int extraFd)
{
    using Clock = std::chrono::steady_clock;
    auto now = Clock::now();
    auto wait = maxWait;
    // Rounded up: a timer due in a fraction of a millisecond must not make the loop spin.
    for (const Timer& timer : timers_)
        wait = std::min(wait, std::max(std::chrono::milliseconds(0),
                                       std::chrono::ceil<std::chrono::milliseconds>(timer.due - now)));

    // fds_ is built in handlers_ order with extraFd appended last, so fds_[i] belongs to
    // handlers_[i] and fds_.back() is extraFd.
    fds_.clear();
    for (const Handler& h : handlers_)
        fds_.push_back({h.fd, POLLIN, 0});
    if (extraFd >= 0)
        fds_.push_back({extraFd, POLLIN, 0});
    poll(fds_.data(), fds_.size(), static_cast<int>(wait.count()));
    constexpr short kReady = POLLIN | POLLHUP | POLLERR;
    // A hangup or error counts as ready too, so a closed descriptor still wakes its handler
    // instead of being skipped.
    const bool extraReady = extraFd >= 0 && (fds_.back().revents & kReady);

    // Handlers may unregister themselves or others while they run: work on a copy, and
    // call only what is still registered (the pointers are raw).
    ready_.clear();
    for (std::size_t i = 0; i < handlers_.size() && i < fds_.size(); ++i)
        if (fds_[i].revents & kReady)
            ready_.push_back(handlers_[i]);
    for (const Handler& ready : ready_) {
        const bool stillRegistered = std::any_of(handlers_.begin(), handlers_.end(),
                                                 [&](const Handler& h) { return h.handler == ready.handler; });
        if (stillRegistered)
            ready.handler->onFDIsSet(ready.fd);
    }
    ready_.clear();

    // Read again so that time spent in the handlers counts towards the timers.
    now = Clock::now();
    due_.clear();
    for (Timer& timer : timers_) {
        if (timer.due > now)
            continue;
        // Rescheduled from now, not from the old due time, so a late round gives a single call and
        // no burst. Example: interval 10 ms, due at 100, round at 135: one call, next due at 145.
        timer.due = now + timer.interval;
        due_.push_back(timer.handler);
    }
    for (Linux::ITimerHandler* handler : due_) {
        const auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.handler == handler; });
        if (it == timers_.end())
            continue;   // unregistered by an earlier timer of this round
        // Cleared before it is called, so it runs only once, just ahead of the first timer
        // callback after it was set, even if that timer never fires again.
        if (beforeNextTimer_)
            std::exchange(beforeNextTimer_, nullptr)();
        ++timerCallbacks_;
        handler->onTimer();
        // Found again: the callback may have registered or unregistered timers.
        const auto fired = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.handler == handler; });
        if (fired != timers_.end())
            fired->firedThisCycle = true;
    }
    // A cycle completes once every registered timer has fired since the last one. Example: with
    // timers of 10 ms and 30 ms the fast one fires about three times before the slow one closes
    // the cycle; pumpTimerCycles waits on this count.
    if (!timers_.empty() && std::all_of(timers_.begin(), timers_.end(), [](const Timer& t) { return t.firedThisCycle; })) {
        ++timerCycles_;
        for (Timer& timer : timers_)
            timer.firedThisCycle = false;
    }
    return extraReady;
}

// ---------------------------------------------------------------------------------
PlugFrame::PlugFrame(EditorWindow& window) : window_(window) {}

// The window decides on the request and answers for the frame.
tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    return window_.onResizeRequest(view, newSize);
}

tresult PLUGIN_API PlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    // Plug-ins find the host's run loop by querying the frame; the loop gets a reference for the
    // caller, as queryInterface requires.
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        window_.runLoop_->addRef();
        *obj = static_cast<Linux::IRunLoop*>(window_.runLoop_.get());
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// ---------------------------------------------------------------------------------
void EditorWindow::DisplayDeleter::operator()(void* display) const
{
    // Closing the display frees every Xlib resource this connection still holds on the server.
    if (display)
        XCloseDisplay(asDisplay(display));
}

// On any failure it returns null and fills error; a window already created is then destroyed by
// the unique_ptr, which runs close() and the destructor on it.
std::unique_ptr<EditorWindow> EditorWindow::open(IPlugView* view, std::string& error,
                                                 const EditorWindowOptions& options)
{
    if (!view) {
        error = "no view";
        return nullptr;
    }
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        error = "the view does not support X11EmbedWindowID";
        return nullptr;
    }
    std::unique_ptr<EditorWindow> window(new EditorWindow());
    window->options_ = options;
    window->display_.reset(XOpenDisplay(nullptr));
    Display* display = asDisplay(window->display_.get());
    if (!display) {
        error = "no X display (run the editor tests through scripts/with-xvfb)";
        return nullptr;
    }
    window->view_ = view;
    window->runLoop_ = RunLoop::create();
    window->plugFrame_ = owned(new PlugFrame(*window));

    ViewRect rect;
    // A view with no size, or with an empty one, still gets a usable window of 800 by 600.
    if (view->getSize(&rect) != kResultOk || rect.getWidth() <= 0 || rect.getHeight() <= 0)
        rect = ViewRect(0, 0, 800, 600);
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    // These events are selected only so the connection has traffic to wake the loop; drainEvents
    // discards them.
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    window->window_ = XCreateWindow(display, root, options.x, options.y, static_cast<unsigned>(rect.getWidth()),
                                    static_cast<unsigned>(rect.getHeight()), 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window->window_, "Dovidar Vudevidi editor test host");
    if (options.floatingOverOwner) {
        // An unmapped owner window gives WM_TRANSIENT_FOR a live window to point at, so the editor
        // window acts as a window floating over another one.
        window->owner_ = XCreateSimpleWindow(display, root, 0, 0, 200, 100, 0, 0, 0);
        XSetTransientForHint(display, window->window_, window->owner_);
    }
    if (options.mapBeforeAttach)
        window->mapWindow();

    // The frame is set before attached() so that the plug-in can find the run loop through it
    // while it attaches.
    view->setFrame(window->plugFrame_);
    if (view->attached(reinterpret_cast<void*>(window->window_), kPlatformTypeX11EmbedWindowID) != kResultOk) {
        error = "attached() failed";
        view->setFrame(nullptr);
        return nullptr;
    }
    window->attached_ = true;
    if (options.embedNotifyInFirstTimer)
        window->runLoop_->callBeforeNextTimer([embedder = window.get()] { embedder->mapEmbeddedClients(); });
    else
        window->mapEmbeddedClients();
    // Until the plug-in's own window shows, input would go to ours.
    if (options.waitUntilShown)
        window->pumpUntil([&] { return window->pluginWindowViewable(); }, std::chrono::seconds(20));
    else if (options.runBrieflyAfterAttach)
        window->pump(std::chrono::milliseconds(5));
    return window;
}

// Each XSync waits until the server has processed the request, so the map has happened before the
// move and both before the embedded clients are mapped.
void EditorWindow::mapWindow()
{
    Display* display = asDisplay(display_.get());
    XMapWindow(display, window_);
    XSync(display, False);
    // Without a window manager the requested position is the real one; make sure of it.
    XMoveWindow(display, window_, options_.x, options_.y);
    XSync(display, False);
    if (attached_)
        mapEmbeddedClients();
}

// close() can be called more than once; only the first call does the work and later calls return
// an empty report.
ClosedWindow EditorWindow::close()
{
    ClosedWindow report;
    if (closed_)
        return report;
    closed_ = true;
    // Before the plug-in's window goes away, which takes the damage record with it.
    if (damage_ && display_) {
        XDamageDestroy(asDisplay(display_.get()), damage_);
        XSync(asDisplay(display_.get()), False);
        damage_ = 0;
    }
    if (view_) {
        if (attached_)
            view_->removed();
        attached_ = false;
        // Taken after removed() and before setFrame(nullptr), so the report shows the timers,
        // handlers and references the plug-in still holds once it has been told to detach.
        report.timersLeft = runLoop_->timerCount();
        report.handlersLeft = runLoop_->handlerCount();
        report.runLoopReferences = runLoop_->referencesBeyond(1);
        view_->setFrame(nullptr);
        view_ = nullptr;
    }
    report.plugFrameReferences = plugFrame_ ? plugFrame_->referencesBeyond(1) : 0;
    // The loop is destroyed even when no view was attached, so later calls through a kept
    // reference are counted.
    runLoop_->destroy();
    return report;
}

// close() runs first so that the view is detached before the window it drew into is destroyed.
EditorWindow::~EditorWindow()
{
    if (runLoop_)
        close();
    if (Display* display = asDisplay(display_.get())) {
        if (window_)
            XDestroyWindow(display, window_);
        if (owner_)
            XDestroyWindow(display, owner_);
        XSync(display, False);
    }
}

tresult EditorWindow::onResizeRequest(IPlugView* view, ViewRect* newSize)
{
    // Requests from any other view, or without a size, are refused before they are recorded.
    if (!newSize || view != view_.get())
        return kInvalidArgument;
    // Every valid request is recorded, including the ones refused below.
    resizeRequests_.push_back(*newSize);
    if (!options_.acceptResizeRequests)
        return kResultFalse;
    // As most hosts do: resize the window, then tell the view from inside the request.
    resizeWindow(newSize->getWidth(), newSize->getHeight());
    if (options_.onSizeFromResizeRequest) {
        ViewRect rect(0, 0, newSize->getWidth(), newSize->getHeight());
        view->onSize(&rect);
    }
    return kResultTrue;
}

void EditorWindow::resizeWindow(int width, int height)
{
    Display* display = asDisplay(display_.get());
    // Each side is raised to at least 1, because X rejects a window with a zero width or height.
    XResizeWindow(display, window_, static_cast<unsigned>(std::max(1, width)), static_cast<unsigned>(std::max(1, height)));
    XSync(display, False);
}

// Acts like a user dragging the border: the view may refuse resizing altogether, and
// checkSizeConstraint may change applied, which then holds the size actually used.
tresult EditorWindow::userResize(int width, int height, ViewRect& applied)
{
    applied = ViewRect(0, 0, width, height);
    if (view_->canResize() != kResultTrue)
        return kResultFalse;
    const tresult check = view_->checkSizeConstraint(&applied);
    if (check != kResultOk && check != kResultTrue)
        return check;
    resizeWindow(applied.getWidth(), applied.getHeight());
    ViewRect rect(0, 0, applied.getWidth(), applied.getHeight());
    const tresult result = view_->onSize(&rect);
    pump(std::chrono::milliseconds(30));
    return result;
}

// Unlike userResize, the size is imposed without asking the view's constraints.
tresult EditorWindow::hostResize(int width, int height)
{
    resizeWindow(width, height);
    ViewRect rect(0, 0, width, height);
    const tresult result = view_->onSize(&rect);
    pump(std::chrono::milliseconds(30));
    return result;
}

// Only damage events are kept; every other event is read and dropped, so the queue does not grow.
void EditorWindow::drainEvents(bool readable)
{
    Display* display = asDisplay(display_.get());
    // Reading the connection costs a system call: only when it has data, or when events
    // already wait in the queue.
    if (!readable && XEventsQueued(display, QueuedAlready) == 0)
        return;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (damage_ && event.type == damageEventBase_ + XDamageNotify) {
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            // The offsets turn the child window's coordinates into coordinates in this window.
            damaged_.push_back({notify.area.x + damageOffsetX_, notify.area.y + damageOffsetY_, notify.area.width,
                                notify.area.height});
        }
    }
}

// Sets up a damage record once, on the first child window, then drops whatever was reported
// before, so takeDamage returns only drawing done after this call. Returns false without the
// extension or without a child.
bool EditorWindow::recordDamage()
{
    Display* display = asDisplay(display_.get());
    int errorBase = 0;
    if (!damage_) {
        int major = 0, minor = 0;
        if (!XDamageQueryExtension(display, &damageEventBase_, &errorBase) ||
            !XDamageQueryVersion(display, &major, &minor))
            return false;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // No child window means the plug-in has not created its own window yet.
        if (!XQueryTree(display, window_, &root, &parent, &children, &count) || count == 0) {
            if (children)
                XFree(children);
            return false;
        }
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, children[0], &attributes);
        damageOffsetX_ = attributes.x;
        damageOffsetY_ = attributes.y;
        // Every drawing request is reported with its own rectangle.
        damage_ = XDamageCreate(display, children[0], XDamageReportRawRectangles);
        XFree(children);
        XSync(display, False);
    }
    drainEvents();
    damaged_.clear();
    return damage_ != 0;
}

std::vector<EditorWindow::Rect> EditorWindow::takeDamage()
{
    drainEvents();
    return std::exchange(damaged_, {});
}

void EditorWindow::runOnce(std::chrono::milliseconds maxWait)
{
    // The display's connection is the extra descriptor, so X traffic ends the poll early and
    // events are drained right after.
    const bool readable = runLoop_->runOnce(maxWait, ConnectionNumber(asDisplay(display_.get())));
    drainEvents(readable);
}

void EditorWindow::runPending()
{
    runOnce(std::chrono::milliseconds(0));
}

void EditorWindow::pump(std::chrono::milliseconds duration)
{
    pumpTogether({this}, duration);
}

// Pumps several windows in turn until the time is up. Example: three windows and 30 ms run rounds
// of at most 2 ms each, cut to the remaining time; one window gets up to 10 ms a round. The
// do-while runs at least one round, even for a duration of 0.
void EditorWindow::pumpTogether(const std::vector<EditorWindow*>& windows, std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    const auto slice = std::chrono::milliseconds(windows.size() > 1 ? 2 : 10);
    for (EditorWindow* window : windows)
        window->drainEvents();
    do {
        for (EditorWindow* window : windows) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            window->runOnce(std::clamp(left, std::chrono::milliseconds(0), slice));
        }
    } while (std::chrono::steady_clock::now() < end);
    for (EditorWindow* window : windows)
        window->drainEvents();
}

// Checks done() before every 5 ms pump and once more at the end, so a condition met during the
// last pump still counts.
bool EditorWindow::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        pump(std::chrono::milliseconds(5));
    }
    return done();
}

bool EditorWindow::pumpTimerCycles(int cycles, std::chrono::milliseconds timeout)
{
    // Counted from now: with 7 cycles so far and cycles 2 it waits for 9; a negative count is
    // taken as 0 and is met at once.
    const std::uint64_t until = runLoop_->timerCycles() + static_cast<std::uint64_t>(std::max(cycles, 0));
    return pumpUntil([&] { return runLoop_->timerCycles() >= until; }, timeout);
}

// The size of the host window itself, not of the plug-in's child window.
void EditorWindow::size(int& width, int& height) const
{
    Display* display = asDisplay(display_.get());
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window_, &attributes);
    width = attributes.width;
    height = attributes.height;
}

void EditorWindow::position(int& x, int& y) const
{
    Display* display = asDisplay(display_.get());
    Window child = 0;
    // The position of the window's top-left corner in root coordinates; child is not used.
    XTranslateCoordinates(display, window_, DefaultRootWindow(display), 0, 0, &x, &y, &child);
}

// Geometry of the plug-in's first child window, relative to this window; false when there is no
// child.
bool EditorWindow::pluginWindowGeometry(int& x, int& y, int& width, int& height) const
{
    Display* display = asDisplay(display_.get());
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window_, &root, &parent, &children, &count))
        return false;
    const bool found = count > 0;
    if (found) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, children[0], &attributes);
        x = attributes.x;
        y = attributes.y;
        width = attributes.width;
        height = attributes.height;
    }
    if (children)
        XFree(children);
    return found;
}

void EditorWindow::mapEmbeddedClients()
{
    // The embedder's part of XEMBED: tell every client that it is embedded
    // (XEMBED_EMBEDDED_NOTIFY; toolkits map their window on it), and map a client that
    // asks for it in _XEMBED_INFO.
    Display* display = asDisplay(display_.get());
    const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
    const Atom xembed = XInternAtom(display, "_XEMBED", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window_, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        XEvent notify{};
        notify.xclient.type = ClientMessage;
        notify.xclient.window = children[i];
        notify.xclient.message_type = xembed;
        notify.xclient.format = 32;
        notify.xclient.data.l[0] = CurrentTime;
        notify.xclient.data.l[1] = 0;   // XEMBED_EMBEDDED_NOTIFY
        // data.l[2], the detail, stays 0 from the zero initialisation; l[3] names this window as
        // the embedder.
        notify.xclient.data.l[3] = static_cast<long>(window_);
        notify.xclient.data.l[4] = 0;   // protocol version
        XSendEvent(display, children[i], False, NoEventMask, &notify);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // _XEMBED_INFO holds two longs, the version and then the flags; fewer than two items
        // leaves the client unmapped.
        if (XGetWindowProperty(display, children[i], info, 0, 2, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            data && format == 32 && items >= 2) {
            const auto* values = reinterpret_cast<const long*>(data);
            if (values[1] & 1)   // XEMBED_MAPPED
                XMapWindow(display, children[i]);
        }
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    XSync(display, False);
}

bool EditorWindow::pluginWindowViewable() const
{
    Display* display = asDisplay(display_.get());
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window_, &root, &parent, &children, &count))
        return false;
    bool viewable = false;
    if (count > 0) {
        XWindowAttributes attributes{};
        // IsViewable needs this window and all its ancestors mapped, so it also waits for the host
        // window itself to be shown.
        viewable = XGetWindowAttributes(display, children[0], &attributes) && attributes.map_state == IsViewable;
    }
    if (children)
        XFree(children);
    return viewable;
}

void EditorWindow::moveMouse(int x, int y)
{
    Display* display = asDisplay(display_.get());
    int rootX = 0, rootY = 0;
    Window child = 0;
    // Converts window coordinates into root coordinates, because XTest moves the pointer on the
    // screen.
    XTranslateCoordinates(display, window_, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    // The sync makes the server handle the motion before the call returns, so the next pump sees
    // its events.
    XSync(display, False);
}

void EditorWindow::moveMouseBy(int dx, int dy)
{
    Display* display = asDisplay(display_.get());
    XTestFakeRelativeMotionEvent(display, dx, dy, CurrentTime);
    XSync(display, False);
}

void EditorWindow::mouseButton(int button, bool down)
{
    Display* display = asDisplay(display_.get());
    // Presses or releases one button, so a caller can drag between a press and a release.
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XSync(display, False);
}

void EditorWindow::click(int button, int count)
{
    Display* display = asDisplay(display_.get());
    // count presses in a row, e.g. 2 for a double click; all of them are sent before a single
    // sync.
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
        XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
    }
    XSync(display, False);
}

void EditorWindow::pointerPosition(int& rootX, int& rootY) const
{
    Display* display = asDisplay(display_.get());
    Window rootReturn = 0, childReturn = 0;
    int winX = 0, winY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &rootReturn, &childReturn, &rootX, &rootY, &winX, &winY, &mask);
}

void EditorWindow::pressKey(const char* keysymName, bool control)
{
    Display* display = asDisplay(display_.get());
    // keysymName is a keysym name as XStringToKeysym reads it; Control is held around the key when
    // asked.
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
    if (control)
        XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
    XSync(display, False);
}

bool EditorWindow::capture(std::vector<std::uint32_t>& pixels, int& width, int& height) const
{
    Display* display = asDisplay(display_.get());
    size(width, height);
    if (width <= 0 || height <= 0)
        return false;
    XImage* image = XGetImage(display, window_, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    // Output is row-major and tightly packed, width words per row, while the image's rows may
    // carry padding beyond width times 4 bytes.
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
        image->green_mask == 0xFF00 && image->blue_mask == 0xFF) {
        // The usual 24-bit visual: whole rows at once (reading pixel by pixel takes a
        // large part of a second, during which the editor's timers cannot run).
        for (int y = 0; y < height; ++y) {
            const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
            std::uint32_t* out = pixels.data() + static_cast<std::size_t>(y) * width;
            std::memcpy(out, row, static_cast<std::size_t>(width) * 4);
            for (int x = 0; x < width; ++x)
                out[x] &= 0xFFFFFFu;
        }
    } else {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<std::size_t>(y) * width + x] =
                    static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    }
    XDestroyImage(image);
    return true;
}

bool EditorWindow::screenshot(const std::string& pngPath) const
{
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    if (!capture(pixels, width, height))
        return false;
    // CAIRO_FORMAT_RGB24 stores a 32-bit word per pixel with its top byte unused, the same layout
    // as capture's words, so rows can be copied unchanged.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Cairo requires a flush before writing to the surface's data directly and mark_dirty
    // afterwards, so that it does not use stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Row by row, because the surface's stride may exceed width times 4 bytes.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.data() + static_cast<std::size_t>(y) * width, width,
                    reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride));
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}   // namespace radiruzadir::vadorudeda::testhost
