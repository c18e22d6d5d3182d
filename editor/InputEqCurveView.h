// Shows and edits one of the two mid/side equalisers: the six-band input EQ or the
// four-band wet-bus EQ (post mode). It draws the combined response of the bands and the
// cuts for the mid and the side channel, lets the user drag band points (frequency and
// gain at once) and the two cut markers, switches the edited channel with its M/S
// button, and shows only the gain knobs of that channel in the surrounding panel.
// A data view: see DataView for the conventions it shares. It sends no requests and
// redraws when one of its parameters changes (or while it is dragged).
#pragma once

#include "DataView.h"
#include "EqCurveModel.h"
#include "PressOrDrag.h"

#include "vstgui/lib/controls/ctextlabel.h"

namespace radiruzadir::vadorudeda::vst3 {

// The label of a gain knob that shares its place with the other channel's: shown and
// hidden with it by the EQ view of the same panel.
class EqChannelLabel : public VSTGUI::CTextLabel
{
public:
    explicit EqChannelLabel(bool side) : CTextLabel(VSTGUI::CRect(0, 0, 60, 14)), side(side) {}
    bool isSide() const { return side; }

private:
    bool side;
};

class InputEqCurveView : public DataView
{
public:
    InputEqCurveView(const VSTGUI::CRect& size, Controller* controller, bool postMode);
    ~InputEqCurveView() override;

    bool isPostMode() const { return model.isPostMode(); }
    const EqCurveModel& getModel() const { return model; }

    void draw(VSTGUI::CDrawContext* context) override;
    bool attached(VSTGUI::CView* parent) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseCancel() override;

    // Geometry in the parent's coordinates (those of the view's rect).
    VSTGUI::CRect plotRect() const;
    VSTGUI::CRect switchRect() const;
    VSTGUI::CPoint bandPoint(int band, bool side) const;
    double cutMarkerX(bool highCut) const;
    // The channel the view edits: true for side.
    bool showsSide() const;
    // The plotted response of a channel in dB at curve point k (0..256) and its frequency
    // (what draw plots, before the +-12 dB limit of the plot).
    double plottedDb(int k, bool side) const;
    double plottedFrequency(int k) const;
    int getDragBand() const { return dragBand; }
    int getDragCut() const { return dragCut; }

protected:
    void onRefresh() override;

private:
    EqCurveModel::PlainReader reader() const;
    double hostRate() const;
    double engineRate() const;
    void syncControlVisibility();
    void endDrag();
    // Moves the held point or marker to where it lies after the pointer's travel since
    // the press: it keeps its offset from the pointer, and does not jump to it.
    void applyDrag(const VSTGUI::CPoint& where);
    void writePlain(Steinberg::Vst::ParamID id, double plain);

    EqCurveModel model;
    bool controlsSynced = false;
    bool syncedSide = false;
    int dragBand = -1;
    int dragCut = -1;   // 0 low cut, 1 high cut
    bool dragSide = false;
    // Where the held point or marker was at the press; it moves only once the press
    // becomes a drag, and the gestures open then.
    VSTGUI::CPoint heldAt;
    PressOrDrag press;
    bool editsOpen = false;
};

}   // namespace radiruzadir::vadorudeda::vst3
