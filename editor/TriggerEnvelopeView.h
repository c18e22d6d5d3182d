// The audio trigger's ADSR envelope with the live trigger level (envelope mode), or the
// status badge shown while Lo-CPU is on (badge mode).
// A data view: see DataView for the conventions it shares.
#pragma once

#include "DataView.h"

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

    TriggerEnvelopeView(const VSTGUI::CRect& size, Controller* controller, Mode mode);
    ~TriggerEnvelopeView() override;

    Mode getMode() const { return mode; }

private:
    Mode mode;
};

}   // namespace radiruzadir::vadorudeda::vst3
