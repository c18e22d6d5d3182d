// The thinning of the live views' polylines, without a window: whatever it drops lies
// within the tolerance of the line it keeps, and it keeps the ends and every corner.
#include "editor/PolylineThinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace radiruzadir::vadorudeda::vst3;
using VSTGUI::CPoint;

namespace {

double distanceToSegment(const CPoint& p, const CPoint& a, const CPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// The largest distance of an original point from the kept segment that spans it (the
// kept points are some of the original ones, in order).
double largestDeviation(const std::vector<CPoint>& original, const std::vector<CPoint>& kept)
{
    double largest = 0.0;
    std::size_t segment = 0;
    for (const CPoint& p : original) {
        if (segment + 1 >= kept.size())
            break;
        largest = std::max(largest, distanceToSegment(p, kept[segment], kept[segment + 1]));
        if (p == kept[segment + 1])
            ++segment;
    }
    return largest;
}

}   // namespace

TEST(PolylineThinning, DropsOnlyPointsWithinTheToleranceAndKeepsEndsAndCorners)
{
    constexpr double kTolerance = 0.2;
    struct Case
    {
        const char* name;
        std::vector<CPoint> points;
        std::size_t mostKept;   // a straight run needs no more than its ends
    };
    std::vector<Case> cases;
    {
        Case straight{"a straight line", {}, 2};
        for (int i = 0; i <= 100; ++i)
            straight.points.emplace_back(3.0 * i, 1.5 * i);
        cases.push_back(straight);
    }
    {
        // A wave on a logarithmic axis, as the reverb ripples: dense where the axis
        // squeezes, where most points go.
        Case wave{"a ripple on a logarithmic axis", {}, 60};
        for (int i = 0; i <= 160; ++i) {
            const double w = i / 160.0;
            wave.points.emplace_back(100.0 + 300.0 * std::log1p(40.0 * w) / std::log1p(40.0),
                                     50.0 - 20.0 * std::sin(40.0 * w) * std::exp(-4.0 * w));
        }
        cases.push_back(wave);
    }
    {
        // A zigzag whose every point is a corner far beyond the tolerance.
        Case zigzag{"a zigzag", {}, 41};
        for (int i = 0; i <= 40; ++i)
            zigzag.points.emplace_back(2.0 * i, i % 2 == 0 ? 0.0 : 3.0);
        cases.push_back(zigzag);
    }
    cases.push_back({"two points", {CPoint(0, 0), CPoint(5, 5)}, 2});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPoint> points = c.points;
        const std::size_t kept = thinPolyline(points, kTolerance);
        ASSERT_GE(kept, std::min<std::size_t>(2, c.points.size()));
        EXPECT_LE(kept, c.mostKept);
        const std::vector<CPoint> thinned(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(kept));
        EXPECT_TRUE(thinned.front() == c.points.front());
        EXPECT_TRUE(thinned.back() == c.points.back());
        EXPECT_LE(largestDeviation(c.points, thinned), kTolerance + 1e-9);
    }
    // The zigzag keeps every corner.
    std::vector<CPoint> zigzag = cases[2].points;
    EXPECT_EQ(thinPolyline(zigzag, kTolerance), cases[2].points.size());
}
