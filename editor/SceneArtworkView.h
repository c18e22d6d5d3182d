// A decorative view that paints one bitmap over its rect, either covering it (cropped)
// or contained in it (whole bitmap, centred). No mouse, no controller, no timer.
#pragma once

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

    std::int32_t getMode() const { return mode; }
    // The scale and the top-left corner at which the bitmap is drawn into the view rect;
    // false when there is nothing to draw.
    bool placement(double& scale, VSTGUI::CPoint& origin) const;

private:
    std::int32_t mode;
};

}   // namespace radiruzadir::vadorudeda::vst3
