// The output's mid and side peak levels as four bars (S, M, M, S), each with a peak-hold
// line, a 0 dBFS mark and colour zones. It asks the processor for meter frames while it
// shows; the values count as stale 300 ms after the last new meter tick and fall as if
// the output were silent.
// A data view: see DataView for the conventions it shares. It redraws only while a bar
// or hold line moves.
#pragma once

#include "DataView.h"

namespace radiruzadir::vadorudeda::vst3 {

class StereoPeakMeterView : public DataView
{
public:
    // Ticks a new peak holds its line before it starts to fall.
    static constexpr int kHoldTicks = 24;

    // One bar: the level shown, its hold line and the ticks the hold still waits.
    struct Bar
    {
        float shown = 0.0f;
        float hold = 0.0f;
        int holdTicks = 0;

        // One tick of the falling-peak ballistics with a new reading: an instant rise, a
        // fall to 89 % per tick; the hold line keeps a peak for 24 ticks and then falls
        // by 0.012 per tick until it meets the bar.
        void follow(float reading);
        bool operator==(const Bar&) const = default;
    };

    StereoPeakMeterView(const VSTGUI::CRect& size, Controller* controller);
    ~StereoPeakMeterView() override;

    void draw(VSTGUI::CDrawContext* context) override;

    const Bar& mid() const { return midBar; }
    const Bar& side() const { return sideBar; }
    bool isFresh() const { return fresh; }
    // The fill colour of a bar at a level: red above 0.94 (about +2 dBFS), amber above
    // 0.82 (about -6 dBFS), otherwise the side or mid colour.
    static VSTGUI::CColor barColour(float level, bool side);

protected:
    void onRefresh() override;

    bool removed(VSTGUI::CView* parent) override;

private:
    // The frame, the wells and their letters: what stays while the bars move.
    void drawStill(VSTGUI::CDrawContext* context) const;
    void drawMeterBar(VSTGUI::CDrawContext* context, double x, const Bar& bar, bool side) const;

    DataFreshness freshness;
    bool fresh = false;
    Bar midBar;
    Bar sideBar;
    CachedLayer still;
};

}   // namespace radiruzadir::vadorudeda::vst3
