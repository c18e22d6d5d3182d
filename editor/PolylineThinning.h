// Fewer segments for the live polylines (the reverb ripples, the scope's ribbons, the
// transient wave) where they add nothing to the picture. Their points are spaced evenly
// along their own parameter, so that on a logarithmic axis, at a small editor size or
// where a wave flattens out, many lie within a fraction of a device pixel of the line
// through their neighbours. A stroke costs in proportion to its segments (each is cut
// into trapezoids on its own), so the points that do not move the line visibly are
// dropped before it is drawn.
#pragma once

#include "vstgui/lib/cpoint.h"
#include "vstgui/lib/vstguifwd.h"

#include <cstddef>
#include <span>

namespace radiruzadir::vadorudeda::vst3 {

// How far a dropped point may lie from the drawn line, in device pixels. The points of a
// stroke are put on the centres of whole device pixels when it is drawn, each moved by up
// to half a pixel that way: a dropped point within 0.4 of a pixel moves the line by less
// than that rounding does.
inline constexpr double kThinningTolerancePixels = 0.4;
// The same for the wide translucent glow strokes drawn under a live line (6 pixels wide
// and more, at most about a quarter opaque): a pixel moves their soft edge by less than
// their own width fades over.
inline constexpr double kGlowThinningTolerancePixels = 1.0;

// Keeps, in order at the front of points, the first and the last point and those needed
// so that every dropped point lies within tolerance of the segment between the kept
// points around it; returns how many were kept.
std::size_t thinPolyline(std::span<VSTGUI::CPoint> points, double tolerance);

// A tolerance in device pixels (kThinningTolerancePixels unless given) in the context's
// current units (its transform's scale to the device); the pixels themselves when the
// transform does not scale evenly.
double thinningTolerance(VSTGUI::CDrawContext* context, double pixels = kThinningTolerancePixels);

}   // namespace radiruzadir::vadorudeda::vst3
