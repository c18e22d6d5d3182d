#include "CachedLayer.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/coffscreencontext.h"
#include "vstgui/lib/platform/linux/cairobitmap.h"
#include "vstgui/lib/platform/linux/x11platform.h"

#include <cairo/cairo-xcb.h>
#include <cairo/cairo.h>
#include <xcb/xcb.h>

#include <cmath>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// A picture held by the display server: the platform bitmap of a pixmap surface, with the
// size the surface itself does not report.
class ServerPicture : public Cairo::Bitmap
{
public:
    ServerPicture(const Cairo::SurfaceHandle& surface, CPoint size) : Cairo::Bitmap(surface), pixelSize(size) {}
    const CPoint& getSize() const override { return pixelSize; }

private:
    CPoint pixelSize;
};

xcb_visualtype_t* visualOf(const xcb_screen_t& screen, xcb_visualid_t id)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == id)
                return visuals.data;
    return nullptr;
}

// A copy of an image picture in the display server that VSTGUI's windows draw on (the
// editor's X connection); null where there is none, or the server cannot hold it.
SharedPointer<CBitmap> copyToDisplayServer(CBitmap& image)
{
    auto* source = dynamic_cast<Cairo::Bitmap*>(image.getPlatformBitmap().get());
    if (!source || !source->getSurface())
        return nullptr;
    xcb_connection_t* connection = X11::RunLoop::instance().getXcbConnection();
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_visualtype_t* visual = screen ? visualOf(*screen, screen->root_visual) : nullptr;
    if (!visual)
        return nullptr;
    const CPoint size = source->getSize();
    // A surface on the root window only to make a pixmap surface like it (cairo owns the
    // pixmap and frees it with the surface).
    cairo_surface_t* root = cairo_xcb_surface_create(connection, screen->root, visual, 1, 1);
    cairo_surface_t* pixmap = cairo_surface_create_similar(root, CAIRO_CONTENT_COLOR_ALPHA, static_cast<int>(size.x),
                                                           static_cast<int>(size.y));
    cairo_surface_destroy(root);
    Cairo::SurfaceHandle held(pixmap);
    if (cairo_surface_status(pixmap) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(pixmap) != CAIRO_SURFACE_TYPE_XCB)
        return nullptr;
    cairo_t* cr = cairo_create(pixmap);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source->getSurface(), 0.0, 0.0);
    cairo_paint(cr);
    const bool painted = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(pixmap);
    if (!painted)
        return nullptr;
    return makeOwned<CBitmap>(makeOwned<ServerPicture>(held, size));
}

}   // namespace

CachedLayer::CachedLayer() = default;
CachedLayer::~CachedLayer() = default;

void CachedLayer::forget()
{
    picture = nullptr;
    serverHeld = false;
}

bool CachedLayer::canCache(CDrawContext* context)
{
    // Only plain scaling and moving onto a device of one pixel per unit.
    if (!context)
        return false;
    const CGraphicsTransform& device = context->getCurrentTransform();
    return device.m12 == 0.0 && device.m21 == 0.0 && device.m11 > 0.0 && device.m22 > 0.0 &&
           context->getScaleFactor() == 1.0;
}

bool CachedLayer::paintPicture(CPoint size, const CGraphicsTransform& onPixels, const Painter& paint)
{
    picture = nullptr;
    serverHeld = false;
    auto offscreen = COffscreenContext::create(size, 1.0);
    if (!offscreen)
        return false;
    offscreen->beginDraw();
    {
        // No clip to the area: the context's own clip cuts the copy as it would cut the
        // painting.
        CDrawContext::Transform transform(*offscreen, onPixels);
        paint(*offscreen);
    }
    offscreen->endDraw();
    CBitmap* image = offscreen->getBitmap();
    if (!image)
        return false;
    if (auto server = copyToDisplayServer(*image)) {
        picture = server;
        serverHeld = true;
    } else {
        picture = shared(image);
    }
    ++renderCount;
    return true;
}

bool CachedLayer::drawPixels(CDrawContext* context, CPoint at, CPoint pixelSize, float alpha, const Painter& paint)
{
    if (!canCache(context) || pixelSize.x < 1.0 || pixelSize.y < 1.0 || pixelSize.x > 16384.0 ||
        pixelSize.y > 16384.0)
        return false;
    if (!picture || pictureArea != CRect(0.0, 0.0, pixelSize.x, pixelSize.y)) {
        if (!paintPicture(pixelSize, CGraphicsTransform(), paint))
            return false;
        pictureDevice = CGraphicsTransform();
        pictureArea = CRect(0.0, 0.0, pixelSize.x, pixelSize.y);
    }
    const CGraphicsTransform& device = context->getCurrentTransform();
    CDrawContext::Transform pixelForPixel(*context, device.inverse() * CGraphicsTransform().translate(at.x, at.y));
    context->drawBitmap(picture, CRect(0, 0, pixelSize.x, pixelSize.y), CPoint(0, 0), alpha);
    return true;
}

bool CachedLayer::draw(CDrawContext* context, const CRect& area, const Painter& paint)
{
    if (!canCache(context))
        return false;
    const CGraphicsTransform& device = context->getCurrentTransform();
    CRect onDeviceArea = area;
    device.transform(onDeviceArea);
    const CPoint at(std::floor(onDeviceArea.left), std::floor(onDeviceArea.top));
    const CPoint size(std::ceil(onDeviceArea.right) - at.x, std::ceil(onDeviceArea.bottom) - at.y);
    if (size.x < 1.0 || size.y < 1.0 || size.x > 16384.0 || size.y > 16384.0)
        return false;

    if (!picture || pictureDevice != device || pictureArea != area) {
        // The picture's pixels are the device's, less the whole-pixel corner `at`.
        if (!paintPicture(size, CGraphicsTransform().translate(-at.x, -at.y) * device, paint))
            return false;
        pictureDevice = device;
        pictureArea = area;
    }
    // Undo the device transform and land the picture on whole pixels.
    CDrawContext::Transform pixelForPixel(*context, device.inverse() * CGraphicsTransform().translate(at.x, at.y));
    context->drawBitmap(picture, CRect(0, 0, size.x, size.y), CPoint(0, 0), 1.0f);
    return true;
}

}   // namespace radiruzadir::vadorudeda::vst3
