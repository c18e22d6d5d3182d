#include "StereoPeakMeterView.h"

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {

StereoPeakMeterView::StereoPeakMeterView(const CRect& size, Controller* controller)
: DataView(size, controller)
{
    setMouseEnabled(false);
    setTransparency(true);
}

StereoPeakMeterView::~StereoPeakMeterView() = default;

}   // namespace radiruzadir::vadorudeda::vst3
