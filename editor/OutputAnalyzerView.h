// The processor's output analysis: a 128-point envelope or a 32-band spectrum of the mid
// or the side signal.
// A data view: see DataView for the conventions it shares.
#pragma once

#include "DataView.h"

namespace radiruzadir::vadorudeda::vst3 {

class OutputAnalyzerView : public DataView
{
public:
    OutputAnalyzerView(const VSTGUI::CRect& size, Controller* controller);
    ~OutputAnalyzerView() override;
};

}   // namespace radiruzadir::vadorudeda::vst3
