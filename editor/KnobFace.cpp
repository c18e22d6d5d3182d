/*
 * Draws a knob: a disc centred in the largest square that fits the rect, then an indicator line at
 * the given angle. The disc is the bitmap scaled to that square or, without a usable bitmap, a
 * light filled circle with a blue outline. The line runs from 10% to 54% of the radius and is
 * built from five round-capped strokes, with the offset shadows first and the solid line last so
 * it lies on top. BT8KnobFace is a 42 px view that ignores the mouse and draws this face pointing
 * straight up.
 */
#include "KnobFace.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"
#include "vstgui/lib/cgraphicstransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {

void drawKnobFace(CDrawContext* context, const CRect& rect, CBitmap* bitmap, double angle)
{
    if (!context)
        return;
    context->setDrawMode(kAntiAliasing);
    const double side = std::min(rect.getWidth(), rect.getHeight());
    // An empty or inverted rect draws nothing; only the draw mode has been set by then.
    if (side <= 0.0)
        return;
    const double r = side / 2.0;
    const double cx = rect.left + rect.getWidth() / 2.0;
    const double cy = rect.top + rect.getHeight() / 2.0;

    // A bitmap is used only when it has a platform bitmap and a positive size, which also keeps
    // the scale divisions finite.
    if (bitmap && bitmap->getPlatformBitmap() && bitmap->getWidth() > 0 && bitmap->getHeight() > 0) {
        const double sx = side / bitmap->getWidth();
        const double sy = side / bitmap->getHeight();
        // Scales the whole bitmap to side by side and moves it to the square's top left; for
        // example, a 128 px bitmap in a 42 px square is scaled by 42/128.
        CDrawContext::Transform transform(*context, CGraphicsTransform(sx, 0, 0, sy, cx - r, cy - r));
        context->drawBitmap(bitmap, CRect(0, 0, bitmap->getWidth(), bitmap->getHeight()), CPoint(0, 0), 1.0f);
    } else {
        context->setFillColor(CColor(240, 243, 249, 255));
        context->setFrameColor(CColor(0, 191, 245, 255));
        context->setLineWidth(1.0);
        const CRect disc(cx - r, cy - r, cx + r, cy + r);
        // Falls back to drawEllipse when the context makes no graphics path.
        if (auto path = owned(context->createGraphicsPath())) {
            path->addEllipse(disc);
            context->drawGraphicsPath(path, CDrawContext::kPathFilled);
            context->drawGraphicsPath(path, CDrawContext::kPathStroked);
        } else {
            context->drawEllipse(disc, kDrawFilledAndStroked);
        }
    }

    // The angle is in radians, with y growing downward: 1.5 pi gives cos 0 and sin -1, a line
    // pointing straight up.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const CPoint inner(cx + 0.1 * r * c, cy + 0.1 * r * s);
    const CPoint outer(cx + 0.54 * r * c, cy + 0.54 * r * s);
    // The width and the shadow offset grow with the radius but keep a floor: for r = 21, w = 1.89
    // and o = 0.84.
    const double w = std::max(0.85, 0.09 * r);
    const double o = std::max(0.35, 0.04 * r);
    struct Stroke
    {
        CColor colour;
        double width;
        double offset;
    };
    const Stroke strokes[] = {
        {CColor(0, 8, 20, 35), w + 2.0, o},       // outer shadow
        {CColor(0, 8, 20, 70), w + 0.8, o},       // inner shadow
        {CColor(25, 140, 255, 24), w + 3.0, 0.0}, // outer glow
        {CColor(25, 160, 255, 65), w + 1.2, 0.0}, // inner glow
        {CColor(0, 0, 0, 255), w, 0.0},           // line
    };
    context->setLineStyle(CLineStyle(CLineStyle::kLineCapRound));
    for (const Stroke& stroke : strokes) {
        context->setFrameColor(stroke.colour);
        context->setLineWidth(stroke.width);
        // Shadows are shifted down and right by their offset; the glows and the line are not
        // shifted.
        context->drawLine(CPoint(inner.x + stroke.offset, inner.y + stroke.offset),
                          CPoint(outer.x + stroke.offset, outer.y + stroke.offset));
    }
}

BT8KnobFace::BT8KnobFace() : CView(CRect(0, 0, 42, 42))
{
    setTransparency(true);
    setMouseEnabled(false);
}

BT8KnobFace::~BT8KnobFace() = default;

void BT8KnobFace::draw(CDrawContext* context)
{
    drawKnobFace(context, getViewSize(), getDrawBackground(), 1.5 * std::numbers::pi);
    setDirty(false);
}

}   // namespace radiruzadir::vadorudeda::vst3
