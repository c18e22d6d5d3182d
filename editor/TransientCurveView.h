// The panel of the transient shaper and the sidechain 3D trigger: the transient envelope
// with draggable points, sliders and value cells, and the live activity.
// A data view: see DataView for the conventions it shares.
#pragma once

#include "DataView.h"

namespace radiruzadir::vadorudeda::vst3 {

class TransientCurveView : public DataView
{
public:
    TransientCurveView(const VSTGUI::CRect& size, Controller* controller);
    ~TransientCurveView() override;
};

}   // namespace radiruzadir::vadorudeda::vst3
