/*
 * Draws the translucent rounded panel behind a module through a CachedLayer: draw asks the layer
 * to paint drawPanel once and copy it afterwards, and paints straight into the context when the
 * layer declines; removed drops the layer before the view leaves its parent.
 */
#include "ModuleGlassView.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {

ModuleGlassView::ModuleGlassView(bool lightPanel) : CView(CRect(0, 0, 100, 100)), light(lightPanel ? 1 : 0)
{
    setTransparency(true);
    setMouseEnabled(false);
}

ModuleGlassView::~ModuleGlassView() = default;

void ModuleGlassView::drawPanel(CDrawContext& context) const
{
    context.setDrawMode(kAntiAliasing);
    CRect rect = getViewSize();
    // The half-pixel inset keeps the 1-pixel stroke inside the view's bounds.
    rect.inset(0.5, 0.5);
    context.setFillColor(light ? CColor(7, 22, 31, 86) : CColor(7, 22, 31, 144));
    context.setFrameColor(CColor(42, 115, 150, 190));
    context.setLineWidth(1.0);
    if (auto path = owned(context.createGraphicsPath())) {
        path->addRoundRect(rect, 10.0);
        context.drawGraphicsPath(path, CDrawContext::kPathFilled);
        context.drawGraphicsPath(path, CDrawContext::kPathStroked);
    } else {
        context.drawRect(rect, kDrawFilledAndStroked);
    }
}

void ModuleGlassView::draw(CDrawContext* context)
{
    if (context && !panel.draw(context, getViewSize(), [this](CDrawContext& layer) { drawPanel(layer); }))
        drawPanel(*context);
    setDirty(false);
}

bool ModuleGlassView::removed(CView* parent)
{
    panel.forget();
    return CView::removed(parent);
}

}   // namespace radiruzadir::vadorudeda::vst3
