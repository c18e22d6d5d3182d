#include "TriggerEnvelopeView.h"

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {

TriggerEnvelopeView::TriggerEnvelopeView(const CRect& size, Controller* controller, Mode mode)
: DataView(size, controller, mode == kBadge ? kBadgeRefreshIntervalMs : kRefreshIntervalMs), mode(mode)
{
    setMouseEnabled(false);
    setTransparency(true);
}

TriggerEnvelopeView::~TriggerEnvelopeView() = default;

}   // namespace radiruzadir::vadorudeda::vst3
