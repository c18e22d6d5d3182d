/*
 * Draws the audio trigger's ADSR envelope as four line segments in a framed box, with a bar along
 * the bottom that follows the trigger envelope the processor reports; in badge mode it draws only
 * the Lo-CPU notice. The constructor picks the refresh interval and the parameters whose changes
 * cause a redraw. onRefresh eases the level toward the report on each tick and marks only the
 * bar's area changed. draw shows the notice instead of the envelope while Lo-CPU is on.
 * envelopePoints shares the bar width among the four segments by logarithmic weights.
 */
#include "TriggerEnvelopeView.h"

#include "../core/DisplayParamIds.h"
#include "../core/ParamIds.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"

#include <algorithm>
#include <cmath>

using namespace VSTGUI;
using Steinberg::Vst::ParamID;

namespace radiruzadir::vadorudeda::vst3 {
namespace {


// The level follows the reported trigger envelope by 22 % per tick; closer than this it
// has arrived.
constexpr float kLevelFollow = 0.22f;
// Within this distance the level snaps to the target, so it becomes exactly equal and later ticks
// see no change and mark nothing.
constexpr float kLevelSettled = 1e-4f;

const CColor kNoticeDisc(242, 48, 52, 255);
const CColor kNoticeText(245, 75, 75, 255);
const CColor kBoxFill(2, 14, 18, 150);
const CColor kBoxFrame(38, 93, 101, 180);
const CColor kGrid(44, 224, 230, 35);
const CColor kSegment(44, 224, 230, 230);
const CColor kReleaseSegment(255, 148, 68, 230);
const CColor kBar(87, 255, 242, 70);
const CColor kDot(87, 255, 242, 230);

// Segment weights: long times widen their segment only logarithmically.
float weight(float ms, float shortest)
{
    // The shortest value keeps zero or negative times from collapsing a segment. For example, 5 ms
    // gives log(6)/10 + 0.12 ≈ 0.30, 120 ms ≈ 0.60 and 250 ms ≈ 0.67.
    return std::log(1.0f + std::max(ms, shortest)) / 10.0f + 0.12f;
}

}   // namespace

// Badge mode refreshes at its own slower interval and redraws only for Lo-CPU; envelope mode also
// redraws when any of the four envelope parameters changes.
TriggerEnvelopeView::TriggerEnvelopeView(const CRect& size, Controller* controller, Mode mode)
: DataView(size, controller, mode == kBadge ? kBadgeRefreshIntervalMs : kRefreshIntervalMs), mode(mode)
{
    setMouseEnabled(false);
    setTransparency(true);
    if (mode == kBadge)
        setDrawnParams({kLoCpu});
    else
        setDrawnParams({kLoCpu, kEnvelopeAttack, kEnvelopeDecay, kEnvelopeSustain, kEnvelopeRelease});
}

TriggerEnvelopeView::~TriggerEnvelopeView() = default;

bool TriggerEnvelopeView::loCpu() const
{
    // 0 is the fallback value, so a value that cannot be read counts as off.
    return readNormalized(kLoCpu, 0.0f) > 0.5f;
}

double TriggerEnvelopeView::barWidth() const
{
    // The 6-pixel inset on each side matches the first and last envelope corners, so a full level
    // reaches the release end.
    return getViewSize().getWidth() - 12.0;
}

CRect TriggerEnvelopeView::levelArea() const
{
    const CRect& r = getViewSize();
    // This is relative to the view's top-left corner. It covers the bar (bottom-5 to bottom-2) and
    // the dot (bottom-7 to bottom-3) with a small margin.
    return {2.0, r.getHeight() - 8.0, r.getWidth() - 2.0, r.getHeight() - 1.0};
}

void TriggerEnvelopeView::onRefresh()
{
    // Badge mode keeps no level.
    if (mode != kEnvelope)
        return;
    // The level falls to rest once the processor no longer publishes (the last report
    // would otherwise stand for ever).
    const float target = observePublication() ? readNormalized(kParamTriggerEnvelope, 0.0f) : 0.0f;
    const float before = level;
    // Each tick closes 22 % of the gap. From 0 toward 1 this gives 0.22, then 0.39, and so on; the
    // snap below reaches 1 after 38 ticks.
    level += kLevelFollow * (target - level);
    if (std::fabs(target - level) < kLevelSettled)
        level = target;
    // The bar shows only without the Lo-CPU notice.
    if (level != before && !loCpu())
        markChanged(levelArea());
}

std::array<CPoint, 5> TriggerEnvelopeView::envelopePoints() const
{
    const CRect& r = getViewSize();
    const float a = readPlain(kEnvelopeAttack, 5.0f);
    const float d = readPlain(kEnvelopeDecay, 120.0f);
    // Sustain is read as a plain value over 100 and clamped to 0..1, so the default of 65 sits at
    // 65 % of the height.
    const float s = std::clamp(readPlain(kEnvelopeSustain, 65.0f) / 100.0f, 0.0f, 1.0f);
    const float rl = readPlain(kEnvelopeRelease, 250.0f);
    // Sustain has no time of its own, so it gets a fixed weight. With the defaults the total is
    // about 1.97 and attack takes about 15 % of the width.
    const float wA = weight(a, 0.1f), wD = weight(d, 0.1f), wS = 0.4f, wR = weight(rl, 1.0f);
    const double w = barWidth();
    const double total = wA + wD + wS + wR;
    // Y grows downward; the 7-pixel margin at the bottom leaves room for the level bar.
    const double bottom = r.bottom - 7.0, top = r.top + 8.0;
    const double sustainY = bottom - (bottom - top) * s;
    std::array<CPoint, 5> p;
    p[0] = CPoint(r.left + 6.0, bottom);
    p[1] = CPoint(p[0].x + w * wA / total, top);
    p[2] = CPoint(p[1].x + w * wD / total, sustainY);
    p[3] = CPoint(p[2].x + w * wS / total, sustainY);
    // The four shares add up to barWidth, so this equals the release end computed from p[3];
    // setting it directly keeps the end exact.
    p[4] = CPoint(r.right - 6.0, bottom);
    return p;
}

void TriggerEnvelopeView::draw(CDrawContext* context)
{
    const CRect& r = getViewSize();
    context->setDrawMode(kAntiAliasing);
    context->setFont(textFont());
    if (mode == kBadge) {
        // Without Lo-CPU the badge draws nothing at all.
        if (loCpu())
            drawNotice(context, CRect(r.left + 2, r.top + 3, r.left + 13, r.top + 14),
                       CRect(r.left + 19, r.top, r.right, r.bottom));
    } else {
        context->setFillColor(kBoxFill);
        context->setFrameColor(kBoxFrame);
        context->setLineWidth(1.0);
        context->drawRect(r, kDrawFilledAndStroked);
        if (loCpu())
            drawNotice(context, CRect(r.left + 9, r.top + 10, r.left + 23, r.top + 24),
                       CRect(r.left + 30, r.top + 6, r.right - 6, r.bottom - 6));
        else
            drawEnvelope(context);
    }
    // Drawing clears the dirty flag, so the view is not drawn again until a value marks it.
    setDirty(false);
}

void TriggerEnvelopeView::drawNotice(CDrawContext* context, const CRect& disc, const CRect& textRect) const
{
    context->setFillColor(kNoticeDisc);
    drawEllipsePath(context, disc, true);
    context->setFontColor(kNoticeText);
    context->drawString(kLoCpuNotice, textRect, kLeftText, true);
}

void TriggerEnvelopeView::drawEnvelope(CDrawContext* context) const
{
    const CRect& r = getViewSize();
    context->setFrameColor(kGrid);
    context->setLineWidth(1.0);
    for (int i = 1; i <= 3; ++i) {
        const double y = r.top + i * r.getHeight() / 4.0;
        context->drawLine(CPoint(r.left, y), CPoint(r.right, y));
    }

    const auto p = envelopePoints();
    context->setLineWidth(2.0);
    context->setFrameColor(kSegment);
    for (int i = 0; i < 3; ++i)
        context->drawLine(p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(i) + 1]);
    context->setFrameColor(kReleaseSegment);
    context->drawLine(p[3], p[4]);

    // The clamp applies only to drawing. For example, level 0.5 in a view 212 pixels wide puts the
    // dot 106 pixels from the left edge.
    const double shown = std::clamp(level, 0.0f, 1.0f);
    const double x = r.left + 6.0 + shown * barWidth();
    context->setFillColor(kBar);
    context->drawRect(CRect(r.left + 3, r.bottom - 5, x, r.bottom - 2), kDrawFilled);
    context->setFillColor(kDot);
    drawEllipsePath(context, CRect(x - 2, r.bottom - 7, x + 2, r.bottom - 3), true);
}

}   // namespace radiruzadir::vadorudeda::vst3
