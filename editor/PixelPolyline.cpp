#include "PixelPolyline.h"

#include "CachedLayer.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicstransform.h"
#include "vstgui/lib/crect.h"
#include "vstgui/lib/platform/iplatformbitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Cairo's miter limit (the context leaves it at cairo's default): a join is mitred while
// its miter reaches no farther than this many half line widths from its point.
constexpr double kMiterLimit = 10.0;

// Cairo holds a path's coordinates in fixed point, in 256ths of a unit.
constexpr double kPathUnits = 256.0;

// Where the red, green, blue and alpha bytes of a bitmap's native pixels lie; false when
// the bitmap gives no pixel access.
bool channelBytes(IPlatformBitmapPixelAccess& pixels, std::size_t& r, std::size_t& g, std::size_t& b, std::size_t& a)
{
    switch (pixels.getPixelFormat()) {
    case IPlatformBitmapPixelAccess::kARGB: r = 1, g = 2, b = 3, a = 0; return true;
    case IPlatformBitmapPixelAccess::kRGBA: r = 0, g = 1, b = 2, a = 3; return true;
    case IPlatformBitmapPixelAccess::kABGR: r = 3, g = 2, b = 1, a = 0; return true;
    case IPlatformBitmapPixelAccess::kBGRA: r = 2, g = 1, b = 0, a = 3; return true;
    }
    return false;
}

}   // namespace

PixelPolyline::PixelPolyline() = default;
PixelPolyline::~PixelPolyline() = default;

void PixelPolyline::forget()
{
    picture = nullptr;
}

bool PixelPolyline::draw(CDrawContext* context, std::span<const CPoint> points, double width, const CColor& colour)
{
    if (!context || points.size() < 2 || !CachedLayer::canCache(context))
        return false;
    const CGraphicsTransform& device = context->getCurrentTransform();
    if (device.m11 != device.m22)
        return false;
    const double half = 0.5 * width * device.m11;

    // The points on whole device pixels, as the context puts the points of a path: held
    // first as cairo holds a path's points (in 256ths of a unit, to the nearest), then
    // rounded to the nearest device pixel.
    onPixels.resize(points.size());
    double left = std::numeric_limits<double>::infinity(), right = -left, top = left, bottom = -left;
    for (std::size_t i = 0; i < points.size(); ++i) {
        CPoint p(std::nearbyint(points[i].x * kPathUnits) / kPathUnits, std::nearbyint(points[i].y * kPathUnits) / kPathUnits);
        device.transform(p);
        p = CPoint(std::round(p.x), std::round(p.y));
        onPixels[i] = p;
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    // Every pixel the line can reach into with its miters and its anti-aliased edge.
    const double reach = kMiterLimit * half + 1.0;
    const double x0 = std::floor(left - reach), y0 = std::floor(top - reach);
    const int w = static_cast<int>(std::ceil(right + reach) - x0), h = static_cast<int>(std::ceil(bottom + reach) - y0);
    if (w < 1 || h < 1 || w > 16384 || h > 16384)
        return false;
    coverage.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);

    // Each pixel takes its coverage by the stroke as a box filter of one pixel across the
    // stroke's edge: from the distance of its centre to the line (the segments joined
    // round), against the half width, the line's two ends cut square at its first and
    // last point, and where a join is mitred (as the context joins a stroke's segments
    // while the miter stays within the miter limit) the miter's corner beyond the round
    // join from its two outer edges.
    const std::size_t n = onPixels.size();
    const std::size_t last = n - 2;
    for (std::size_t k = 0; k <= last; ++k) {
        const double ax = onPixels[k].x - x0, ay = onPixels[k].y - y0;
        const double bx = onPixels[k + 1].x - x0, by = onPixels[k + 1].y - y0;
        const double dx = bx - ax, dy = by - ay;
        const double length2 = dx * dx + dy * dy;
        const double length = std::sqrt(length2);
        const double perLength2 = length2 > 0.0 ? 1.0 / length2 : 0.0;
        const double perLength = length > 0.0 ? 1.0 / length : 0.0;
        const int cx0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - half - 1.0)));
        const int cx1 = std::min(w, static_cast<int>(std::ceil(std::max(ax, bx) + half + 1.0)));
        const int cy0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - half - 1.0)));
        const int cy1 = std::min(h, static_cast<int>(std::ceil(std::max(ay, by) + half + 1.0)));
        for (int py = cy0; py < cy1; ++py) {
            float* row = coverage.data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(w);
            for (int px = cx0; px < cx1; ++px) {
                const double qx = px + 0.5 - ax, qy = py + 0.5 - ay;
                const double along = (qx * dx + qy * dy) * perLength2;
                double distance = 0.0, cut = 1.0;
                if (length > 0.0 && ((k == 0 && along < 0.0) || (k == last && along > 1.0))) {
                    // Beyond an end of the line: the square cut across it.
                    distance = std::fabs(qx * dy - qy * dx) * perLength;
                    cut = std::clamp(0.5 - (along < 0.0 ? -along : along - 1.0) * length, 0.0, 1.0);
                } else {
                    const double t = std::clamp(along, 0.0, 1.0);
                    const double ex = qx - t * dx, ey = qy - t * dy;
                    distance = std::sqrt(ex * ex + ey * ey);
                }
                const float c = static_cast<float>(std::clamp(half + 0.5 - distance, 0.0, 1.0) * cut);
                row[px] = std::max(row[px], c);
            }
        }
    }
    for (std::size_t k = 1; k + 1 < n; ++k) {
        // The segments into and out of the point (points repeated are passed over, as the
        // context passes over them).
        std::size_t before = k - 1, after = k + 1;
        const CPoint p = onPixels[k];
        while (before > 0 && onPixels[before] == p)
            --before;
        while (after + 1 < n && onPixels[after] == p)
            ++after;
        if (onPixels[before] == p || onPixels[after] == p)
            continue;
        double ux = p.x - onPixels[before].x, uy = p.y - onPixels[before].y;
        double vx = onPixels[after].x - p.x, vy = onPixels[after].y - p.y;
        const double ul = std::sqrt(ux * ux + uy * uy), vl = std::sqrt(vx * vx + vy * vy);
        ux /= ul, uy /= ul, vx /= vl, vy /= vl;
        const double turn = ux * vy - uy * vx;
        if (std::fabs(turn) < 1e-9 || kMiterLimit * kMiterLimit * (1.0 + ux * vx + uy * vy) < 2.0)
            continue;
        // The normals on the outer side of the turn, and the miter's tip where the outer
        // edges of the two segments meet.
        const double side = turn > 0.0 ? -1.0 : 1.0;
        const double n1x = -uy * side, n1y = ux * side, n2x = -vy * side, n2y = vx * side;
        const double toTip = half / (1.0 + n1x * n2x + n1y * n2y);
        const double sharpness = 0.5 * (1.0 - (n1x * n2x + n1y * n2y));
        const double tipX = p.x + (n1x + n2x) * toTip, tipY = p.y + (n1y + n2y) * toTip;
        const int cx0 = std::max(0, static_cast<int>(std::floor(std::min(p.x, tipX) - half - 1.0 - x0)));
        const int cx1 = std::min(w, static_cast<int>(std::ceil(std::max(p.x, tipX) + half + 1.0 - x0)));
        const int cy0 = std::max(0, static_cast<int>(std::floor(std::min(p.y, tipY) - half - 1.0 - y0)));
        const int cy1 = std::min(h, static_cast<int>(std::ceil(std::max(p.y, tipY) + half + 1.0 - y0)));
        for (int py = cy0; py < cy1; ++py) {
            float* row = coverage.data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(w);
            for (int px = cx0; px < cx1; ++px) {
                const double qx = x0 + px + 0.5 - p.x, qy = y0 + py + 0.5 - p.y;
                // The miter lies past the end of the segment before the point and before
                // the start of the one after it (the rest is the segments' own), inside
                // both their outer edges.
                if (qx * ux + qy * uy < 0.0 || qx * vx + qy * vy > 0.0)
                    continue;
                // The coverage of the pixel by each outer edge's side, and by both: the
                // lesser, less the part of a pixel the other edge cuts away, the more so
                // the sharper the corner (a narrow tip covers as little of a pixel as it
                // is wide there).
                const double c1 = std::clamp(half + 0.5 - (qx * n1x + qy * n1y), 0.0, 1.0);
                const double c2 = std::clamp(half + 0.5 - (qx * n2x + qy * n2y), 0.0, 1.0);
                const float c = static_cast<float>(
                    std::max(0.0, std::min(c1, c2) - sharpness * (1.0 - std::max(c1, c2))));
                row[px] = std::max(row[px], c);
            }
        }
    }

    if (!picture || picture->getWidth() < w || picture->getHeight() < h)
        picture = makeOwned<CBitmap>(CPoint(std::max<double>(w, picture ? picture->getWidth() : 0.0),
                                            std::max<double>(h, picture ? picture->getHeight() : 0.0)));
    if (!picture->getPlatformBitmap())
        return false;
    {
        auto access = owned(CBitmapPixelAccess::create(picture, true));
        IPlatformBitmapPixelAccess* pixels = access ? access->getPlatformBitmapPixelAccess() : nullptr;
        std::size_t r = 0, g = 1, b = 2, a = 3;
        if (!pixels || !pixels->getAddress() || !channelBytes(*pixels, r, g, b, a))
            return false;
        std::uint8_t* const rows = pixels->getAddress();
        const std::uint32_t bytesPerRow = pixels->getBytesPerRow();
        // Premultiplied by the coverage and the colour's own alpha.
        const double alpha = colour.alpha / 255.0;
        for (int y = 0; y < h; ++y) {
            std::uint8_t* out = rows + static_cast<std::size_t>(y) * bytesPerRow;
            const float* in = coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            for (int x = 0; x < w; ++x, out += 4) {
                const double opacity = in[x] * alpha;
                if (opacity <= 0.0) {
                    std::memset(out, 0, 4);
                    continue;
                }
                // (Rounded to the nearest level: each value lies in 0..255.)
                out[r] = static_cast<std::uint8_t>(colour.red * opacity + 0.5);
                out[g] = static_cast<std::uint8_t>(colour.green * opacity + 0.5);
                out[b] = static_cast<std::uint8_t>(colour.blue * opacity + 0.5);
                out[a] = static_cast<std::uint8_t>(255.0 * opacity + 0.5);
            }
        }
    }
    CDrawContext::Transform pixelForPixel(*context, device.inverse() * CGraphicsTransform().translate(x0, y0));
    context->drawBitmap(picture, CRect(0, 0, w, h), CPoint(0, 0), 1.0f);
    return true;
}

}   // namespace radiruzadir::vadorudeda::vst3
