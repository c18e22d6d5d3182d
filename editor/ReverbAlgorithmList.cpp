/*
 * A pop-up list of reverb algorithm names, in one column for the finish reverb or two otherwise.
 * It is placed under an anchor rect, inside the view's area. Hovering and the arrow keys move a
 * highlight; a click, Return or Escape reports an index, or -1, through the callback, and closing
 * is left to whoever receives it. The constructor shrinks column width, row height and font when
 * the area is too small for the full size.
 */
#include "ReverbAlgorithmList.h"

#include "DataView.h"
#include "ViewTextSize.h"

#include "../controller/ReverbAlgorithmNames.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

const CColor kPanelFill(7, 19, 29, 255);

}   // namespace

ReverbAlgorithmList::ReverbAlgorithmList(const CRect& viewRect, bool finish, std::int32_t current,
                                         const CRect& anchor, ResultCallback onResult)
: CView(viewRect), finish(finish), current(current), hover(current), onResult(std::move(onResult))
{
    setTransparency(true);
    setMouseEnabled(true);
    // Items fill the columns top to bottom, so the second column starts at index rowsPerColumn.
    const double columns = finish ? 1.0 : 2.0;
    const double rows = rowsPerColumn(finish);
    const double fullWidth = kColumnWidth * columns;
    const double fullHeight = kTitleHeight + kRowHeight * rows;
    // Below the anchor when it fits there, else as low as the area allows.
    const double roomWidth = std::max(viewRect.getWidth() - 2.0 * kGlowReach, 1.0);
    const double roomBelow = viewRect.bottom - kGlowReach - (anchor.bottom + 6.0);
    const double roomHeight = std::max(viewRect.getHeight() - 2.0 * kGlowReach, 1.0);
    const double scaleX = std::min(1.0, roomWidth / fullWidth);
    // Height is scaled against the larger of the room below the anchor and the whole area. If the
    // panel then does not fit below, the clamp on top moves it up rather than shrinking it
    // further.
    const double scaleY = std::min(1.0, std::max(roomBelow, roomHeight) / fullHeight);
    columnWidth = kColumnWidth * scaleX;
    rowHeight = kRowHeight * scaleY;
    titleHeight = kTitleHeight * scaleY;
    // The text scales with the rows, so names stay within their row height.
    font = makeOwned<CFontDesc>(kViewTextFamily, kTextSize * scaleY);
    const double width = columnWidth * columns;
    const double height = titleHeight + rowHeight * rows;
    // The max keeps the upper bound no lower than the lower one, as clamp requires; a panel wider
    // than the room starts at the left margin.
    const double left = std::clamp(anchor.left, viewRect.left + kGlowReach,
                                   std::max(viewRect.left + kGlowReach, viewRect.right - kGlowReach - width));
    const double top = std::clamp(anchor.bottom + 6.0, viewRect.top + kGlowReach,
                                  std::max(viewRect.top + kGlowReach, viewRect.bottom - kGlowReach - height));
    panel = CRect(left, top, left + width, top + height);
}

ReverbAlgorithmList::~ReverbAlgorithmList()
{
    // The callback is cleared before the view goes, so report does nothing from here on.
    onResult = nullptr;
}

const char* ReverbAlgorithmList::itemName(bool finish, std::int32_t index)
{
    // Indices are clamped to the name tables' ranges, 0 to 5 and 0 to 15, so an index out of range
    // shows an end name.
    if (finish)
        return kFinishReverbAlgorithmNames[static_cast<std::size_t>(std::clamp(index, 0, 5))];
    return kReverbTypeNames[static_cast<std::size_t>(std::clamp(index, 0, 15))];
}

std::int32_t ReverbAlgorithmList::itemAt(const CPoint& where) const
{
    // Points outside the panel or on its title row hit no item.
    if (where.x < panel.left || where.x >= panel.right || where.y < panel.top + titleHeight ||
        where.y >= panel.bottom)
        return -1;
    const std::int32_t rows = rowsPerColumn(finish);
    // The min keeps a point on the bottom or right edge in the last row or column after rounding.
    // The index is row + column × rows, matching draw's order.
    const auto row = std::min(rows - 1, static_cast<std::int32_t>(std::trunc((where.y - panel.top - titleHeight) / rowHeight)));
    const auto column = std::min(finish ? 0 : 1, static_cast<std::int32_t>(std::trunc((where.x - panel.left) / columnWidth)));
    return row + column * rows;
}

void ReverbAlgorithmList::report(std::int32_t index)
{
    // The callback may close this list: keep it alive until the call returns.
    SharedPointer<CView> self(this);
    // The copy keeps the callback valid for the call, even if the call clears onResult.
    if (auto callback = onResult)
        callback(index);
}

void ReverbAlgorithmList::draw(CDrawContext* context)
{
    const CColor accent = finish ? CColor(255, 163, 87, 255) : CColor(64, 226, 246, 255);
    context->saveGlobalState();
    context->setDrawMode(kAntiAliasing);

    context->setFillColor(withAlpha(accent, 9));
    // Three overlapping fills, each of alpha 9, make the glow denser toward the panel's edge.
    for (const double grow : {6.0, 4.0, 2.0}) {
        CRect glow = panel;
        glow.extend(grow, grow);
        context->drawRect(glow, kDrawFilled);
    }
    // Opaque: nothing of the panel beneath (its moving tails, its texts) shows through.
    context->setFillColor(kPanelFill);
    context->setFrameColor(withAlpha(accent, 170));
    context->setLineWidth(1.0);
    context->drawRect(panel, kDrawFilledAndStroked);

    context->setFont(font);
    context->setFontColor(accent);
    context->drawString(finish ? "REVERB B / ALGORITHM" : "REVERB A / ALGORITHM",
                        CRect(panel.left + 18.0, panel.top + 2.0, panel.right - 18.0, panel.top + titleHeight - 4.0),
                        kLeftText);

    const std::int32_t rows = rowsPerColumn(finish);
    for (std::int32_t i = 0; i < itemCount(finish); ++i) {
        // Integer division and remainder give column-major order, the same order itemAt uses.
        const double column = i / rows;
        const double row = i % rows;
        // Each item's highlight stays 7.5 px inside its column.
        const CRect item(panel.left + columnWidth * column + 7.5, panel.top + titleHeight + rowHeight * row,
                         panel.left + columnWidth * (column + 1) - 7.5, panel.top + titleHeight + rowHeight * (row + 1));
        // The hover item gets a stronger fill (alpha 56) than the current one (25); both use the
        // accent text colour.
        const bool highlighted = i == hover || i == current;
        if (highlighted) {
            context->setFillColor(withAlpha(accent, i == hover ? 56 : 25));
            context->drawRect(item, kDrawFilled);
        }
        char text[96];
        // Numbers are one-based and two digits wide ("01"); the current algorithm is marked with
        // ">".
        std::snprintf(text, sizeof text, "%s  %02d   %s", i == current ? ">" : " ", i + 1, itemName(finish, i));
        context->setFontColor(highlighted ? accent : CColor(159, 189, 201, 245));
        context->drawString(text, item, kLeftText);
    }
    context->restoreGlobalState();
    setDirty(false);
}

CMouseEventResult ReverbAlgorithmList::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!DataView::isLeftButtonOnly(buttons))
        return kMouseEventNotHandled;
    // A click anywhere off the items, the title included, reports -1.
    report(itemAt(where));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult ReverbAlgorithmList::onMouseMoved(CPoint& where, const CButtonState&)
{
    const std::int32_t item = itemAt(where);
    if (item != hover) {
        hover = item;
        invalid();
    }
    return kMouseEventHandled;
}

void ReverbAlgorithmList::onKeyboardEvent(KeyboardEvent& event)
{
    if (event.type != EventType::KeyDown)
        return;
    const std::int32_t count = itemCount(finish);
    switch (event.virt) {
    case VirtualKey::Escape: report(-1); break;
    // Return reports the hovered item, or the current one when the pointer is off the items.
    case VirtualKey::Return: report(hover >= 0 ? hover : current); break;
    case VirtualKey::Up:
        // Wraps at both ends. With no hover (-1), Up goes to the last item and Down to the second.
        hover = (std::max(hover, 0) + count - 1) % count;
        invalid();
        break;
    case VirtualKey::Down:
        hover = (std::max(hover, 0) + 1) % count;
        invalid();
        break;
    // Other keys are not consumed, so they reach other views.
    default: return;
    }
    event.consumed = true;
}

}   // namespace radiruzadir::vadorudeda::vst3
