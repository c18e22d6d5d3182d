#include "SceneArtworkView.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicstransform.h"
#include "vstgui/lib/coffscreencontext.h"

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
    scale = mode == kContain ? std::min(sx, sy) : std::max(sx, sy);
    origin.x = (rect.getWidth() - bitmap->getWidth() * scale) / 2.0 + rect.left;
    origin.y = (rect.getHeight() - bitmap->getHeight() * scale) / 2.0 + rect.top;
    return true;
}

bool SceneArtworkView::drawDevicePicture(CDrawContext* context, double scale, const CPoint& origin)
{
    // Only for plain scaling and moving onto a device of one pixel per unit.
    const CGraphicsTransform& device = context->getCurrentTransform();
    if (device.m12 != 0.0 || device.m21 != 0.0 || device.m11 <= 0.0 || device.m22 <= 0.0 ||
        context->getScaleFactor() != 1.0)
        return false;
    CRect area = getViewSize();
    device.transform(area);
    const CPoint at(std::floor(area.left), std::floor(area.top));
    const CPoint size(std::ceil(area.right) - at.x, std::ceil(area.bottom) - at.y);
    if (size.x < 1.0 || size.y < 1.0 || size.x > 16384.0 || size.y > 16384.0)
        return false;

    CBitmap* bitmap = getDrawBackground();
    if (!picture || pictureSource != bitmap || pictureDevice != device || pictureViewSize != getViewSize()) {
        auto offscreen = COffscreenContext::create(size, 1.0);
        if (!offscreen)
            return false;
        offscreen->beginDraw();
        {
            // The picture's pixels are the device's, less the whole-pixel corner `at`.
            CDrawContext::Transform onDevice(*offscreen, CGraphicsTransform().translate(-at.x, -at.y) * device);
            ConcatClip clip(*offscreen, getViewSize());
            CDrawContext::Transform placed(*offscreen, CGraphicsTransform(scale, 0, 0, scale, origin.x, origin.y));
            offscreen->drawBitmap(bitmap, CRect(0, 0, bitmap->getWidth(), bitmap->getHeight()), CPoint(0, 0), 1.0f);
        }
        offscreen->endDraw();
        picture = shared(offscreen->getBitmap());
        pictureSource = bitmap;
        pictureDevice = device;
        pictureViewSize = getViewSize();
        ++pictureRenders;
    }
    if (!picture)
        return false;
    // Undo the device transform and land the picture on whole pixels.
    CDrawContext::Transform pixelForPixel(*context, device.inverse() * CGraphicsTransform().translate(at.x, at.y));
    context->drawBitmap(picture, CRect(0, 0, size.x, size.y), CPoint(0, 0), 1.0f);
    return true;
}

void SceneArtworkView::draw(CDrawContext* context)
{
    double scale = 1.0;
    CPoint origin;
    if (context && placement(scale, origin) && !drawDevicePicture(context, scale, origin)) {
        CBitmap* bitmap = getDrawBackground();
        ConcatClip clip(*context, getViewSize());
        CDrawContext::Transform transform(*context, CGraphicsTransform(scale, 0, 0, scale, origin.x, origin.y));
        context->drawBitmap(bitmap, CRect(0, 0, bitmap->getWidth(), bitmap->getHeight()), CPoint(0, 0), 1.0f);
    }
    setDirty(false);
}

}   // namespace radiruzadir::vadorudeda::vst3
