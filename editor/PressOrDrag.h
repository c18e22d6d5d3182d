// Tells a drag from a click on the editor's draggable points and markers: a press turns
// into a drag only once the pointer has left the place it was pressed by more than a
// hand's jitter. Until then it is a click, which takes hold of the point and changes
// nothing; the views open their edit gestures only when the drag begins.
#pragma once

#include "vstgui/lib/cpoint.h"

#include <algorithm>
#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

class PressOrDrag
{
public:
    // How far (screen pixels) the pointer may wander while a press still counts as a
    // click, at every size of the editor.
    static constexpr double kDragStartScreenPixels = 2.5;

    // The distance in view pixels at a frame zoom (screen pixels per view pixel).
    static double dragStartDistance(double zoom) { return kDragStartScreenPixels / std::max(zoom, 0.01); }

    void press(const VSTGUI::CPoint& where, double zoom)
    {
        origin = where;
        distance = dragStartDistance(zoom);
        pressed = true;
        dragging = false;
    }
    // Whether the press has turned into a drag; true from the first position farther
    // than the drag start distance from where it was pressed until the release.
    bool dragsAt(const VSTGUI::CPoint& where)
    {
        if (pressed && !dragging && std::hypot(where.x - origin.x, where.y - origin.y) > distance)
            dragging = true;
        return dragging;
    }
    // A press that acts at once (a click on a track sets its value): a drag from the start.
    void dragFromHere(const VSTGUI::CPoint& where)
    {
        press(where, 1.0);
        dragging = true;
    }
    void release() { pressed = dragging = false; }

    bool isPressed() const { return pressed; }
    bool isDragging() const { return dragging; }
    const VSTGUI::CPoint& pressedAt() const { return origin; }

private:
    VSTGUI::CPoint origin;
    double distance = kDragStartScreenPixels;
    bool pressed = false;
    bool dragging = false;
};

}   // namespace radiruzadir::vadorudeda::vst3
