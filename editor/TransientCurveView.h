// The panel of the transient shaper and the sidechain 3D trigger: the transient envelope
// as a three-segment curve with two draggable points (attack time and depth, duration
// and threshold), the "TONE" and "FOCUS" sliders, five value cells of the 3D trigger,
// and the live activity as a wave and a bar.
// A data view: see DataView for the conventions it shares. It redraws when a value its
// drawing shows changed, and while the activity moves only where the wave and the bar
// show. The activity follows the processor's reports only while it publishes them.
#pragma once

#include "DataView.h"
#include "PressOrDrag.h"

#include "vstgui/lib/cdrawdefs.h"

#include "../core/ParamIds.h"

#include <array>
#include <cstdint>
#include <string>

namespace radiruzadir::vadorudeda::vst3 {

class TransientCurveView : public DataView
{
public:
    // The elements the mouse edits: the two curve points, the two sliders, the 3D cells.
    enum Handle : std::int32_t
    {
        kNone = -1,
        kAttackPoint = 0,
        kDurationPoint = 1,
        kToneSlider = 2,
        kFocusSlider = 3,
        kFirstCell = 4
    };
    static constexpr int kCellCount = 5;
    // Parameters of the 3D cells: depth, width, Z depth, rotation, response.
    static constexpr std::array<Steinberg::Vst::ParamID, kCellCount> kCellParams = {
        k3DTriggerDepth, k3DTriggerWidth, k3DTriggerZDepth, k3DTriggerRotation, k3DTriggerResponse};
    // The time axis shows at least this many milliseconds.
    static constexpr double kMinimumRangeMs = 250.0;

    TransientCurveView(const VSTGUI::CRect& size, Controller* controller);
    ~TransientCurveView() noexcept override;

    void draw(VSTGUI::CDrawContext* context) override;
    bool removed(VSTGUI::CView* parent) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseCancel() override;

    // Where a curve point or slider handle lies (0 to 3), in the view's coordinates.
    VSTGUI::CPoint handlePoint(std::int32_t handle) const;
    // The cell of the 3D trigger (0 to 4).
    VSTGUI::CRect cellRect(int cell) const;
    // The milliseconds the time axis spans: attack + duration + 25, at least 250.
    double timeRange() const;
    // The header line (the low-CPU notice while Lo-CPU is on).
    std::string headerText() const;
    // The time axis's labels: its start, middle and end, each drawn where the curve
    // points of that time are (the first starting there, the middle centred on it, the
    // last ending there).
    struct AxisLabel
    {
        double ms = 0.0;
        std::string text;
        VSTGUI::CHoriTxtAlign align = VSTGUI::kCenterText;
    };
    std::array<AxisLabel, 3> axisLabels() const;
    // The x of a time on the axis, and the box of an axis label.
    double timeToX(double ms) const;
    VSTGUI::CRect axisLabelBox(const AxisLabel& label) const;
    // The slider labels ("TONE [+0.0 dB]", "FOCUS [1.5 kHz]") and a 3D cell's text.
    std::string sliderText(std::int32_t slider) const;
    std::string cellText(int cell) const;
    // Ends a drag in progress with its pending end of the edit gesture (a click that
    // never became a drag opened none).
    void endDrag();

    std::int32_t getActiveHandle() const { return activeHandle; }
    float getActivity() const { return activity; }

protected:
    void onRefresh() override;

private:
    // Geometry of the view rect (see the .cpp).
    double left() const;
    double plotWidth() const;
    double span() const;
    double baseline() const;
    double sliderEnd() const;
    float read(Steinberg::Vst::ParamID id) const;
    float plain(Steinberg::Vst::ParamID id) const;
    bool loCpu() const;
    // Where the wave and the activity bar show: what a tick redraws while only the
    // activity moves.
    std::array<VSTGUI::CRect, 2> animatedAreas() const;
    void drawActivityWave(VSTGUI::CDrawContext* context) const;
    // Opens the gestures of the held handle's parameters (when its drag begins).
    void beginHandleEdits();

    std::int32_t activeHandle = kNone;
    float activity = 0.0f;
    float phase = 0.0f;
    std::array<double, 2> dragStartValues{};
    double frozenRange = kMinimumRangeMs;
    VSTGUI::CPoint dragStart;
    // A handle is held from mouse down; it moves only once the press becomes a drag.
    PressOrDrag press;
    bool editsOpen = false;
};

}   // namespace radiruzadir::vadorudeda::vst3
