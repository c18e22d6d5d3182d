// The editor's central stereo-field display: a turning globe drawn from a texture bitmap
// with band ticks, rings, a panorama marker coloured by the stereo correlation, the
// satellites of the voice and effect modules, a width chord and two waveform ribbons,
// fed by the processor's scope analysis (the display parameters "Scope Correlation" to
// "Output Peak R").
// A data view: see DataView for the conventions it shares. While it shows it asks the
// processor to keep the scope analysis running on every tick (unless Lo-CPU is on).
// Its moving state advances once per tick (OrbitScopeModel). What moves is drawn as
// separate pieces (each ribbon, band tick, satellite, the marker and the width chord);
// a tick redraws the pieces whose look changed by about a pixel or a colour level, each
// where it was and where it is now (the whole view when more than a few changed), and
// the globe's square when the globe has turned. A redraw draws only the pieces that
// reach into the area being redrawn. The scope values count as live while the processor publishes (its publication
// tick, display parameter 5396, changed within 300 ms); a host that stops processing
// leaves them standing, and they are then read as silence, so that the scope comes to
// rest instead of animating old values for ever.
#pragma once

#include "DataView.h"
#include "OrbitScopeModel.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/ccolor.h"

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
    VSTGUI::CBitmap* getDisc() const;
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
    // A texel's four bytes in the disc's own pixel order, so that the render mixes the
    // four channels side by side and stores them as they are.
    using Texel = std::array<std::uint8_t, 4>;
    // A moving piece of the picture: the area it paints (the view's own coordinates, 0, 0
    // at its top left; empty while it is not drawn) and the values that decide its look,
    // each scaled so that 1 is about a pixel or a colour level on screen.
    struct Piece
    {
        VSTGUI::CRect box;
        std::array<double, 10> look{};
    };
    static constexpr int kTicks = 24;
    static constexpr int kFirstTick = 2;   // after the two ribbons
    static constexpr int kMarker = kFirstTick + kTicks;
    static constexpr int kChord = kMarker + 1;
    static constexpr int kFirstSatellite = kChord + 1;
    static constexpr int kPieces = kFirstSatellite + OrbitScopeModel::kSatellites;
    using Pieces = std::array<Piece, kPieces>;

    ParamReader reader() const;
    bool copyGlobeTexture();
    // Renders the globe, turned by spin turns, into a bitmap whose pixel (x, y) shows the
    // point (firstX + x step, firstY + y step) of the disc, in disc pixels from its centre.
    bool renderGlobe(VSTGUI::CBitmap& target, float spin, double firstX, double firstY, double step) const;
    // The globe straight onto the context's pixels in the disc's square; false where the
    // context does not map the view onto whole pixels by an even scale.
    bool drawGlobeOnPixels(VSTGUI::CDrawContext* context, const VSTGUI::CRect& discBox);
    // Where each moving piece paints and how it looks with the model as it stands.
    Pieces pieces() const;

    VSTGUI::SharedPointer<VSTGUI::CBitmap> texture;
    VSTGUI::SharedPointer<VSTGUI::CBitmap> disc;
    std::uint32_t textureWidth = 0, textureHeight = 0;
    std::vector<Texel> texels;
    OrbitScopeModel model;
    float renderedSpin = 0.0f;   // the turn of the globe as last decided by a tick
    mutable bool discCurrent = false;   // the disc bitmap shows renderedSpin
    // The globe at the device's pixel size, as last drawn into the globe layer.
    VSTGUI::SharedPointer<VSTGUI::CBitmap> globePixels;
    std::uint32_t settingsSeen = 0;   // the controller's settings generation the model follows
    std::uint32_t discRenders = 0;
    // What stays from tick to tick: the wire globe below the band ticks, the disc
    // (painted again after each render of the disc) and the rings over it.
    CachedLayer wireLayer;
    CachedLayer globeLayer;
    CachedLayer ringLayer;
    std::uint32_t globeLayerRenders = 0;
    // The satellites' and the chord's dots: a picture of a dot per colour and size in
    // device pixels, copied to each place with the dot's opacity (a fill of a small
    // circle costs many times a copy). The least recently used picture is painted again
    // for a colour and size not kept.
    struct DotSprite
    {
        VSTGUI::CColor colour;
        VSTGUI::CPoint size;
        CachedLayer layer;
        std::uint64_t lastUse = 0;   // 0: empty
    };
    static constexpr int kDotSprites = 64;
    std::array<DotSprite, kDotSprites> dotSprites;
    std::uint64_t dotUses = 0;
    DotSprite& dotSprite(const VSTGUI::CColor& colour, VSTGUI::CPoint size);
    // A filled circle, from its picture where the context allows.
    void drawDot(VSTGUI::CDrawContext* context, VSTGUI::CPoint centre, double radius, const VSTGUI::CColor& colour);
    bool live = false;
    // The pieces as they were last marked for drawing.
    Pieces shownPieces{};
    bool piecesShown = false;
};

}   // namespace radiruzadir::vadorudeda::vst3
