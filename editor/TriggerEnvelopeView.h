// The audio trigger's ADSR envelope with the live trigger level (envelope mode), or the
// status badge shown while Lo-CPU is on (badge mode). Takes no mouse input.
// A data view: see DataView for the conventions it shares. It redraws when a value its
// drawing shows changed, and while the level moves only where the level bar shows. The
// level follows the processor's reports only while it publishes them.
#pragma once

#include "DataView.h"

#include <array>

namespace radiruzadir::vadorudeda::vst3 {

class TriggerEnvelopeView : public DataView
{
public:
    enum Mode : std::int32_t
    {
        kEnvelope = 0,
        kBadge = 1
    };
    static constexpr std::uint32_t kBadgeRefreshIntervalMs = 100;
    static constexpr const char* kLoCpuNotice = "LO-CPU Active";

    TriggerEnvelopeView(const VSTGUI::CRect& size, Controller* controller, Mode mode);
    ~TriggerEnvelopeView() override;

    void draw(VSTGUI::CDrawContext* context) override;

    Mode getMode() const { return mode; }
    float getLevel() const { return level; }
    // The corners of the envelope in envelope mode: start, attack peak, end of decay,
    // end of sustain, end of release (view coordinates).
    std::array<VSTGUI::CPoint, 5> envelopePoints() const;

protected:
    void onRefresh() override;

private:
    bool loCpu() const;
    double barWidth() const;
    // Where the level bar and its dot show: what a tick redraws while only the level moves.
    VSTGUI::CRect levelArea() const;
    void drawNotice(VSTGUI::CDrawContext* context, const VSTGUI::CRect& disc, const VSTGUI::CRect& textRect) const;
    void drawEnvelope(VSTGUI::CDrawContext* context) const;

    Mode mode;
    float level = 0.0f;
};

}   // namespace radiruzadir::vadorudeda::vst3
