// TEMPORARY: stand-ins for the counters of the controller's message handling, so that
// the editor's live views link before that handling is in place. Replace with the real
// counters (and delete this file) when the message handling lands.
#include "Controller.h"

namespace radiruzadir::vadorudeda::vst3 {

std::uint32_t Controller::getAnalyzerFrameCount() const
{
    return 0;
}

std::uint32_t Controller::getLastMeterTick() const
{
    return 0;
}

}   // namespace radiruzadir::vadorudeda::vst3
