/*
 * Chooses the monitor that best matches a rect, clips the desktop-wide work area to one monitor,
 * and switches between the platform's window services and services a test installs. gInstalled is
 * the only shared state: windowServices returns it when it is set, otherwise the platform's own
 * services.
 */
#include "WindowServices.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace radiruzadir::vadorudeda::vst3 {
namespace {

WindowServices* gInstalled = nullptr;

std::int64_t overlap(const ScreenRect& a, const ScreenRect& b)
{
    const std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Rects that only touch or do not meet share an area of 0.
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between the closest points of two rects (0 where they touch).
std::int64_t gapSquared(const ScreenRect& a, const ScreenRect& b)
{
    // dx is 0 when the horizontal spans overlap, otherwise the width of the gap between them; dy
    // works the same way vertically.
    const std::int64_t dx = std::max<std::int64_t>({0, a.left - b.right, b.left - a.right});
    const std::int64_t dy = std::max<std::int64_t>({0, a.top - b.bottom, b.top - a.bottom});
    return dx * dx + dy * dy;
}

}   // namespace

int monitorIndexFor(const std::vector<ScreenRect>& monitors, const ScreenRect& target)
{
    int best = -1;
    std::int64_t bestOverlap = 0;
    std::int64_t bestGap = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::int64_t shared = overlap(monitors[i], target);
        const std::int64_t gap = shared > 0 ? 0 : gapSquared(monitors[i], target);
        // A larger overlap always wins. Distance decides only while no monitor has overlapped yet,
        // and ties keep the earlier index.
        if (shared > bestOverlap || (bestOverlap == 0 && shared == 0 && gap < bestGap)) {
            best = static_cast<int>(i);
            bestOverlap = shared;
            bestGap = gap;
        }
    }
    return best;
}

ScreenRect workAreaOnMonitor(const ScreenRect& monitor, const ScreenRect& desktopWorkArea)
{
    const ScreenRect part{std::max(monitor.left, desktopWorkArea.left), std::max(monitor.top, desktopWorkArea.top),
                          std::min(monitor.right, desktopWorkArea.right),
                          std::min(monitor.bottom, desktopWorkArea.bottom)};
    // If the work area misses this monitor, the whole monitor is used instead.
    return part.width() > 0 && part.height() > 0 ? part : monitor;
}

WindowServices& windowServices()
{
    return gInstalled ? *gInstalled : platformWindowServices();
}

void setWindowServices(WindowServices* services)
{
    gInstalled = services;
}

}   // namespace radiruzadir::vadorudeda::vst3
