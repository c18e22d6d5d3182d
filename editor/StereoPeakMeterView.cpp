/*
 * Each refresh asks the processor for output meters, checks that meter ticks still arrive, and
 * feeds the mid and side peaks (zero when stale) into one Bar each. It invalidates the bars' area
 * only when a bar changed. Drawing copies the frame, wells and letters from a cached layer, or
 * draws them directly when the layer does not draw, then draws four bars S, M, M, S, the outer
 * pair showing side and the inner pair mid.
 */
#include "StereoPeakMeterView.h"

#include "../controller/Controller.h"
#include "../core/DisplayParamIds.h"
#include "../core/MessageProtocol.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"

#include <algorithm>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

constexpr float kFallPerTick = 0.89f;
constexpr float kHoldFallPerTick = 0.012f;
// Below this a level draws less than a pixel at any size: it counts as none, so that a
// falling bar comes to rest.
constexpr float kInvisible = 1e-3f;
// The bars' wells begin this far below the view's top, under their letters.
constexpr double kBarsTop = 16.0;

const CColor kFill(3, 13, 18, 235);
const CColor kFrame(28, 88, 96, 230);
const CColor kWell(7, 23, 29, 255);
const CColor kWellFrame(40, 70, 80, 210);
const CColor kRed(255, 72, 72, 245);
const CColor kAmber(255, 190, 70, 245);
const CColor kSide(183, 100, 245, 235);
const CColor kMid(65, 155, 255, 235);
const CColor kZeroMark(255, 255, 255, 110);
const CColor kHoldLine(118, 255, 247, 245);

}   // namespace

// Example: shown 0.5 and reading 0.1 give max(0.445, 0.1) = 0.445. A reading equal to the hold
// also restarts its 24-tick wait.
void StereoPeakMeterView::Bar::follow(float reading)
{
    shown = std::max(kFallPerTick * shown, reading);
    // Snapping to zero lets the Bar stop changing, so onRefresh's comparison stops invalidating.
    // From 1.0 the 0.89 fall passes 1e-3 after about 60 ticks.
    if (shown < kInvisible)
        shown = 0.0f;
    if (reading >= hold) {
        hold = reading;
        holdTicks = kHoldTicks;
    } else if (holdTicks > 0) {
        --holdTicks;
    } else {
        // The hold never falls below the bar; from 1.0 with the bar at rest it takes about 84
        // ticks to reach zero.
        hold = std::max(hold - kHoldFallPerTick, shown);
    }
}

StereoPeakMeterView::StereoPeakMeterView(const CRect& size, Controller* controller)
: DataView(size, controller), freshness(steadyNowNs())
{
    setMouseEnabled(false);
    setTransparency(true);
}

StereoPeakMeterView::~StereoPeakMeterView() = default;

CColor StereoPeakMeterView::barColour(float level, bool side)
{
    if (level > 0.94f)
        return kRed;
    if (level > 0.82f)
        return kAmber;
    return side ? kSide : kMid;
}

void StereoPeakMeterView::onRefresh()
{
    // While hidden the view neither requests meters nor moves its bars.
    if (!isShowing())
        return;
    sendRequest(kMsgOutputMetersRequest);
    const std::int64_t now = steadyNowNs();
    if (const Controller* controller = getController())
        freshness.observe(controller->getLastMeterTick(), now);
    fresh = freshness.isFresh(now);
    // Stale values count as silence, so the bars fall instead of freezing at the last report.
    const float m = fresh ? readNormalized(kParamOutputMidPeak, 0.0f) : 0.0f;
    const float s = fresh ? readNormalized(kParamOutputSidePeak, 0.0f) : 0.0f;
    // Copies taken before the ticks; only a difference leads to a redraw.
    const Bar midBefore = midBar, sideBefore = sideBar;
    midBar.follow(m);
    sideBar.follow(s);
    // The bars move; their letters above them stay.
    if (!(midBar == midBefore) || !(sideBar == sideBefore))
        markChanged(CRect(0.0, kBarsTop - 1.0, getWidth(), getHeight()));
}

bool StereoPeakMeterView::removed(CView* parent)
{
    still.forget();
    return DataView::removed(parent);
}

void StereoPeakMeterView::draw(CDrawContext* context)
{
    context->setDrawMode(kAntiAliasing);
    // When the cached layer does not draw, the still parts are painted straight into the context.
    if (!still.draw(context, getViewSize(), [&](CDrawContext& layer) { drawStill(&layer); }))
        drawStill(context);
    const CRect& r = getViewSize();
    // 14 pixels are the 4-pixel margins on both sides plus three 2-pixel gaps. Example: width 60
    // gives bw 11.5 and bars starting 4, 17.5, 31 and 44.5 pixels in.
    const double bw = (r.getWidth() - 14.0) / 4.0;
    const Bar* bars[] = {&sideBar, &midBar, &midBar, &sideBar};
    for (int k = 0; k < 4; ++k)
        drawMeterBar(context, r.left + 4.0 + k * (bw + 2.0), *bars[k], k == 0 || k == 3);
    setDirty(false);
}

void StereoPeakMeterView::drawStill(CDrawContext* context) const
{
    const CRect& r = getViewSize();
    context->setDrawMode(kAntiAliasing);
    context->setFillColor(kFill);
    context->setFrameColor(kFrame);
    context->setLineWidth(1.0);
    context->drawRect(r, kDrawFilledAndStroked);
    const double bw = (r.getWidth() - 14.0) / 4.0;
    const double top = r.top + kBarsTop, bottom = r.bottom - 4.0;
    context->setFont(textFont());
    for (int k = 0; k < 4; ++k) {
        const double x = r.left + 4.0 + k * (bw + 2.0);
        const bool side = k == 0 || k == 3;
        context->setFillColor(kWell);
        context->setFrameColor(kWellFrame);
        context->setLineWidth(1.0);
        context->drawRect(CRect(x, top, x + bw, bottom), kDrawFilledAndStroked);
        context->setFontColor(side ? kSide : kMid);
        context->drawString(side ? "S" : "M", CRect(x, r.top, x + bw, r.top + 13.0), kCenterText, true);
    }
}

void StereoPeakMeterView::drawMeterBar(CDrawContext* context, double x, const Bar& bar, bool side) const
{
    const CRect& r = getViewSize();
    const double bw = (r.getWidth() - 14.0) / 4.0;
    const double top = r.top + kBarsTop, bottom = r.bottom - 4.0;
    // One pixel less than the well, so a full bar ends just inside its frame.
    const double h = bottom - top - 1.0;

    const double level = std::clamp(bar.shown, 0.0f, 1.0f);
    const double y = bottom - level * h;
    // Only a level above zero puts y above the bottom, so an empty bar draws no fill.
    if (y < bottom) {
        // The colour takes the unclamped level, so a reading above 1 still shows red.
        context->setFillColor(barColour(bar.shown, side));
        context->drawRect(CRect(x + 1.0, y, x + bw - 1.0, bottom - 1.0), kDrawFilled);
    }

    // 0 dBFS lies at 10/11 of the level law's range.
    const double zero = bottom - h * 10.0 / 11.0;
    context->setFrameColor(kZeroMark);
    context->setLineWidth(1.0);
    context->drawLine(CPoint(x, zero), CPoint(x + bw, zero));

    // The hold line is drawn even at zero, along the bottom of the well.
    const double holdY = bottom - std::clamp(bar.hold, 0.0f, 1.0f) * h;
    context->setFrameColor(kHoldLine);
    context->setLineWidth(1.5);
    context->drawLine(CPoint(x + 1.0, holdY), CPoint(x + bw - 1.0, holdY));
}

}   // namespace radiruzadir::vadorudeda::vst3
