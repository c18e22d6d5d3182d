#include "OrbitScopeView.h"

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {

OrbitScopeView::OrbitScopeView(const CRect& size, Controller* controller, VSTGUI::CBitmap* texture)
: DataView(size, controller), texture(texture)
{
    setMouseEnabled(false);
    setTransparency(true);
}

OrbitScopeView::~OrbitScopeView() = default;

}   // namespace radiruzadir::vadorudeda::vst3
