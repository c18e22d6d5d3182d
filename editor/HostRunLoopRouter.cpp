/*
 * Stands between VSTGUI on Linux and the run loops that hosts hand each plug-in window: install
 * makes the router VSTGUI's run loop and keeps whatever run loop was there as the module's
 * fallback. Each timer or file-descriptor handler that VSTGUI registers becomes a Registration. It
 * is placed on a window's host run loop through a forwarder, else on the module run loop, else
 * left waiting. attachWindow pulls unowned registrations onto a new window, and detachWindow moves
 * a leaving window's registrations to the last window still attached. Forwarders run their handler
 * inside a Scope naming their window, so anything registered during that call lands on the same
 * window.
 */
#include "HostRunLoopRouter.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "public.sdk/source/main/moduleinit.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/platformfactory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>

using namespace Steinberg;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// The window whose call is in progress on this thread.
thread_local HostRunLoopRouter::WindowKey tlsWindow = nullptr;

// Steady clock, so the spacing of queued-event handling is unaffected by wall-clock changes.
std::int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The module's router. Held here as well as by VSTGUI, so that it survives being
// displaced by another run loop for the moment it takes to put it back; released when
// the module shuts down.
VSTGUI::SharedPointer<HostRunLoopRouter> gRouter;
const Steinberg::ModuleTerminator gReleaseRouter([] { gRouter = nullptr; });

}   // namespace

// What a host run loop holds for one registration. It stays valid for as long as the host
// keeps a reference; once the registration has moved or ended it forwards nothing.
class HostRunLoopRouter::TimerForwarder final : public U::Implements<U::Directly<Linux::ITimerHandler>>
{
public:
    TimerForwarder(VSTGUI::ITimerHandler* handler, WindowKey window) : handler(handler), window(window) {}

    void PLUGIN_API onTimer() override
    {
        // The handler may unregister its own timer here, which drops the registration's reference;
        // this local keeps the forwarder alive until the call returns.
        IPtr<TimerForwarder> keepAlive(this);
        // Read once: disconnect clears it, after which the forwarder does nothing.
        VSTGUI::ITimerHandler* target = handler.load();
        if (!target)
            return;
        {
            // While the handler runs, registrations it makes go to this forwarder's window.
            Scope scope(window);
            target->onTimer();
        }
        // After every tick the event handlers also run, at most once per kQueuedEventsIntervalMs
        // counted from the last handling by either path.
        if (gRouter)
            gRouter->handleQueuedEventsAfterTimer();
    }
    void disconnect() { handler = nullptr; }

private:
    std::atomic<VSTGUI::ITimerHandler*> handler;
    const WindowKey window;
};

class HostRunLoopRouter::EventForwarder final : public U::Implements<U::Directly<Linux::IEventHandler>>
{
public:
    EventForwarder(VSTGUI::IEventHandler* handler, WindowKey window) : handler(handler), window(window) {}

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
    {
        handle();
        // Recording the time lets the timer path skip a second handling right after an fd wakeup.
        if (gRouter)
            gRouter->queuedEventsHandledAt.store(steadyMilliseconds(), std::memory_order_relaxed);
    }
    // Also called directly from handleQueuedEvents, without updating the timestamp.
    void handle()
    {
        IPtr<EventForwarder> keepAlive(this);
        if (VSTGUI::IEventHandler* target = handler.load()) {
            Scope scope(window);
            target->onEvent();
        }
    }
    void disconnect() { handler = nullptr; }

private:
    std::atomic<VSTGUI::IEventHandler*> handler;
    const WindowKey window;
};

// ---------------------------------------------------------------------------------
HostRunLoopRouter* HostRunLoopRouter::install()
{
    const VSTGUI::LinuxFactory* factory = VSTGUI::getPlatformFactory().asLinuxFactory();
    if (!factory)
        return nullptr;
    const VSTGUI::SharedPointer<VSTGUI::IRunLoop> current = factory->getRunLoop();
    // Already installed and still the factory's run loop: nothing to do.
    if (gRouter && current.get() == gRouter.get())
        return gRouter.get();
    if (!gRouter)
        gRouter = VSTGUI::makeOwned<HostRunLoopRouter>(nullptr);
    // When another run loop has displaced the router, that one becomes the module run loop and the
    // module-run-loop registrations move onto it.
    if (current)
        gRouter->adoptModuleRunLoop(current);
    factory->setRunLoop(gRouter);
    return gRouter.get();
}

HostRunLoopRouter* HostRunLoopRouter::current()
{
    return gRouter.get();
}

HostRunLoopRouter::HostRunLoopRouter(const VSTGUI::SharedPointer<VSTGUI::IRunLoop>& moduleRunLoop)
: moduleRunLoop(moduleRunLoop)
{
}

HostRunLoopRouter::~HostRunLoopRouter() noexcept
{
    // Disconnects every forwarder, so ones a host still holds stop calling VSTGUI's handlers.
    for (Registration& registration : registrations)
        unregisterFrom(registration);
}

// Saving the previous key lets nested scopes restore the outer window on exit.
HostRunLoopRouter::Scope::Scope(WindowKey window) : previous(tlsWindow)
{
    tlsWindow = window;
}

HostRunLoopRouter::Scope::~Scope()
{
    tlsWindow = previous;
}

// ---------------------------------------------------------------------------------
HostRunLoopRouter::Window* HostRunLoopRouter::findWindow(WindowKey key)
{
    auto it = std::find_if(windows.begin(), windows.end(), [key](const Window& w) { return w.key == key; });
    // The pointer is into the vector and is invalidated by any push_back or erase on windows.
    return it == windows.end() ? nullptr : &*it;
}

HostRunLoopRouter::Window* HostRunLoopRouter::windowForNewRegistration()
{
    // A registration made during a window's callback goes to that window; otherwise to the most
    // recently attached one; with no windows, to none.
    if (Window* window = tlsWindow ? findWindow(tlsWindow) : nullptr)
        return window;
    return windows.empty() ? nullptr : &windows.back();
}

bool HostRunLoopRouter::registerWith(Registration& registration, Window& window)
{
    tresult result = kResultFalse;
    if (registration.isTimer) {
        auto forwarder = owned(new TimerForwarder(registration.timer, window.key));
        // The host run loop gets the forwarder, never VSTGUI's handler, so the registration can
        // later be cut off by disconnect even if the host keeps a reference.
        result = window.runLoop->registerTimer(forwarder, registration.interval);
        if (result == kResultTrue || result == kResultOk)
            registration.timerForwarder = forwarder;
    } else {
        auto forwarder = owned(new EventForwarder(registration.event, window.key));
        result = window.runLoop->registerEventHandler(forwarder, registration.fd);
        if (result == kResultTrue || result == kResultOk)
            registration.eventForwarder = forwarder;
    }
    // On refusal the new forwarder is not kept and place falls back to the module run loop.
    if (result != kResultTrue && result != kResultOk)
        return false;
    registration.place = Place::Window;
    registration.window = window.key;
    return true;
}

void HostRunLoopRouter::place(Registration& registration, Window* window)
{
    if (window && registerWith(registration, *window))
        return;
    // The module run loop is VSTGUI's own interface and takes the raw handler, with no forwarder.
    if (moduleRunLoop) {
        const bool registered = registration.isTimer
                                    ? moduleRunLoop->registerTimer(registration.interval, registration.timer)
                                    : moduleRunLoop->registerEventHandler(registration.fd, registration.event);
        if (registered) {
            registration.place = Place::ModuleRunLoop;
            registration.window = nullptr;
            return;
        }
    }
    // Waiting registrations run nowhere until a window is attached.
    registration.place = Place::Waiting;
    registration.window = nullptr;
}

void HostRunLoopRouter::unregisterFrom(Registration& registration)
{
    switch (registration.place) {
    case Place::Window:
        if (Window* window = findWindow(registration.window)) {
            if (registration.timerForwarder)
                window->runLoop->unregisterTimer(registration.timerForwarder);
            if (registration.eventForwarder)
                window->runLoop->unregisterEventHandler(registration.eventForwarder);
        }
        break;
    case Place::ModuleRunLoop:
        if (moduleRunLoop) {
            if (registration.isTimer)
                moduleRunLoop->unregisterTimer(registration.timer);
            else
                moduleRunLoop->unregisterEventHandler(registration.event);
        }
        break;
    case Place::Waiting:
        break;
    }
    // Disconnecting runs in every case, including when the window is already gone from the list.
    if (registration.timerForwarder)
        registration.timerForwarder->disconnect();
    if (registration.eventForwarder)
        registration.eventForwarder->disconnect();
    registration.timerForwarder = nullptr;
    registration.eventForwarder = nullptr;
    registration.place = Place::Waiting;
    registration.window = nullptr;
}

void HostRunLoopRouter::adoptModuleRunLoop(const VSTGUI::SharedPointer<VSTGUI::IRunLoop>& runLoop)
{
    std::lock_guard lock(mutex);
    // Readopting the current module run loop would pointlessly unregister and re-register
    // everything.
    if (runLoop.get() == moduleRunLoop.get())
        return;
    std::vector<std::size_t> moved;
    for (std::size_t i = 0; i < registrations.size(); ++i)
        if (registrations[i].place == Place::ModuleRunLoop) {
            // Unregistering must happen before moduleRunLoop is replaced, since it calls the old
            // run loop.
            unregisterFrom(registrations[i]);
            moved.push_back(i);
        }
    moduleRunLoop = runLoop;
    for (const std::size_t i : moved)
        place(registrations[i], nullptr);
}

// ---------------------------------------------------------------------------------
void HostRunLoopRouter::attachWindow(WindowKey window, Linux::IRunLoop* hostRunLoop)
{
    // A null key or run loop is ignored.
    if (!window || !hostRunLoop)
        return;
    std::lock_guard lock(mutex);
    // Attaching a key again first detaches it, moving its registrations elsewhere before they come
    // back here.
    if (findWindow(window))
        detachWindow(window);
    windows.push_back({window, hostRunLoop});
    // What belongs to no window comes to this one (from the module's run loop too).
    for (std::size_t i = 0; i < registrations.size(); ++i)
        if (registrations[i].place != Place::Window) {
            unregisterFrom(registrations[i]);
            place(registrations[i], findWindow(window));
        }
}

void HostRunLoopRouter::detachWindow(WindowKey window)
{
    std::lock_guard lock(mutex);
    Window* leaving = findWindow(window);
    if (!leaving)
        return;
    std::vector<std::size_t> moving;
    for (std::size_t i = 0; i < registrations.size(); ++i)
        if (registrations[i].place == Place::Window && registrations[i].window == window) {
            unregisterFrom(registrations[i]);
            moving.push_back(i);
        }
    // Forget the window (and its run loop) before the moves: they go to a window that stays.
    const auto it = windows.begin() + (leaving - windows.data());
    windows.erase(it);
    for (const std::size_t i : moving)
        if (i < registrations.size())
            place(registrations[i], windows.empty() ? nullptr : &windows.back());
}

void HostRunLoopRouter::handleQueuedEventsAfterTimer()
{
    const std::int64_t now = steadyMilliseconds();
    // A tick that comes less than kQueuedEventsIntervalMs after the last handling returns without
    // work.
    if (now - queuedEventsHandledAt.load(std::memory_order_relaxed) < kQueuedEventsIntervalMs)
        return;
    queuedEventsHandledAt.store(now, std::memory_order_relaxed);
    handleQueuedEvents();
}

void HostRunLoopRouter::handleQueuedEvents()
{
    // VSTGUI registers one handler (its X connection); a few more would be handled alike.
    std::array<IPtr<EventForwarder>, 4> forwarders;
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex);
        for (const Registration& registration : registrations)
            if (registration.eventForwarder && count < forwarders.size())
                forwarders[count++] = registration.eventForwarder;
    }
    // Outside the lock: the handlers call back into the router and the host. One that an
    // earlier one unregistered is disconnected by then and does nothing.
    for (std::size_t i = 0; i < count; ++i)
        forwarders[i]->handle();
}

bool HostRunLoopRouter::hasWindows() const
{
    std::lock_guard lock(mutex);
    return !windows.empty();
}

// ---------------------------------------------------------------------------------
bool HostRunLoopRouter::registerTimer(uint64_t interval, VSTGUI::ITimerHandler* handler)
{
    // A null handler or zero interval is refused without touching existing registrations.
    if (!handler || interval == 0)
        return false;
    std::lock_guard lock(mutex);
    // Registering the same handler again replaces its earlier registration instead of adding a
    // second one.
    unregisterTimer(handler);
    Registration registration{};
    registration.isTimer = true;
    registration.timer = handler;
    registration.interval = interval;
    // Placed before it joins the list, so the loops in attachWindow and detachWindow never see it
    // half set up.
    place(registration, windowForNewRegistration());
    registrations.push_back(std::move(registration));
    return true;
}

bool HostRunLoopRouter::unregisterTimer(VSTGUI::ITimerHandler* handler)
{
    std::lock_guard lock(mutex);
    auto it = std::find_if(registrations.begin(), registrations.end(),
                           [handler](const Registration& r) { return r.isTimer && r.timer == handler; });
    if (it == registrations.end())
        return false;
    unregisterFrom(*it);
    registrations.erase(it);
    return true;
}

bool HostRunLoopRouter::registerEventHandler(int fd, VSTGUI::IEventHandler* handler)
{
    // A null handler or negative descriptor is refused.
    if (!handler || fd < 0)
        return false;
    std::lock_guard lock(mutex);
    // As with timers, one registration per handler: a repeat replaces the old one, even for a
    // different descriptor.
    unregisterEventHandler(handler);
    Registration registration{};
    registration.isTimer = false;
    registration.event = handler;
    registration.fd = fd;
    place(registration, windowForNewRegistration());
    registrations.push_back(std::move(registration));
    return true;
}

bool HostRunLoopRouter::unregisterEventHandler(VSTGUI::IEventHandler* handler)
{
    std::lock_guard lock(mutex);
    auto it = std::find_if(registrations.begin(), registrations.end(),
                           [handler](const Registration& r) { return !r.isTimer && r.event == handler; });
    if (it == registrations.end())
        return false;
    unregisterFrom(*it);
    registrations.erase(it);
    return true;
}

}   // namespace radiruzadir::vadorudeda::vst3
