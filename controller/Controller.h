// The edit controller of the plug-in.
#pragma once

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace radiruzadir::vadorudeda::vst3 {

class Controller : public Steinberg::Vst::EditControllerEx1
{
public:
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) SMTG_OVERRIDE;
};

}   // namespace radiruzadir::vadorudeda::vst3
