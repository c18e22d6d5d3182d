// One refresh timer per editor window and interval, shared by the data views shown in
// that window. A view subscribes while it is part of the window (attached to its frame)
// and the clock ticks every subscribed view in the order they came, one after another:
// the window wakes once per interval instead of once per view, and what a tick changes
// in all the views reaches the screen in one repaint.
#pragma once

#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/lib/vstguifwd.h"

#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

class RefreshClock
{
public:
    // Subscribes the view to the clock of its frame at this interval (the clock starts
    // with its first view); the view's notify gets the tick as CVSTGUITimer's "timer
    // fired" message. False when the platform cannot run timers yet.
    static bool subscribe(VSTGUI::CView* view, const VSTGUI::CFrame* frame, std::uint32_t intervalMs);
    // Ends the view's subscription (the clock stops with its last view). Nothing for a
    // view that is not subscribed.
    static void unsubscribe(VSTGUI::CView* view);
    // The clocks running now, over all windows (tests).
    static std::size_t runningClocks();
};

}   // namespace radiruzadir::vadorudeda::vst3
