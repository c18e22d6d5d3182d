#include "ReverbSpaceView.h"

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {

ReverbSpaceView::ReverbSpaceView(const CRect& size, Controller* controller)
: DataView(size, controller)
{
    setMouseEnabled(true);
    setTransparency(true);
}

ReverbSpaceView::~ReverbSpaceView() = default;

}   // namespace radiruzadir::vadorudeda::vst3
