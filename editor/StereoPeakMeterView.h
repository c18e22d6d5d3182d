// The output's mid and side peak levels as four bars (S, M, M, S) with peak-hold lines.
// A data view: see DataView for the conventions it shares.
#pragma once

#include "DataView.h"

namespace radiruzadir::vadorudeda::vst3 {

class StereoPeakMeterView : public DataView
{
public:
    StereoPeakMeterView(const VSTGUI::CRect& size, Controller* controller);
    ~StereoPeakMeterView() override;
};

}   // namespace radiruzadir::vadorudeda::vst3
