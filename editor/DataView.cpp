/*
 * A base for live views that redraw from controller data. Attaching subscribes the view to the
 * shared refresh clock, but only when the platform can run timers. Each tick calls onRefresh and,
 * while the view is showing, invalidates either the whole view or the parts marked since the last
 * tick. A change in any listed drawn parameter also redraws the whole view. Parameter edits go
 * through helpers that record which edits are open, so the destructor can close them; the artwork
 * background is copied from a CachedLayer.
 */
#include "DataView.h"

#include "RefreshClock.h"

#include "../controller/Controller.h"
#include "../core/DisplayParamIds.h"
#include "../core/ParamConversion.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cgraphicspath.h"
#include "vstgui/lib/cgraphicstransform.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/platformfactory.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

using namespace VSTGUI;
using Steinberg::Vst::ParamID;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// Timers run through the host's run loop on Linux; without one they cannot start yet.
bool platformCanRunTimers()
{
    // asLinuxFactory is null on other platforms, so those always count as able; on Linux a run
    // loop must already exist.
    const LinuxFactory* linuxFactory = getPlatformFactory().asLinuxFactory();
    return !linuxFactory || linuxFactory->getRunLoop() != nullptr;
}

}   // namespace

DataView::DataView(const CRect& size, Controller* controller, std::uint32_t refreshIntervalMs)
: CView(size), controller(controller), font(makeOwned<CFontDesc>(kViewTextFamily, kViewTextSize)),
  refreshIntervalMs(refreshIntervalMs), publication(steadyNowNs())
{
}

bool DataView::attached(CView* parent)
{
    const bool result = CView::attached(parent);
    // refreshRunning keeps a second attach from subscribing twice; a platform without a run loop
    // leaves the view unsubscribed until it is attached again.
    if (result && !refreshRunning && getFrame() && platformCanRunTimers())
        refreshRunning = RefreshClock::subscribe(this, getFrame(), refreshIntervalMs);
    return result;
}

bool DataView::removed(CView* parent)
{
    // Dropping the picture here and clearing refreshRunning lets a later attach repaint and
    // subscribe afresh.
    background.forget();
    RefreshClock::unsubscribe(this);
    refreshRunning = false;
    return CView::removed(parent);
}

DataView::~DataView()
{
    // Ends every edit still open, so the host never keeps a begun edit without its end.
    endAllParamEdits();
    RefreshClock::unsubscribe(this);
    refreshRunning = false;
}

CMessageResult DataView::notify(CBaseObject* sender, IdStringPtr message)
{
    if (message == CVSTGUITimer::kMsgTimer) {
        refreshTick();
        return kMessageNotified;
    }
    return CView::notify(sender, message);
}

void DataView::refreshTick()
{
    onRefresh();
    if (isShowing()) {
        if (drawnParamsChanged())
            wholeChanged = true;
        if (wholeChanged) {
            invalid();
        } else {
            // Parts are kept in view-local coordinates; each is moved to the view's place and
            // clipped to the view before invalidating.
            for (std::size_t i = 0; i < changedPartCount; ++i) {
                CRect part = changedParts[i];
                part.offset(getViewSize().getTopLeft());
                invalidRect(part.bound(getViewSize()));
            }
        }
    }
    // Cleared on every tick, even when not showing, so marks made while hidden never carry over.
    wholeChanged = false;
    changedPartCount = 0;
}

void DataView::setDrawnParams(std::vector<ParamID> ids)
{
    drawnParams = std::move(ids);
    // NaN differs bitwise from any finite value, so the next tick that reads real values redraws
    // the whole view.
    drawnValues.assign(drawnParams.size(), std::nan(""));
}

bool DataView::drawnParamsChanged()
{
    bool changed = false;
    for (std::size_t i = 0; i < drawnParams.size(); ++i) {
        // Without a controller every value reads as 0.0.
        const double value = controller ? controller->getParamNormalized(drawnParams[i]) : 0.0;
        // Bitwise, so that a value that is not a number counts as unchanged once seen.
        if (std::memcmp(&value, &drawnValues[i], sizeof value) != 0) {
            drawnValues[i] = value;
            changed = true;
        }
    }
    return changed;
}

void DataView::markChanged()
{
    wholeChanged = true;
}

void DataView::markChanged(const CRect& part)
{
    CRect normalized = part;
    // Normalizing lets a rectangle with swapped edges count; an empty one marks nothing.
    normalized.normalize();
    if (normalized.isEmpty())
        return;
    // Parts apart stay apart (each is redrawn on its own); a part joins every part it
    // overlaps, and once the list is full, the last one.
    CRect joined = normalized;
    // Repeats because a part that grew can newly overlap one passed earlier. Example: parts 0..10
    // and 20..30, new part 8..22 joins both into 0..30, one entry.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < changedPartCount;) {
            if (changedParts[i].rectOverlap(joined)) {
                joined.unite(changedParts[i]);
                // Swap-remove: the last part moves into slot i and i is not advanced, so the moved
                // part is also checked.
                changedParts[i] = changedParts[--changedPartCount];
                grew = true;
            } else {
                ++i;
            }
        }
    }
    // With the list full, the new part joins the last entry to free its slot.
    if (changedPartCount == changedParts.size())
        joined.unite(changedParts[--changedPartCount]);
    changedParts[changedPartCount++] = joined;
}

void DataView::draw(CDrawContext* context)
{
    drawCachedArtworkBackground(context, getDrawBackground(), getViewSize(), 1.0f);
    setDirty(false);
}

void DataView::drawCachedArtworkBackground(CDrawContext* context, CBitmap* bitmap, const CRect& rect, float alpha)
{
    if (!context)
        return;
    // The layer's own checks cover transform and area only; a different bitmap or opacity must
    // drop the picture here.
    if (bitmap != backgroundBitmap || alpha != backgroundAlpha) {
        background.forget();
        backgroundBitmap = bitmap;
        backgroundAlpha = alpha;
    }
    const auto paint = [&](CDrawContext& layer) { drawArtworkBackground(&layer, bitmap, rect, alpha); };
    // False when the context cannot be cached; the artwork is then drawn straight into it.
    if (!background.draw(context, rect, paint))
        drawArtworkBackground(context, bitmap, rect, alpha);
}

float DataView::readNormalized(ParamID id, float fallback) const
{
    if (!controller)
        return fallback;
    const double value = controller->getParamNormalized(id);
    // A non-finite value gives the fallback; anything else is clamped to 0..1.
    if (!std::isfinite(value))
        return fallback;
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

float DataView::readPlain(ParamID id, float fallback) const
{
    if (!controller)
        return fallback;
    const double value = controller->getParamNormalized(id);
    if (!std::isfinite(value))
        return fallback;
    return static_cast<float>(toPlain(id, std::clamp(value, 0.0, 1.0)));
}

bool DataView::isShowing() const
{
    if (!isAttached() || !isVisible())
        return false;
    const CRect visible = getVisibleViewSize();
    if (visible.getWidth() <= 0.0 || visible.getHeight() <= 0.0)
        return false;
    // Walks every ancestor, since a hidden parent hides this view while its own flag still reads
    // visible.
    for (const CView* parent = getParentView(); parent; parent = parent->getParentView())
        if (!parent->isVisible())
            return false;
    return true;
}

bool DataView::sendRequest(const char* messageId) const
{
    return controller && controller->sendRequest(messageId) == Steinberg::kResultOk;
}

void DataView::beginParamEdit(ParamID id)
{
    if (!controller)
        return;
    controller->beginEdit(id);
    // Recorded once per begin; endParamEdit removes one matching entry per call.
    openEdits.push_back(id);
}

void DataView::writeParam(ParamID id, double normalized)
{
    if (!controller)
        return;
    // The controller's own value is set before the host is told, so views reading it see the new
    // value at once.
    controller->setParamNormalized(id, normalized);
    controller->performEdit(id, normalized);
}

void DataView::endParamEdit(ParamID id)
{
    // Ids not begun here are ignored, so no unmatched endEdit reaches the controller.
    const auto it = std::find(openEdits.begin(), openEdits.end(), id);
    if (it == openEdits.end())
        return;
    openEdits.erase(it);
    if (controller)
        controller->endEdit(id);
}

void DataView::endAllParamEdits()
{
    // Each call removes the front id, so the loop ends.
    while (!openEdits.empty())
        endParamEdit(openEdits.front());
}

void DataView::editParamOnce(ParamID id, double normalized)
{
    if (!controller)
        return;
    controller->beginEdit(id);
    controller->setParamNormalized(id, normalized);
    controller->performEdit(id, normalized);
    controller->endEdit(id);
}

bool DataView::isEditingParam(ParamID id) const
{
    return std::find(openEdits.begin(), openEdits.end(), id) != openEdits.end();
}

double DataView::frameZoom() const
{
    const CFrame* frame = getFrame();
    return frame ? frame->getZoom() : 1.0;
}

bool DataView::isLeftButtonOnly(const CButtonState& buttons)
{
    constexpr std::int32_t kAnyButton = kLButton | kMButton | kRButton | kButton4 | kButton5;
    // True only when the left button is the sole button down; modifier bits fall outside the mask.
    return (buttons.getButtonState() & kAnyButton) == kLButton;
}

bool DataView::reachesRedrawn(CDrawContext* context, const CRect& box)
{
    // Glyphs and anti-aliased edges may reach a little beyond their box.
    constexpr double kInkMargin = 1.5;
    if (!context || box.isEmpty())
        return false;
    CRect redrawn;
    context->getClipRect(redrawn);
    // Widens the box by 1.5 units on each side before testing against the clip.
    return CRect(box).extend(kInkMargin, kInkMargin).rectOverlap(redrawn);
}

std::int64_t DataView::steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool DataView::observePublication()
{
    const std::int64_t now = steadyNowNs();
    const float tick = readNormalized(kParamReverbActivityTick, 0.0f);
    // The 0..1 tick becomes a 0..65535 counter, e.g. 0.5 gives lround(32767.5) = 32768; any change
    // restarts the 300 ms freshness window.
    publication.observe(static_cast<std::uint32_t>(std::lround(tick * 65535.0f)), now);
    return publication.isFresh(now);
}

CColor withAlpha(CColor colour, double alpha)
{
    // alpha is on the 0..255 scale, clamped and then truncated.
    colour.alpha = static_cast<std::uint8_t>(std::clamp(alpha, 0.0, 255.0));
    return colour;
}

void drawEllipsePath(CDrawContext* context, const CRect& box, bool filled)
{
    if (!context || box.getWidth() <= 0.0 || box.getHeight() <= 0.0)
        return;
    if (auto path = owned(context->createGraphicsPath())) {
        path->addEllipse(box);
        context->drawGraphicsPath(path, filled ? CDrawContext::kPathFilled : CDrawContext::kPathStroked);
    } else {
        // Used when the context offers no graphics path.
        context->drawEllipse(box, filled ? kDrawFilled : kDrawStroked);
    }
}

void drawArtworkBackground(CDrawContext* context, CBitmap* bitmap, const CRect& rect, float alpha)
{
    if (!context)
        return;
    context->setDrawMode(kAntiAliasing);
    context->setFillColor(CColor(2, 14, 18, 70));
    context->drawRect(rect, kDrawFilled);

    if (bitmap && bitmap->getPlatformBitmap() && bitmap->getWidth() > 0 && bitmap->getHeight() > 0) {
        ConcatClip clip(*context, rect);
        // The larger ratio makes the bitmap cover the rect, 4% over, centred, with the clip
        // cutting the overflow. Example: rect 200x100 and bitmap 100x100 give s = 2.08, offsetX =
        // left - 4 and offsetY = top - 54.
        const double s =
            std::max(rect.getHeight() / bitmap->getHeight(), rect.getWidth() / bitmap->getWidth()) * 1.04;
        const double offsetX = rect.left + (rect.getWidth() - bitmap->getWidth() * s) / 2.0;
        const double offsetY = rect.top + (rect.getHeight() - bitmap->getHeight() * s) / 2.0;
        const float savedAlpha = context->getGlobalAlpha();
        // The context's alpha is restored afterwards, so this opacity reaches only the bitmap.
        context->setGlobalAlpha(savedAlpha * std::clamp(alpha, 0.0f, 1.0f));
        {
            CDrawContext::Transform transform(*context, CGraphicsTransform(s, 0, 0, s, offsetX, offsetY));
            context->drawBitmap(bitmap, CRect(0, 0, bitmap->getWidth(), bitmap->getHeight()), CPoint(0, 0), 1.0f);
        }
        context->setGlobalAlpha(savedAlpha);
    }

    context->setFrameColor(CColor(44, 160, 195, 180));
    context->setLineWidth(1.0);
    if (auto path = owned(context->createGraphicsPath())) {
        // A 6-unit rounded border, or a square one without path support.
        path->addRoundRect(rect, 6.0);
        context->drawGraphicsPath(path, CDrawContext::kPathStroked);
    } else {
        context->drawRect(rect, kDrawStroked);
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
