// The reflection-field panel of the two reverbs: both drawn on one logarithmic time axis
// from their parameters (pre-delays, early reflections, echo train, decay envelopes)
// and animated with the audio activity the processor reports, with drag handles, value
// fields, an algorithm list and typed entry for editing. Handles, fields and geometry
// are in layout pixels (ReverbFieldGeometry), which a view smaller than the layout shows
// scaled down.
// A data view: see DataView for the conventions it shares. It redraws when a value its
// drawing shows changed, and on every tick while a reverb is (or just was) active. What
// only the values change (texts, grid, fields, handles) is kept in cached layers between
// which the animated strokes are drawn live, in the drawing's order.
#pragma once

#include "DataView.h"
#include "PressOrDrag.h"
#include "ReverbAlgorithmList.h"
#include "ReverbTimeModel.h"

#include "vstgui/lib/controls/ctextedit.h"
#include "vstgui/lib/controls/icontrollistener.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

class ReverbSpaceView : public DataView, public VSTGUI::IControlListener
{
public:
    // A point the mouse can grab: one parameter per axis (the same one for a value
    // handle), isTime when x lies on the time axis.
    struct DragHandle
    {
        double x = 0.0;
        double y = 0.0;
        Steinberg::Vst::ParamID paramX = 0;
        Steinberg::Vst::ParamID paramY = 0;
        bool isTime = false;
    };
    // A clickable value box; a stepper ("ER COUNT") or algorithm field when `stepper`.
    struct Field
    {
        VSTGUI::CRect rect;
        Steinberg::Vst::ParamID paramId = 0;
        bool stepper = false;
    };

    // The decay handle sits at this fraction of its tail.
    static constexpr double kDecayHandleFraction = 0.28;
    static constexpr int kMaxHandles = 32;
    static constexpr int kMaxFields = 24;
    static constexpr int kMaxTexts = 96;
    // Ticks without a new activity tick after which both reverbs count as silent.
    static constexpr int kStillTicksUntilSilent = 10;

    ReverbSpaceView(const VSTGUI::CRect& size, Controller* controller);

    void draw(VSTGUI::CDrawContext* context) override;
    bool removed(VSTGUI::CView* parent) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseCancel() override;
    // The typed-entry box ended its editing.
    void valueChanged(VSTGUI::CControl* control) override;

    // The x coordinate (layout pixels) of a time (seconds) on the axis of the last draw.
    double timeToX(double seconds) const { return axis().toX(seconds); }
    // Layout pixels to and from the coordinates of the view's rect.
    const ReverbFieldGeometry& geometry() const { return layout; }
    VSTGUI::CPoint toView(const VSTGUI::CPoint& layoutPoint) const;
    VSTGUI::CRect toView(const VSTGUI::CRect& layoutRect) const;
    VSTGUI::CPoint toLayout(const VSTGUI::CPoint& viewPoint) const;

    // What the last draw registered and computed (the mouse code works on these).
    std::span<const DragHandle> handles() const { return {handleList.data(), static_cast<std::size_t>(handleCount)}; }
    std::span<const Field> fields() const { return {fieldList.data(), static_cast<std::size_t>(fieldCount)}; }
    // Where the last draw put its texts: each string's own extent (its width, the font's
    // height), in layout pixels.
    std::span<const VSTGUI::CRect> textRects() const
    {
        return {textList.data(), static_cast<std::size_t>(textCount)};
    }
    const ReverbTimeline& timeline() const { return lastTimeline; }
    double getAxisEnd() const { return axisEnd; }
    // Where the activity shows (tails, their ripples, the early reflections), in layout
    // pixels: all that a tick redraws while only the activity changes.
    const VSTGUI::CRect& getAnimatedArea() const { return animatedArea; }

    bool isDragging() const { return dragging; }
    std::int32_t getActiveHandle() const { return activeHandle; }
    double getActivityA() const { return activityA; }
    double getActivityB() const { return activityB; }
    VSTGUI::CTextEdit* getTextEdit() const { return textEdit; }
    ReverbAlgorithmList* getAlgorithmList() const { return algorithmList; }
    bool isPopupOpen() const { return popupOpen; }

    // Typed entry over a field; the algorithm list under an algorithm field.
    void openNumeric(const Field& field);
    void openAlgorithm(const Field& field);
    // Closes the typed entry and the algorithm list, if open.
    void closeEditors();

protected:
    ~ReverbSpaceView() noexcept override;
    void onRefresh() override;

private:
    struct Style;

    TimeAxis axis() const { return layout.axis(axisEnd); }
    VSTGUI::CRect layoutRect() const { return {0.0, 0.0, layout.width, layout.height}; }
    double normalizedOf(Steinberg::Vst::ParamID id) const;
    double plainOf(Steinberg::Vst::ParamID id) const;
    // Editors whose editing has ended (the closed text box, the list that reported).
    void closeFinishedEditors();
    void closeTextEdit();
    void closeAlgorithmList();

    void addHandle(const DragHandle& handle);
    void addField(const Field& field);
    void includeAnimated(const VSTGUI::CRect& area);
    // Whether the static layers painted before still show the values and geometry of
    // this draw; forgets them (and the handles and fields they registered) otherwise.
    bool staticLayersCurrent(const VSTGUI::CGraphicsTransform& device);
    void drawTitlesAndGrid(VSTGUI::CDrawContext* context, const Style& style);
    void drawGrid(VSTGUI::CDrawContext* context, const Style& style);
    // The alphas of a tail's glow strokes, widest first.
    using GlowAlphas = std::array<int, 4>;
    // The cached picture of a tail's envelope with these glow alphas (the least recently
    // used one is painted again for alphas not cached).
    CachedLayer* glowLayer(bool finish, const GlowAlphas& alphas);
    void forgetGlowLayers();
    void drawTail(VSTGUI::CDrawContext* context, bool finish, const VSTGUI::CColor& colour);
    void drawTailHandles(VSTGUI::CDrawContext* context, bool finish, const VSTGUI::CColor& colour);
    void drawFieldsAndControls(VSTGUI::CDrawContext* context, const Style& style);
    void drawEarlyReflections(VSTGUI::CDrawContext* context, const VSTGUI::CColor& colour);
    void drawSidePanel(VSTGUI::CDrawContext* context, bool finish, const VSTGUI::CColor& colour, const Style& style);
    void drawValueField(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect, Steinberg::Vst::ParamID id,
                        const char* label, const VSTGUI::CColor& colour, bool stepper);
    void drawWidthSlider(VSTGUI::CDrawContext* context, bool finish, const VSTGUI::CColor& colour, const Style& style);
    void drawHandle(VSTGUI::CDrawContext* context, const DragHandle& handle, const VSTGUI::CColor& colour,
                    const char* label);
    // Draws a string into a box (vertically centred) and records its extent.
    void drawText(VSTGUI::CDrawContext* context, const char* string, const VSTGUI::CRect& box,
                  const VSTGUI::CColor& colour, VSTGUI::CHoriTxtAlign align = VSTGUI::kLeftText);
    VSTGUI::CRect textExtent(VSTGUI::CDrawContext* context, const char* string, const VSTGUI::CRect& box,
                             VSTGUI::CHoriTxtAlign align) const;
    bool overlapsText(const VSTGUI::CRect& extent) const;
    // The handles' labels go last, each beside its handle where it meets no other text
    // and nothing that moves, else above everything that moves at its handle, tied to it
    // by a thin line.
    void drawHandleLabels(VSTGUI::CDrawContext* context);
    // The highest point (least y, layout pixels) that the tails, their ripples at full
    // activity, the early reflections, the echo lines or another handle's disc reach
    // between two x; the baseline where nothing does.
    double linesTop(double left, double right, const VSTGUI::CPoint& ownHandle) const;

    // Takes hold of a handle at a press (the axis stays put from here); its gestures open
    // and it moves only once the press becomes a drag.
    void startDrag(std::int32_t handleIndex, const VSTGUI::CPoint& where, const VSTGUI::CPoint& viewPoint,
                   double startX, double startY);
    void beginDragEdits();
    void applyDrag(const VSTGUI::CPoint& where);
    void endDrag();
    void stepField(const Field& field, const VSTGUI::CPoint& where);
    void onAlgorithmChosen(Steinberg::Vst::ParamID id, std::int32_t index);

    // Handles, fields and texts registered by the last draw; the handle labels waiting
    // for their places.
    struct HandleLabel
    {
        VSTGUI::CPoint at;
        const char* text = nullptr;
        VSTGUI::CColor colour;
    };
    std::array<DragHandle, kMaxHandles> handleList{};
    std::int32_t handleCount = 0;
    std::array<HandleLabel, kMaxHandles> labelList{};
    std::int32_t labelCount = 0;
    std::array<VSTGUI::CRect, kMaxTexts> textList{};
    std::int32_t textCount = 0;
    std::array<Field, kMaxFields> fieldList{};
    std::int32_t fieldCount = 0;

    // Drag state: a handle held from the press to the release; the press in the view's
    // coordinates, and whether its gestures are open (once it became a drag).
    bool dragging = false;
    PressOrDrag press;
    bool editsOpen = false;
    std::int32_t activeHandle = -1;
    DragHandle drag;
    VSTGUI::CPoint dragStart;
    std::array<double, 2> dragStartValues{};
    double frozenAxisEnd = 25.0;

    // Editors.
    VSTGUI::SharedPointer<VSTGUI::CTextEdit> textEdit;
    VSTGUI::SharedPointer<ReverbAlgorithmList> algorithmList;
    bool entryAccepted = false;
    bool popupOpen = false;

    // Animation.
    double activityA = 0.0;
    double activityB = 0.0;
    double phase = -1.0;
    double lastHeartbeat = -1.0;
    std::int32_t heartbeatStill = 0;

    // The font of every text (in layout pixels).
    VSTGUI::SharedPointer<VSTGUI::CFontDesc> fieldFont;

    // Time model and geometry of the last draw.
    ReverbTimeline lastTimeline;
    double axisEnd = 25.0;
    ReverbFieldGeometry layout;
    double plotLeft = 1.0;
    double plotRight = 1.0;
    double baseline = 1.0;
    double plotHeight = 1.0;
    VSTGUI::CRect animatedArea;

    // The static layers: below the tails, over tail B, over tail A, over the early
    // reflections; and what they were painted for.
    std::array<CachedLayer, 4> staticLayers;
    std::vector<double> staticKey;
    VSTGUI::CGraphicsTransform staticDevice;
    bool staticPainted = false;
    // Per tail, pictures of the envelope with its glow for the glow alphas last seen.
    struct GlowLayer
    {
        GlowAlphas alphas{};
        CachedLayer layer;
        std::uint64_t lastUse = 0;   // 0: empty
    };
    // From silence to full activity the glow alphas pass through about twenty
    // combinations, while audio plays through a part of them; with too few pictures kept,
    // those would be painted again tick after tick.
    static constexpr int kGlowLayersPerTail = 16;
    std::array<std::array<GlowLayer, kGlowLayersPerTail>, 2> glowLayers;
    std::uint64_t glowUses = 0;

    // Per tail, what its drawing computes from the values and the geometry alone: the
    // envelope's points, the highest of them, and along the ripples the x of each point and
    // the two factors of the envelope that shape them. Kept while the inputs stay, so that
    // an animation tick computes only the ripples' waves.
    static constexpr int kTailSegments = 224;
    static constexpr int kRippleSegments = 160;
    struct TailShape
    {
        std::array<double, 12> inputs{};
        bool valid = false;
        std::array<VSTGUI::CPoint, kTailSegments + 1> envelope{};
        double top = 0.0;
        std::array<double, kRippleSegments + 1> rippleX{};
        std::array<double, kRippleSegments + 1> rippleRise{};   // 1 - exp(-w rate)
        std::array<double, kRippleSegments + 1> rippleFall{};   // exp(-w decay)
    };
    std::array<TailShape, 2> tailShapes{};
};

}   // namespace radiruzadir::vadorudeda::vst3
