// A static layer of a view (the scene artwork, a panel's glass, the background of a curve
// view) drawn once at the device's pixel size and then copied, pixel for pixel, whenever
// the view repaints. The live views in front of these layers repaint them many times a
// second; drawing them again each time (scaling bitmaps, filling translucent paths) costs
// far more than a copy. Where the editor draws into an X11 window, the copy is kept in the
// display server as a pixmap, so that a repaint sends no pixels to the server at all.
//
// The layer is remade when the device transform (the editor's size or position) or the
// layer's area changes, or after forget(). A view forgets its layers when it is removed
// from its frame, so that no server resource outlives the window it was made for.
#pragma once

#include "vstgui/lib/cgraphicstransform.h"
#include "vstgui/lib/crect.h"
#include "vstgui/lib/vstguibase.h"
#include "vstgui/lib/vstguifwd.h"

#include <cstdint>
#include <functional>

namespace radiruzadir::vadorudeda::vst3 {

class CachedLayer
{
public:
    using Painter = std::function<void(VSTGUI::CDrawContext& context)>;

    CachedLayer();
    ~CachedLayer();
    CachedLayer(const CachedLayer&) = delete;
    CachedLayer& operator=(const CachedLayer&) = delete;

    // Draws what the painter draws inside area (the context's coordinates) from the
    // cached picture, painting it first when needed. False when the context's transform is
    // not a plain scale and move onto a device of one pixel per unit: the caller draws
    // the layer directly then.
    bool draw(VSTGUI::CDrawContext* context, const VSTGUI::CRect& area, const Painter& paint);
    // A picture of pixelSize device pixels that the painter draws in pixel coordinates
    // (0, 0 at its top left), painted once (again after forget() or for another size) and
    // copied with its top left on the whole device pixel `at`, wherever that is and
    // whatever the context's scale, with this opacity: a small shape drawn many times at
    // many places. False when the context cannot take it (see canCache).
    bool drawPixels(VSTGUI::CDrawContext* context, VSTGUI::CPoint at, VSTGUI::CPoint pixelSize, float alpha,
                    const Painter& paint);
    // Whether draw can take this context (see draw).
    static bool canCache(VSTGUI::CDrawContext* context);
    // Drops the picture; the next draw paints it again.
    void forget();

    // How many times the picture was painted (again).
    std::uint32_t renders() const { return renderCount; }
    // Whether the picture lives in the display server.
    bool heldByDisplayServer() const { return serverHeld; }

private:
    // Paints the picture anew: size device pixels, the painter's drawing put on them by
    // onPixels.
    bool paintPicture(VSTGUI::CPoint size, const VSTGUI::CGraphicsTransform& onPixels, const Painter& paint);

    VSTGUI::SharedPointer<VSTGUI::CBitmap> picture;
    VSTGUI::CGraphicsTransform pictureDevice;
    VSTGUI::CRect pictureArea;
    std::uint32_t renderCount = 0;
    bool serverHeld = false;
};

}   // namespace radiruzadir::vadorudeda::vst3
