/*
 * Draws and edits the transient shaper's envelope: a path from the baseline through the attack and
 * duration points back to the baseline, tone and focus sliders, a row of 3D trigger cells,
 * time-axis labels and an animated activity wave and bar. Every position comes from normalized
 * parameter reads, and the time axis spans attack plus duration plus 25 ms, never less than
 * kMinimumRangeMs. onRefresh eases the activity towards the processor's reading and invalidates
 * just the wave and bar areas, while draw skips pieces outside the redrawn area. A mouse press
 * picks a handle and records its start values; moves write parameters inside edit gestures opened
 * on the first real move, and endDrag closes them on release, cancel, removal or destruction.
 */
#include "TransientCurveView.h"

#include "PolylineThinning.h"
#include "ReadoutText.h"

#include "../core/DisplayParamIds.h"
#include "../core/ParamConversion.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cgraphicspath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

using namespace VSTGUI;
using Steinberg::Vst::ParamID;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Indexed by cell number, with the same index as kCellParams in cellText.
constexpr const char* kCellLabels[TransientCurveView::kCellCount] = {"DEPTH", "WIDTH", "Z DEPTH", "ROT", "RESP"};

// The activity follows its target by a fifth per tick; below this it shows nothing.
constexpr float kActivityFollow = 0.2f;
constexpr float kActivityShown = 0.001f;
// Radians the wave's ripple moves per refresh while activity shows.
constexpr float kPhaseStep = 0.06f;
// The wave is built from 97 points before thinning.
constexpr int kWaveSegments = 96;
// A point or slider handle is grabbed within 14 pixels, a slider track within 9.
constexpr double kGrabRadius = 14.0;
constexpr double kTrackGrab = 9.0;
// Pixels of travel (right or up) for the full range of a 3D cell.
constexpr double kCellDragPx = 180.0;
// The width of the box an axis label is drawn in: room for "1305 ms".
constexpr double kAxisLabelWidth = 80.0;

const CColor kText(140, 230, 240, 255);
const CColor kTrack(45, 195, 230, 110);
const CColor kCellFill(5, 24, 35, 170);
const CColor kCurveGlow(44, 224, 230, 35);
const CColor kCurve(44, 224, 230, 235);
const CColor kHandle(96, 245, 240, 255);
const CColor kWave(55, 220, 245, 255);
const CColor kBar(65, 235, 230, 120);

// Every value the drawing shows: a change of one redraws the panel.
const std::vector<ParamID> kDrawnParams = {kTransientAttack, kTransientDuration, kTransientThreshold, kTransientTone,
                                           kTransientDepth,  kTransientFocus,    k3DTriggerDepth,     k3DTriggerWidth,
                                           k3DTriggerZDepth, k3DTriggerRotation, k3DTriggerResponse,  kLoCpu};

// Cell handles run from kFirstCell to kFirstCell + kCellCount - 1.
bool isCell(std::int32_t handle)
{
    return handle >= TransientCurveView::kFirstCell &&
           handle < TransientCurveView::kFirstCell + TransientCurveView::kCellCount;
}

bool isPoint(std::int32_t handle)
{
    return handle == TransientCurveView::kAttackPoint || handle == TransientCurveView::kDurationPoint;
}

// The parameters a handle edits: x, and y for the curve points (0 otherwise).
ParamID xParamOf(std::int32_t handle)
{
    switch (handle) {
        case TransientCurveView::kAttackPoint: return kTransientAttack;
        case TransientCurveView::kDurationPoint: return kTransientDuration;
        case TransientCurveView::kToneSlider: return kTransientTone;
        case TransientCurveView::kFocusSlider: return kTransientFocus;
        default:
            // kNone and any other handle give 0.
            return isCell(handle) ? TransientCurveView::kCellParams[static_cast<std::size_t>(
                                        handle - TransientCurveView::kFirstCell)]
                                  : 0;
    }
}

// The attack point's height is the depth, the duration point's height the threshold; other handles
// edit one value only.
ParamID yParamOf(std::int32_t handle)
{
    if (handle == TransientCurveView::kAttackPoint)
        return kTransientDepth;
    if (handle == TransientCurveView::kDurationPoint)
        return kTransientThreshold;
    return 0;
}

void text(CDrawContext* context, const char* string, const CRect& rect, CHoriTxtAlign align = kLeftText)
{
    context->setFontColor(kText);
    context->drawString(string, rect, align, true);
}

}   // namespace

TransientCurveView::TransientCurveView(const CRect& size, Controller* controller) : DataView(size, controller)
{
    setMouseEnabled(true);
    setTransparency(true);
    setDrawnParams(kDrawnParams);
}

TransientCurveView::~TransientCurveView() noexcept
{
    endDrag();
}

bool TransientCurveView::removed(CView* parent)
{
    // A page switched away (or the editor closing) ends a drag with its gesture.
    endDrag();
    return DataView::removed(parent);
}

// ---------------------------------------------------------------------------------
// Geometry and values

double TransientCurveView::left() const
{
    return getViewSize().left + 18.0;
}

double TransientCurveView::plotWidth() const
{
    // 18-pixel margins on both sides; the floor of 1 keeps divisions by it finite in a tiny view.
    return std::max(getViewSize().getWidth() - 36.0, 1.0);
}

double TransientCurveView::span() const
{
    // Height left for the points above the baseline once the header, sliders, cells and axis take
    // their rows; at least 1.
    return std::max(getViewSize().getHeight() - 162.0, 1.0);
}

double TransientCurveView::baseline() const
{
    // 30 pixels above the bottom leave room for the axis labels (bottom - 25 to - 9) and the
    // activity bar.
    return getViewSize().bottom - 30.0;
}

double TransientCurveView::sliderEnd() const
{
    // Equals left() + plotWidth() whenever the view is wider than 36 pixels.
    return getViewSize().right - 18.0;
}

float TransientCurveView::read(ParamID id) const
{
    return readNormalized(id, 0.0f);
}

float TransientCurveView::plain(ParamID id) const
{
    return static_cast<float>(toPlain(id, read(id)));
}

bool TransientCurveView::loCpu() const
{
    return read(kLoCpu) > 0.5f;
}

double TransientCurveView::timeRange() const
{
    // Example: attack 10 ms and duration 400 ms give 435 ms unless kMinimumRangeMs is larger. The
    // range moves with the parameters, which is why point drags use frozenRange.
    return std::max(kMinimumRangeMs, static_cast<double>(plain(kTransientDuration)) + plain(kTransientAttack) + 25.0);
}

CPoint TransientCurveView::handlePoint(std::int32_t handle) const
{
    const CRect& r = getViewSize();
    const double attack = plain(kTransientAttack);
    switch (handle) {
        // Heights are the normalized values times span(), measured up from the baseline.
        case kAttackPoint: return {timeToX(attack), baseline() - read(kTransientDepth) * span()};
        case kDurationPoint:
            return {timeToX(attack + plain(kTransientDuration)), baseline() - read(kTransientThreshold) * span()};
        case kToneSlider: return {left() + read(kTransientTone) * plotWidth(), r.top + 48.0};
        case kFocusSlider: return {left() + read(kTransientFocus) * plotWidth(), r.top + 74.0};
        default: return {};
    }
}

CRect TransientCurveView::cellRect(int cell) const
{
    const CRect& r = getViewSize();
    // Each cell gets an equal share of the plot width less a 4-pixel gap on its right. Example:
    // width 436 gives t = 80 and cell 0 from left() to left() + 76.
    const double t = (r.getWidth() - 36.0) / kCellCount;
    return {left() + cell * t, r.top + 96.0, left() + (cell + 1) * t - 4.0, r.top + 124.0};
}

std::string TransientCurveView::headerText() const
{
    if (loCpu())
        return "TRANSIENT BYPASS - LO-CPU / 3D CONTROLS REMAIN ACTIVE";
    char line[160];
    std::snprintf(line, sizeof line, "TRANSIENT / ATTACK %.1f ms / DURATION %.0f ms / TH %+.1f dB / DEPTH %.0f%%",
                  plain(kTransientAttack), plain(kTransientDuration), plain(kTransientThreshold),
                  plain(kTransientDepth));
    return line;
}

std::array<TransientCurveView::AxisLabel, 3> TransientCurveView::axisLabels() const
{
    const double range = timeRange();
    std::array<AxisLabel, 3> labels;
    // Labels at 0, half and full range; a 400 ms range shows "0 ms", "200 ms" and "400 ms".
    const double times[] = {0.0, range / 2.0, range};
    const CHoriTxtAlign aligns[] = {kLeftText, kCenterText, kRightText};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f ms", times[i]);
        labels[i] = {times[i], text, aligns[i]};
    }
    return labels;
}

double TransientCurveView::timeToX(double ms) const
{
    // Linear: 0 ms at left(), the full range at the plot's right edge.
    return left() + ms / timeRange() * plotWidth();
}

CRect TransientCurveView::axisLabelBox(const AxisLabel& label) const
{
    const CRect& r = getViewSize();
    const double x = timeToX(label.ms);
    const double top = r.bottom - 25.0, bottom = r.bottom - 9.0;
    // The first label starts at its x and the last ends at it, so both stay inside the plot; the
    // middle one straddles its x.
    switch (label.align) {
        case kLeftText: return {x, top, x + kAxisLabelWidth, bottom};
        case kRightText: return {x - kAxisLabelWidth, top, x, bottom};
        default: return {x - kAxisLabelWidth / 2.0, top, x + kAxisLabelWidth / 2.0, bottom};
    }
}

std::string TransientCurveView::sliderText(std::int32_t slider) const
{
    const ParamID id = slider == kToneSlider ? kTransientTone : kTransientFocus;
    return std::string(slider == kToneSlider ? "TONE [" : "FOCUS [") + readoutText(id, read(id)) + "]";
}

std::string TransientCurveView::cellText(int cell) const
{
    const ParamID id = kCellParams[static_cast<std::size_t>(cell)];
    return std::string(kCellLabels[cell]) + " [" + readoutText(id, read(id)) + "]";
}

std::array<CRect, 2> TransientCurveView::animatedAreas() const
{
    const CRect& r = getViewSize();
    // The wave rises at most 1.2 x 0.55 of the span above the baseline and ends on it
    // (plus half its widest stroke and its edge); the bar lies along the bottom. The axis
    // text between them is not part of either.
    CRect wave(left() - 4.0, baseline() - 0.66 * span() - 4.0, sliderEnd() + 4.0, baseline() + 3.0);
    CRect bar(r.left + 8.0, r.bottom - 8.0, r.right - 8.0, r.bottom - 2.0);
    // Both rects are returned relative to the view's top left.
    wave.offset(-r.left, -r.top);
    bar.offset(-r.left, -r.top);
    return {wave, bar};
}

// ---------------------------------------------------------------------------------
// Refresh

void TransientCurveView::onRefresh()
{
    // The activity goes to rest while the shaper is off, in Lo-CPU, and once the
    // processor no longer publishes (the last report would otherwise stand for ever).
    const bool live = observePublication();
    // Zero when the publication has stopped, the shaper is off or Lo-CPU is on, so the wave dies
    // down in each case.
    const float target = live && read(kTransientOn) > 0.5f && !loCpu() ? read(kParamTransientActivity) : 0.0f;
    const float before = activity;
    // Example: from 0 towards 1 the activity goes 0.2, 0.36, 0.488 over three ticks.
    activity += kActivityFollow * (target - activity);
    // The snap happens only on the way to zero, so the easing settles and redraws stop.
    if (target == 0.0f && activity < kActivityShown)
        activity = 0.0f;
    if (activity > kActivityShown)
        phase = std::fmod(phase + kPhaseStep, 2048.0f * std::numbers::pi_v<float>);
    // Redraws follow activity changes only, and only in the wave and bar areas.
    if (activity != before)
        for (const CRect& area : animatedAreas())
            markChanged(area);
}

// ---------------------------------------------------------------------------------
// Drawing

void TransientCurveView::draw(CDrawContext* context)
{
    const CRect& r = getViewSize();
    drawCachedArtworkBackground(context, getDrawBackground(), r, 0.38f);
    context->setDrawMode(kAntiAliasing);
    context->setFont(textFont());

    // While only the activity moves, the redrawn area is the wave's and the bar's: the
    // texts, sliders and cells above it are drawn only where the redrawn area reaches.
    const CRect headerBox(r.left + 8, r.top + 4, r.right - 8, r.top + 25);
    if (reachesRedrawn(context, headerBox))
        text(context, headerText().c_str(), headerBox);

    // Sliders.
    for (const std::int32_t slider : {kToneSlider, kFocusSlider}) {
        const double y = handlePoint(slider).y;
        if (!reachesRedrawn(context, CRect(left() - 6.0, y - 21.0, sliderEnd() + 6.0, y + 6.0)))
            continue;
        context->setFrameColor(kTrack);
        context->setLineWidth(2.0);
        context->drawLine(CPoint(left(), y), CPoint(sliderEnd(), y));
        text(context, sliderText(slider).c_str(), CRect(left(), y - 21, sliderEnd(), y - 4));
    }

    // 3D cells.
    for (int cell = 0; cell < kCellCount; ++cell) {
        const CRect box = cellRect(cell);
        if (!reachesRedrawn(context, box))
            continue;
        context->setFillColor(kCellFill);
        context->drawRect(box, kDrawFilled);
        text(context, cellText(cell).c_str(), CRect(box.left + 3, box.top + 2, box.right - 1, box.bottom - 3),
             kCenterText);
    }

    if (activity > kActivityShown)
        drawActivityWave(context);

    // Envelope curve.
    if (auto curve = owned(context->createGraphicsPath())) {
        curve->beginSubpath(CPoint(left(), baseline()));
        curve->addLine(handlePoint(kAttackPoint));
        curve->addLine(handlePoint(kDurationPoint));
        curve->addLine(CPoint(sliderEnd(), baseline()));
        // Two wide translucent passes give the glow under the 2-pixel line.
        for (const auto& [colour, width] : {std::pair{kCurveGlow, 9.0}, {kCurveGlow, 6.0}, {kCurve, 2.0}}) {
            context->setFrameColor(colour);
            context->setLineWidth(width);
            context->drawGraphicsPath(curve, CDrawContext::kPathStroked);
        }
    }

    // Handles.
    context->setFillColor(kHandle);
    // The loop covers every handle id from kAttackPoint to kFocusSlider.
    for (std::int32_t handle = kAttackPoint; handle <= kFocusSlider; ++handle) {
        const CPoint p = handlePoint(handle);
        const CRect disc(p.x - 5.0, p.y - 5.0, p.x + 5.0, p.y + 5.0);
        // The disc's box grows a pixel for its antialiased edge.
        if (reachesRedrawn(context, CRect(disc).extend(1.0, 1.0)))
            drawEllipsePath(context, disc, true);
    }

    for (const AxisLabel& label : axisLabels()) {
        const CRect box = axisLabelBox(label);
        if (reachesRedrawn(context, box))
            text(context, label.text.c_str(), box, label.align);
    }

    // Activity bar.
    context->setFillColor(kBar);
    // Drawn on every pass; its width is the view's width less 16 pixels times the activity, zero
    // at rest.
    context->drawRect(CRect(r.left + 8, r.bottom - 7, r.left + 8 + (r.getWidth() - 16) * activity, r.bottom - 3),
                      kDrawFilled);
    setDirty(false);
}

void TransientCurveView::drawActivityWave(CDrawContext* context) const
{
    const CRect& r = getViewSize();
    const double level = std::min(activity, 1.0f);
    // Lo-CPU drops the thin third pass; passes 0 and 1 are 4 pixels wide.
    const int passes = loCpu() ? 2 : 3;
    const double tolerance = thinningTolerance(context);
    for (int j = 0; j < passes; ++j) {
        auto wave = owned(context->createGraphicsPath());
        if (!wave)
            return;
        std::array<CPoint, kWaveSegments + 1> points;
        for (int k = 0; k <= kWaveSegments; ++k) {
            const double f = static_cast<double>(k) / kWaveSegments;
            // sin(pi f) pins both ends to the baseline; the ripple turns 22 radians across the
            // plot and moves with phase. Each pass shifts the ripple by one radian and raises the
            // height factor from 0.35 to 0.45 to 0.55.
            points[static_cast<std::size_t>(k)] =
                CPoint(left() + (r.getWidth() - 36.0) * f,
                       baseline() - (1.0 + 0.2 * std::sin(22.0 * f - phase + j)) * activity *
                                        std::sin(std::numbers::pi * f) * span() * (0.35 + 0.1 * j));
        }
        // Thinning moves the kept points to the front and returns their count; only those are
        // joined.
        const std::size_t kept = thinPolyline(points, tolerance);
        wave->beginSubpath(points[0]);
        for (std::size_t k = 1; k < kept; ++k)
            wave->addLine(points[k]);
        // The alpha passed grows from 35 with no activity to 115 at full activity.
        context->setFrameColor(withAlpha(kWave, level * 80.0 + 35.0));
        context->setLineWidth(j < 2 ? 4.0 : 1.2);
        context->drawGraphicsPath(wave, CDrawContext::kPathStroked);
    }
}

// ---------------------------------------------------------------------------------
// Mouse

CMouseEventResult TransientCurveView::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Other button presses, or a view without a controller, leave the event to others.
    if (!isLeftButtonOnly(buttons) || !getController())
        return kMouseEventNotHandled;
    const CRect& r = getViewSize();

    // A 3D cell: dragged right or up to raise it.
    if (where.y >= r.top + 96.0 && where.y <= r.top + 124.0 && where.x >= left() && where.x < sliderEnd()) {
        // The min keeps a press at the far right in the last cell. Example: plot 400 and 399
        // pixels in give cell 4; a press in a gap belongs to the cell on its left.
        const int cell = std::min(static_cast<int>((where.x - left()) / ((r.getWidth() - 36.0) / kCellCount)),
                                  kCellCount - 1);
        // Any gesture still open from an earlier drag is closed before the new one.
        endDrag();
        activeHandle = kFirstCell + cell;
        dragStart = where;
        // A cell keeps only its start value, since it is dragged by relative travel.
        dragStartValues[0] = read(xParamOf(activeHandle));
        press.press(where, frameZoom());
        return kMouseEventHandled;
    }

    std::int32_t hit = kNone;
    bool onHandle = false;
    // Checked in this order, so where handles overlap focus wins over tone, tone over duration,
    // duration over attack.
    for (const std::int32_t handle : {kFocusSlider, kToneSlider, kDurationPoint, kAttackPoint}) {
        const CPoint p = handlePoint(handle);
        const bool onPoint = std::hypot(where.x - p.x, where.y - p.y) < kGrabRadius;
        const bool onTrack = (handle == kFocusSlider || handle == kToneSlider) &&
                             std::fabs(where.y - p.y) < kTrackGrab && where.x >= left() && where.x <= sliderEnd();
        if (onPoint || onTrack) {
            hit = handle;
            // A track hit away from the disc leaves onHandle false, so the value jumps to the
            // pointer below.
            onHandle = onPoint;
            break;
        }
    }
    if (hit == kNone)
        return kMouseEventNotHandled;

    endDrag();
    activeHandle = hit;
    dragStart = where;
    dragStartValues = {read(xParamOf(hit)), isPoint(hit) ? read(yParamOf(hit)) : 0.0};
    // Point drags use this range, not the live one, which changes as attack and duration move.
    frozenRange = timeRange();
    press.press(where, frameZoom());
    if (!isPoint(hit) && !onHandle) {
        // A click on a slider's track away from its handle sets the value there.
        const double v = std::clamp((where.x - left()) / plotWidth(), 0.0, 1.0);
        // Example: plot 400 and a click 100 pixels in give 0.25. The edit opens now because the
        // value is written at once.
        dragStartValues[0] = v;
        press.dragFromHere(where);
        beginHandleEdits();
        writeParam(xParamOf(hit), v);
    }
    invalid();
    return kMouseEventHandled;
}

void TransientCurveView::beginHandleEdits()
{
    // Repeated calls do nothing; the gesture opens on the first real move, so a plain click on a
    // handle writes nothing.
    if (editsOpen || activeHandle == kNone)
        return;
    beginParamEdit(xParamOf(activeHandle));
    if (isPoint(activeHandle))
        beginParamEdit(yParamOf(activeHandle));
    editsOpen = true;
}

CMouseEventResult TransientCurveView::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (activeHandle == kNone)
        return kMouseEventNotHandled;
    // Any other button state ends the drag and closes its gestures.
    if (!isLeftButtonOnly(buttons)) {
        endDrag();
        return kMouseEventHandled;
    }
    // A click holds the handle; it moves once the pointer has left where it was pressed.
    if (!press.dragsAt(where))
        return kMouseEventHandled;
    beginHandleEdits();
    const ParamID x = xParamOf(activeHandle);
    const double dx = where.x - dragStart.x;
    const double dy = where.y - dragStart.y;
    if (isCell(activeHandle)) {
        // Right and up both raise, since y grows downwards. Example: 90 pixels right and 90 up
        // give (90 + 90) / 180 = +1, the full range.
        writeParam(x, std::clamp(dragStartValues[0] + (dx - dy) / kCellDragPx, 0.0, 1.0));
    } else if (!isPoint(activeHandle)) {
        // The slider moves by the pointer's travel as a share of the plot width.
        writeParam(x, std::clamp(dragStartValues[0] + dx / plotWidth(), 0.0, 1.0));
    } else {
        // The milliseconds follow the pointer on the range frozen at mouse down.
        const double ms = toPlain(x, dragStartValues[0]) + dx / plotWidth() * frozenRange;
        writeParam(x, toNormalized(x, ms));
        // Moving up raises the value by the pointer's travel as a share of span().
        writeParam(yParamOf(activeHandle), std::clamp(dragStartValues[1] - dy / span(), 0.0, 1.0));
    }
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult TransientCurveView::onMouseUp(CPoint&, const CButtonState&)
{
    endDrag();
    return kMouseEventHandled;
}

CMouseEventResult TransientCurveView::onMouseCancel()
{
    endDrag();
    return kMouseEventHandled;
}

void TransientCurveView::endDrag()
{
    // With no active handle this does nothing, so the repeated calls from release, removal and
    // destruction are harmless.
    if (activeHandle == kNone)
        return;
    if (editsOpen) {
        endParamEdit(xParamOf(activeHandle));
        if (isPoint(activeHandle))
            endParamEdit(yParamOf(activeHandle));
    }
    // The state is cleared even when no gesture was opened, as after a click with no move.
    editsOpen = false;
    press.release();
    activeHandle = kNone;
}

}   // namespace radiruzadir::vadorudeda::vst3
