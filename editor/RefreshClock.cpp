#include "RefreshClock.h"

#include "vstgui/lib/cview.h"

#include <algorithm>
#include <memory>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

struct Clock
{
    const CFrame* frame = nullptr;
    std::uint32_t intervalMs = 0;
    SharedPointer<CVSTGUITimer> timer;
    std::vector<CView*> views;   // subscribed, in order; not owned
    bool running = false;
    bool ticking = false;
};

// The clocks of every window (UI thread only): a few per window at most. A clock whose
// last view leaves during its own tick is stopped there and dropped afterwards, never
// from inside its timer's callback.
std::vector<std::unique_ptr<Clock>>& clocks()
{
    static std::vector<std::unique_ptr<Clock>> all;
    return all;
}

void dropStoppedClocks()
{
    auto& all = clocks();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const std::unique_ptr<Clock>& c) { return c->views.empty() && !c->ticking; }),
              all.end());
}

void tick(Clock* clock)
{
    // A view that a tick removes (a page switched meanwhile) is not ticked after its
    // removal; one it adds waits for the next tick.
    clock->ticking = true;
    std::vector<SharedPointer<CView>> due(clock->views.begin(), clock->views.end());
    for (const SharedPointer<CView>& view : due) {
        const auto& current = clock->views;
        if (std::find(current.begin(), current.end(), view.get()) != current.end())
            view->notify(clock->timer, CVSTGUITimer::kMsgTimer);
    }
    clock->ticking = false;
}

}   // namespace

bool RefreshClock::subscribe(CView* view, const CFrame* frame, std::uint32_t intervalMs)
{
    unsubscribe(view);
    dropStoppedClocks();
    auto& all = clocks();
    auto it = std::find_if(all.begin(), all.end(), [&](const std::unique_ptr<Clock>& c) {
        return c->frame == frame && c->intervalMs == intervalMs;
    });
    if (it == all.end()) {
        auto clock = std::make_unique<Clock>();
        clock->frame = frame;
        clock->intervalMs = intervalMs;
        Clock* self = clock.get();
        clock->timer = makeOwned<CVSTGUITimer>([self](CVSTGUITimer*) { tick(self); }, intervalMs, false);
        all.push_back(std::move(clock));
        it = all.end() - 1;
    }
    Clock& clock = **it;
    if (!clock.running)
        clock.running = clock.timer->start();
    if (!clock.running)
        return false;
    clock.views.push_back(view);
    return true;
}

void RefreshClock::unsubscribe(CView* view)
{
    for (const std::unique_ptr<Clock>& clock : clocks()) {
        auto& views = clock->views;
        const auto found = std::find(views.begin(), views.end(), view);
        if (found == views.end())
            continue;
        views.erase(found);
        if (views.empty()) {
            clock->timer->stop();
            clock->running = false;
        }
        break;
    }
    dropStoppedClocks();
}

std::size_t RefreshClock::runningClocks()
{
    return static_cast<std::size_t>(std::count_if(clocks().begin(), clocks().end(),
                                                  [](const std::unique_ptr<Clock>& c) { return !c->views.empty(); }));
}

}   // namespace radiruzadir::vadorudeda::vst3
