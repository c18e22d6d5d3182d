/*
 * Paints the background bitmap scaled about the view's centre: in cover mode by the larger of the
 * two scale factors, so the view's clip crops it, and in any other mode by the smaller, so all of
 * it shows. placement works out that scale and the top-left corner. draw hands a painter to the
 * cached layer and, when the layer does not draw, paints straight into the context. The layer is
 * forgotten when the background bitmap changes or the view is removed.
 */
#include "SceneArtworkView.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicstransform.h"

#include <algorithm>
#include <cmath>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {

SceneArtworkView::SceneArtworkView(CBitmap* bitmap, std::int32_t mode) : CView(CRect(0, 0, 100, 100)), mode(mode)
{
    setTransparency(true);
    setMouseEnabled(false);
    setBackground(bitmap);
}

SceneArtworkView::~SceneArtworkView() = default;

bool SceneArtworkView::placement(double& scale, CPoint& origin) const
{
    CBitmap* bitmap = getDrawBackground();
    if (!bitmap || !bitmap->getPlatformBitmap() || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return false;
    const CRect& rect = getViewSize();
    const double sx = rect.getWidth() / bitmap->getWidth();
    const double sy = rect.getHeight() / bitmap->getHeight();
    // Example: view 200 x 100, bitmap 400 x 400 gives sx 0.5 and sy 0.25; cover takes 0.5 (200 x
    // 200, origin y -50, cropped), contain takes 0.25 (100 x 100, origin x 50).
    scale = mode == kContain ? std::min(sx, sy) : std::max(sx, sy);
    origin.x = (rect.getWidth() - bitmap->getWidth() * scale) / 2.0 + rect.left;
    origin.y = (rect.getHeight() - bitmap->getHeight() * scale) / 2.0 + rect.top;
    return true;
}

void SceneArtworkView::drawBitmapPlaced(CDrawContext& context, double scale, const CPoint& origin)
{
    CBitmap* bitmap = getDrawBackground();
    ConcatClip clip(context, getViewSize());
    // Both the clip and the transform hold until the end of this scope; the transform maps bitmap
    // pixels to view pixels by scaling and then shifting to the origin.
    CDrawContext::Transform transform(context, CGraphicsTransform(scale, 0, 0, scale, origin.x, origin.y));
    context.drawBitmap(bitmap, CRect(0, 0, bitmap->getWidth(), bitmap->getHeight()), CPoint(0, 0), 1.0f);
}

void SceneArtworkView::draw(CDrawContext* context)
{
    double scale = 1.0;
    CPoint origin;
    if (context && placement(scale, origin)) {
        // A different bitmap pointer would otherwise keep the old picture copied from the layer.
        if (pictureSource != getDrawBackground()) {
            picture.forget();
            pictureSource = getDrawBackground();
        }
        const auto paint = [&](CDrawContext& layer) { drawBitmapPlaced(layer, scale, origin); };
        if (!picture.draw(context, getViewSize(), paint))
            drawBitmapPlaced(*context, scale, origin);
    }
    setDirty(false);
}

bool SceneArtworkView::removed(CView* parent)
{
    picture.forget();
    return CView::removed(parent);
}

}   // namespace radiruzadir::vadorudeda::vst3
