// A translucent rounded panel that the UI description puts behind the controls of one
// module. No mouse, no controller, no timer. The live views in front of the panel make it
// repaint many times a second: it is drawn once into a cached layer and copied after that.
#pragma once

#include "CachedLayer.h"

#include "vstgui/lib/cview.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class ModuleGlassView : public VSTGUI::CView
{
public:
    explicit ModuleGlassView(bool lightPanel);
    ~ModuleGlassView() override;

    void draw(VSTGUI::CDrawContext* context) override;
    bool removed(VSTGUI::CView* parent) override;

    bool isLight() const { return light != 0; }

private:
    void drawPanel(VSTGUI::CDrawContext& context) const;

    std::int32_t light;
    CachedLayer panel;
};

}   // namespace radiruzadir::vadorudeda::vst3
