#include "PolylineThinning.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicstransform.h"

#include <cmath>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// The squared distance of p from the segment a-b.
double squaredDistanceToSegment(const CPoint& p, const CPoint& a, const CPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

}   // namespace

std::size_t thinPolyline(std::span<CPoint> points, double tolerance)
{
    const std::size_t n = points.size();
    if (n < 3)
        return n;
    const double limit = tolerance * tolerance;
    // From each kept point (the anchor) the segment reaches as far as it can while every
    // point it passes stays within tolerance; the last point it reached is kept next.
    std::size_t kept = 1;
    std::size_t anchor = 0;
    std::size_t end = 2;
    while (end < n) {
        bool covers = true;
        for (std::size_t k = anchor + 1; k < end && covers; ++k)
            covers = squaredDistanceToSegment(points[k], points[anchor], points[end]) <= limit;
        if (covers) {
            ++end;
            continue;
        }
        anchor = end - 1;
        points[kept++] = points[anchor];
        end = anchor + 2;
    }
    points[kept++] = points[n - 1];
    return kept;
}

double thinningTolerance(CDrawContext* context, double pixels)
{
    if (!context)
        return pixels;
    const CGraphicsTransform& device = context->getCurrentTransform();
    const double scale = device.m11 * context->getScaleFactor();
    if (device.m12 != 0.0 || device.m21 != 0.0 || !(scale > 0.0) || std::fabs(device.m22 - device.m11) > 1e-9)
        return pixels;
    return pixels / scale;
}

}   // namespace radiruzadir::vadorudeda::vst3
