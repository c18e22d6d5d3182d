// Tells a drag from a click on the editor's draggable points and markers: a press turns
// into a drag only once the pointer has left the place it was pressed by more than a
// hand's jitter. Until then it is a click, which takes hold of the point and changes
// nothing; the views open their edit gestures only when the drag begins.
#pragma once

#include "vstgui/lib/cpoint.h"

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

class PressOrDrag
{
public:
    // How far (view pixels) the pointer may wander while a press still counts as a
    // click: about two screen pixels at the editor's default size.
    static constexpr double kDragStartDistance = 3.0;

    void press(const VSTGUI::CPoint& where)
    {
        origin = where;
        pressed = true;
        dragging = false;
    }
    // Whether the press has turned into a drag; true from the first position farther
    // than kDragStartDistance from where it was pressed until the release.
    bool dragsAt(const VSTGUI::CPoint& where)
    {
        if (pressed && !dragging && std::hypot(where.x - origin.x, where.y - origin.y) > kDragStartDistance)
            dragging = true;
        return dragging;
    }
    // A press that acts at once (a click on a track sets its value): a drag from the start.
    void dragFromHere(const VSTGUI::CPoint& where)
    {
        press(where);
        dragging = true;
    }
    void release() { pressed = dragging = false; }

    bool isPressed() const { return pressed; }
    bool isDragging() const { return dragging; }
    const VSTGUI::CPoint& pressedAt() const { return origin; }

private:
    VSTGUI::CPoint origin;
    bool pressed = false;
    bool dragging = false;
};

}   // namespace radiruzadir::vadorudeda::vst3
