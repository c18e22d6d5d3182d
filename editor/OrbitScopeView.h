// The editor's central stereo-field display: a turning globe drawn from a texture bitmap
// with rings, satellites and waveform ribbons around it, fed by the processor's scope
// analysis.
// A data view: see DataView for the conventions it shares.
#pragma once

#include "DataView.h"

#include "vstgui/lib/cbitmap.h"

namespace radiruzadir::vadorudeda::vst3 {

class OrbitScopeView : public DataView
{
public:
    OrbitScopeView(const VSTGUI::CRect& size, Controller* controller, VSTGUI::CBitmap* texture);
    ~OrbitScopeView() override;

    VSTGUI::CBitmap* getTexture() const { return texture; }

private:
    VSTGUI::SharedPointer<VSTGUI::CBitmap> texture;
};

}   // namespace radiruzadir::vadorudeda::vst3
