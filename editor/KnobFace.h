// The face of the editor's knobs: the knob bitmap (or a plain disc without one) and a
// radial indicator line at an angle, drawn by one routine for the relative knob and
// for the passive knob face.
#pragma once

#include "vstgui/lib/cview.h"

namespace radiruzadir::vadorudeda::vst3 {

// Angles in radians in screen coordinates (y downwards): angles increase clockwise and
// 3 pi / 2 points straight up.
void drawKnobFace(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect, VSTGUI::CBitmap* bitmap, double angle);

// A passive knob face in its middle position (pointing up): decoration beside stock
// controls. Transparent, no mouse.
class BT8KnobFace : public VSTGUI::CView
{
public:
    BT8KnobFace();
    ~BT8KnobFace() override;

    void draw(VSTGUI::CDrawContext* context) override;
};

}   // namespace radiruzadir::vadorudeda::vst3
