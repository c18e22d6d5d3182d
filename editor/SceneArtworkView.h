// A decorative view that paints one bitmap over its rect, either covering it (cropped)
// or contained in it (whole bitmap, centred). No mouse, no controller, no timer.
// Scaling a large bitmap costs much more than copying it, and the views animated in
// front of the artwork make it redraw many times a second: the view keeps the bitmap as
// it lands on the device (a cached layer) and copies that, pixel for pixel, until the
// device transform (the editor's size or position) changes.
#pragma once

#include "CachedLayer.h"

#include "vstgui/lib/cview.h"

#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class SceneArtworkView : public VSTGUI::CView
{
public:
    enum Mode : std::int32_t
    {
        kCover = 0,
        kContain = 1
    };

    SceneArtworkView(VSTGUI::CBitmap* bitmap, std::int32_t mode);
    ~SceneArtworkView() override;

    void draw(VSTGUI::CDrawContext* context) override;
    bool removed(VSTGUI::CView* parent) override;

    std::int32_t getMode() const { return mode; }
    // The scale and the top-left corner at which the bitmap is drawn into the view rect;
    // false when there is nothing to draw.
    bool placement(double& scale, VSTGUI::CPoint& origin) const;
    // How many times the device picture was made (again).
    std::uint32_t getPictureRenders() const { return picture.renders(); }

private:
    void drawBitmapPlaced(VSTGUI::CDrawContext& context, double scale, const VSTGUI::CPoint& origin);

    std::int32_t mode;
    CachedLayer picture;
    const VSTGUI::CBitmap* pictureSource = nullptr;
};

}   // namespace radiruzadir::vadorudeda::vst3
