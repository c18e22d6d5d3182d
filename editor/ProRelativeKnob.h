// The editor's knob: edits its parameter by relative vertical dragging with the pointer
// hidden and pinned where the drag began, by the wheel and by the arrow keys, with
// optional quantising to a step count. Shift gives fine adjustment; a double click or
// Control resets to the default. Drawn with drawKnobFace.
#pragma once

#include "KnobTaper.h"
#include "WindowServices.h"

#include "vstgui/lib/controls/cknob.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class ProRelativeKnob : public VSTGUI::CKnob
{
public:
    static constexpr double kDragRangePx = 260.0;
    static constexpr double kFineFactor = 0.1;
    // One wheel notch or arrow key moves a continuous knob by a hundredth of its range,
    // the step hosts use for their own controls (Shift: a tenth of that).
    static constexpr double kKeyStep = 0.01;
    // How far the hidden pointer may stray from where the drag began before it is put
    // back there: far enough that one move of a pointer that does not stay put (a pen
    // tablet, a remote desktop) is told from a pointer that was put back.
    static constexpr std::int32_t kPinSlackPx = 64;
    // After putting the pointer back, it counts as not having stayed there when it turns
    // up this many times nearer where it was than the anchor.
    static constexpr std::int32_t kPinFailedRatio = 3;

    // Rect 0, 0, 42, 42, no listener, tag -1, no bitmaps: the UI description gives the
    // real size and binds tag and listener.
    ProRelativeKnob();

    // Step count (0 = continuous, else values k / steps), default value, transparent,
    // wants the keyboard focus, 260 px for a full sweep, kKeyStep per wheel notch.
    void setupKnob(std::int32_t steps, float defaultValue);
    // How the knob's travel maps onto the value (linear unless set).
    void setTaper(const KnobTaper& newTaper) { taper = newTaper; }
    const KnobTaper& getTaper() const { return taper; }
    // Clamps, quantises and, when it differs, sets the value and reports the change.
    void setQuantizedValue(double normalized);
    // Ends a drag: shows the pointer again at its anchor and closes the edit.
    void endDrag();

    std::int32_t getStepCount() const { return stepCount; }
    bool isDragging() const { return dragging; }
    bool isCursorHidden() const { return cursorHidden; }
    bool doesPinHold() const { return pinHolds; }
    // The unquantised position of a drag (the value itself for a linear knob).
    double getDragValue() const { return dragValue; }
    // The default as a normalized value, whatever range the binding has given the control.
    double getDefaultNormalized() const;

    void draw(VSTGUI::CDrawContext* context) override;
    void onMouseWheelEvent(VSTGUI::MouseWheelEvent& event) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseCancel() override;
    void onKeyboardEvent(VSTGUI::KeyboardEvent& event) override;

protected:
    ~ProRelativeKnob() noexcept override;

private:
    double increment(bool fine) const;
    // The value one wheel or key step (delta in steps of inc) away from the current one,
    // along the knob's travel.
    double steppedValue(double delta, double inc) const;

    std::int32_t stepCount = 0;
    KnobTaper taper;
    bool dragging = false;
    double startValue = 0.0;
    double dragValue = 0.0;   // a position along the knob's travel
    // A press turns the knob only once the pointer has travelled more than a hand's
    // jitter (PressOrDrag's drag start distance) up or down; the travel until then counts
    // from that moment on.
    bool turning = false;
    double heldTravel = 0.0;
    double wheelRemainder = 0.0;
    VSTGUI::CPoint lastMouse;
    ScreenPoint cursorAnchor;
    // Where the pointer was read last (or put back to), and where it was read before the
    // last time it was put back; whether putting it back holds in this drag.
    ScreenPoint lastCursor;
    ScreenPoint beforePin;
    bool pinPending = false;
    bool pinHolds = true;
    bool cursorHidden = false;
    std::int32_t hideCount = 0;
};

}   // namespace radiruzadir::vadorudeda::vst3
