// A display value that the editor's views read on their own refresh ticks and that no
// control observes: the analyzer's envelope and band values, a few hundred of which
// change with every analyzer frame. Setting one changes its value without a change
// notice: a notice takes the SDK's update lock and looks for dependents, and these have
// none.
#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace radiruzadir::vadorudeda::vst3 {

class PolledDisplayParameter final : public Steinberg::Vst::Parameter
{
public:
    using Steinberg::Vst::Parameter::Parameter;

    void changed(Steinberg::int32 /*message*/ = Steinberg::IDependent::kChanged) override {}
};

}   // namespace radiruzadir::vadorudeda::vst3
