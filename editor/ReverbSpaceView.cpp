#include "ReverbSpaceView.h"

#include "PolylineThinning.h"
#include "ReadoutText.h"
#include "ReverbAlgorithmList.h"

#include "../controller/ReverbAlgorithmNames.h"
#include "../core/DisplayParamIds.h"
#include "../core/MessageProtocol.h"
#include "../core/ParamTable.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cgraphicspath.h"
#include "vstgui/lib/cgraphicstransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

using namespace VSTGUI;
using Steinberg::Vst::ParamID;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// The host tempo's normalized value when none has been read; normalizedOf applies it to
// kParamReverbHostTempo only.
constexpr double kTempoFallback = 0.12;
// Activity below this counts as none.
constexpr double kActivityFloor = 0.0005;
// The share of the remaining gap that activity closes each tick, rising here and falling on the
// next line: from 0 toward 1 it goes 0.38, then 0.6156; from 1 toward 0 it goes 0.925, then
// 0.8556, and needs about 98 ticks to drop under kActivityFloor.
constexpr double kActivityRise = 0.38;
constexpr double kActivityFall = 0.075;
// Added to the ripple phase on each tick while some activity remains.
constexpr double kTickSeconds = 0.033;
// Ripples drawn over each active tail, each started 0.24 of a cycle after the one before it.
constexpr int kRipples = 5;

// Every value the drawing shows: a change of one redraws the panel.
const std::vector<ParamID> kDrawnParams = {
    kReverbOn,         kReverbDryWet,          kLateTailTime,           kReverbPreDelay,      kERPoints,
    kRoomSize,         kTailModulation,        kReverbWidth,            kTailDamping,         kEarlyTimeline,
    kTailBuildUp,      kReverbType,            kEchoFeedback,           kEchoTime,            kERLevel,
    kEchoLevel,        kTailLevel,             kFinishReverbOn,         kFinishReverbMix,     kFinishReverbSize,
    kFinishReverbWidth, kFinishReverbPreDelay, kFinishReverbBandwidth,  kFinishReverbDamping, kFinishReverbModulation,
    kFinishReverbAlgorithm, kReverbATempoSync, kReverbAPanorama,        kReverbBPanorama,     kParamReverbHostTempo};

// Strokes a path in one colour and width with butt caps; every glow and line of the plot goes
// through here.
void stroke(CDrawContext* context, CGraphicsPath* path, const CColor& colour, double width)
{
    // Round joins: the wide glow strokes of the tails turn sharply between segments, and
    // mitred corners would stick out of them as spikes.
    context->setLineStyle(CLineStyle(CLineStyle::kLineCapButt, CLineStyle::kLineJoinRound));
    context->setFrameColor(colour);
    context->setLineWidth(width);
    context->drawGraphicsPath(path, CDrawContext::kPathStroked);
}

// Copies a layout box's four edges into a rectangle of the same edges.
CRect boxOf(const LayoutBox& box)
{
    return {box.left, box.top, box.right, box.bottom};
}

// A handle's label keeps this far from the handle's centre (clear of its disc).
constexpr double kLabelGap = 9.0;
// Height of a handle label's box; drawHandleLabels also moves its leader search upward in steps of
// this size.
constexpr double kLabelHeight = 20.0;
// A label above the lines starts this far left of its handle's line (or ends this far
// right of it), and that line is drawn with this alpha.
constexpr double kLeaderInset = 4.0;
constexpr int kLeaderAlpha = 110;
// How far the strokes reach beyond the lines they draw: the tails' widest glow, the
// ripples' glow and the early reflections' glow; a handle's disc and its glow.
constexpr double kTailGlowReach = 9.0;
constexpr double kRippleGlowReach = 4.0;
constexpr double kReflectionGlowReach = 3.5;
// The dark disc's radius in drawHandle; a label's leader line starts this far above the handle's
// centre, at the disc's top.
constexpr double kHandleDiscRadius = 4.5;
// The time axis's labels hang this far below the baseline.
constexpr double kAxisLabelDrop = 10.0;
// The largest glow disc drawn around a handle; linesTop treats this much around every other handle
// as taken.
constexpr double kHandleGlowRadius = 13.0;
// The highest a ripple's base rises, as a share of the plot's height (its wave adds the
// modulation's share on top).
constexpr double kRippleCrest = 0.3 + 0.055;
// The side columns: their left edges' distance from the panel's edges, their width, the
// top of their first row and the rows' pitch (a label over a value box).
constexpr double kSideInset = 18.0;
constexpr double kSideWidth = 148.0;
constexpr double kSideFirstRow = 76.0;
// Row i starts at kSideFirstRow + kSideRowPitch * i below the panel's top: row 2 at 176, with its
// value box from 196 to 220.
constexpr double kSideRowPitch = 50.0;
// A width slider's track and the room for "MONO" and "WIDE" at its ends.
constexpr double kSliderLength = 132.0;
constexpr double kSliderEndText = 52.0;

}   // namespace

// Colours of the page: a for reverb A's parts, b for reverb B's, label for plain texts and grid
// for the faint tick lines at alpha 18.
struct ReverbSpaceView::Style
{
    CColor a{80, 242, 255, 255};
    CColor b{255, 180, 96, 255};
    CColor label{148, 175, 194, 210};
    CColor grid{117, 160, 188, 18};
};

// Registers kDrawnParams, so that a change of any of them redraws the view, and takes mouse events
// for the handles and fields.
ReverbSpaceView::ReverbSpaceView(const CRect& size, Controller* controller) : DataView(size, controller)
{
    setMouseEnabled(true);
    setTransparency(true);
    setDrawnParams(kDrawnParams);
    // Condensed, so that the values fit their boxes at a legible size.
    fieldFont = makeOwned<CFontDesc>(kViewTextFamily, ReverbFieldGeometry::kTextSize);
}

// Open editors and a running drag end with the view.
ReverbSpaceView::~ReverbSpaceView() noexcept
{
    closeEditors();
    endDrag();
}

// Forgetting the layers and clearing staticPainted makes the first draw after the view returns
// paint every piece afresh, which registers its handles and fields again.
bool ReverbSpaceView::removed(CView* parent)
{
    // Leaving the editor (or a page that is switched away): the editors and a drag go too.
    closeEditors();
    endDrag();
    for (CachedLayer& layer : staticLayers)
        layer.forget();
    forgetGlowLayers();
    staticPainted = false;
    return DataView::removed(parent);
}

// The host tempo falls back to kTempoFallback while unread; every other parameter falls back to 0.
double ReverbSpaceView::normalizedOf(ParamID id) const
{
    return readNormalized(id, id == kParamReverbHostTempo ? static_cast<float>(kTempoFallback) : 0.0f);
}

// The plain value of the parameter's current normalized value, through the same fallbacks.
double ReverbSpaceView::plainOf(ParamID id) const
{
    return toPlain(id, normalizedOf(id));
}

// ---------------------------------------------------------------------------------
// Refresh

void ReverbSpaceView::onRefresh()
{
    // Finished editors are closed even while hidden, before the early return below.
    closeFinishedEditors();
    if (!isShowing())
        return;
    // The request goes out on each tick only while the view is showing.
    sendRequest(kMsgReverbRequest);

    // A heartbeat that stays equal for kStillTicksUntilSilent ticks in a row counts as silence and
    // drops both targets to 0; a NaN on either side counts as a change and restarts the count.
    const double heartbeat = readNormalized(kParamReverbActivityTick, 0.0f);
    if (heartbeat != lastHeartbeat || std::isnan(heartbeat) || std::isnan(lastHeartbeat)) {
        lastHeartbeat = heartbeat;
        heartbeatStill = 0;
    } else {
        ++heartbeatStill;
    }
    const bool silent = heartbeatStill >= kStillTicksUntilSilent;
    // A reverb's target is 0 when silent or when its on switch is below 0.5, otherwise its
    // reported activity level.
    const auto target = [&](ParamID on, ParamID level) {
        if (silent || readNormalized(on, 0.0f) < 0.5f)
            return 0.0;
        return static_cast<double>(readNormalized(level, 0.0f));
    };
    const double targetA = target(kReverbOn, kParamReverbAActivity);
    const double targetB = target(kFinishReverbOn, kParamReverbBActivity);

    // Taken before following, so that the tick on which activity falls to 0 still repaints once
    // and the ripples, which draw only above 0, disappear.
    const bool wasActive = activityA > kActivityFloor || activityB > kActivityFloor;
    const auto follow = [](double& activity, double goal) {
        activity += (activity < goal ? kActivityRise : kActivityFall) * (goal - activity);
        // A geometric fall never reaches 0 by itself; snapping under the floor lets the animation
        // stop.
        if (activity < kActivityFloor)
            activity = 0.0;
    };
    follow(activityA, targetA);
    follow(activityB, targetB);
    const bool active = activityA > 0.0 || activityB > 0.0;
    // Wrapped at 4096 so the phase stays bounded; it only advances while something moves.
    if (active)
        phase = std::fmod(phase + kTickSeconds, 4096.0);
    // animatedArea is in layout units from the last draw; multiplying by the scale gives the
    // view's size of that area.
    if (active || wasActive)
        markChanged(CRect(animatedArea.left * layout.scale, animatedArea.top * layout.scale,
                          animatedArea.right * layout.scale, animatedArea.bottom * layout.scale));
}

// ---------------------------------------------------------------------------------
// Drawing

void ReverbSpaceView::addHandle(const DragHandle& handle)
{
    // Handles beyond kMaxHandles are dropped without notice.
    if (handleCount < kMaxHandles)
        handleList[static_cast<std::size_t>(handleCount++)] = handle;
}

// Grows the area that onRefresh repaints: draw empties it first, then each moving part adds its
// bounds; the first area is taken as it is.
void ReverbSpaceView::includeAnimated(const CRect& area)
{
    if (animatedArea.isEmpty())
        animatedArea = area;
    else
        animatedArea.unite(area);
}

// Fields beyond kMaxFields are dropped without notice.
void ReverbSpaceView::addField(const Field& field)
{
    if (fieldCount < kMaxFields)
        fieldList[static_cast<std::size_t>(fieldCount++)] = field;
}

// Scales a layout point and shifts it to the view's origin: with the view's left at 100 and scale
// 0.5, layout x 200 becomes 100 + 100 = 200.
CPoint ReverbSpaceView::toView(const CPoint& layoutPoint) const
{
    const CRect& view = getViewSize();
    return {view.left + layoutPoint.x * layout.scale, view.top + layoutPoint.y * layout.scale};
}

CRect ReverbSpaceView::toView(const CRect& layoutRect) const
{
    // (Two points make a rect of an origin and a size: the corners go in one by one.)
    const CPoint topLeft = toView(layoutRect.getTopLeft());
    const CPoint bottomRight = toView(layoutRect.getBottomRight());
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// The inverse of toView: with the view's left at 100 and scale 0.5, view x 200 becomes (200 - 100)
// / 0.5 = 200.
CPoint ReverbSpaceView::toLayout(const CPoint& viewPoint) const
{
    const CRect& view = getViewSize();
    return {(viewPoint.x - view.left) / layout.scale, (viewPoint.y - view.top) / layout.scale};
}

void ReverbSpaceView::draw(CDrawContext* context)
{
    const CRect& view = getViewSize();
    // The layout is fitted again on each draw, so the view's size alone decides the scale and
    // proportions.
    layout = ReverbFieldGeometry::fit(view.getWidth(), view.getHeight());
    lastTimeline = reverbTimeline([this](std::uint32_t id) { return normalizedOf(id); });
    // While dragging, the axis keeps frozenAxisEnd, so timeToX does not change under the pointer
    // as the dragged values move the timeline.
    axisEnd = dragging ? frozenAxisEnd : lastTimeline.axisEnd;
    plotLeft = layout.plotLeft();
    plotRight = layout.plotRight();
    baseline = layout.baseline();
    plotHeight = layout.plotHeight();
    const CRect r = layoutRect();

    const Style style;
    context->saveGlobalState();
    // From here on every piece paints in layout units; the transform scales them and moves them to
    // the view's corner.
    CDrawContext::Transform toViewTransform(
        *context, CGraphicsTransform(layout.scale, 0.0, 0.0, layout.scale, view.left, view.top));
    context->setDrawMode(kAntiAliasing);
    context->setFont(fieldFont);

    // The static pieces come from their layers when those still show this draw's values;
    // painting them registers the handles and fields again.
    const bool cacheable = CachedLayer::canCache(context);
    // The lists are emptied only when the layers are stale: a layer drawn from its cache does not
    // call its painter, so the entries recorded when it was painted must survive.
    if (!cacheable || !staticLayersCurrent(context->getCurrentTransform())) {
        handleCount = 0;
        fieldCount = 0;
        labelCount = 0;
        textCount = 0;
    }
    // Refilled below by drawTail and drawEarlyReflections for the next tick's repaint.
    animatedArea = CRect();
    bool allCached = cacheable;
    // Draws a static piece through its layer; without caching, or where the layer fails, the piece
    // paints straight onto the context and the draw no longer counts as fully cached.
    const auto staticPiece = [&](int index, const auto& paint) {
        // The layer gets the same drawing mode and font as the main context.
        const auto painter = [&](CDrawContext& layer) {
            layer.setDrawMode(kAntiAliasing);
            layer.setFont(fieldFont);
            paint(&layer);
        };
        if (!cacheable || !staticLayers[static_cast<std::size_t>(index)].draw(context, r, painter)) {
            allCached = false;
            paint(context);
        }
    };

    // Paint order is depth order: B's tail lies under A's, the early reflections and fields over
    // both; the tails themselves are painted directly on every draw because their ripples move.
    staticPiece(0, [&](CDrawContext* c) { drawTitlesAndGrid(c, style); });
    drawTail(context, true, style.b);
    staticPiece(1, [&](CDrawContext* c) { drawTailHandles(c, true, style.b); });
    drawTail(context, false, style.a);
    staticPiece(2, [&](CDrawContext* c) { drawTailHandles(c, false, style.a); });
    drawEarlyReflections(context, style.a);
    staticPiece(3, [&](CDrawContext* c) { drawFieldsAndControls(c, style); });
    // Only a draw in which every piece went through its layer counts as painted; otherwise the
    // next staticLayersCurrent call forgets the layers and all four pieces repaint.
    staticPainted = allCached;

    context->restoreGlobalState();
    setDirty(false);
}

// The key is every drawn parameter's normalized value, then the axis end and the layout's width,
// height and scale; any difference from the last key, or a new device transform, forgets the four
// static layers and every glow layer, whose envelopes come from the same values.
bool ReverbSpaceView::staticLayersCurrent(const CGraphicsTransform& device)
{
    std::vector<double> key;
    key.reserve(kDrawnParams.size() + 4);
    for (const ParamID id : kDrawnParams)
        key.push_back(normalizedOf(id));
    key.insert(key.end(), {axisEnd, layout.width, layout.height, layout.scale});
    if (staticPainted && key == staticKey && device == staticDevice)
        return true;
    for (CachedLayer& layer : staticLayers)
        layer.forget();
    forgetGlowLayers();
    staticKey = std::move(key);
    staticDevice = device;
    staticPainted = false;
    return false;
}

// Each tail keeps a few glow pictures keyed by their alpha set; glowUses counts calls, and an
// entry's lastUse records the call that last took it.
CachedLayer* ReverbSpaceView::glowLayer(bool finish, const GlowAlphas& alphas)
{
    auto& layers = glowLayers[finish ? 1 : 0];
    ++glowUses;
    GlowLayer* oldest = &layers[0];
    for (GlowLayer& entry : layers) {
        // lastUse 0 marks an empty entry, which never matches, and as the lowest lastUse is
        // replaced first.
        if (entry.lastUse != 0 && entry.alphas == alphas) {
            entry.lastUse = glowUses;
            return &entry.layer;
        }
        if (entry.lastUse < oldest->lastUse)
            oldest = &entry;
    }
    // Forgotten before it is handed out, so that the layer repaints the envelope with the new
    // alphas.
    oldest->layer.forget();
    oldest->alphas = alphas;
    oldest->lastUse = glowUses;
    return &oldest->layer;
}

// Clearing lastUse marks every entry empty, so glowLayer matches none of them until it fills them
// again.
void ReverbSpaceView::forgetGlowLayers()
{
    for (auto& layers : glowLayers)
        for (GlowLayer& entry : layers) {
            entry.layer.forget();
            entry.lastUse = 0;
        }
}

// The two titles go through drawText, so that their extents are recorded and handle labels keep
// clear of them.
void ReverbSpaceView::drawTitlesAndGrid(CDrawContext* context, const Style& style)
{
    const CRect r = layoutRect();
    drawText(context, "REVERB  /  REFLECTION FIELD", CRect(r.left + 18, r.top + 10, r.left + 380, r.top + 32), style.label);
    drawText(context, "ER A + TAIL A / B | AUDIO-REACTIVE", CRect(r.right - 380, r.top + 10, r.right - 18, r.top + 32),
         style.label, kRightText);
    drawGrid(context, style);
}

void ReverbSpaceView::drawFieldsAndControls(CDrawContext* context, const Style& style)
{
    const CRect r = layoutRect();
    // Echo train.
    const double echoTime = plainOf(kEchoTime) / 1000.0;
    const double echoLevel = normalizedOf(kEchoLevel);
    const double feedback = normalizedOf(kEchoFeedback);
    // Feedback 0 gives one echo, 0.5 gives floor(2.5) + 1 = 3, and 1 gives 6.
    const int echoes = static_cast<int>(std::floor(5.0 * feedback)) + 1;
    // Each echo is this share of the one before: feedback 0.5 gives 0.66, so heights run 1, 0.66
    // and 0.4356 of the first.
    const double echoDecay = 0.62 * feedback + 0.35;
    context->setFrameColor(withAlpha(style.a, 100));
    context->setLineWidth(2.0);
    for (int i = 1; i <= echoes; ++i) {
        // Echo i sits i echo times after A's pre-delay.
        const double x = timeToX(i * echoTime + lastTimeline.preDelayA);
        context->drawLine(CPoint(x, baseline),
                          CPoint(x, baseline - 0.5 * plotHeight * echoLevel * std::pow(echoDecay, i - 1)));
    }
    // The echo handle sits on the first echo line's top and carries both echo parameters.
    drawHandle(context,
               {timeToX(echoTime + lastTimeline.preDelayA), baseline - 0.5 * plotHeight * echoLevel, kEchoTime,
                kEchoLevel, true},
               style.a, "ECHO A");
    // The ER handle sits at the early reflections' end, raised by the ER level.
    drawHandle(context,
               {timeToX(lastTimeline.erEnd), baseline - 0.58 * plotHeight * normalizedOf(kERLevel), kEarlyTimeline,
                kERLevel, true},
               style.a, "ER A");

    drawSidePanel(context, false, style.a, style);
    drawSidePanel(context, true, style.b, style);

    // Below the side columns: A's algorithm and B's tail length.
    char line[64];
    std::snprintf(line, sizeof line, "B TAIL [%.2f s]", lastTimeline.tailB);
    drawText(context, line, CRect(r.right - kSideInset - kSideWidth, r.bottom - 44, r.right - kSideInset, r.bottom - 24),
             style.b);
    // The parameter's plain value counts from 1, the list's indices from 0, hence the minus one.
    drawText(context, ReverbAlgorithmList::itemName(false, static_cast<int>(std::round(plainOf(kReverbType))) - 1),
             CRect(r.left + kSideInset, r.bottom - 44, r.left + kSideInset + kSideWidth, r.bottom - 24), style.a);

    // Both algorithm boxes are drawn as steppers, which gives them no handle.
    drawValueField(context, boxOf(layout.algorithmField(false)), kReverbType, "ALGO A", style.a, true);
    drawValueField(context, boxOf(layout.algorithmField(true)), kFinishReverbAlgorithm, "ALGO B", style.b, true);
    struct BottomField
    {
        ParamID id;
        const char* label;
        bool stepper;
    };
    constexpr BottomField bottom[] = {{kEchoTime, "DELAY", false},
                                      {kEchoLevel, "DELAY LEVEL", false},
                                      {kEchoFeedback, "FEEDBACK", false},
                                      {kERPoints, "ER COUNT", true}};
    // The bottom row's four boxes take the layout's bottom field slots 0 to 3 in this order.
    for (int i = 0; i < 4; ++i)
        drawValueField(context, boxOf(layout.bottomField(i)), bottom[i].id, bottom[i].label, style.a,
                       bottom[i].stepper);
    drawWidthSlider(context, false, style.a, style);
    drawWidthSlider(context, true, style.b, style);

    // The help line names host sync only while A's tempo sync is on.
    drawText(context,
         normalizedOf(kReverbATempoSync) >= 0.5 ? "PRE A: HOST SYNC | drag sets ms"
                                         : "TIME MODEL | drag points / values | ALGO: dropdown | values: double click",
         CRect(plotLeft, baseline + 66, plotRight, baseline + 86), style.label);
    // Last, over everything painted so far, so that they can keep clear of every text.
    drawHandleLabels(context);
}

void ReverbSpaceView::drawGrid(CDrawContext* context, const Style& style)
{
    context->setLineWidth(1.0);
    const double top = ReverbFieldGeometry::kPlotTop;
    // Ticks past the axis's end are skipped, so a short axis shows only the early ones.
    for (const double t : {0.0, 0.05, 0.25, 1.0, 5.0, 10.0, 20.0}) {
        if (t > axisEnd)
            continue;
        const double x = timeToX(t);
        context->setFrameColor(style.grid);
        context->drawLine(CPoint(x, top), CPoint(x, baseline));
        char label[32];
        // Times under a second are written in milliseconds: 0.05 gives "50 ms" and 0.25 gives "250
        // ms"; 5 gives "5 s".
        if (t < 1.0)
            std::snprintf(label, sizeof label, "%.0f ms", t * 1000.0);
        else
            std::snprintf(label, sizeof label, "%.0f s", t);
        // Below the reach of the tails' glow along the baseline.
        drawText(context, label, CRect(x - 32, baseline + kAxisLabelDrop, x + 32, baseline + kAxisLabelDrop + 20),
                 style.label, kCenterText);
    }
    context->setFrameColor(style.grid);
    context->drawLine(CPoint(plotLeft, baseline), CPoint(plotRight, baseline));
}

void ReverbSpaceView::drawTail(CDrawContext* context, bool finish, const CColor& baseColour)
{
    // B's tail starts at its own pre-delay, A's at the end of its early reflections.
    const double t0 = finish ? lastTimeline.preDelayB : lastTimeline.erEnd;
    const double length = finish ? lastTimeline.tailB : lastTimeline.tailA;
    const bool on = normalizedOf(finish ? kFinishReverbOn : kReverbOn) >= 0.5;
    const double level = normalizedOf(finish ? kFinishReverbMix : kTailLevel);
    const double algorithm = plainOf(finish ? kFinishReverbAlgorithm : kReverbType);
    const double modulation = normalizedOf(finish ? kFinishReverbModulation : kTailModulation);
    const double damping = normalizedOf(finish ? kFinishReverbDamping : kTailDamping);
    const double width = normalizedOf(finish ? kFinishReverbWidth : kReverbWidth);
    // A's rise rate is 28 at no build-up and 12 at full build-up, B's a fixed 45; a higher rate
    // makes the rising factor 1 - exp(-g * rate) climb sooner.
    const double rate = finish ? 45.0 : 12.0 + 16.0 * (1.0 - lastTimeline.buildUp);
    const double activity = finish ? activityB : activityA;
    const CColor colour = on ? baseColour : withAlpha(baseColour, 100);
    // Damping 0 gives a fall rate of 3 and damping 1 gives 5.
    const double decay = 2.0 * damping + 3.0;

    const CPoint start(timeToX(t0), baseline);
    const TimeAxis timeAxis = axis();
    TailShape& shape = tailShapes[finish ? 1 : 0];
    const std::array<double, 12> inputs{t0,    length,   level,      algorithm,     width,          rate,
                                        decay, baseline, plotHeight, timeAxis.left, timeAxis.right, timeAxis.end};
    // The envelope and the ripples' fixed factors are computed again only when one of these twelve
    // inputs differs; between changes each tick reuses them.
    if (!shape.valid || inputs != shape.inputs) {
        shape.inputs = inputs;
        shape.valid = true;
        double top = baseline;
        shape.envelope[0] = start;
        for (int i = 1; i <= kTailSegments; ++i) {
            const double g = static_cast<double>(i) / kTailSegments;
            // The shimmer stays between 0.68 and 1.0, so the envelope wavers without ever rising
            // above its unshimmered height.
            const double shimmer = 0.84 + 0.1 * std::sin((2.0 * algorithm + 75.0) * g + 2.0 * width) +
                                   0.06 * std::sin((3.0 * algorithm + 130.0) * g);
            // At g = 0.1 with rate 28, decay 3, level 1 and shimmer 1: 0.939 * 0.741 * 0.98 puts
            // the envelope about 0.68 of the plot's height above the baseline.
            const double y = baseline - (1.0 - std::exp(-g * rate)) * std::exp(-g * decay) * (0.86 * level + 0.12) *
                                            plotHeight * shimmer;
            shape.envelope[static_cast<std::size_t>(i)] = CPoint(timeToX(t0 + length * g), y);
            top = std::min(top, y);
        }
        shape.top = top;
        for (int j = 1; j <= kRippleSegments; ++j) {
            const double w = static_cast<double>(j) / kRippleSegments;
            shape.rippleX[static_cast<std::size_t>(j)] = timeToX(t0 + length * w);
            shape.rippleRise[static_cast<std::size_t>(j)] = 1.0 - std::exp(-w * rate);
            shape.rippleFall[static_cast<std::size_t>(j)] = std::exp(-w * decay);
        }
    }
    // The ripples rise at most this high whatever the activity and phase.
    const double top = std::min(baseline - (0.3 + 0.055 + 0.06 * modulation + 0.035) * plotHeight, shape.top);
    const auto& points = shape.envelope;
    // The glow's strokes, widest first, and their alphas: these change with the activity
    // in whole steps only, so that a few cached pictures of the envelope serve every tick.
    GlowAlphas alphas{};
    // Alpha falls with the stroke's width: switched on with activity 0, n = 4 gives 48 / 3 = 16
    // and n = 1 gives 48 / 1.5 = 32; activity 1 lifts the widest to 19.
    for (int n = 4; n > 0; --n)
        alphas[static_cast<std::size_t>(4 - n)] =
            static_cast<int>((on ? 10.0 * activity + 48.0 : 12.0) / (0.5 * n + 1.0));
    const auto paintEnvelope = [&](CDrawContext* c) {
        c->setDrawMode(kAntiAliasing);
        auto envelope = owned(c->createGraphicsPath());
        // Without a path nothing of the envelope is drawn.
        if (!envelope)
            return;
        envelope->beginSubpath(points[0]);
        for (std::size_t i = 1; i < points.size(); ++i)
            envelope->addLine(points[i]);
        for (int n = 4; n > 0; --n)
            stroke(c, envelope, withAlpha(colour, alphas[static_cast<std::size_t>(4 - n)]), 3.8 * n + 2.0);
        stroke(c, envelope, colour, 2.5);
    };
    // The widest glow reaches 9 pixels beyond its line.
    const CRect envelopeArea = CRect(start.x, top, timeToX(t0 + length), baseline).extend(10.0, 10.0);
    // The picture with these alphas is reused when stored; without a layer, or when the layer
    // cannot draw, the envelope paints directly.
    CachedLayer* glow = glowLayer(finish, alphas);
    if (!glow || !glow->draw(context, envelopeArea, [&](CDrawContext& layer) { paintEnvelope(&layer); }))
        paintEnvelope(context);

    if (activity > 0.0) {
        const double tolerance = thinningTolerance(context);
        const double glowTolerance = thinningTolerance(context, kGlowThinningTolerancePixels);
        for (int ripple = 0; ripple < kRipples; ++ripple) {
            // d is the ripple's age in its cycle, from 0 to 1; the speed grows with the algorithm
            // value and each later ripple runs 0.24 ahead.
            const double d = std::fmod((0.012 * algorithm + 0.32) * phase + 0.24 * ripple, 1.0);
            // With activity 0.5 and d 0.2, the first ripple gets (100 + 70) * 0.5 = 85 and its
            // glow 28; full activity tops out at 195, which the clamp cuts to 175.
            const double alpha =
                std::clamp(((1.0 - d) * 125.0 + 70.0) * activity * (ripple == 0 ? 1.0 : 0.72), 0.0, 175.0);
            // A stroke of no opacity draws nothing, and costs as much as any other.
            const int glowAlpha = static_cast<int>(0.34 * alpha), lineAlpha = static_cast<int>(alpha);
            if (lineAlpha == 0)
                continue;
            // The base rises with age from 0.055 to 0.355 of the plot's height while the alpha
            // falls, so each ripple climbs and fades, then starts low and bright again.
            const double h0 = (0.3 * d + 0.055) * plotHeight;
            auto path = owned(context->createGraphicsPath());
            if (!path)
                break;
            std::array<CPoint, kRippleSegments + 1> wavePoints;
            wavePoints[0] = start;
            for (int j = 1; j <= kRippleSegments; ++j) {
                const auto at = static_cast<std::size_t>(j);
                const double w = static_cast<double>(j) / kRippleSegments;
                // A sine that travels along the tail with the phase; modulation raises both its
                // speed and its amplitude.
                const double wave = std::sin((2.0 * algorithm + 28.0) * w - (6.0 * modulation + 3.0) * phase +
                                             0.7 * ripple) *
                                        (0.06 * modulation + 0.035) * plotHeight +
                                    h0;
                // Clamped at 0 so no ripple dips under the baseline; the envelope's rise and fall
                // factors shape it along the tail.
                const double height = std::max(0.0, wave * activity * shape.rippleRise[at] * shape.rippleFall[at]);
                wavePoints[at] = CPoint(shape.rippleX[at], baseline - height);
            }
            // The wide glow from fewer points than the line over it.
            std::array<CPoint, kRippleSegments + 1> glowPoints = wavePoints;
            if (glowAlpha > 0) {
                // Only the first glowKept points are used after thinning.
                const std::size_t glowKept = thinPolyline(glowPoints, glowTolerance);
                path->beginSubpath(glowPoints[0]);
                for (std::size_t j = 1; j < glowKept; ++j)
                    path->addLine(glowPoints[j]);
                stroke(context, path, withAlpha(colour, glowAlpha), 8.0);
            }
            auto line = owned(context->createGraphicsPath());
            if (!line)
                break;
            const std::size_t kept = thinPolyline(wavePoints, tolerance);
            line->beginSubpath(wavePoints[0]);
            for (std::size_t j = 1; j < kept; ++j)
                line->addLine(wavePoints[j]);
            stroke(context, line, withAlpha(colour, lineAlpha), 1.6);
        }
    }

    // The widest glow reaches 9 pixels beyond its line.
    includeAnimated(CRect(start.x, top, timeToX(t0 + length), baseline).extend(10.0, 10.0));
}

void ReverbSpaceView::drawTailHandles(CDrawContext* context, bool finish, const CColor& baseColour)
{
    const double t0 = finish ? lastTimeline.preDelayB : lastTimeline.erEnd;
    const double length = finish ? lastTimeline.tailB : lastTimeline.tailA;
    const bool on = normalizedOf(finish ? kFinishReverbOn : kReverbOn) >= 0.5;
    const double level = normalizedOf(finish ? kFinishReverbMix : kTailLevel);
    const CColor colour = on ? baseColour : withAlpha(baseColour, 100);
    // The decay handle sits at kDecayHandleFraction of the tail's length, raised by 0.42 of the
    // plot's height times the level.
    drawHandle(context,
               {timeToX(t0 + kDecayHandleFraction * length), baseline - 0.42 * plotHeight * level,
                finish ? kFinishReverbSize : kLateTailTime, finish ? kFinishReverbMix : kTailLevel, true},
               colour, finish ? "B TIME / MIX" : "A DECAY / LEVEL");
    const ParamID preDelay = finish ? kFinishReverbPreDelay : kReverbPreDelay;
    // The pre-delay handles sit at fixed heights, 16 for A and 33 for B, so the two stay apart
    // even at equal pre-delays.
    drawHandle(context,
               {timeToX(finish ? lastTimeline.preDelayB : lastTimeline.preDelayA), baseline - (finish ? 33.0 : 16.0),
                preDelay, preDelay, true},
               colour, finish ? "B PRE" : "A PRE");
}

void ReverbSpaceView::drawEarlyReflections(CDrawContext* context, const CColor& colour)
{
    // A count that rounds to 0 or below draws no reflections.
    const int count = static_cast<int>(std::round(plainOf(kERPoints)));
    if (count <= 0)
        return;
    auto lines = owned(context->createGraphicsPath());
    if (!lines)
        return;
    const double level = normalizedOf(kERLevel);
    for (int i = 0; i < count; ++i) {
        // With 3 reflections f is 0.25, 0.5 and 0.75, and f to the power 1.28 is about 0.170,
        // 0.412 and 0.692 of the span from pre-delay to ER end: the early ones crowd together.
        const double f = static_cast<double>(i + 1) / (count + 1);
        const double t = lastTimeline.preDelayA + (lastTimeline.erEnd - lastTimeline.preDelayA) * std::pow(f, 1.28);
        const double x = timeToX(t);
        // Activity wobbles each line by up to 8 %; the absolute sine varies the lines between 0.6
        // and 1 of their height, and later lines shrink toward 0.35 of it.
        const double height = (1.0 + 0.08 * activityA * std::sin(5.0 * phase - 0.7 * i)) *
                              (0.6 + 0.4 * std::abs(std::sin(1.73 * i))) * (1.0 - 0.65 * f) * 0.65 * plotHeight * level;
        lines->beginSubpath(CPoint(x, baseline));
        lines->addLine(CPoint(x, baseline - height));
    }
    // The lines grow by at most 8 % with the activity; the widest is 7 pixels.
    includeAnimated(CRect(timeToX(lastTimeline.preDelayA), baseline - 1.08 * 0.65 * plotHeight * level,
                          timeToX(lastTimeline.erEnd), baseline)
                        .extend(5.0, 5.0));
    // Both glow strokes share an alpha of 25 at no activity and 37 at full activity; the core line
    // runs from 180 to 235.
    const int glow = static_cast<int>(12.0 * activityA + 25.0);
    stroke(context, lines, withAlpha(colour, glow), 7.0);
    stroke(context, lines, withAlpha(colour, glow), 4.0);
    stroke(context, lines, withAlpha(colour, static_cast<int>(55.0 * activityA + 180.0)), 1.0);
}

void ReverbSpaceView::drawSidePanel(CDrawContext* context, bool finish, const CColor& colour, const Style& style)
{
    const CRect r = layoutRect();
    // A's column keeps kSideInset from the panel's left edge, B's from its right edge.
    const double x = finish ? r.right - kSideInset - kSideWidth : r.left + kSideInset;
    drawText(context, finish ? "B  /  FINISH" : "A  /  EARLY + LATE", CRect(x, r.top + 44, x + kSideWidth, r.top + 66),
             colour);
    struct Row
    {
        ParamID id;
        const char* label;
    };
    constexpr Row rowsA[] = {{kLateTailTime, "TIME"},
                             {kRoomSize, "ROOM SIZE"},
                             {kReverbDryWet, "MIX"},
                             {kERLevel, "ER LEVEL"},
                             {kReverbAPanorama, "CENTER"}};
    constexpr Row rowsB[] = {{kFinishReverbSize, "ROOM SIZE"},
                             {kFinishReverbMix, "MIX"},
                             {kFinishReverbDamping, "DAMPING"},
                             {kFinishReverbBandwidth, "BANDWIDTH"},
                             {kReverbBPanorama, "CENTER"}};
    for (int i = 0; i < 5; ++i) {
        const Row& row = finish ? rowsB[i] : rowsA[i];
        const double y = r.top + kSideFirstRow + kSideRowPitch * i;
        drawText(context, row.label, CRect(x, y, x + kSideWidth, y + 18), style.label);
        const CRect box(x, y + 20, x + kSideWidth, y + 44);
        // Side boxes are recorded as non-stepper fields, each with its own handle near the box's
        // right end.
        addField({box, row.id, false});
        context->setFrameColor(withAlpha(colour, 85));
        context->setLineWidth(0.7);
        context->drawRect(box, kDrawStroked);
        char value[64];
        // The readout is put in brackets to fill the box.
        std::snprintf(value, sizeof value, "[%s]", readoutText(row.id, normalizedOf(row.id)).c_str());
        drawText(context, value, box, colour);
        // An empty label stores nothing for drawHandleLabels.
        drawHandle(context, {x + kSideWidth - 12.0, box.getCenter().y, row.id, row.id, false}, colour, "");
    }
}

void ReverbSpaceView::drawValueField(CDrawContext* context, const CRect& rect, ParamID id, const char* label,
                                     const CColor& colour, bool stepper)
{
    // The field is recorded before drawing, in the same order as the boxes are painted.
    addField({rect, id, stepper});
    context->setFrameColor(withAlpha(colour, 65));
    context->setLineWidth(0.8);
    context->drawRect(rect, kDrawStroked);
    const double plain = plainOf(id);
    char value[96];
    // The algorithm boxes name the chosen algorithm, steppers show the plain value rounded to a
    // whole number, and the rest show the formatted readout.
    if (id == kReverbType)
        std::snprintf(value, sizeof value, "ALGO A [%s] v",
                      ReverbAlgorithmList::itemName(false, static_cast<int>(std::round(plain)) - 1));
    else if (id == kFinishReverbAlgorithm)
        std::snprintf(value, sizeof value, "ALGO B [%s] v",
                      ReverbAlgorithmList::itemName(true, static_cast<int>(std::round(plain)) - 1));
    else if (stepper)
        std::snprintf(value, sizeof value, "< %s [%.0f] >", label, plain);
    else
        std::snprintf(value, sizeof value, "%s [%s]", label, readoutText(id, normalizedOf(id)).c_str());
    drawText(context, value, rect, colour, kCenterText);
    // Steppers get no handle.
    if (!stepper)
        drawHandle(context, {rect.right - 8.0, rect.getCenter().y, id, id, false}, colour, "");
}

void ReverbSpaceView::drawWidthSlider(CDrawContext* context, bool finish, const CColor& colour, const Style& style)
{
    const ParamID id = finish ? kFinishReverbWidth : kReverbWidth;
    const double n = normalizedOf(id);
    // At the bottom: A's slider at the plot's left, B's at its right, each with room for
    // its "MONO" and "WIDE".
    const double a = finish ? plotRight - kSliderEndText - kSliderLength : plotLeft + kSliderEndText;
    const double e = a + kSliderLength;
    const double y = layout.sliderY();
    const double m = (a + e) / 2.0;
    // The filled bar reaches u either side of the centre: width 0 leaves only the centre tick, 0.5
    // gives 33 each side, and 1 gives 66, filling the whole 132 track.
    const double u = n * 66.0;
    char label[48];
    std::snprintf(label, sizeof label, "WIDTH %s [%s]", finish ? "B" : "A", readoutText(id, n).c_str());
    drawText(context, label, CRect(a, y - 26, e, y - 8), colour, kCenterText);

    context->setFrameColor(withAlpha(colour, 48));
    context->setLineWidth(1.0);
    context->drawLine(CPoint(a, y), CPoint(e, y));
    context->setFrameColor(withAlpha(colour, 220));
    context->setLineWidth(3.0);
    context->drawLine(CPoint(m - u, y), CPoint(m + u, y));
    context->setLineWidth(1.5);
    context->drawLine(CPoint(m, y - 5), CPoint(m, y + 5));
    context->drawLine(CPoint(m - u, y - 3), CPoint(m - u, y + 3));
    context->drawLine(CPoint(m + u, y - 3), CPoint(m + u, y + 3));
    // The handle rides the filled bar's right end.
    drawHandle(context, {m + u, y, id, id, false}, colour, "");
    drawText(context, "MONO", CRect(a - kSliderEndText, y - 10, a - 4, y + 10), style.label, kRightText);
    drawText(context, "WIDE", CRect(e + 4, y - 10, e + kSliderEndText, y + 10), style.label);
}

void ReverbSpaceView::drawHandle(CDrawContext* context, const DragHandle& handle, const CColor& colour,
                                 const char* label)
{
    addHandle(handle);
    // Discs go through a path: the context's own ellipse is drawn at the wrong size on
    // some platforms.
    const auto disc = [&](double radius, const CColor& fill, bool outline) {
        auto path = owned(context->createGraphicsPath());
        if (!path)
            return;
        path->addEllipse(CRect(handle.x - radius, handle.y - radius, handle.x + radius, handle.y + radius));
        context->setFillColor(fill);
        context->drawGraphicsPath(path, CDrawContext::kPathFilled);
        if (outline)
            stroke(context, path, colour, 1.5);
    };
    // Three faint glow discs of radius 13, 10 and 7 under a dark disc of 4.5 with an outline.
    disc(13.0, withAlpha(colour, 18), false);
    disc(10.0, withAlpha(colour, 16), false);
    disc(7.0, withAlpha(colour, 14), false);
    disc(4.5, CColor(7, 17, 27, 220), true);
    // A null or empty label, or one beyond kMaxHandles, stores nothing.
    if (label && *label && labelCount < kMaxHandles)
        labelList[static_cast<std::size_t>(labelCount++)] = {CPoint(handle.x, handle.y), label, colour};
}

CRect ReverbSpaceView::textExtent(CDrawContext* context, const char* string, const CRect& box,
                                  CHoriTxtAlign align) const
{
    // Width is capped at the box's width; height is the current font's size, or 12 without a font;
    // the result is centred vertically in the box.
    const double width = std::min(context->getStringWidth(string), box.getWidth());
    const double height = context->getFont() ? context->getFont()->getSize() : 12.0;
    // A right-aligned string of width 40 in a box from 100 to 200 takes 160 to 200; centred it
    // takes 130 to 170.
    const double left = align == kLeftText    ? box.left
                        : align == kRightText ? box.right - width
                                              : box.getCenter().x - width / 2.0;
    const double top = box.getCenter().y - height / 2.0;
    return {left, top, left + width, top + height};
}

bool ReverbSpaceView::overlapsText(const CRect& extent) const
{
    for (std::int32_t i = 0; i < textCount; ++i) {
        const CRect& other = textList[static_cast<std::size_t>(i)];
        // Strict comparisons: boxes that only touch edges do not count as overlapping.
        if (extent.left < other.right && other.left < extent.right && extent.top < other.bottom &&
            other.top < extent.bottom)
            return true;
    }
    return false;
}

void ReverbSpaceView::drawText(CDrawContext* context, const char* string, const CRect& box, const CColor& colour,
                               CHoriTxtAlign align)
{
    // The extent is recorded before drawing; texts beyond kMaxTexts are drawn but not recorded, so
    // later labels cannot avoid them.
    if (textCount < kMaxTexts)
        textList[static_cast<std::size_t>(textCount++)] = textExtent(context, string, box, align);
    context->setFontColor(colour);
    context->drawString(string, box, align, true);
}

// Returns the highest point, the smallest y, that anything drawn or moving reaches between left
// and right, starting from the baseline; it reads the tail shapes from drawTail and the handles
// recorded so far.
double ReverbSpaceView::linesTop(double left, double right, const CPoint& ownHandle) const
{
    double top = baseline;
    const auto reach = [&](double x0, double x1, double y) {
        if (std::max(x0, x1) >= left && std::min(x0, x1) <= right)
            top = std::min(top, y);
    };
    for (int tail = 0; tail < 2; ++tail) {
        const TailShape& shape = tailShapes[static_cast<std::size_t>(tail)];
        if (!shape.valid)
            continue;
        // The envelope with its widest glow.
        for (std::size_t i = 1; i < shape.envelope.size(); ++i)
            reach(shape.envelope[i - 1].x - kTailGlowReach, shape.envelope[i].x + kTailGlowReach,
                  std::min(shape.envelope[i - 1].y, shape.envelope[i].y) - kTailGlowReach);
        // The ripples as high as full activity lifts them, with their glow.
        const double modulation = normalizedOf(tail == 1 ? kFinishReverbModulation : kTailModulation);
        // The same ceiling that drawTail uses, with activity at full.
        const double crest = (kRippleCrest + 0.06 * modulation + 0.035) * plotHeight;
        for (std::size_t j = 1; j < shape.rippleX.size(); ++j)
            reach(j == 1 ? shape.envelope[0].x : shape.rippleX[j - 1], shape.rippleX[j],
                  baseline - crest * shape.rippleRise[j] * shape.rippleFall[j] - kRippleGlowReach);
    }
    // The early reflections as high as full activity makes them.
    reach(timeToX(lastTimeline.preDelayA) - kReflectionGlowReach, timeToX(lastTimeline.erEnd) + kReflectionGlowReach,
          baseline - 1.08 * 0.65 * plotHeight * normalizedOf(kERLevel) - kReflectionGlowReach);
    // The echo lines.
    const double echoTime = plainOf(kEchoTime) / 1000.0;
    const double feedback = normalizedOf(kEchoFeedback);
    const int echoes = static_cast<int>(std::floor(5.0 * feedback)) + 1;
    for (int i = 1; i <= echoes; ++i) {
        const double x = timeToX(i * echoTime + lastTimeline.preDelayA);
        reach(x - 1.0, x + 1.0,
              baseline - 0.5 * plotHeight * normalizedOf(kEchoLevel) * std::pow(0.62 * feedback + 0.35, i - 1) - 1.0);
    }
    // The other handles with their glow.
    for (std::int32_t i = 0; i < handleCount; ++i) {
        const DragHandle& h = handleList[static_cast<std::size_t>(i)];
        // The label's own handle is skipped by exact position, so any handle at that same point is
        // skipped too.
        if (h.x == ownHandle.x && h.y == ownHandle.y)
            continue;
        // Only handles at or above the baseline count; the boxes and sliders below it do not reach
        // into the plot.
        if (h.y <= baseline)
            reach(h.x - kHandleGlowRadius, h.x + kHandleGlowRadius, h.y - kHandleGlowRadius);
    }
    return top;
}

void ReverbSpaceView::drawHandleLabels(CDrawContext* context)
{
    // Right of the handle, left of it, then above and below on either side; the first
    // place inside the plot that meets no text drawn so far and lies above everything
    // that moves there. Else the lowest place above all that at the handle's x, with a
    // thin line down to the handle (else the first).
    const CRect plot(plotLeft, ReverbFieldGeometry::kPlotTop, plotRight, baseline);
    const auto clearOfLines = [&](const CRect& box, const CPoint& handle) {
        return box.bottom <= linesTop(box.left, box.right, handle);
    };
    const auto inside = [&](const CRect& box) {
        return box.left >= plot.left && box.right <= plot.right && box.top >= plot.top && box.bottom <= plot.bottom;
    };
    for (std::int32_t i = 0; i < labelCount; ++i) {
        const HandleLabel& label = labelList[static_cast<std::size_t>(i)];
        // Two extra pixels keep the text from touching its box's edges.
        const double width = context->getStringWidth(label.text) + 2.0;
        const double x = label.at.x;
        const double y = label.at.y;
        const double mid = y - 1.5;   // level with the handle, a little up
        struct Place
        {
            CRect box;
            CHoriTxtAlign align;
        };
        // For a handle at (300, 200) and width 60 the first place spans 309 to 369 across and
        // 188.5 to 208.5 down; the second spans 231 to 291 across.
        const Place places[] = {
            {{x + kLabelGap, mid - kLabelHeight / 2, x + kLabelGap + width, mid + kLabelHeight / 2}, kLeftText},
            {{x - kLabelGap - width, mid - kLabelHeight / 2, x - kLabelGap, mid + kLabelHeight / 2}, kRightText},
            {{x + kLabelGap, y - kLabelGap - kLabelHeight, x + kLabelGap + width, y - kLabelGap}, kLeftText},
            {{x - kLabelGap - width, y - kLabelGap - kLabelHeight, x - kLabelGap, y - kLabelGap}, kRightText},
            {{x + kLabelGap, y + kLabelGap, x + kLabelGap + width, y + kLabelGap + kLabelHeight}, kLeftText},
            {{x - kLabelGap - width, y + kLabelGap, x - kLabelGap, y + kLabelGap + kLabelHeight}, kRightText},
        };
        std::optional<Place> chosen;
        // The first place that passes all three tests wins, so right of the handle is preferred.
        for (const Place& place : places) {
            if (inside(place.box) && clearOfLines(place.box, label.at) &&
                !overlapsText(textExtent(context, label.text, place.box, place.align))) {
                chosen = place;
                break;
            }
        }
        bool tied = false;
        if (!chosen) {
            // Above the lines: starting just over the handle's column, then higher in
            // steps of a label's height until it meets no other text.
            for (const double side : {1.0, -1.0}) {
                // The right-hand column starts kLeaderInset left of the handle; the left-hand one
                // ends kLeaderInset right of it.
                const double left = side > 0.0 ? x - kLeaderInset : x + kLeaderInset - width;
                const double top0 = linesTop(left, left + width, label.at);
                // The label's bottom starts at the lower of the lines' top and kLabelGap above the
                // handle, then rises by one label height per step while its top stays in the plot.
                for (double bottom = std::min(top0, y - kLabelGap); bottom - kLabelHeight >= plot.top && !chosen;
                     bottom -= kLabelHeight) {
                    const Place place{{left, bottom - kLabelHeight, left + width, bottom},
                                      side > 0.0 ? kLeftText : kRightText};
                    if (inside(place.box) && !overlapsText(textExtent(context, label.text, place.box, place.align)))
                        chosen = place;
                }
                if (chosen)
                    break;
            }
            // Only a place found by this column search gets a leader line.
            tied = chosen.has_value();
        }
        // With no place free the label goes right of the handle without a leader, over whatever
        // lies there.
        if (!chosen)
            chosen = places[0];
        if (tied) {
            context->setFrameColor(withAlpha(label.colour, kLeaderAlpha));
            context->setLineWidth(1.0);
            // The leader runs from the dark disc's top to 2 pixels under the label's box.
            context->drawLine(CPoint(x, y - kHandleDiscRadius), CPoint(x, chosen->box.bottom - 2.0));
        }
        // Drawn through drawText, so its extent is recorded and later labels keep clear of it.
        drawText(context, label.text, chosen->box, label.colour, chosen->align);
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
