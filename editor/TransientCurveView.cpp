#include "TransientCurveView.h"

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {

TransientCurveView::TransientCurveView(const CRect& size, Controller* controller)
: DataView(size, controller)
{
    setMouseEnabled(true);
    setTransparency(true);
}

TransientCurveView::~TransientCurveView() = default;

}   // namespace radiruzadir::vadorudeda::vst3
