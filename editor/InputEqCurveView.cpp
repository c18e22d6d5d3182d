#include "InputEqCurveView.h"

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {

InputEqCurveView::InputEqCurveView(const CRect& size, Controller* controller, bool postMode)
: DataView(size, controller), postMode(postMode)
{
    setMouseEnabled(true);
    setTransparency(true);
}

InputEqCurveView::~InputEqCurveView() = default;

}   // namespace radiruzadir::vadorudeda::vst3
