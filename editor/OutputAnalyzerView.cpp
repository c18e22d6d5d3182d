/*
 * Draws the processor's output analysis (an envelope line or bars per band, for mid or side) and
 * keeps it current on each refresh tick. onRefresh asks the controller for only the kind shown,
 * then takeFrames copies the values the controller holds into envelope and spectrum, or flattens
 * and decays them once frames stop arriving, and marks only the plot for redraw when they changed.
 * draw paints the static frame from a cached layer, then the title, the bars or thinned envelope,
 * and the two buttons, each only where the redrawn area reaches it. Clicks on the buttons flip
 * side or spectrumMode, and Lo-CPU clears both arrays once and stops asking.
 */
#include "OutputAnalyzerView.h"

#include "PolylineThinning.h"
#include "ReadoutText.h"

#include "../controller/Controller.h"
#include "../core/DisplayParamIds.h"
#include "../core/MessageProtocol.h"
#include "../core/ParamIds.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cgraphicspath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>

using namespace VSTGUI;
using Steinberg::Vst::ParamID;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Stale bars fall by 12 % per tick; below this they draw less than a pixel at any size
// and count as none, so that the view comes to rest.
constexpr float kBarFall = 0.88f;
constexpr float kInvisible = 1e-3f;
// The envelope line's width (view units).
constexpr double kEnvelopeWidth = 1.5;
// The window display parameter carries the frame length in ms / 1000.
constexpr double kWindowScaleMs = 1000.0;

const CColor kOutline(46, 113, 157, 255);
const CColor kSideAccent(183, 100, 245, 245);
const CColor kMidAccent(65, 155, 255, 245);
const CColor kGrid(40, 105, 135, 65);
const CColor kCaption(145, 190, 205, 255);
const CColor kCentreLine(75, 140, 165, 150);
const CColor kButtonFill(12, 40, 55, 255);
const CColor kModeColour(48, 220, 232, 255);

// Each call scales every bar by 0.88: a bar at 1.0 is still 0.001005 after 54 calls and snaps to
// zero on the 55th, at 0.000884.
void fall(std::array<float, OutputAnalyzerView::kBands>& bars)
{
    for (float& bar : bars) {
        bar *= kBarFall;
        if (bar < kInvisible)
            bar = 0.0f;
    }
}

}   // namespace

// Freshness is measured from construction, so the view counts as stale until frames start to
// arrive.
OutputAnalyzerView::OutputAnalyzerView(const CRect& size, Controller* controller)
: DataView(size, controller), freshness(steadyNowNs())
{
    setMouseEnabled(true);
    setTransparency(true);
    // These three are the parameters that loCpu, titleText and captionText read.
    setDrawnParams({kLoCpu, kParamOutputWindow, kParamOutputSpectrumTop});
}

OutputAnalyzerView::~OutputAnalyzerView() = default;

bool OutputAnalyzerView::removed(CView* parent)
{
    // Both caches hold pictures made for one context, so they are dropped when the view leaves its
    // parent.
    frameLayer.forget();
    envelopeLine.forget();
    return DataView::removed(parent);
}

bool OutputAnalyzerView::loCpu() const
{
    // A missing value reads as 0, so Lo-CPU counts as off unless the parameter is above one half.
    return readNormalized(kLoCpu, 0.0f) > 0.5f;
}

CRect OutputAnalyzerView::sideButton() const
{
    const CRect& r = getViewSize();
    // A 24 by 24 box right of the title, left of the mode button: for a view from x 0 to 300 it
    // spans x 238 to 262 and the mode button 268 to 292.
    return {r.right - 62, r.top + 5, r.right - 38, r.top + 29};
}

CRect OutputAnalyzerView::modeButton() const
{
    const CRect& r = getViewSize();
    return {r.right - 32, r.top + 5, r.right - 8, r.top + 29};
}

CRect OutputAnalyzerView::plotRect() const
{
    const CRect& r = getViewSize();
    // It leaves 34 units above for the title and buttons and 20 below for the caption.
    return {r.left + 10, r.top + 34, r.right - 10, r.bottom - 20};
}

std::string OutputAnalyzerView::titleText() const
{
    if (loCpu())
        return "ANALYZER BYPASS - LO-CPU";
    char line[96];
    if (spectrumMode)
        std::snprintf(line, sizeof line, "OUTPUT SPECTRUM / %s / -60..+6 dBFS", side ? "SIDE" : "MID");
    else
        std::snprintf(line, sizeof line, "OUTPUT ENVELOPE / %s / %.1f ms", side ? "SIDE" : "MID",
                      kWindowScaleMs * readNormalized(kParamOutputWindow, 0.0f));
    return line;
}

std::string OutputAnalyzerView::captionText() const
{
    // The top of the axis is the normalized parameter times 20 kHz: 0.5 gives 10000 Hz, passed to
    // frequencyReadout.
    return "20 Hz / log frequency / " + frequencyReadout(20000.0 * readNormalized(kParamOutputSpectrumTop, 1.0f));
}

// ---------------------------------------------------------------------------------
// Refresh

void OutputAnalyzerView::onRefresh()
{
    // A hidden view sends no request and keeps its values.
    if (!isShowing())
        return;
    if (loCpu()) {
        // Cleared once; nothing is asked or redrawn while Lo-CPU stays on.
        if (!cleared) {
            envelope.fill(0.0f);
            spectrum.fill(0.0f);
            cleared = true;
            markChanged();
        }
        return;
    }
    // Reset so that the next switch into Lo-CPU clears the arrays again.
    cleared = false;
    // Only the part of the analysis shown is computed and sent.
    if (Controller* controller = getController())
        controller->sendAnalyzerRequest(spectrumMode ? kAnalyzerSpectrum : kAnalyzerEnvelope);
    // Copies taken so that the change can be found by comparing after takeFrames.
    const auto envelopeBefore = envelope;
    const auto spectrumBefore = spectrum;
    takeFrames(true);
    // New data changes only the plot (the title and buttons stay).
    if (spectrumMode ? spectrum != spectrumBefore : envelope != envelopeBefore) {
        CRect plot = plotRect();
        // The plot rect is moved to the view's own origin, then grown by 2 on each side so the
        // 1.5-wide envelope stroke at its edges is included.
        plot.offset(-getViewSize().left, -getViewSize().top);
        markChanged(plot.extend(2.0, 2.0));
    }
}

void OutputAnalyzerView::takeFrames(bool readSpectrum)
{
    const std::int64_t now = steadyNowNs();
    if (const Controller* controller = getController())
        freshness.observe(controller->getAnalyzerFrameCount(), now);
    // While stale, the envelope lies flat at once but the bars only fall, so they fade out over
    // later ticks.
    if (!freshness.isFresh(now, true)) {
        envelope.fill(0.0f);
        fall(spectrum);
        return;
    }
    // Each point's parameter ID is the base ID plus its index, for both the mid and side sets.
    const ParamID waves = side ? kParamOutputSideWave : kParamOutputWave;
    for (int i = 0; i < kEnvelopePoints; ++i)
        envelope[static_cast<std::size_t>(i)] = 2.0f * readNormalized(waves + static_cast<ParamID>(i), 0.5f) - 1.0f;
    if (!readSpectrum)
        return;
    const ParamID bands = side ? kParamOutputSideBand : kParamOutputMidBand;
    for (int i = 0; i < kBands; ++i) {
        float& bar = spectrum[static_cast<std::size_t>(i)];
        // Bars rise at once but fall no faster than 12 % per tick: a bar at 0.5 that now reads 0.3
        // becomes max(0.44, 0.3) = 0.44.
        bar = std::max(kBarFall * bar, readNormalized(bands + static_cast<ParamID>(i), 0.0f));
        if (bar < kInvisible)
            bar = 0.0f;
    }
}

// ---------------------------------------------------------------------------------
// Mouse

CMouseEventResult OutputAnalyzerView::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!isLeftButtonOnly(buttons))
        return kMouseEventNotHandled;
    // Half-open test, so a point on a box's right or bottom edge lies outside it.
    const auto inside = [&](const CRect& box) {
        return where.x >= box.left && where.x < box.right && where.y >= box.top && where.y < box.bottom;
    };
    if (inside(sideButton())) {
        // The envelope switches at once; the bars start again from the next frame.
        side = !side;
        spectrum.fill(0.0f);
        // Reads only the envelope of the new side, leaving the just-cleared bars at zero until the
        // next tick.
        takeFrames(false);
        invalid();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (inside(modeButton())) {
        spectrumMode = !spectrumMode;
        invalid();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return kMouseEventNotHandled;
}

// ---------------------------------------------------------------------------------
// Drawing

void OutputAnalyzerView::draw(CDrawContext* context)
{
    const CRect& r = getViewSize();
    const CColor accent = side ? kSideAccent : kMidAccent;
    context->setDrawMode(kAntiAliasing);
    const CRect plot = plotRect();
    const double ph = plot.getHeight();

    // The outline, the grid and (for the envelope) the centre line do not move: they
    // come from a cached layer. The title lies above the plot, clear of the grid, so that
    // it may be drawn after them.
    const auto paintFrame = [&](CDrawContext* c) {
        c->setDrawMode(kAntiAliasing);
        c->setFrameColor(kOutline);
        c->setLineWidth(1.0);
        c->drawRect(r, kDrawStroked);
        c->setFrameColor(kGrid);
        for (int i = 1; i <= 3; ++i) {
            const double y = plot.top + ph * i / 4.0;
            c->drawLine(CPoint(plot.left, y), CPoint(plot.right, y));
        }
        if (!spectrumMode) {
            const double centre = (plot.bottom + plot.top) / 2.0;
            c->setFrameColor(kCentreLine);
            c->drawLine(CPoint(plot.left, centre), CPoint(plot.right, centre));
        }
    };
    // The layer is drawn for one mode only, because the centre line belongs to the envelope alone.
    if (frameLayerSpectrum != spectrumMode) {
        frameLayer.forget();
        frameLayerSpectrum = spectrumMode;
    }
    // The outline's stroke reaches half a pixel beyond the view.
    if (!frameLayer.draw(context, CRect(r).extend(1.0, 1.0), [&](CDrawContext& layer) { paintFrame(&layer); }))
        paintFrame(context);
    context->setLineWidth(1.0);

    context->setFont(textFont());
    // A tick with new data redraws only the plot: the title, the caption and the buttons
    // are drawn only where the redrawn area reaches them.
    const CRect titleBox(r.left + 10, r.top + 4, r.right - 68, r.top + 23);
    if (reachesRedrawn(context, titleBox)) {
        context->setFontColor(accent);
        context->drawString(titleText().c_str(), titleBox, kLeftText, true);
    }

    if (spectrumMode) {
        // Each bar has a 1-unit gap on each side: with a 320-wide plot, bw is 10 and bar 3 spans
        // 31 to 39 past the plot's left.
        const double bw = plot.getWidth() / kBands;
        context->setFillColor(accent);
        for (int i = 0; i < kBands; ++i) {
            const double height = spectrum[static_cast<std::size_t>(i)] * ph;
            // Zero bars are skipped, so a cleared spectrum draws no rectangles.
            if (height > 0.0)
                context->drawRect(
                    CRect(plot.left + i * bw + 1.0, plot.bottom - height, plot.left + (i + 1) * bw - 1.0, plot.bottom),
                    kDrawFilled);
        }
        const CRect captionBox(plot.left, r.bottom - 18, plot.right, r.bottom - 3);
        if (reachesRedrawn(context, captionBox)) {
            context->setFontColor(kCaption);
            context->drawString(captionText().c_str(), captionBox, kCenterText, true);
        }
    } else {
        const double centre = (plot.bottom + plot.top) / 2.0;
        std::array<CPoint, kEnvelopePoints> points;
        for (int i = 0; i < kEnvelopePoints; ++i)
            points[static_cast<std::size_t>(i)] =
                CPoint(plot.left + i * plot.getWidth() / (kEnvelopePoints - 1),
                       centre - std::clamp(envelope[static_cast<std::size_t>(i)], -1.0f, 1.0f) * 0.45 * ph);
        // Points that do not move the line by a visible amount are not drawn.
        const std::size_t kept = thinPolyline(points, thinningTolerance(context));
        // thinPolyline packs the kept points at the front, and from 128 points it keeps at least
        // the first and last, so line[0] exists.
        const std::span<const CPoint> line(points.data(), kept);
        if (!envelopeLine.draw(context, line, kEnvelopeWidth, accent)) {
            // Fallback when the pixel polyline declines the context: the same points are stroked
            // as a path.
            if (auto path = owned(context->createGraphicsPath())) {
                path->beginSubpath(line[0]);
                for (std::size_t i = 1; i < line.size(); ++i)
                    path->addLine(line[i]);
                context->setFrameColor(accent);
                context->setLineWidth(kEnvelopeWidth);
                context->drawGraphicsPath(path, CDrawContext::kPathStroked);
            }
        }
    }

    // Mid/side button.
    const CRect sideBox = sideButton();
    context->setFillColor(kButtonFill);
    context->setLineWidth(1.0);
    // Grown by 1 to take in the half of the outline's stroke lying outside the box.
    if (reachesRedrawn(context, CRect(sideBox).extend(1.0, 1.0))) {
        context->setFrameColor(accent);
        context->drawRect(sideBox, kDrawFilledAndStroked);
        context->setFontColor(accent);
        context->drawString(side ? "S" : "M", sideBox, kCenterText, true);
    }

    // Mode button with its sine icon.
    const CRect modeBox = modeButton();
    if (!reachesRedrawn(context, CRect(modeBox).extend(1.0, 1.0))) {
        // Both exits clear the dirty flag, so the view stays at rest until something marks it
        // again.
        setDirty(false);
        return;
    }
    context->setFrameColor(kModeColour);
    context->drawRect(modeBox, kDrawFilledAndStroked);
    if (auto icon = owned(context->createGraphicsPath())) {
        // 17 points trace one full sine period of amplitude 5 across the button, 3 units in from
        // each side.
        for (int k = 0; k <= 16; ++k) {
            const CPoint p(modeBox.left + 3.0 + (modeBox.getWidth() - 6.0) * k / 16.0,
                           modeBox.getCenter().y - 5.0 * std::sin(2.0 * std::numbers::pi * k / 16.0));
            if (k == 0)
                icon->beginSubpath(p);
            else
                icon->addLine(p);
        }
        context->setLineWidth(1.5);
        context->drawGraphicsPath(icon, CDrawContext::kPathStroked);
    }
    setDirty(false);
}

}   // namespace radiruzadir::vadorudeda::vst3
