// How the reverb field turns mouse and keyboard input into parameter edits: dragging the
// handles the last draw registered (through the inverse of the time axis and of the
// finish-tail model), stepping "ER COUNT", the algorithm list and typed entry.
#include "NumericEntry.h"
#include "ReverbAlgorithmList.h"
#include "ReverbSpaceView.h"

#include "../core/ParamGroups.h"
#include "../core/ParamTable.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/controls/ctextedit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace VSTGUI;
using Steinberg::Vst::ParamID;

namespace radiruzadir::vadorudeda::vst3 {
namespace {


// A handle is grabbed within 15 pixels.
constexpr double kGrabRadiusSquared = 225.0;
// Pixels of travel for the full range of a value handle, and of a width slider.
constexpr double kValueDragPx = 200.0;
constexpr double kWidthDragPx = 66.0;

constexpr ParamId kFinishReverbValues[] = {
    kFinishReverbMix, kFinishReverbSize, kFinishReverbWidth, kFinishReverbPreDelay, kFinishReverbBandwidth,
    kFinishReverbDamping, kFinishReverbModulation, kReverbBPanorama};

bool isFinishReverbParam(ParamID id)
{
    return isIn(kFinishReverbValues, id);
}

bool isAlgorithmField(ParamID id)
{
    return id == kReverbType || id == kFinishReverbAlgorithm;
}

// Removes a view from the container it sits in, if any.
void detach(CView* view)
{
    if (auto* parent = view->getParentView())
        if (auto* container = parent->asViewContainer())
            container->removeView(view, true);
}

void dropFocus(CView* view)
{
    if (CFrame* frame = view->getFrame(); frame && frame->getFocusView() == view)
        frame->setFocusView(nullptr);
}

}   // namespace

// ---------------------------------------------------------------------------------
// Mouse

CMouseEventResult ReverbSpaceView::onMouseDown(CPoint& viewPoint, const CButtonState& buttons)
{
    if (!getController() || !isLeftButtonOnly(buttons))
        return kMouseEventNotHandled;
    // A drag already runs (its mouse up has not come yet): it goes on untouched.
    if (dragging)
        return kMouseEventHandled;
    const CPoint where = toLayout(viewPoint);

    for (std::int32_t f = 0; f < fieldCount; ++f) {
        const Field& field = fieldList[static_cast<std::size_t>(f)];
        const CRect& box = field.rect;
        if (where.x < box.left || where.x > box.right || where.y < box.top || where.y > box.bottom)
            continue;
        if (isAlgorithmField(field.paramId)) {
            openAlgorithm(field);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        if (buttons.isDoubleClick()) {
            openNumeric(field);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        if (field.stepper) {
            stepField(field, where);
            return kMouseEventHandled;
        }
        for (std::int32_t h = 0; h < handleCount; ++h) {
            const DragHandle& handle = handleList[static_cast<std::size_t>(h)];
            if (handle.paramX == field.paramId && !handle.isTime) {
                const double start = readNormalized(field.paramId, 0.0f);
                startDrag(h, where, viewPoint, start, start);
                return kMouseEventHandled;
            }
        }
    }

    std::int32_t nearest = -1;
    double nearestDistance = kGrabRadiusSquared;
    for (std::int32_t h = 0; h < handleCount; ++h) {
        const DragHandle& handle = handleList[static_cast<std::size_t>(h)];
        const double dx = where.x - handle.x;
        const double dy = where.y - handle.y;
        const double distance = dx * dx + dy * dy;
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = h;
        }
    }
    if (nearest < 0)
        return kMouseEventNotHandled;
    const DragHandle& handle = handleList[static_cast<std::size_t>(nearest)];
    startDrag(nearest, where, viewPoint, readNormalized(handle.paramX, 0.0f), readNormalized(handle.paramY, 0.0f));
    return kMouseEventHandled;
}

void ReverbSpaceView::startDrag(std::int32_t handleIndex, const CPoint& where, const CPoint& viewPoint,
                                double startX, double startY)
{
    activeHandle = handleIndex;
    drag = handleList[static_cast<std::size_t>(handleIndex)];
    dragStart = where;
    dragStartValues = {startX, startY};
    frozenAxisEnd = axisEnd;
    press.press(viewPoint, frameZoom());
    editsOpen = false;
    dragging = true;
}

void ReverbSpaceView::beginDragEdits()
{
    if (editsOpen)
        return;
    beginParamEdit(drag.paramX);
    if (drag.paramY != drag.paramX)
        beginParamEdit(drag.paramY);
    editsOpen = true;
}

CMouseEventResult ReverbSpaceView::onMouseMoved(CPoint& viewPoint, const CButtonState&)
{
    // Only mouse up, cancel, an editor opening or the view going away end a drag.
    if (!dragging)
        return kMouseEventNotHandled;
    // A click holds the handle; it moves once the pointer has left where it was pressed.
    if (press.dragsAt(viewPoint)) {
        beginDragEdits();
        applyDrag(toLayout(viewPoint));
    }
    return kMouseEventHandled;
}

CMouseEventResult ReverbSpaceView::onMouseUp(CPoint& viewPoint, const CButtonState&)
{
    if (!dragging)
        return kMouseEventNotHandled;
    if (press.dragsAt(viewPoint)) {
        beginDragEdits();
        applyDrag(toLayout(viewPoint));
    }
    endDrag();
    return kMouseEventHandled;
}

CMouseEventResult ReverbSpaceView::onMouseCancel()
{
    endDrag();
    return kMouseEventHandled;
}

void ReverbSpaceView::endDrag()
{
    if (dragging && editsOpen && getController() && activeHandle >= 0) {
        endParamEdit(drag.paramX);
        if (drag.paramY != drag.paramX)
            endParamEdit(drag.paramY);
    }
    editsOpen = false;
    press.release();
    dragging = false;
    activeHandle = -1;
}

void ReverbSpaceView::applyDrag(const CPoint& where)
{
    if (!getController() || activeHandle < 0)
        return;
    const double dx = where.x - dragStart.x;
    const double dy = where.y - dragStart.y;
    double nx = 0.0;
    double ny = 0.0;
    if (drag.isTime) {
        // The handle keeps its offset from the pointer: the time where the handle lies
        // after the pointer's travel, on the axis frozen at the press.
        const double t = axis().toTime(drag.x + dx);
        switch (drag.paramX) {
        case kLateTailTime:
            nx = toNormalized(kLateTailTime, (t - lastTimeline.erEnd) / kDecayHandleFraction);
            break;
        case kReverbPreDelay:
        case kFinishReverbPreDelay:
            // Milliseconds: a tempo-synchronised pre-delay becomes a free time.
            nx = toNormalized(drag.paramX, 1000.0 * t);
            break;
        case kEchoTime: nx = toNormalized(kEchoTime, 1000.0 * (t - lastTimeline.preDelayA)); break;
        case kFinishReverbSize: {
            const double tail = (t - plainOf(kFinishReverbPreDelay) / 1000.0) / kDecayHandleFraction;
            nx = finishSizeForTail(finishAlgorithmIndex(plainOf(kFinishReverbAlgorithm)), tail);
            break;
        }
        default: nx = dragStartValues[0] + dx / kValueDragPx; break;
        }
        ny = dragStartValues[1] - dy / plotHeight;
    } else {
        const bool widthSlider = drag.paramX == kReverbWidth || drag.paramX == kFinishReverbWidth;
        nx = ny = widthSlider ? dragStartValues[0] + dx / kWidthDragPx : dragStartValues[0] + (dx - dy) / kValueDragPx;
    }
    writeParam(drag.paramX, std::clamp(nx, 0.0, 1.0));
    if (drag.paramY != drag.paramX)
        writeParam(drag.paramY, std::clamp(ny, 0.0, 1.0));
    invalid();
}

void ReverbSpaceView::stepField(const Field& field, const CPoint& where)
{
    const ParamDesc& desc = findParamDesc(field.paramId);
    double value = std::round(plainOf(field.paramId)) + (where.x < field.rect.getCenter().x ? -1.0 : 1.0);
    if (value < desc.minValue)
        value = desc.maxValue;
    else if (value > desc.maxValue)
        value = desc.minValue;
    editParamOnce(field.paramId, toNormalized(field.paramId, value));
    invalid();
}

// ---------------------------------------------------------------------------------
// Typed entry

void ReverbSpaceView::openNumeric(const Field& field)
{
    CViewContainer* container = getParentView() ? getParentView()->asViewContainer() : nullptr;
    CFrame* frame = getFrame();
    if (!container || !frame)
        return;
    endDrag();
    closeEditors();
    entryAccepted = false;

    char initial[48];
    std::snprintf(initial, sizeof initial, "%.3f", plainOf(field.paramId));
    // Over the field, half a screen pixel in from its edges: the box's frame is drawn on
    // whole screen pixels, and would otherwise spill over the field's edge.
    const double halfPixel = 0.5 / std::max(frame->getZoom(), 0.01);
    CRect box = toView(field.rect);
    box.inset(halfPixel, halfPixel);
    auto* edit = new CTextEdit(box, this, static_cast<std::int32_t>(field.paramId), initial);
    edit->setMin(0.0f);
    edit->setMax(1.0f);
    // The field's own text size, as the panel shows it.
    edit->setFont(makeOwned<CFontDesc>(fieldFont->getName(), ReverbFieldGeometry::kTextSize * layout.scale));
    edit->setBackColor(CColor(6, 17, 27, 255));
    const bool finish = isFinishReverbParam(field.paramId);
    edit->setFontColor(finish ? CColor(255, 185, 105, 255) : CColor(100, 244, 255, 255));
    edit->setFrameColor(finish ? CColor(255, 163, 87, 255) : CColor(64, 226, 246, 255));
    const ParamID id = field.paramId;
    edit->setStringToValueFunction([this, id](UTF8StringPtr text, float& result, CTextEdit*) {
        const auto value = parseNumericEntry(text, id);
        entryAccepted = value.has_value();
        if (value)
            result = static_cast<float>(*value);
        return entryAccepted;
    });
    textEdit = edit;   // one reference here, the container holds the other
    container->addView(edit);
    frame->setFocusView(edit);
}

void ReverbSpaceView::valueChanged(CControl* control)
{
    // Only an accepted entry closed with Return is applied; Escape and focus loss drop it.
    if (!getController() || !textEdit || control != textEdit.get() || !entryAccepted || !textEdit->bWasReturnPressed)
        return;
    editParamOnce(static_cast<ParamID>(control->getTag()), std::clamp(static_cast<double>(control->getValue()), 0.0, 1.0));
    invalid();
}

// ---------------------------------------------------------------------------------
// Algorithm list

void ReverbSpaceView::openAlgorithm(const Field& field)
{
    CFrame* frame = getFrame();
    if (!getParentView() || !getParentView()->asViewContainer() || !frame || popupOpen)
        return;
    endDrag();
    closeEditors();
    popupOpen = true;

    const bool finish = field.paramId == kFinishReverbAlgorithm;
    const auto current = static_cast<std::int32_t>(std::round(plainOf(field.paramId))) - 1;
    // The list covers the whole panel and stays inside it. It lies on top of the whole
    // editor, not in this panel's container, so that it draws over the panel's siblings.
    CRect anchor = toView(field.rect);
    CRect area = getViewSize();
    CPoint offset(0.0, 0.0);
    localToFrame(offset);
    area.offset(offset.x, offset.y);
    anchor.offset(offset.x, offset.y);

    const ParamID id = field.paramId;
    auto* list = new ReverbAlgorithmList(area, finish, current, anchor,
                                         [this, id](std::int32_t index) { onAlgorithmChosen(id, index); });
    algorithmList = list;   // one reference here, the frame holds the other
    frame->addView(list);
    frame->setFocusView(list);
    invalid();
}

void ReverbSpaceView::onAlgorithmChosen(ParamID id, std::int32_t index)
{
    if (index >= 0 && getController())
        editParamOnce(id, toNormalized(id, static_cast<double>(index + 1)));
    // The list itself goes with the next refresh tick: this call comes from inside it.
    popupOpen = false;
    invalid();
}

// ---------------------------------------------------------------------------------
// Closing the editors

void ReverbSpaceView::closeTextEdit()
{
    if (!textEdit)
        return;
    textEdit->setListener(nullptr);
    textEdit->setStringToValueFunction(nullptr);
    dropFocus(textEdit);
    detach(textEdit);
    textEdit = nullptr;
}

void ReverbSpaceView::closeAlgorithmList()
{
    if (!algorithmList)
        return;
    popupOpen = false;
    algorithmList->clearResultCallback();
    dropFocus(algorithmList);
    detach(algorithmList);
    algorithmList = nullptr;
}

void ReverbSpaceView::closeFinishedEditors()
{
    if (textEdit && !textEdit->getPlatformTextEdit())
        closeTextEdit();
    if (algorithmList && !popupOpen)
        closeAlgorithmList();
}

void ReverbSpaceView::closeEditors()
{
    closeTextEdit();
    closeAlgorithmList();
}

}   // namespace radiruzadir::vadorudeda::vst3
