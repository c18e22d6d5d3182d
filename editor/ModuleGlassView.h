// A translucent rounded panel that the UI description puts behind the controls of one
// module. No mouse, no controller, no timer.
#pragma once

#include "vstgui/lib/cview.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class ModuleGlassView : public VSTGUI::CView
{
public:
    explicit ModuleGlassView(bool lightPanel);
    ~ModuleGlassView() override;

    void draw(VSTGUI::CDrawContext* context) override;

    bool isLight() const { return light != 0; }

private:
    std::int32_t light;
};

}   // namespace radiruzadir::vadorudeda::vst3
