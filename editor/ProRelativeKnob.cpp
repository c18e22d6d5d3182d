/*
 * Implements the knob's editing paths. A left press either resets to the default (double click or
 * Control) or starts a relative drag: the pointer is hidden, its screen position is read through
 * WindowServices, and it is put back at the anchor whenever it strays. Vertical travel moves a
 * position along the taper. The wheel and the arrow keys step the value only while no drag runs.
 * Every change goes through setQuantizedValue, which clamps, rounds to the step count and reports
 * only real changes. endDrag is where the pointer is shown again, returned to its anchor and the
 * edit closed.
 */
#include "ProRelativeKnob.h"

#include "DataView.h"
#include "KnobFace.h"
#include "PressOrDrag.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/events.h"

#include <algorithm>
#include <cmath>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Hiding stops once the display counter is below 0; a bound in case it never gets there.
constexpr std::int32_t kMaxHideCalls = 64;

// A squared distance, compared against squared thresholds so no square root is needed; the 64-bit
// type keeps the squares of coordinate differences in range.
std::int64_t distanceSquared(const ScreenPoint& a, const ScreenPoint& b)
{
    const std::int64_t dx = a.x - b.x;
    const std::int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}   // namespace

ProRelativeKnob::ProRelativeKnob() : CKnob(CRect(0, 0, 42, 42), nullptr, -1, nullptr, nullptr) {}

ProRelativeKnob::~ProRelativeKnob() noexcept
{
    // A drag still open when the knob goes is ended here, so the pointer is shown again and the
    // edit closed; the wheel-editing timer for this view is cleared too.
    endDrag();
    invalidMouseWheelEditTimer(this);
}

void ProRelativeKnob::setupKnob(std::int32_t steps, float defaultValue)
{
    // A negative step count falls back to 0, a continuous knob.
    stepCount = std::max(0, steps);
    setDefaultValue(defaultValue);
    setTransparency(true);
    setWantsFocus(true);
    // These set CKnob's own drag range and wheel increment; increment() reads the latter back
    // through getWheelInc.
    setKnobRange(static_cast<float>(kDragRangePx));
    setWheelInc(static_cast<float>(kKeyStep));
}

double ProRelativeKnob::getDefaultNormalized() const
{
    // An empty or inverted range takes the default as already normalized; otherwise min 0, max 10,
    // default 2.5 gives 0.25.
    const double range = getMax() - getMin();
    if (range <= 0.0)
        return std::clamp(static_cast<double>(getDefaultValue()), 0.0, 1.0);
    return std::clamp((getDefaultValue() - getMin()) / range, 0.0, 1.0);
}

void ProRelativeKnob::setQuantizedValue(double normalized)
{
    double x = std::clamp(normalized, 0.0, 1.0);
    // Rounds to the nearest of steps + 1 values: with 4 steps, 0.6 gives round(2.4) = 2, so 0.5.
    if (stepCount > 0)
        x = std::round(x * stepCount) / stepCount;
    const auto value = static_cast<float>(x);
    // The comparison is made after the float conversion, so drag moves that stay within one step
    // send no valueChanged and no redraw.
    if (value == getValueNormalized())
        return;
    setValueNormalized(value);
    valueChanged();
    invalid();
}

double ProRelativeKnob::increment(bool fine) const
{
    // A stepped knob always moves one whole step, Shift or not; a continuous one moves the wheel
    // increment, or a tenth of it with Shift (0.01 or 0.001).
    if (stepCount > 0)
        return 1.0 / stepCount;
    return getWheelInc() * (fine ? kFineFactor : 1.0);
}

double ProRelativeKnob::steppedValue(double delta, double inc) const
{
    // The step is taken in taper position, not in value, so a non-linear taper gets even steps
    // along its travel.
    return taper.normalizedAt(taper.positionOf(getValueNormalized()) + delta * inc);
}

void ProRelativeKnob::endDrag()
{
    // Without a drag this returns at once, so repeated calls (release, then destructor) do
    // nothing.
    if (!dragging)
        return;
    dragging = false;
    WindowServices& services = windowServices();
    // The pointer is moved to the anchor before it is shown, so it reappears where the drag began.
    if (cursorHidden)
        services.setCursorPosition(cursorAnchor);
    cursorHidden = false;
    // One show call for each hide call counted in onMouseDown, bringing the display counter back.
    for (; hideCount > 0; --hideCount)
        services.showCursor(true);
    // The edit opened in onMouseDown is closed only if it is still open.
    if (isEditing())
        endEdit();
}

void ProRelativeKnob::draw(CDrawContext* context)
{
    // The indicator angle follows the taper position, not the value, so it turns evenly with drag
    // travel.
    const double position = taper.positionOf(getValueNormalized());
    drawKnobFace(context, getViewSize(), getDrawBackground(), getStartAngle() + getRangeAngle() * position);
    setDirty(false);
}

CMouseEventResult ProRelativeKnob::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!DataView::isLeftButtonOnly(buttons))
        return kMouseEventNotHandled;
    // A drag left over from a lost release is closed before a new press starts.
    endDrag();
    invalidMouseWheelEditTimer(this);
    wheelRemainder = 0.0;

    // The reset is an edit of its own, and the result asks for no moved or up events, so no drag
    // follows.
    if (buttons.isDoubleClick() || buttons.isControlSet()) {
        beginEdit();
        setQuantizedValue(getDefaultNormalized());
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

    // startValue is kept for cancel and Escape. dragValue holds the unquantised position, so small
    // moves add up even while quantising keeps the value on one step.
    dragging = true;
    turning = false;
    heldTravel = 0.0;
    startValue = getValueNormalized();
    dragValue = taper.positionOf(startValue);
    lastMouse = where;
    beginEdit();
    WindowServices& services = windowServices();
    ScreenPoint cursor;
    // When the pointer position cannot be read, the pointer stays visible and onMouseMoved
    // measures in view coordinates from lastMouse instead.
    if (services.cursorPosition(cursor)) {
        cursorAnchor = lastCursor = cursor;
        pinPending = false;
        pinHolds = true;
        cursorHidden = true;
        // Hides until the returned display counter drops below 0, at most kMaxHideCalls times;
        // hideCount records how many calls endDrag must undo.
        while (hideCount < kMaxHideCalls) {
            ++hideCount;
            if (services.showCursor(false) < 0)
                break;
        }
    }
    return kMouseEventHandled;
}

CMouseEventResult ProRelativeKnob::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!dragging)
        return kMouseEventNotHandled;
    // A change of buttons mid-drag ends the drag and keeps the value reached.
    if (!DataView::isLeftButtonOnly(buttons)) {
        endDrag();
        return kMouseEventHandled;
    }
    double dy = 0.0;
    if (cursorHidden) {
        WindowServices& services = windowServices();
        ScreenPoint cursor;
        if (services.cursorPosition(cursor)) {
            // Each move counts from where the pointer was last: the anchor when it was put
            // back there and stayed, else where it was before. A pointer that reports
            // absolute positions (pen tablets, remote desktops) goes straight back to where
            // the device is, and measured from the anchor every move would count the whole
            // way from the start again.
            // (Putting the pointer back reports a move to the anchor itself: the first
            // position away from it tells whether it stayed.)
            if (pinPending && cursor != cursorAnchor) {
                pinPending = false;
                // Worked case: anchor (100,100), read before putting back (100,170), next read
                // (100,172). The read is 2 from beforePin and 72 from the anchor; 9 × 4 = 36 <
                // 5184, so pinning failed and the move counts from beforePin (dy 2).
                if (kPinFailedRatio * kPinFailedRatio * distanceSquared(cursor, beforePin) <
                    distanceSquared(cursor, cursorAnchor)) {
                    pinHolds = false;
                    lastCursor = beforePin;
                }
            }
            // dy is in screen pixels here.
            dy = cursor.y - lastCursor.y;
            lastCursor = cursor;
            // The pointer is put back once it strays; where that does not hold, it is left
            // where it is for the rest of the drag.
            if (pinHolds && distanceSquared(cursor, cursorAnchor) > kPinSlackPx * kPinSlackPx) {
                services.setCursorPosition(cursorAnchor);
                ScreenPoint after = cursor;
                const bool read = services.cursorPosition(after);
                // The position is read back at once: if it is not the anchor, pinning is given up
                // for the rest of this drag and measuring goes on from where the pointer is.
                if (read && after == cursorAnchor) {
                    beforePin = cursor;
                    lastCursor = cursorAnchor;
                    pinPending = true;
                } else {
                    pinHolds = false;
                    lastCursor = read ? after : cursor;
                }
            }
        }
    } else {
        dy = where.y - lastMouse.y;
        lastMouse = where;
    }
    // Until the knob turns, travel collects in heldTravel. Once it passes the start distance, all
    // of it is applied at once: 3 px up with a hidden pointer passes 2.5, so dy = -3.
    if (!turning) {
        heldTravel += dy;
        // The pointer's own moves are screen pixels, the mouse's view pixels.
        const double start = cursorHidden ? PressOrDrag::kDragStartScreenPixels
                                          : PressOrDrag::dragStartDistance(getFrame() ? getFrame()->getZoom() : 1.0);
        if (std::fabs(heldTravel) <= start)
            return kMouseEventHandled;
        turning = true;
        dy = heldTravel;
    }
    const double factor = buttons.isShiftSet() ? kFineFactor : 1.0;
    // Upward moves have negative dy, so they raise the position: dy -26 adds 0.1 (0.01 with
    // Shift). Clamping drops travel past an end, so turning back moves the knob at once.
    dragValue = std::clamp(dragValue - factor * dy / kDragRangePx, 0.0, 1.0);
    setQuantizedValue(taper.normalizedAt(dragValue));
    return kMouseEventHandled;
}

CMouseEventResult ProRelativeKnob::onMouseUp(CPoint&, const CButtonState&)
{
    endDrag();
    return kMouseEventHandled;
}

CMouseEventResult ProRelativeKnob::onMouseCancel()
{
    // A cancelled drag returns to the value it started from.
    if (dragging)
        setQuantizedValue(startValue);
    endDrag();
    return kMouseEventHandled;
}

void ProRelativeKnob::onMouseWheelEvent(MouseWheelEvent& event)
{
    // The wheel is consumed even during a drag, so it does not reach the views beneath.
    event.consumed = true;
    if (dragging)
        return;
    // A horizontal wheel is used when there is no vertical delta.
    const double delta = event.deltaY != 0.0 ? event.deltaY : event.deltaX;
    if (delta == 0.0)
        return;
    // onMouseWheelEditing groups a run of wheel events into one edit, closed by its timer.
    onMouseWheelEditing(this);
    const double inc = increment(event.modifiers.has(ModifierKey::Shift));
    double target;
    if (stepCount > 0) {
        // Whole steps only; a fraction waits for the next event in the same direction.
        if ((wheelRemainder > 0.0 && delta < 0.0) || (wheelRemainder < 0.0 && delta > 0.0))
            wheelRemainder = 0.0;
        wheelRemainder += delta;
        const double whole = std::trunc(wheelRemainder);
        wheelRemainder -= whole;
        // Stepped knobs step in value, not in taper position.
        target = getValueNormalized() + whole * inc;
    } else {
        target = steppedValue(delta, inc);
    }
    setQuantizedValue(target);
}

void ProRelativeKnob::onKeyboardEvent(KeyboardEvent& event)
{
    if (event.type != EventType::KeyDown)
        return;
    // Escape acts only during a drag, restoring the start value; otherwise it is left to other
    // views.
    if (event.virt == VirtualKey::Escape) {
        if (dragging) {
            setQuantizedValue(startValue);
            endDrag();
            event.consumed = true;
        }
        return;
    }
    // Other keys are swallowed during a drag, so arrows cannot move the value under it.
    if (dragging) {
        event.consumed = true;
        return;
    }
    int direction = 0;
    if (event.virt == VirtualKey::Down || event.virt == VirtualKey::Left)
        direction = -1;
    else if (event.virt == VirtualKey::Up || event.virt == VirtualKey::Right)
        direction = 1;
    if (direction == 0)
        return;
    const double inc = increment(event.modifiers.has(ModifierKey::Shift));
    invalidMouseWheelEditTimer(this);
    beginEdit();
    // Each key press is an edit of its own. The wheel timer is cleared first, so an open wheel
    // edit is closed before this one begins.
    setQuantizedValue(stepCount > 0 ? getValueNormalized() + direction * inc : steppedValue(direction, inc));
    endEdit();
    event.consumed = true;
}

}   // namespace radiruzadir::vadorudeda::vst3
