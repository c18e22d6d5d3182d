#include "PolylineThinning.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicstransform.h"

#include <algorithm>
#include <cmath>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

double cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// The directions from an anchor in which a segment may run so that it passes within the
// tolerance of every point added so far: each point farther than the tolerance allows
// the directions within asin(tolerance / distance) of its own; the sleeve keeps their
// intersection as its clockwise and counterclockwise bounds. An end must also lie at
// least as far out as every point added, so that each of them lies beside the segment
// and not beyond its end. One pass over the points instead of testing every point
// passed again for each new end.
class Sleeve
{
public:
    Sleeve(const CPoint& anchor, double tolerance) : ax(anchor.x), ay(anchor.y), tolerance(tolerance) {}

    bool admits(const CPoint& end) const
    {
        const double vx = end.x - ax, vy = end.y - ay;
        if (empty || vx * vx + vy * vy < farthest2)
            return false;
        if (!bounded)
            return true;
        return cross(rx, ry, vx, vy) >= 0.0 && cross(vx, vy, lx, ly) >= 0.0;
    }

    void add(const CPoint& p)
    {
        const double ux = p.x - ax, uy = p.y - ay;
        const double d2 = ux * ux + uy * uy;
        farthest2 = std::max(farthest2, d2);
        if (d2 <= tolerance * tolerance)
            return;   // within reach of the anchor itself: any segment from it passes
        const double d = std::sqrt(d2);
        const double sine = tolerance / d, cosine = std::sqrt(1.0 - sine * sine);
        const double wx = ux / d, wy = uy / d;   // the point's direction
        const double nx = -wy, ny = wx;          // a quarter turn counterclockwise
        const double newLx = wx * cosine + nx * sine, newLy = wy * cosine + ny * sine;
        const double newRx = wx * cosine - nx * sine, newRy = wy * cosine - ny * sine;
        if (!bounded) {
            lx = newLx, ly = newLy, rx = newRx, ry = newRy;
            bounded = true;
            return;
        }
        if (cross(rx, ry, newRx, newRy) > 0.0)
            rx = newRx, ry = newRy;
        if (cross(newLx, newLy, lx, ly) > 0.0)
            lx = newLx, ly = newLy;
        empty = cross(rx, ry, lx, ly) < 0.0;
    }

private:
    double ax, ay, tolerance;
    double lx = 0.0, ly = 0.0, rx = 0.0, ry = 0.0;   // counterclockwise and clockwise bounds
    double farthest2 = 0.0;
    bool bounded = false;
    bool empty = false;
};

}   // namespace

std::size_t thinPolyline(std::span<CPoint> points, double tolerance)
{
    const std::size_t n = points.size();
    if (n < 3)
        return n;
    // From each kept point (the anchor) the segment reaches as far as it can while every
    // point it passes stays within tolerance; the last point it reached is kept next.
    std::size_t kept = 1;
    std::size_t anchor = 0;
    Sleeve sleeve(points[0], tolerance);
    for (std::size_t j = 1; j < n; ++j) {
        if (j > anchor + 1 && !sleeve.admits(points[j])) {
            anchor = j - 1;
            points[kept++] = points[anchor];
            sleeve = Sleeve(points[anchor], tolerance);
        }
        sleeve.add(points[j]);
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
