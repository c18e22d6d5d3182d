/*
 * Draws and edits one mid/side EQ, the input EQ or the post-mode one chosen at construction,
 * reading all of its parameters through EqCurveModel. Geometry comes from plotRect, switchRect,
 * bandPoint and cutMarkerX, which draw and the mouse handlers share so that hit tests match what
 * is drawn. A press picks a cut marker first, then the nearest band point. PressOrDrag holds it
 * until the pointer moves, the edit gestures open on the first real move, and endDrag closes them
 * on release, cancel, a change of buttons or destruction. The M/S button flips the side switch,
 * and syncControlVisibility then shows the matching gain knobs and labels in the parent.
 */
#include "InputEqCurveView.h"

#include "ReadoutText.h"

#include "../core/DisplayParamIds.h"
#include "../core/ParamConversion.h"
#include "../core/ParamIds.h"
#include "../core/ParamTable.h"

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/cviewcontainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace VSTGUI;
using Steinberg::Vst::ParamID;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// The colours of the mid and side channels; the edited channel's colour also tints the header and
// the M/S button.
const CColor kMidColour(65, 155, 255, 245);
const CColor kSideColour(183, 100, 245, 245);
// Frequencies of the vertical grid lines, each also labelled below the plot.
constexpr double kGridFrequencies[] = {60.0, 350.0, 1500.0, 7000.0};
// A band point is taken within 12 px, a cut marker within 11 px.
constexpr double kBandReach = 12.0;
constexpr double kCutReach = 11.0;
// Space between a cut marker's line and its label: clear of the marker's 8 px band.
constexpr double kCutLabelGap = 6.0;

void circle(CDrawContext* context, CPoint centre, double radius, bool filled)
{
    drawEllipsePath(context, CRect(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius), filled);
}

}   // namespace

// The curve also depends on the host rate and the oversampling in use, so their parameters join
// the model's as drawn ones, and a change to either redraws the view.
InputEqCurveView::InputEqCurveView(const CRect& size, Controller* controller, bool postMode)
: DataView(size, controller), model(postMode)
{
    setMouseEnabled(true);
    setTransparency(true);
    std::vector<ParamID> drawn = model.parameterIds();
    drawn.push_back(kParamAnalyzerSampleRate);
    drawn.push_back(kParamActiveGlobalOs);
    setDrawnParams(std::move(drawn));
}

InputEqCurveView::~InputEqCurveView()
{
    // Closes any gesture still open, so a begun edit is always ended.
    endDrag();
}

EqCurveModel::PlainReader InputEqCurveView::reader() const
{
    // The reader captures this view, so it must not outlive it; callers build it afresh each time
    // they need one.
    return [this](std::uint32_t id, float fallback) { return readPlain(id, fallback); };
}

double InputEqCurveView::hostRate() const
{
    // The normalised rate maps linearly onto 0..384 kHz: the fallback 0.125 gives 48 kHz, and
    // anything below 8 kHz (such as 0) is raised to 8 kHz.
    return std::max(8000.0, static_cast<double>(readNormalized(kParamAnalyzerSampleRate, 0.125f)) * 384000.0);
}

double InputEqCurveView::engineRate() const
{
    // The engine runs at the host rate times the oversampling factor in use; its filters
    // are designed at that rate.
    const double factor = toPlain(kOSGlobal, readNormalized(kParamActiveGlobalOs, 0.0f));
    // A factor that is not finite or is below 1, such as 0 or NaN, counts as 1.
    return EqCurveModel::engineRate(hostRate(), std::isfinite(factor) && factor >= 1.0 ? factor : 1.0);
}

bool InputEqCurveView::showsSide() const
{
    // The side switch is read as a plain value: 0.5 and above means side, and with no value the
    // mid channel is edited.
    return readPlain(model.sideSwitchId(), 0.0f) >= 0.5f;
}

CRect InputEqCurveView::plotRect() const
{
    const CRect& r = getViewSize();
    // 10 px margins left and right; 34 px on top leave room for the header and the M/S button, and
    // 20 px below for the frequency labels.
    return CRect(r.left + 10.0, r.top + 34.0, r.right - 10.0, r.bottom - 20.0);
}

CRect InputEqCurveView::switchRect() const
{
    const CRect& r = getViewSize();
    // A 24 px square at the top right, inside the 34 px strip above the plot.
    return CRect(r.right - 32.0, r.top + 5.0, r.right - 8.0, r.top + 29.0);
}

CPoint InputEqCurveView::bandPoint(int band, bool side) const
{
    const CRect plot = plotRect();
    const EqCurveModel::PlainReader read = reader();
    // x follows the band frequency on the model's normalised axis, with 60 Hz when the value is
    // unset.
    const double x = EqCurveModel::frequencyToX(read(model.frequencyId(band, side), 60.0f)) * plot.getWidth() + plot.left;
    // The plot spans +-12 dB around its centre. With a 240 px tall plot that is 10 px per dB, so
    // +6 dB sits 60 px above the centre line.
    const double y = plot.getCenter().y - model.bandGainDb(read, band, side) * plot.getHeight() / 24.0;
    return CPoint(x, y);
}

double InputEqCurveView::cutMarkerX(bool highCut) const
{
    const CRect plot = plotRect();
    // These fallbacks are the values draw treats as off: 30 kHz for the high cut and 0 for the low
    // cut.
    const float fallback = highCut ? 30000.0f : 0.0f;
    const double frequency = readPlain(highCut ? model.highCutId() : model.lowCutId(), fallback);
    return plot.left + plot.getWidth() * EqCurveModel::cutFrequencyToX(frequency, highCut);
}

double InputEqCurveView::plottedFrequency(int k) const
{
    return EqCurveModel::curveFrequency(k, hostRate());
}

double InputEqCurveView::plottedDb(int k, bool side) const
{
    const double rate = engineRate();
    return EqCurveModel::responseDb(model.design(reader(), side, rate), plottedFrequency(k), rate);
}

bool InputEqCurveView::attached(CView* parent)
{
    const bool result = DataView::attached(parent);
    // Show the right gain knobs at once, not only from the first tick.
    controlsSynced = false;
    syncControlVisibility();
    return result;
}

void InputEqCurveView::onRefresh()
{
    // Each refresh checks the side switch again, so visibility also follows a switch that was
    // changed other than through the M/S button.
    syncControlVisibility();
}

void InputEqCurveView::syncControlVisibility()
{
    const bool side = showsSide();
    // Children are walked only when the channel has changed, or after attached has reset the flag.
    if (controlsSynced && syncedSide == side)
        return;
    CViewContainer* parent = getParentView() ? getParentView()->asViewContainer() : nullptr;
    // Without a parent nothing is marked synced, so the next call tries again.
    if (!parent)
        return;
    controlsSynced = true;
    syncedSide = side;
    parent->forEachChild([&](CView* child) {
        // Labels are tested first, because a CTextLabel is itself a CControl and would otherwise
        // reach the tag test.
        if (auto* label = dynamic_cast<EqChannelLabel*>(child)) {
            label->setVisible(label->isSide() == side);
            label->invalid();
            return;
        }
        auto* control = dynamic_cast<CControl*>(child);
        // Controls with a negative tag are left alone, and so are those whose tag is neither a mid
        // gain nor a side gain of this model.
        if (!control || control->getTag() < 0)
            return;
        const auto tag = static_cast<ParamID>(control->getTag());
        const bool sideGain = model.isSideGain(tag);
        if (!sideGain && !model.isMidGain(tag))
            return;
        // A side gain shows only while side is edited, and a mid gain only while mid is.
        control->setVisible(sideGain == side);
        control->invalid();
    });
}

void InputEqCurveView::draw(CDrawContext* context)
{
    const CRect r = getViewSize();
    const CRect plot = plotRect();
    const double W = plot.getWidth(), H = plot.getHeight(), cy = plot.getCenter().y;
    const EqCurveModel::PlainReader read = reader();
    const bool side = showsSide();
    const CColor header = side ? kSideColour : kMidColour;
    const char* modeName = model.isPostMode() ? "POST EQ" : "EQ IN";

    drawCachedArtworkBackground(context, getDrawBackground(), r, 0.38f);
    ConcatClip clip(*context, r);
    context->setDrawMode(kAntiAliasing);

    // Header.
    char text[128];
    // The header names what is held. A cut shows its frequency, a band shows its frequency and its
    // gain from bandGainDb, and with nothing held the header shows the hint.
    if (dragCut >= 0) {
        const bool high = dragCut == 1;
        std::snprintf(text, sizeof text, "%s / %s CUT / %s", modeName, high ? "HIGH" : "LOW",
                      frequencyReadout(read(high ? model.highCutId() : model.lowCutId(), high ? 30000.0f : 0.0f))
                          .c_str());
    } else if (dragBand >= 0) {
        std::snprintf(text, sizeof text, "%s / %s / %s / %s", modeName, side ? "SIDE" : "MID / MONO",
                      frequencyReadout(read(model.frequencyId(dragBand, side), 60.0f)).c_str(),
                      plainReadout(model.bandGainDb(read, dragBand, side), "dB").c_str());
    } else {
        std::snprintf(text, sizeof text, "%s / %s / drag points: Hz + dB", modeName, side ? "SIDE" : "MID / MONO");
    }
    context->setFont(textFont());
    context->setFontColor(header);
    // The header text stops 38 px short of the right edge, which keeps it clear of the button
    // starting 32 px in.
    context->drawString(text, CRect(r.left + 10.0, r.top + 4.0, r.right - 38.0, r.top + 23.0), kLeftText);

    // Grid.
    context->setFrameColor(CColor(70, 150, 180, 45));
    context->setLineWidth(1.0);
    for (const double f : kGridFrequencies) {
        const double x = plot.left + W * EqCurveModel::frequencyToX(f);
        context->drawLine(CPoint(x, plot.top), CPoint(x, plot.bottom));
    }
    // Horizontal lines at a quarter, a half and three quarters of the height mark +6, 0 and -6 dB.
    for (const double fraction : {0.25, 0.5, 0.75})
        context->drawLine(CPoint(plot.left, plot.top + H * fraction), CPoint(plot.right, plot.top + H * fraction));
    context->setFontColor(CColor(145, 190, 205, 230));
    for (const double f : kGridFrequencies) {
        const double x = plot.left + W * EqCurveModel::frequencyToX(f);
        context->drawString(frequencyReadout(f, true).c_str(), CRect(x - 25.0, r.bottom - 18.0, x + 25.0, r.bottom - 3.0), kCenterText);
    }

    // The curves and band points, mid then side; the edited channel bright and bold.
    const double rate = engineRate(), host = hostRate();
    // Pass false draws mid and true draws side, so the side curve always lies on top of the mid
    // curve.
    for (const bool pass : {false, true}) {
        const bool shown = pass == side;
        const CColor colour = withAlpha(pass ? kSideColour : kMidColour, shown ? 245 : 100);
        const EqCurveModel::Filters filters = model.design(read, pass, rate);
        context->setFrameColor(colour);
        context->setLineWidth(shown ? 2.0 : 1.0);
        CPoint previous;
        // kCurveSegments+1 points are spaced evenly in x. curveFrequency gives each point's
        // frequency from the host rate, while the response is computed at the engine rate.
        for (int k = 0; k <= EqCurveModel::kCurveSegments; ++k) {
            const double db = EqCurveModel::responseDb(filters, EqCurveModel::curveFrequency(k, host), rate);
            // The response is clamped to +-12 dB so the curve never leaves the plot vertically.
            const CPoint p(plot.left + W * k / EqCurveModel::kCurveSegments, cy - H * std::clamp(db, -12.0, 12.0) / 24.0);
            if (k > 0)
                context->drawLine(previous, p);
            previous = p;
        }
        context->setFillColor(colour);
        // Band points of the edited channel are filled; those of the other channel are only
        // outlined.
        for (int band = 0; band < model.bandCount(); ++band)
            circle(context, bandPoint(band, pass), 4.0, shown);
    }

    // Cut markers, low then high.
    for (const bool high : {false, true}) {
        const double x = cutMarkerX(high);
        context->setFillColor(CColor(65, 205, 235, 28));
        // An 8 px translucent band around the marker line, with its grab handle 22 px below the
        // plot's top.
        context->drawRect(CRect(x - 4.0, plot.top, x + 4.0, plot.bottom), kDrawFilled);
        context->setFrameColor(CColor(90, 225, 250, 220));
        context->setLineWidth(1.5);
        context->drawLine(CPoint(x, plot.top), CPoint(x, plot.bottom));
        context->setFillColor(CColor(218, 225, 250, 255));
        circle(context, CPoint(x, plot.top + 22.0), 4.0, true);
        const float frequency = read(high ? model.highCutId() : model.lowCutId(), high ? 30000.0f : 0.0f);
        // These are the same limits as the fallbacks, with a small margin: a high cut at 30 kHz or
        // a low cut at 0 reads as OFF.
        const bool off = high ? frequency >= 29999.9f : frequency <= 0.001f;
        if (off)
            std::snprintf(text, sizeof text, "%s OFF", high ? "HC" : "LC");
        else
            std::snprintf(text, sizeof text, "%s %s", high ? "HC" : "LC", frequencyReadout(frequency).c_str());
        // The label sits beside its marker, never across its line: inside the band for the
        // low cut (right of the line), for the high cut left of it, on the other side when
        // the plot's edge leaves no room.
        const double labelWidth = context->getStringWidth(text) + 2.0;
        const double rightStart = x + kCutLabelGap;
        const double leftEnd = x - kCutLabelGap;
        const bool fitsRight = rightStart + labelWidth <= plot.right;
        const bool fitsLeft = leftEnd - labelWidth >= plot.left;
        // The high-cut label goes right only when it cannot fit on the left but fits on the right.
        // The low-cut label goes right when it fits there, or when it fits on neither side.
        // Example: a low cut 20 px from plot.right with a 40 px label does not fit right, so it
        // goes left when there is room.
        const bool toRight = high ? !fitsLeft && fitsRight : fitsRight || !fitsLeft;
        const CRect label = toRight ? CRect(rightStart, plot.top, rightStart + labelWidth, plot.top + 16.0)
                                    : CRect(leftEnd - labelWidth, plot.top, leftEnd, plot.top + 16.0);
        context->setFontColor(CColor(145, 230, 245, 245));
        context->drawString(text, label, toRight ? kLeftText : kRightText);
    }

    // The M/S button.
    const CRect button = switchRect();
    context->setFillColor(CColor(12, 40, 55, 255));
    context->drawRect(button, kDrawFilled);
    context->setFrameColor(header);
    context->setLineWidth(1.5);
    context->drawRect(button, kDrawStroked);
    context->setFontColor(header);
    context->drawString(side ? "S" : "M", button, kCenterText);
    setDirty(false);
}

CMouseEventResult InputEqCurveView::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Only a plain left press, with a controller to edit through, starts anything.
    if (!isLeftButtonOnly(buttons) || !getController())
        return kMouseEventNotHandled;
    const CRect button = switchRect();
    if (where.x >= button.left && where.x < button.right && where.y >= button.top && where.y < button.bottom) {
        // The switch is one edit to the opposite channel. Visibility is synced now rather than on
        // the next refresh, and no move or up events follow.
        editParamOnce(model.sideSwitchId(), showsSide() ? 0.0 : 1.0);
        syncControlVisibility();
        invalid();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Clears any drag left from an earlier press before a new pick is made.
    endDrag();

    const CRect plot = plotRect();
    // Cut markers span the plot's full height, so within it only x decides a hit, and markers win
    // over band points.
    if (where.y >= plot.top && where.y <= plot.bottom) {
        const double lowDistance = std::fabs(where.x - cutMarkerX(false));
        const double highDistance = std::fabs(where.x - cutMarkerX(true));
        // Low is taken within 11 px. High then wins if it is within 11 px and, when low was taken,
        // strictly nearer. Example: low 5 px away and high 3 px away picks high; at equal
        // distances low stays.
        if (lowDistance < kCutReach)
            dragCut = 0;
        if (highDistance < (dragCut == 0 ? lowDistance : kCutReach))
            dragCut = 1;
        if (dragCut >= 0) {
            // heldAt keeps the marker's own x, not the pointer's, so the drag moves the marker by
            // the pointer's travel without a jump.
            heldAt = CPoint(cutMarkerX(dragCut == 1), where.y);
            press.press(where, frameZoom());
            invalid();
            return kMouseEventHandled;
        }
    }

    dragSide = showsSide();
    // Squared distances are compared against 12 squared, 144. The nearest band point within 12 px
    // wins, and a tie goes to the lower band.
    double best = kBandReach * kBandReach;
    for (int band = 0; band < model.bandCount(); ++band) {
        const CPoint p = bandPoint(band, dragSide);
        const double distance = (p.x - where.x) * (p.x - where.x) + (p.y - where.y) * (p.y - where.y);
        if (distance < best) {
            best = distance;
            dragBand = band;
        }
    }
    if (dragBand < 0)
        return kMouseEventNotHandled;
    heldAt = bandPoint(dragBand, dragSide);
    press.press(where, frameZoom());
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult InputEqCurveView::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (dragBand < 0 && dragCut < 0)
        return kMouseEventNotHandled;
    // A change of buttons during a drag ends it and closes any open gestures.
    if (!isLeftButtonOnly(buttons)) {
        endDrag();
        return kMouseEventHandled;
    }
    // A click holds the point; it moves once the pointer has left where it was pressed.
    if (!press.dragsAt(where))
        return kMouseEventHandled;
    // Gestures open only on the first real move, so a click that never drags sends no edits. A
    // band opens its gain and frequency; a cut opens only its own parameter.
    if (!editsOpen) {
        if (dragBand >= 0) {
            beginParamEdit(model.gainId(dragBand, dragSide));
            beginParamEdit(model.frequencyId(dragBand, dragSide));
        } else {
            beginParamEdit(dragCut == 1 ? model.highCutId() : model.lowCutId());
        }
        editsOpen = true;
    }
    // The target is the held position plus the pointer's travel since the press.
    applyDrag(CPoint(heldAt.x + where.x - press.pressedAt().x, heldAt.y + where.y - press.pressedAt().y));
    return kMouseEventHandled;
}

CMouseEventResult InputEqCurveView::onMouseUp(CPoint&, const CButtonState&)
{
    if (dragBand < 0 && dragCut < 0)
        return kMouseEventNotHandled;
    endDrag();
    return kMouseEventHandled;
}

CMouseEventResult InputEqCurveView::onMouseCancel()
{
    endDrag();
    return kMouseEventHandled;
}

void InputEqCurveView::writePlain(ParamID id, double plain)
{
    const ParamDesc& desc = findParamDesc(id);
    // Values are clamped to the parameter's own range before conversion, so, for example, a target
    // minus common gain cannot go past the gain's limits.
    writeParam(id, toNormalized(id, std::clamp(plain, desc.minValue, desc.maxValue)));
}

void InputEqCurveView::applyDrag(const CPoint& where)
{
    const CRect plot = plotRect();
    // u is the position across the plot, clamped to 0..1, on the same axis frequencyToX maps onto.
    const double u = std::clamp((where.x - plot.left) / plot.getWidth(), 0.0, 1.0);
    if (dragBand >= 0) {
        // The inverse of bandPoint's mapping: 24 dB over the plot's height, clamped to +-12 dB.
        const double target = std::clamp((plot.getCenter().y - where.y) * 24.0 / plot.getHeight(), -12.0, 12.0);
        // Outside post mode the band's common gain is subtracted. With the point dragged to +8 dB
        // and a common gain of +3, the channel gain written is +5.
        const double common = model.isPostMode() ? 0.0 : readPlain(model.commonGainId(dragBand), 0.0f);
        writePlain(model.frequencyId(dragBand, dragSide), EqCurveModel::xToBandFrequency(u));
        writePlain(model.gainId(dragBand, dragSide), target - common);
    } else if (dragCut >= 0) {
        const bool high = dragCut == 1;
        writePlain(high ? model.highCutId() : model.lowCutId(), EqCurveModel::xToCutFrequency(u, high));
    }
    invalid();
}

void InputEqCurveView::endDrag()
{
    // Gestures are closed only if onMouseMoved opened them, and on the same parameters it opened.
    if (editsOpen && dragBand >= 0) {
        endParamEdit(model.gainId(dragBand, dragSide));
        endParamEdit(model.frequencyId(dragBand, dragSide));
    }
    if (editsOpen && dragCut >= 0)
        endParamEdit(dragCut == 1 ? model.highCutId() : model.lowCutId());
    editsOpen = false;
    press.release();
    const bool wasDragging = dragBand >= 0 || dragCut >= 0;
    // Both indices are reset. The view redraws only if something was held, so the header drops its
    // drag readout.
    dragBand = dragCut = -1;
    if (wasDragging)
        invalid();
}

}   // namespace radiruzadir::vadorudeda::vst3
