// The value under a knob: a parameter display that the UI description binds to its
// parameter by its control tag, and that shows the editor's readout of the value
// (readoutText: units, and a precision that suits the value) rather than the host's text.
#pragma once

#include "vstgui/lib/controls/cparamdisplay.h"

#include <functional>
#include <string>

namespace radiruzadir::vadorudeda::vst3 {

class ValueReadout : public VSTGUI::CParamDisplay
{
public:
    // `deadSpaceMode` tells whether "Dead Space Mode" is on (it changes how the voices'
    // times and pitches read).
    explicit ValueReadout(std::function<bool()> deadSpaceMode);

    // What it shows for its parameter's current value.
    std::string text() const;

    void draw(VSTGUI::CDrawContext* context) override;

private:
    std::function<bool()> deadSpaceMode;
};

}   // namespace radiruzadir::vadorudeda::vst3
