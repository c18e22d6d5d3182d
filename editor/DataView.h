// The common base of the editor's live data views (scope, reverb field, EQ curves,
// transient and trigger views, meters, analyzer): how they reach the controller, their
// 33 ms refresh (one clock per window for all its views, RefreshClock.h) and redraw rule, the visibility test before they ask the processor
// for data, the edit gesture through the controller, the mouse-button rule and the
// shared background drawing.
//
// Redraw rule: a tick redraws a view only when something it shows changed, and only
// while the view is showing. A view names the parameters its drawing shows
// (setDrawnParams); a tick on which one of them differs from its value at the last
// redraw redraws the whole view. Anything else that changes the picture (smoothed
// values, an animation) is marked by the view's own tick with markChanged, for the
// whole view or only the parts that moved (parts apart are redrawn apart). Nothing is
// redrawn otherwise, so an open editor with no audio costs next to nothing.
#pragma once

#include "CachedLayer.h"
#include "DataFreshness.h"
#include "ViewTextSize.h"

#include "pluginterfaces/vst/vsttypes.h"
#include "vstgui/lib/cbuttonstate.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cview.h"
#include "vstgui/lib/cvstguitimer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

class Controller;

class DataView : public VSTGUI::CView
{
public:
    static constexpr std::uint32_t kRefreshIntervalMs = 33;

    // The controller may be null: every read then yields its fallback and nothing is
    // sent or edited. The view refreshes while it is part of an editor window: from its
    // attachment to the window's frame to its removal, on the window's refresh clock.
    DataView(const VSTGUI::CRect& size, Controller* controller, std::uint32_t refreshIntervalMs = kRefreshIntervalMs);
    ~DataView() override;

    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, VSTGUI::IdStringPtr message) override;
    void draw(VSTGUI::CDrawContext* context) override;
    bool attached(VSTGUI::CView* parent) override;
    bool removed(VSTGUI::CView* parent) override;

    Controller* getController() const { return controller; }
    std::uint32_t getRefreshInterval() const { return refreshIntervalMs; }
    bool isRefreshRunning() const { return refreshRunning; }

    // The controller's normalized value clamped to 0..1; the fallback without a
    // controller or for a value that is not finite.
    float readNormalized(Steinberg::Vst::ParamID id, float fallback) const;
    // As readNormalized, in plain units; the fallback is plain and returned unconverted.
    float readPlain(Steinberg::Vst::ParamID id, float fallback) const;
    // Attached, visible with an alpha above 0, a visible area, and every ancestor visible.
    bool isShowing() const;
    // Sends a bare request message to the processor, only when the controller has a
    // connected peer. True when it was sent.
    bool sendRequest(const char* messageId) const;

    // The edit gesture through the controller: begin, then per change
    // setParamNormalized followed by performEdit, and end.
    void beginParamEdit(Steinberg::Vst::ParamID id);
    void writeParam(Steinberg::Vst::ParamID id, double normalized);
    void endParamEdit(Steinberg::Vst::ParamID id);
    // Ends every gesture still open, in the order they began.
    void endAllParamEdits();
    // A complete gesture with one value (a click that toggles or resets a parameter).
    void editParamOnce(Steinberg::Vst::ParamID id, double normalized);
    bool isEditingParam(Steinberg::Vst::ParamID id) const;

    // A mouse down counts only when the left button is the only button held; modifier
    // keys do not count against it.
    static bool isLeftButtonOnly(const VSTGUI::CButtonState& buttons);

    // Whether a box (in the drawing's coordinates) reaches into the area being redrawn:
    // what lies wholly outside it need not be drawn at all (a text costs as much to lay
    // out as to draw, clipped away or not).
    static bool reachesRedrawn(VSTGUI::CDrawContext* context, const VSTGUI::CRect& box);

    // Screen pixels per view pixel: the zoom of the frame the view is in (1 outside one).
    double frameZoom() const;

    // Nanoseconds of the steady clock (the freshness rule's time base).
    static std::int64_t steadyNowNs();

    // The font of the view's texts (kViewTextSize design pixels).
    VSTGUI::CFontDesc* textFont() const { return font; }

    // Whether the processor is publishing its display values (meters, activities, scope
    // values): the publication tick it sends with them ("Reverb Activity Tick") changed
    // within the last 300 ms. A host that stops processing leaves the last values
    // standing; a view reads them as silence then. Call it once per tick.
    bool observePublication();

protected:
    // The view's own work on each refresh tick (requests, ballistics, animation); the
    // default does nothing. What it marks changed is redrawn when it returns.
    virtual void onRefresh() {}

    // The parameters whose values the drawing shows (see the redraw rule above).
    void setDrawnParams(std::vector<Steinberg::Vst::ParamID> ids);
    // Marks the whole view, or a part of it (in the view's own coordinates, 0, 0 at its
    // top left), to be redrawn at the end of the current tick.
    void markChanged();
    void markChanged(const VSTGUI::CRect& part);

    // drawArtworkBackground through a cached layer of the view: painted once for the
    // device, the bitmap, the rect and the alpha, and copied on every redraw after that.
    void drawCachedArtworkBackground(VSTGUI::CDrawContext* context, VSTGUI::CBitmap* bitmap,
                                     const VSTGUI::CRect& rect, float alpha);

private:
    void refreshTick();
    bool drawnParamsChanged();

    Controller* controller;
    VSTGUI::SharedPointer<VSTGUI::CFontDesc> font;
    std::uint32_t refreshIntervalMs;
    bool refreshRunning = false;
    std::vector<Steinberg::Vst::ParamID> openEdits;
    std::vector<Steinberg::Vst::ParamID> drawnParams;
    std::vector<double> drawnValues;
    bool wholeChanged = false;
    // The parts marked changed on this tick; overlapping parts are joined.
    static constexpr std::size_t kMaxChangedParts = 16;
    std::array<VSTGUI::CRect, kMaxChangedParts> changedParts;
    std::size_t changedPartCount = 0;
    DataFreshness publication;
    CachedLayer background;
    const VSTGUI::CBitmap* backgroundBitmap = nullptr;
    float backgroundAlpha = 0.0f;
};

// A colour with another alpha (0..255, clamped).
VSTGUI::CColor withAlpha(VSTGUI::CColor colour, double alpha);

// An anti-aliased ellipse in box, filled with the fill colour or stroked with the frame
// colour, through a graphics path (the context's own ellipses do not draw on every
// platform).
void drawEllipsePath(VSTGUI::CDrawContext* context, const VSTGUI::CRect& box, bool filled);

// The shared background of the curve views: a dark translucent fill, the bitmap
// covering the rect (enlarged by 4 percent) at the given alpha, and a rounded frame.
void drawArtworkBackground(VSTGUI::CDrawContext* context, VSTGUI::CBitmap* bitmap, const VSTGUI::CRect& rect,
                           float alpha);

}   // namespace radiruzadir::vadorudeda::vst3
