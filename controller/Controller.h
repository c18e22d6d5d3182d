// The edit controller of the plug-in.
#pragma once

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class Controller : public Steinberg::Vst::EditControllerEx1, public VSTGUI::VST3EditorDelegate
{
public:
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) SMTG_OVERRIDE;

    // --- Editor and views (ControllerEditor.cpp) -----------------------------------
    // The custom views of the UI description, by name; null for any other name.
    VSTGUI::CView* createCustomView(VSTGUI::UTF8StringPtr name, const VSTGUI::UIAttributes& attributes,
                                    const VSTGUI::IUIDescription* description,
                                    VSTGUI::VST3Editor* editor) override;
    // Adjusts views after the editor has built them (knob steps, defaults, bitmaps).
    VSTGUI::CView* verifyView(VSTGUI::CView* view, const VSTGUI::UIAttributes& attributes,
                              const VSTGUI::IUIDescription* description, VSTGUI::VST3Editor* editor) override;
    // Counters the live views poll: accepted analyzer frames and the tick of the last
    // accepted meter frame.
    std::uint32_t getAnalyzerFrameCount() const;
    std::uint32_t getLastMeterTick() const;
    // -------------------------------------------------------------------------------
};

}   // namespace radiruzadir::vadorudeda::vst3
