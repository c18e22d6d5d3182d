// Shows and edits one of the two mid/side equalisers: the six-band input EQ or the
// four-band wet-bus EQ (post mode), with draggable band points and cut markers.
// A data view: see DataView for the conventions it shares.
#pragma once

#include "DataView.h"

namespace radiruzadir::vadorudeda::vst3 {

class InputEqCurveView : public DataView
{
public:
    InputEqCurveView(const VSTGUI::CRect& size, Controller* controller, bool postMode);
    ~InputEqCurveView() override;

    bool isPostMode() const { return postMode; }

private:
    bool postMode;
};

}   // namespace radiruzadir::vadorudeda::vst3
