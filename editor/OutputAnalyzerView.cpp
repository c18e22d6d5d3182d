#include "OutputAnalyzerView.h"

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {

OutputAnalyzerView::OutputAnalyzerView(const CRect& size, Controller* controller)
: DataView(size, controller)
{
    setMouseEnabled(true);
    setTransparency(true);
}

OutputAnalyzerView::~OutputAnalyzerView() = default;

}   // namespace radiruzadir::vadorudeda::vst3
