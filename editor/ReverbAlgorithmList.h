// The drop-down list of the reverb field's algorithm fields: the main reverb's 16 types
// in two columns or the finish reverb's 6 algorithms in one, chosen with the mouse or
// the keyboard. It knows no parameters: it reports the chosen 0-based index, or -1 for
// no choice, through its result callback; the opener writes the parameter and removes
// the list.
#pragma once

#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cview.h"

#include <cstdint>
#include <functional>

namespace radiruzadir::vadorudeda::vst3 {

class ReverbAlgorithmList : public VSTGUI::CView
{
public:
    using ResultCallback = std::function<void(std::int32_t index)>;

    // The list's proportions where there is room for them; a smaller area scales them down.
    static constexpr double kColumnWidth = 372.0;
    static constexpr double kRowHeight = 37.5;
    static constexpr double kTitleHeight = 45.0;
    // The texts' size in the full-size list; a list scaled down scales them with its rows.
    static constexpr double kTextSize = 15.0;
    // The glow around the panel reaches this far; the panel keeps it inside the area.
    static constexpr double kGlowReach = 6.0;

    // `viewRect` is the area that catches clicks and holds the whole list (the opener
    // passes its panel). The list hangs 6 pixels below `anchor`, at its left edge, moved
    // left and up as far as it must to stay inside that area, and scaled down where even
    // that area is too small for it.
    ReverbAlgorithmList(const VSTGUI::CRect& viewRect, bool finish, std::int32_t current,
                        const VSTGUI::CRect& anchor, ResultCallback onResult);
    ~ReverbAlgorithmList() override;

    static std::int32_t itemCount(bool finish) { return finish ? 6 : 16; }
    static std::int32_t rowsPerColumn(bool finish) { return finish ? 6 : 8; }
    static const char* itemName(bool finish, std::int32_t index);

    // The item under a point, -1 outside the items.
    std::int32_t itemAt(const VSTGUI::CPoint& where) const;
    const VSTGUI::CRect& getPanel() const { return panel; }
    std::int32_t getHover() const { return hover; }
    std::int32_t getCurrent() const { return current; }
    bool isFinish() const { return finish; }
    void clearResultCallback() { onResult = nullptr; }

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    void onKeyboardEvent(VSTGUI::KeyboardEvent& event) override;
    bool wantsFocus() const override { return true; }

private:
    void report(std::int32_t index);

    bool finish;
    std::int32_t current;
    std::int32_t hover;
    VSTGUI::CRect panel;
    double columnWidth = kColumnWidth;
    double rowHeight = kRowHeight;
    double titleHeight = kTitleHeight;
    VSTGUI::SharedPointer<VSTGUI::CFontDesc> font;
    ResultCallback onResult;
};

}   // namespace radiruzadir::vadorudeda::vst3
