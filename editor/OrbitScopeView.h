// The editor's central stereo-field display: a turning globe drawn from a texture bitmap
// with band ticks, rings, a panorama marker coloured by the stereo correlation, the
// satellites of the voice and effect modules, a width chord and two waveform ribbons,
// fed by the processor's scope analysis (display parameters 305 to 320).
// A data view: see DataView for the conventions it shares. While it shows it asks the
// processor to keep the scope analysis running on every tick (unless Lo-CPU is on).
// Its moving state advances once per tick (OrbitScopeModel); the whole view is redrawn
// when that state changes visibly, otherwise only the globe's square when the globe has
// turned. The scope values count as live while the processor publishes (its publication
// tick, display parameter 5396, changed within 300 ms); a host that stops processing
// leaves them standing, and they are then read as silence, so that the scope comes to
// rest instead of animating old values for ever.
#pragma once

#include "DataView.h"
#include "OrbitScopeModel.h"

#include "vstgui/lib/cbitmap.h"

#include <array>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

class OrbitScopeView : public DataView
{
public:
    static constexpr int kDiscSize = 240;

    OrbitScopeView(const VSTGUI::CRect& size, Controller* controller, VSTGUI::CBitmap* texture);
    ~OrbitScopeView() override;

    void draw(VSTGUI::CDrawContext* context) override;
    bool removed(VSTGUI::CView* parent) override;

    VSTGUI::CBitmap* getTexture() const { return texture; }
    // Whether the scope values are being published (see above).
    bool isLive() const { return live; }
    // The rendered globe (240 x 240), or null when there is no usable texture.
    VSTGUI::CBitmap* getDisc() const { return disc; }
    const OrbitScopeModel& getModel() const { return model; }
    // The outer limit of the satellites and markers in this view.
    float maxRadius() const;
    // The globe's square (with its rim) in the view's own coordinates.
    VSTGUI::CRect discRect() const;
    // Renders the globe into the disc bitmap, turned clockwise by spin turns: the
    // texture's central square scaled to 240 px, masked to a circle.
    void renderGlobeDisc(float spin);

protected:
    void onRefresh() override;

private:
    struct Texel
    {
        std::uint8_t r, g, b, a;
    };
    static constexpr int kPictureValues = 14 + 4 * OrbitScopeModel::kSatellites;
    using Picture = std::array<double, kPictureValues>;

    ParamReader reader() const;
    bool copyGlobeTexture();
    // The values that decide the picture, each scaled so that 1 is about a pixel's worth
    // of change on screen.
    Picture picture() const;

    VSTGUI::SharedPointer<VSTGUI::CBitmap> texture;
    VSTGUI::SharedPointer<VSTGUI::CBitmap> disc;
    std::uint32_t textureWidth = 0, textureHeight = 0;
    std::vector<Texel> texels;
    OrbitScopeModel model;
    float renderedSpin = 0.0f;   // the turn of the disc as last rendered
    std::uint32_t discRenders = 0;
    // What stays from tick to tick: the wire globe below the band ticks, and the disc
    // with its rings (painted again after each render of the disc).
    CachedLayer wireLayer;
    CachedLayer globeLayer;
    std::uint32_t globeLayerRenders = 0;
    bool live = false;
    Picture drawnPicture{};
    bool pictureDrawn = false;
};

}   // namespace radiruzadir::vadorudeda::vst3
