// The reflection-field panel of the two reverbs: both drawn on one time axis from their
// parameters and animated with the audio activity the processor reports, with handles
// and value fields for editing.
// A data view: see DataView for the conventions it shares.
#pragma once

#include "DataView.h"

namespace radiruzadir::vadorudeda::vst3 {

class ReverbSpaceView : public DataView
{
public:
    ReverbSpaceView(const VSTGUI::CRect& size, Controller* controller);
    ~ReverbSpaceView() override;
};

}   // namespace radiruzadir::vadorudeda::vst3
