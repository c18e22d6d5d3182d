// The reverb field's time model: where the two reverbs' events lie in time, worked out
// from their parameters (pre-delays, early-reflection span, tails), the logarithmic
// time axis they are drawn on, with its inverse for dragging, and the panel's plot
// geometry. Plain C++: the view, its tests and the hosted editor tests share it.
#pragma once

#include "core/DisplayParamIds.h"
#include "core/ParamConversion.h"
#include "core/ParamIds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

// The finish reverb's tail length per algorithm: base + span x size^exponent seconds,
// size being the normalized "Finish Reverb Size".
struct FinishTailShape
{
    double base;
    double span;
    double exponent;
};
inline constexpr std::array<FinishTailShape, 6> kFinishTailModel = {{
    {5.0, 22.0, 1.28},   // Atmospheric
    {4.0, 18.0, 1.36},   // Ambient
    {7.0, 25.0, 1.52},   // Long
    {5.5, 24.0, 1.30},   // Space
    {3.2, 15.5, 1.38},   // Hall
    {1.8, 8.5, 1.22},    // Plate
}};

// The 0-based finish algorithm of a plain "Finish Reverb Algorithm" value (1..6).
inline int finishAlgorithmIndex(double plainAlgorithm)
{
    return static_cast<int>(std::clamp(std::round(plainAlgorithm) - 1.0, 0.0, 5.0));
}

inline double finishTailSeconds(int algorithm, double size)
{
    const FinishTailShape& shape = kFinishTailModel[static_cast<std::size_t>(std::clamp(algorithm, 0, 5))];
    return shape.base + shape.span * std::pow(std::clamp(size, 0.0, 1.0), shape.exponent);
}

// The normalized size that gives a tail of `seconds` (clamped to what the algorithm can reach).
inline double finishSizeForTail(int algorithm, double seconds)
{
    const FinishTailShape& shape = kFinishTailModel[static_cast<std::size_t>(std::clamp(algorithm, 0, 5))];
    const double s = std::clamp((seconds - shape.base) / shape.span, 0.0, 1.0);
    return std::pow(s, 1.0 / shape.exponent);
}

// Below about 60 ms the axis is nearly linear, above it logarithmic.
inline constexpr double kTimeAxisKnee = 0.06;
// The axis shows at least this many seconds.
inline constexpr double kShortestAxis = 5.0;

// Time (seconds) <-> x (pixels) on an axis from `left` (time 0) to `right` (time `end`).
struct TimeAxis
{
    double left = 0.0;
    double right = 1.0;
    double end = kShortestAxis;

    double toX(double seconds) const
    {
        return left + std::log1p(std::max(seconds, 0.0) / kTimeAxisKnee) / std::log1p(end / kTimeAxisKnee) *
                          (right - left);
    }

    // The inverse of toX, for x clamped to the axis.
    double toTime(double x) const
    {
        const double u = std::clamp((x - left) / std::max(right - left, 1.0), 0.0, 1.0);
        return std::max(0.0, kTimeAxisKnee * std::expm1(u * std::log1p(end / kTimeAxisKnee)));
    }
};

// Where the reverbs' events lie in time, in seconds.
struct ReverbTimeline
{
    double bpm = 120.0;         // host tempo as the display reports it, 30..400
    double preDelayA = 0.0;     // main reverb pre-delay (free or tempo-synchronised)
    double preDelayB = 0.0;     // finish reverb pre-delay
    double tailA = 0.0;         // "Late Tail Time"
    double tailB = 0.0;         // finish tail from the algorithm's tail model
    double erEnd = 0.0;         // end of the early reflections
    double buildUp = 0.0;       // normalized "Tail Build-Up"
    double axisEnd = kShortestAxis;   // the time axis' right end
};

// The main reverb's pre-delay: a free time in ms, or a negative tempo step -k (k = 1..7)
// from 1/16 to 4 beats.
inline double preDelaySeconds(double plainPreDelay, double bpm)
{
    if (plainPreDelay < 0.0) {
        const double k = std::clamp(std::round(-plainPreDelay) - 1.0, 0.0, 6.0);
        return 60.0 / std::clamp(bpm, 30.0, 400.0) * std::exp2(k - 4.0);
    }
    return plainPreDelay / 1000.0;
}

// The timeline from the parameters' normalized values. `normalized(id)` gives a value in
// 0..1 for every parameter ID and for the display parameter "Reverb Host Tempo" (
// tempo / 1000).
template <typename NormalizedOf>
ReverbTimeline reverbTimeline(NormalizedOf&& normalized)
{
    const auto plain = [&](std::uint32_t id) { return toPlain(id, normalized(id)); };
    ReverbTimeline t;
    t.bpm = std::clamp(1000.0 * normalized(kParamReverbHostTempo), 30.0, 400.0);
    t.preDelayA = preDelaySeconds(plain(kReverbPreDelay), t.bpm);
    t.preDelayB = plain(kFinishReverbPreDelay) / 1000.0;
    t.tailA = plain(kLateTailTime);
    t.tailB = finishTailSeconds(finishAlgorithmIndex(plain(kFinishReverbAlgorithm)), normalized(kFinishReverbSize));
    t.erEnd = (1.85 * normalized(kRoomSize) + 0.48) * (0.3 * normalized(kEarlyTimeline)) + t.preDelayA + 0.025;
    t.buildUp = normalized(kTailBuildUp);
    t.axisEnd = std::max({kShortestAxis, t.preDelayA + t.tailA + 1.0, t.tailB + t.preDelayB + 1.0});
    return t;
}

// A rect of the panel's layout, in layout pixels.
struct LayoutBox
{
    double left = 0, top = 0, right = 0, bottom = 0;
    double centreX() const { return (left + right) / 2.0; }
    double centreY() const { return (top + bottom) / 2.0; }
};

// The panel's geometry, in layout pixels with the origin at the view's top left. The
// layout needs at least 1337 x 470 pixels; a smaller view shows it scaled down as a whole
// (never stretched), so that rows, fields and sliders keep their places and nothing
// overlaps. Margins leave a plot of at least one pixel. The side columns hang from the
// top, the rows of value fields, width sliders and the hint from the bottom.
struct ReverbFieldGeometry
{
    static constexpr double kLayoutWidth = 1337.0;
    static constexpr double kLayoutHeight = 470.0;
    // Every text's font size: 16 layout pixels stay 9 window pixels high where the editor
    // opens at about 0.69 of its design and the panel shows the layout at about 0.84.
    static constexpr double kTextSize = 16.0;
    static constexpr double kPlotTop = 62.0;
    // Width and pitch of the value fields below the plot.
    static constexpr double kBottomFieldWidth = 196.0;
    static constexpr double kBottomFieldPitch = 206.0;

    double scale = 1.0;   // view pixels per layout pixel
    double width = kLayoutWidth;
    double height = kLayoutHeight;

    static ReverbFieldGeometry fit(double viewWidth, double viewHeight)
    {
        const double w = std::max(viewWidth, 1.0);
        const double h = std::max(viewHeight, 1.0);
        ReverbFieldGeometry g;
        g.scale = std::clamp(std::min(w / kLayoutWidth, h / kLayoutHeight), 0.01, 1.0);
        g.width = w / g.scale;
        g.height = h / g.scale;
        return g;
    }

    double plotLeft() const { return 178.0; }
    double plotRight() const { return plotLeft() + std::max(width - 356.0, 1.0); }
    double baseline() const { return height - 150.0; }
    double plotHeight() const { return std::max(baseline() - kPlotTop, 1.0); }
    TimeAxis axis(double end) const { return {plotLeft(), plotRight(), end}; }

    // The algorithm fields above the plot: A's at its left, B's at its right.
    LayoutBox algorithmField(bool finish) const
    {
        const double left = finish ? plotRight() - 248.0 : plotLeft();
        return {left, 34.0, left + 248.0, 58.0};
    }
    // The value fields below the plot (delay, delay level, feedback, ER count).
    LayoutBox bottomField(int index) const
    {
        const double left = plotLeft() + kBottomFieldPitch * index;
        return {left, baseline() + 32.0, left + kBottomFieldWidth, baseline() + 58.0};
    }
    // The y of the width sliders' lines, at the bottom below the value fields and the hint
    // (and below the algorithm fields however small the view).
    double sliderY() const { return height - 28.0; }
};

}   // namespace radiruzadir::vadorudeda::vst3
