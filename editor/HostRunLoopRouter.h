// VSTGUI's platform run loop for the whole module, routing to the host's run loops.
//
// VSTGUI on Linux keeps one run loop for every frame of the module: each timer, each
// frame's redraw timer and the event handler of its one X connection register through
// it. A host gives each editor window a run loop of its own (through the window's
// IPlugFrame), may keep raw pointers to what is registered with it, and may destroy it
// once the window has been removed. The router therefore registers each timer and event
// handler with the host run loop of the window it belongs to: the window whose call (its
// opening, closing or sizing, or a timer or event of its own run loop) is in progress on
// the calling thread, otherwise the window opened last. When a window goes, everything
// still registered with its run loop is unregistered from it and moves to the run loop
// of a window that stays open (the module's X connection and the editor binding's shared
// update timer serve every window), or to the run loop the module was given as a whole
// (through the host context), or waits unregistered; the router then forgets the
// window's run loop. What belongs to no window goes to the next window that opens.
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/gui/iplugview.h"
#include "vstgui/lib/vstguibase.h"
// (after vstguibase.h, which it needs)
#include "vstgui/lib/platform/platform_linux.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

class HostRunLoopRouter final : public VSTGUI::IRunLoop, public VSTGUI::AtomicReferenceCounted
{
public:
    // Any stable address that names one editor window (the editor itself).
    using WindowKey = const void*;

    // The router installed as VSTGUI's platform run loop. When another run loop is
    // installed (the one the module was given through the host context) it is kept as
    // the module's own run loop and the router takes its place. Null when VSTGUI does not
    // run on its Linux platform.
    static HostRunLoopRouter* install();
    // The module's router if there is one, installed or not; installs nothing.
    static HostRunLoopRouter* current();

    // Registrations made on this thread while the scope lives belong to the window.
    class Scope
    {
    public:
        explicit Scope(WindowKey window);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        WindowKey previous;
    };

    // A window with its host run loop; what belongs to no window is registered with it.
    // A window attached again gets the new run loop.
    void attachWindow(WindowKey window, Steinberg::Linux::IRunLoop* hostRunLoop);
    // Unregisters everything from the window's run loop, moves it on (see above) and
    // drops the run loop. Nothing for a window that is not attached.
    void detachWindow(WindowKey window);
    bool hasWindows() const;

    // After a timer: the event handlers handle what is already queued on their
    // connections. A timer that waits for a reply on VSTGUI's X connection (cairo's
    // drawing does) reads the events that arrive meanwhile into the connection's queue,
    // where no run loop sees them: the descriptor is no longer readable, and an editor
    // told by its host that it is embedded would never show its window. Handling them
    // costs a round trip to the display server (VSTGUI's handler ends with one), so it is
    // done at most every kQueuedEventsIntervalMs after timers, and not again that soon
    // after the handlers ran for a readable descriptor; what arrives on the descriptor
    // itself is handled at once by the host's run loop.
    static constexpr std::int64_t kQueuedEventsIntervalMs = 40;
    void handleQueuedEvents();
    void handleQueuedEventsAfterTimer();

    // VSTGUI::IRunLoop
    bool registerEventHandler(int fd, VSTGUI::IEventHandler* handler) override;
    bool unregisterEventHandler(VSTGUI::IEventHandler* handler) override;
    bool registerTimer(uint64_t interval, VSTGUI::ITimerHandler* handler) override;
    bool unregisterTimer(VSTGUI::ITimerHandler* handler) override;

    explicit HostRunLoopRouter(const VSTGUI::SharedPointer<VSTGUI::IRunLoop>& moduleRunLoop);
    ~HostRunLoopRouter() noexcept override;

private:
    class TimerForwarder;
    class EventForwarder;

    // Where a registration lives.
    enum class Place { Window, ModuleRunLoop, Waiting };

    struct Window
    {
        WindowKey key;
        Steinberg::IPtr<Steinberg::Linux::IRunLoop> runLoop;
    };
    struct Registration
    {
        bool isTimer;
        VSTGUI::ITimerHandler* timer;
        VSTGUI::IEventHandler* event;
        std::uint64_t interval;
        int fd;
        Place place;
        WindowKey window;
        // What the window's host run loop holds for it.
        Steinberg::IPtr<TimerForwarder> timerForwarder;
        Steinberg::IPtr<EventForwarder> eventForwarder;
    };

    Window* findWindow(WindowKey key);
    // The window a new registration on this thread belongs to, or null.
    Window* windowForNewRegistration();
    // Registers with the window, the module run loop, or leaves it waiting.
    void place(Registration& registration, Window* window);
    bool registerWith(Registration& registration, Window& window);
    void unregisterFrom(Registration& registration);
    // A run loop installed by someone else becomes the module's own.
    void adoptModuleRunLoop(const VSTGUI::SharedPointer<VSTGUI::IRunLoop>& runLoop);

    mutable std::recursive_mutex mutex;
    std::vector<Window> windows;   // in the order they were attached
    std::vector<Registration> registrations;
    VSTGUI::SharedPointer<VSTGUI::IRunLoop> moduleRunLoop;
    // When the event handlers last handled their connections (steady clock, ms).
    std::atomic<std::int64_t> queuedEventsHandledAt{0};
};

}   // namespace radiruzadir::vadorudeda::vst3
