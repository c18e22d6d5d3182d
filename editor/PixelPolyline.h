// A thin anti-aliased polyline of many short segments (the analyzer's envelope) put on
// the device's own pixels from a picture computed here, then copied onto the context in
// one piece. Cairo cuts a stroke into trapezoids, and for a jagged line of a hundred
// segments that costs many times the few pixels it covers: here each pixel near the line
// takes its coverage by the same stroke (the same width, butt ends and mitred joins,
// through the same points on the whole device pixels the context puts a path's points
// on), as a box filter of one pixel across the stroke's edge.
#pragma once

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cpoint.h"
#include "vstgui/lib/vstguibase.h"
#include "vstgui/lib/vstguifwd.h"

#include <cstdint>
#include <span>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

class PixelPolyline
{
public:
    PixelPolyline();
    ~PixelPolyline();
    PixelPolyline(const PixelPolyline&) = delete;
    PixelPolyline& operator=(const PixelPolyline&) = delete;

    // Draws the open polyline (the context's coordinates), width wide in the context's
    // units, in colour. False, drawing nothing, where the context does not map onto its
    // device by an even scale and a move: the caller strokes the line itself then.
    bool draw(VSTGUI::CDrawContext* context, std::span<const VSTGUI::CPoint> points, double width,
              const VSTGUI::CColor& colour);
    // Drops the picture (a view removed from its window).
    void forget();

private:
    VSTGUI::SharedPointer<VSTGUI::CBitmap> picture;
    std::vector<float> coverage;
    std::vector<VSTGUI::CPoint> onPixels;
};

}   // namespace radiruzadir::vadorudeda::vst3
